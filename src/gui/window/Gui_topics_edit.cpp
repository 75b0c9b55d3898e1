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
#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <cstring>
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

// Each word that quotes a text typed, and its form that says the whole text
// is on the clipboard.
struct ClipboardWord {
    const char* key;
    const char* onClipboard;
};
constexpr ClipboardWord kClipboardWords[] = {
    {"message.TypedTextTopicGone", "message.TypedTextTopicGoneOnClipboard"},
    {"message.TypedTextLocked", "message.TypedTextLockedOnClipboard"},
    {"message.TypedTextCommentGone", "message.TypedTextCommentGoneOnClipboard"},
};

const char* onClipboardWord(const char* key)
{
    for (const ClipboardWord& word : kClipboardWords)
        if (std::strcmp(word.key, key) == 0)
            return word.onClipboard;
    return nullptr;
}

} // namespace

void Tfrm_topics::tellUnstoredTexts()
{
    for (const UnstoredText& unstored : std::exchange(unstoredTexts, {})) {
        // The box quotes the start of what was typed; the whole of it goes
        // on the clipboard, where the person takes it back from.
        const char* onClipboard = unstored.text.empty() ? nullptr : onClipboardWord(unstored.key);
        const bool kept = onClipboard && vcl::setClipboardText(Handle(), unstored.text);
        showError(Handle(), kept ? onClipboard : unstored.key, shownStart(unstored.text, kQuotedCharacters));
    }
}
