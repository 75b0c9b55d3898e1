// Putting the documents a reading extracted aside among the open document's
// own.
#include "plugin/Document_placement.h"

#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Entry_names.h"
#include "platform/File_handle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

namespace {

// A free name is looked for among this many numbered folders at most.
constexpr size_t kMostFreeNames = 10000;

// Windows compares file names without case and with either separator.
std::wstring foldedPath(const std::wstring& path)
{
    std::wstring folded = std::filesystem::path(path).lexically_normal().wstring();
    if (!folded.empty())
        CharUpperBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    return folded;
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Opened for reading beside whatever else has it open, as far as that allows.
HANDLE openForReading(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Whether both files hold the same bytes; false when either cannot be read.
bool sameBytes(const std::wstring& a, const std::wstring& b)
{
    const FileHandle first(openForReading(a));
    const FileHandle second(openForReading(b));
    LARGE_INTEGER firstSize{}, secondSize{};
    if (!first.valid() || !second.valid() || !GetFileSizeEx(first.get(), &firstSize) ||
        !GetFileSizeEx(second.get(), &secondSize) || firstSize.QuadPart != secondSize.QuadPart)
        return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    for (;;) {
        DWORD gotLeft = 0, gotRight = 0;
        if (!ReadFile(first.get(), left.data(), static_cast<DWORD>(left.size()), &gotLeft, nullptr) ||
            !ReadFile(second.get(), right.data(), static_cast<DWORD>(right.size()), &gotRight, nullptr) ||
            gotLeft != gotRight)
            return false;
        if (gotLeft == 0)
            return true;
        if (memcmp(left.data(), right.data(), gotLeft) != 0)
            return false;
    }
}

// The whole file, or null when it does not read or there is no room for it.
std::shared_ptr<const std::vector<uint8_t>> bytesOfFile(const std::wstring& path)
{
    const FileHandle file(openForReading(path));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > SIZE_MAX / 2)
        return nullptr;
    try {
        auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size.QuadPart));
        size_t have = 0;
        while (have < bytes->size()) {
            const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes->size() - have, 1u << 24));
            DWORD got = 0;
            if (!ReadFile(file.get(), bytes->data() + have, wanted, &got, nullptr) || got == 0)
                return nullptr;
            have += got;
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Moves the file to a place that holds none; a move across volumes copies,
// and a copy that fails leaves no part behind.
bool moveToFreePlace(const std::wstring& source, const std::wstring& target)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

// Renames the file over another in one step, or leaves both as they were:
// no copy, which would overwrite the other before it is whole.
bool moveOver(const std::wstring& source, const std::wstring& target)
{
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void forEachDocument(const Topic& topic, const std::function<void(const DocumentReference&)>& visit)
{
    for (const DocumentReference& reference : topic.DocumentReferences)
        visit(reference);
    for (const auto& comment : topic.comments)
        for (const DocumentReference& reference : comment->DocumentReferences)
            visit(reference);
}

void forEachDocument(Topic& topic, const std::function<void(DocumentReference&)>& visit)
{
    for (DocumentReference& reference : topic.DocumentReferences)
        visit(reference);
    for (const auto& comment : topic.comments)
        for (DocumentReference& reference : comment->DocumentReferences)
            visit(reference);
}

} // namespace

void removeFolderTree(const std::wstring& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

DocumentPlacement::DocumentPlacement(std::wstring from, std::wstring to, ImportReport& report)
    : m_from(std::move(from)), m_to(std::move(to)), m_report(report)
{
}

void DocumentPlacement::keepFilesOf(const Topic& topic)
{
    forEachDocument(topic, [&](const DocumentReference& reference) {
        if (!reference.isExternal && !reference.LocalPath.empty())
            m_kept.insert(foldedPath(reference.LocalPath));
    });
}

void DocumentPlacement::mayReplaceFilesOf(const Topic& topic)
{
    forEachDocument(topic, [&](const DocumentReference& reference) {
        if (!reference.isExternal && !reference.LocalPath.empty())
            m_replaceable.insert(foldedPath(reference.LocalPath));
    });
}

void DocumentPlacement::place(Topic& topic)
{
    forEachDocument(topic, [&](DocumentReference& reference) {
        if (reference.isExternal || reference.LocalPath.compare(0, m_from.size(), m_from) != 0)
            return;
        const std::wstring key = foldedPath(reference.LocalPath);
        auto placed = m_placed.find(key);
        if (placed == m_placed.end())
            placed = m_placed.emplace(key, placeFile(reference.LocalPath)).first;
        if (!placed->second.path.empty()) {
            reference.LocalPath = placed->second.path;
            return;
        }
        // Nowhere to go: the bytes travel with the reference to the next save.
        reference.KeptBytes = placed->second.bytes;
        reference.LocalPath.clear();
    });
}

DocumentPlacement::Placed DocumentPlacement::placeFile(const std::wstring& source)
{
    const std::wstring relative = source.substr(m_from.size());
    const std::wstring target = m_to + relative;
    if (!fileExists(target)) {
        if (moveToFreePlace(source, target))
            return placedAt(target);
    } else if (sameBytes(source, target)) {
        return placedAt(target);
    } else if (mayReplace(target) && moveOver(source, target)) {
        return placedAt(target);
    }
    // The place holds another file, or the move into it failed.
    for (size_t index = 1; index <= kMostFreeNames; ++index) {
        const std::wstring free =
            m_to + entryName(EntryKind::document, std::wstring(), std::wstring(), index, relative);
        if (fileExists(free) || m_placedTargets.count(foldedPath(free)))
            continue;
        if (!moveToFreePlace(source, free))
            break;
        m_report.add(ImportReport::documentRenamed, relative + L" \u2192 " + free.substr(m_to.size()));
        return placedAt(free);
    }
    m_report.add(ImportReport::documentNotPlaced, relative);
    return {std::wstring(), bytesOfFile(source)};
}

DocumentPlacement::Placed DocumentPlacement::placedAt(const std::wstring& target)
{
    m_placedTargets.insert(foldedPath(target));
    return {target, nullptr};
}

bool DocumentPlacement::mayReplace(const std::wstring& target) const
{
    const std::wstring folded = foldedPath(target);
    return m_replaceable.count(folded) && !m_kept.count(folded) && !m_placedTargets.count(folded);
}
