// The topics window's open edit: the commit that stores what the open editor
// of the details or the comments holds into what it was opened on, before
// anything else happens to the window or the document.
#include "gui/window/Gui_topics.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Shown_text.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

void Tfrm_topics::afterTopicCommit(Topic* topic)
{
    if (topic && topic != listPane->current() && topic->modified) {
        // Not shown again now: stamped as its showing would have.
        topic->ModifiedDate = vcl::now();
        topic->ModifiedAuthor = plugin->currentUser().name;
        topic->modified = false;
    }
    refreshTopics(false);
}

void Tfrm_topics::commitPendingEdit()
{
    if (commentsPane->hasOpenEdit()) {
        commentsPane->openEdit().commit();
        return;
    }
    detailsPane->openEdit().commit();
}

void Tfrm_topics::holdPendingEdit()
{
    commentsPane->openEdit().hold();
    detailsPane->openEdit().hold();
}

void Tfrm_topics::editNotStored(const char* key, const std::wstring& typed)
{
    unstoredTexts.push_back(UnstoredText{key, typed});
    if (HandleAllocated())
        PostMessageW(Handle(), MSG_TYPED_TEXT_NOT_STORED, 0, 0);
}

namespace {

// Each word that quotes a text typed, and its forms that say where the whole
// text is: on the clipboard, or in a file the box names.
struct KeptWord {
    const char* key;
    const char* onClipboard;
    const char* inFile;
};
constexpr KeptWord kKeptWords[] = {
    {"message.TypedTextTopicGone", "message.TypedTextTopicGoneOnClipboard", "message.TypedTextTopicGoneInFile"},
    {"message.TypedTextLocked", "message.TypedTextLockedOnClipboard", "message.TypedTextLockedInFile"},
    {"message.TypedTextCommentGone", "message.TypedTextCommentGoneOnClipboard",
     "message.TypedTextCommentGoneInFile"},
};

const KeptWord* keptWord(const char* key)
{
    for (const KeptWord& word : kKeptWords)
        if (std::strcmp(word.key, key) == 0)
            return &word;
    return nullptr;
}

// Writes `text` as UTF-8 (with its mark, for the editors that need it) into
// a new file of `folder`; its path, or empty when it could not be written.
std::wstring keepInFile(const std::wstring& folder, const std::wstring& text)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::create_directories(fs::path(folder), ignored);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32];
    swprintf(stamp, 32, L"%04u-%02u-%02u %02u-%02u-%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    for (int number = 1; number < 100; ++number) {
        const std::wstring name = L"Text not stored " + std::wstring(stamp) +
                                  (number > 1 ? L" (" + std::to_wstring(number) + L")" : L"") + L".txt";
        const fs::path path = fs::path(folder) / name;
        if (fs::exists(path, ignored))
            continue;
        const std::string bytes = "\xEF\xBB\xBF" + wideToUtf8(text);
        {
            std::ofstream out(path, std::ios::binary);
            if (out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush())
                return path.wstring();
        }
        fs::remove(path, ignored);
        return std::wstring();
    }
    return std::wstring();
}

} // namespace

void Tfrm_topics::tellUnstoredTexts()
{
    // Each box lets in the plugin's unload, which frees the window.
    const AliveToken::Watch alive = aliveWatch();
    for (const UnstoredText& unstored : std::exchange(unstoredTexts, {})) {
        if (!alive)
            return;
        // The box quotes the start of what was typed; the whole of it goes
        // on the clipboard, where the person takes it back from. Another
        // program may hold the clipboard longer than it is waited for: then
        // the whole text goes into a file the box names, and failing that
        // into the box itself.
        const std::wstring quoted = shownStart(unstored.text, kQuotedCharacters);
        const KeptWord* word = unstored.text.empty() ? nullptr : keptWord(unstored.key);
        if (!word) {
            showError(Handle(), unstored.key, quoted);
        } else if (vcl::setClipboardText(Handle(), unstored.text)) {
            showError(Handle(), word->onClipboard, quoted);
        } else if (const std::wstring file = keepInFile(plugin->dataFolder(), unstored.text); !file.empty()) {
            showError(Handle(), word->inFile, quoted, file);
        } else {
            showError(Handle(), unstored.key, unstored.text);
        }
    }
}
