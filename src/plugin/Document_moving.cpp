// Moving the documents a reading extracted into the open document's folder.
#include "plugin/Document_moving.h"

#include "model/Comments.h"

#include <windows.h>

#include <filesystem>

void removeFolderTree(const std::wstring& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

// The documents a topic extracted under `from` move to the same place under
// `to`, replacing what is there; one that cannot be moved stays where it is.
void moveDocuments(Topic& topic, const std::wstring& from, const std::wstring& to)
{
    const auto move = [&](DocumentReference& reference) {
        if (reference.isExternal || reference.LocalPath.compare(0, from.size(), from) != 0)
            return;
        const std::wstring target = to + reference.LocalPath.substr(from.size());
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
        // Two references to one document: the second finds it moved.
        const bool moved =
            MoveFileExW(reference.LocalPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ||
            (GetFileAttributesW(reference.LocalPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
             GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (moved)
            reference.LocalPath = target;
    };
    for (DocumentReference& reference : topic.DocumentReferences)
        move(reference);
    for (const auto& comment : topic.comments)
        for (DocumentReference& reference : comment->DocumentReferences)
            move(reference);
}
