// What the details grid stores: leaving one of its editors, and closing one
// of its dialogs. Each commit goes to the topic the editor or dialog was
// opened on, found again.
#include "gui/window/Details_pane.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "framework/Vcl_window.h"
#include "gui/dialogs/Gui_date_time_picker.h"
#include "gui/dialogs/Gui_edit_checklist.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "gui/window/Edit_session.h"
#include "gui/window/Modal_step.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "plugin/Plugin.h"

#include <memory>
#include <optional>

namespace {

// The document's value lists, by number.
enum ValueList { kStatusList = 0, kTypeList = 1, kStageList = 2, kPriorityList = 3, kLabelList = 4, kSnippetTypeList = 5 };

// Line breaks typed into a one-line field become blanks.
std::wstring withoutLineBreaks(const std::wstring& text)
{
    // Only the pair \r\n is replaced, by one blank: "a\r\nb" gives "a b". The test of i + 1 comes
    // before the read of the next character, so a text that ends in \r is not read past its end.
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            out += L' ';
            // Skips the \n of the pair, which would otherwise be copied after the blank.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Makes the snippet on first need, so callers get a reference and no null test. The topic is not
// marked as modified by that; whoever stores a value does it. Code that only shows a snippet reads
// topic->bimSnippet itself and leaves it null.
BimSnippet& snippetOf(Topic& topic)
{
    if (!topic.bimSnippet)
        topic.bimSnippet = std::make_unique<BimSnippet>();
    return *topic.bimSnippet;
}

} // namespace

void DetailsPane::beginEdit(vcl::TWinControl* editor)
{
    // One editor is open at a time: one open elsewhere was left.
    host.detailEditOpens();
    // The topic is fixed here, at opening. The exit handlers ask the session for it and not
    // currentTopic(), which may be another topic by the time the editor is left.
    edit.begin(editor, currentTopic());
}

// Covers the text editors only; the combos are left as they are.
void DetailsPane::hideEditors()
{
    for (KS_multi_edit* editor : {editTitle, editDescription, editAssignedTo, editBimsnippetReference})
        editor->setVisible(false);
}

// The one table that ties an editor to its store method: initGrid hooks up the exits from it and
// storeEdit looks the method up in it. A new editor needs a row here and a larger array size. The
// pointers are copied at each call, so createEditors must have run before.
std::array<DetailsPane::EditorExit, 9> DetailsPane::editorExits() const
{
    return {{
        {editTitle, &DetailsPane::editTitleOnExit},
        {editDescription, &DetailsPane::editDescriptionOnExit},
        {editAssignedTo, &DetailsPane::editAssignedToOnExit},
        {editBimsnippetReference, &DetailsPane::editBimsnippetReferenceExit},
        {comboStatus, &DetailsPane::comboStatusOnExit},
        {comboType, &DetailsPane::comboTypeOnExit},
        {comboStage, &DetailsPane::comboStageOnExit},
        {comboPriority, &DetailsPane::comboPriorityOnExit},
        {comboSnippetType, &DetailsPane::comboSnippetTypeExit},
    }};
}

vcl::TCustomGrid* DetailsPane::editedGrid() { return gridInfo; }

// Runs the store method of the editor being left. An editor that is not in the table stores
// nothing.
void DetailsPane::storeEdit(vcl::TWinControl* editor)
{
    for (const EditorExit& exit : editorExits())
        if (exit.editor == editor)
            (this->*exit.store)();
}

// Takes the typed edit out of the session and gives the topic to store into. Callers must treat
// null as nothing to store.
Topic* DetailsPane::typedTextTarget(KS_multi_edit* editor)
{
    return edit.takeTyped(editor, Change::topic).topic;
}

Topic* DetailsPane::choiceTarget(KS_combo* combo, Change change)
{
    // Esc, no item, or the item the list opened on: nothing was chosen.
    const bool chosen = EditSession::chosenText(*combo, valueAtEntry, escapePressed).has_value();
    // The edit is taken even when nothing was chosen, so that leaving the combo ends it in either
    // case; only then is the topic withheld from the caller.
    Topic* topic = edit.takeChoice(combo, change, chosen).topic;
    return chosen ? topic : nullptr;
}

// ---- Text editors

void DetailsPane::editTitleOnExit()
{
    Topic* topic = typedTextTarget(editTitle);
    // Stays empty without a topic, so the one test of typed below also guards every later use of
    // topic.
    const std::optional<std::wstring> typed = topic ? EditSession::typedText(*editTitle) : std::nullopt;
    if (!typed)
        return;
    // Breaks are replaced before the trim, so that one at the end of the title has become a blank
    // by then.
    std::wstring value = trimmedText(withoutLineBreaks(*typed));
    if (value == topic->Title)
        return;
    topic->modified = true;
    plugin->setDataModified(true);
    // The title is in place before topicChanged and updateRelatedTopicTexts run, so both work with
    // the new one. The value is moved from here and must not be read again.
    topic->Title = std::move(value);
    plugin->topicChanged(topic, false);
    if (plugin->document())
        plugin->document()->updateRelatedTopicTexts();
    host.afterTopicCommit(topic);
}

void DetailsPane::editDescriptionOnExit()
{
    Topic* topic = typedTextTarget(editDescription);
    const std::optional<std::wstring> typed = topic ? EditSession::typedText(*editDescription) : std::nullopt;
    if (!typed)
        return;
    // A description may have several lines, so its line breaks are kept, unlike those of the
    // title.
    std::wstring value = trimmedText(*typed);
    // Compared before the move below overwrites the old text. Only the topic's own flag depends on
    // the comparison; the notification and the commit that follow do not.
    if (value != topic->Description)
        topic->modified = true;
    topic->Description = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::editAssignedToOnExit()
{
    Topic* topic = typedTextTarget(editAssignedTo);
    const std::optional<std::wstring> typed = topic ? EditSession::typedText(*editAssignedTo) : std::nullopt;
    if (!typed)
        return;
    // A one-line field like the title, so it gets the same treatment: breaks first, then the trim.
    std::wstring value = trimmedText(withoutLineBreaks(*typed));
    if (value != topic->AssignedTo)
        topic->modified = true;
    topic->AssignedTo = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::editBimsnippetReferenceExit()
{
    Topic* topic = typedTextTarget(editBimsnippetReference);
    if (!topic)
        return;
    // Leaving the editor makes the (empty) snippet the cell stands for; only
    // a reference typed is stored into it.
    BimSnippet& snippet = snippetOf(*topic);
    std::optional<std::wstring> typed = EditSession::typedText(*editBimsnippetReference);
    if (!typed || *typed == snippet.Reference)
        return;
    std::wstring value = std::move(*typed);
    topic->modified = true;
    snippet.Reference = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

// ---- Value combos

void DetailsPane::fillValueCombo(KS_combo* combo, int list, const std::wstring& current)
{
    // The list starts with a blank item, so entry n of the value list sits at index n + 1. With
    // the values "Open" and "Closed" and "Closed" as the current one, the items are "", "Open",
    // "Closed" and the index is 2. A current text that is not in the list gives -1; without a
    // document or with a list number out of range only the blank is offered.
    std::vector<std::wstring> items{std::wstring()};
    int selected = -1;
    if (plugin->document() && list >= 0 && static_cast<size_t>(list) < plugin->document()->valueLists.size()) {
        for (const std::wstring& text : plugin->document()->valueLists[static_cast<size_t>(list)]) {
            items.push_back(text);
            if (text == current)
                selected = static_cast<int>(items.size()) - 1;
        }
    }
    combo->setItems(items);
    combo->setItemIndex(selected);
}

void DetailsPane::enterValueCombo(KS_combo* combo, int list, const std::wstring& current)
{
    // Both fields are shared by all the value combos and must be set afresh at each entry:
    // choiceTarget reads them at the exit to tell a choice from an untouched or cancelled list.
    escapePressed = false;
    valueAtEntry = current;
    beginEdit(combo);
    fillValueCombo(combo, list, current);
    combo->setDroppedDown(true);
}

// Stores a choice for the values that are plain text members of Topic; field says which one.
// choiceTarget comes first, as it also ends the open edit.
void DetailsPane::exitValueCombo(KS_combo* combo, Change change, std::wstring Topic::*field)
{
    Topic* topic = choiceTarget(combo, change);
    if (!topic)
        return;
    std::wstring value = combo->Text();
    if (value == topic->*field)
        return;
    topic->modified = true;
    topic->*field = std::move(value);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::comboStatusOnEnter()
{
    enterValueCombo(comboStatus, kStatusList, currentTopic() ? currentTopic()->TopicStatus : std::wstring());
}

void DetailsPane::comboTypeOnEnter()
{
    enterValueCombo(comboType, kTypeList, currentTopic() ? currentTopic()->TopicType : std::wstring());
}

void DetailsPane::comboStageOnEnter()
{
    enterValueCombo(comboStage, kStageList, currentTopic() ? currentTopic()->Stage : std::wstring());
}

void DetailsPane::comboPriorityOnEnter()
{
    enterValueCombo(comboPriority, kPriorityList, currentTopic() ? currentTopic()->Priority : std::wstring());
}

void DetailsPane::comboSnippetTypeEnter()
{
    std::wstring current;
    // Entering the combo already makes the snippet when the topic has none, so its type can be
    // read as an empty text.
    if (currentTopic())
        current = snippetOf(*currentTopic()).SnippetType;
    enterValueCombo(comboSnippetType, kSnippetTypeList, current);
}

// The status changes also on a locked topic; the other values not.
void DetailsPane::comboStatusOnExit() { exitValueCombo(comboStatus, Change::status, &Topic::TopicStatus); }

void DetailsPane::comboTypeOnExit() { exitValueCombo(comboType, Change::topic, &Topic::TopicType); }

void DetailsPane::comboStageOnExit() { exitValueCombo(comboStage, Change::topic, &Topic::Stage); }

void DetailsPane::comboPriorityOnExit() { exitValueCombo(comboPriority, Change::topic, &Topic::Priority); }

// The type lives in the snippet and not in Topic, so the member pointer of exitValueCombo cannot
// reach it and the same steps are written out here.
void DetailsPane::comboSnippetTypeExit()
{
    Topic* topic = choiceTarget(comboSnippetType, Change::topic);
    if (!topic)
        return;
    BimSnippet& snippet = snippetOf(*topic);
    std::wstring value = comboSnippetType->Text();
    if (value == snippet.SnippetType)
        return;
    topic->modified = true;
    snippet.SnippetType = std::move(value);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

// The flag stays set until enterValueCombo clears it for the next entry.
void DetailsPane::comboOnKeyDown(WORD key)
{
    // The combo puts its text back itself; the exit must not store it.
    if (key == VK_ESCAPE)
        escapePressed = true;
}

// Moving the focus to the grid makes the combo lose it, and its OnExit then stores the choice.
// Without this a picked value would wait until the user left the combo.
void DetailsPane::comboOnCloseUp() { window.setActiveControl(gridInfo); }

// ---- Dialogs
//
// A dialog edits a copy: issue-server messages handled in its modal loop may
// replace or delete the topic. The result goes to the topic found again by
// its GUID; when it is gone the result is dropped, and the user told.

Topic* DetailsPane::topicAfterDialog(Change change, const std::function<bool()>& dialog)
{
    // The target is taken from the current topic before the dialog runs. Callers may store only
    // into the topic returned here; a pointer they held before the dialog may no longer be valid.
    ModalSteps& steps = host.modalSteps();
    const auto found = steps.run(steps.target(currentTopic()), change, dialog);
    return found ? found->topic : nullptr;
}

void DetailsPane::editLabels()
{
    const Topic* shown = currentTopic();
    if (!shown || !plugin->document())
        return;
    // Copies of the list and of the labels: the dialog works on these, so nothing it uses hangs on
    // the document or on shown while its loop runs.
    const std::vector<std::wstring> labelList = plugin->document()->valueLists[kLabelList];
    std::vector<std::wstring> labels = shown->Labels;
    const std::vector<std::wstring> before = labels;
    // OK on an unchanged choice stamps nothing.
    Topic* topic = topicAfterDialog(
        Change::topic, [&] { return editChecklist(&window, plugin, labelList, labels, false) &&
                                  EditSession::madeValue(labels, before); });
    if (!topic)
        return;
    topic->Labels = std::move(labels);
    topic->modified = true;
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

std::vector<std::wstring> DetailsPane::relatedTopicCandidates() const
{
    std::vector<std::wstring> candidates;
    const Topic* topic = currentTopic();
    if (!topic || !plugin->document())
        return candidates;
    const CommentFile& file = *plugin->document();
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic* other = file.topicAt(static_cast<size_t>(i));
        // The topic is told apart by its GUID and not by its address, so it is never offered as
        // related to itself.
        if (other && other->Guid != topic->Guid)
            candidates.push_back(relatedTopicText(*other));
    }
    return candidates;
}

void DetailsPane::editRelatedTopics()
{
    const Topic* shown = currentTopic();
    if (!shown || !plugin->document())
        return;
    const std::vector<std::wstring> candidates = relatedTopicCandidates();
    std::vector<std::wstring> related = shown->relatedTopicTexts;
    const std::vector<std::wstring> before = related;
    Topic* topic = topicAfterDialog(
        Change::topic, [&] { return editChecklist(&window, plugin, candidates, related, true) &&
                                  EditSession::madeValue(related, before); });
    if (!topic)
        return;
    topic->relatedTopicTexts = std::move(related);
    topic->modified = true;
    // Runs after the new texts are stored, since the GUIDs are brought up to date from the topic's
    // related texts.
    plugin->document()->updateRelatedTopicGuids();
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::editDueDate()
{
    const Topic* shown = currentTopic();
    if (!shown)
        return;
    // The dialog changes this local date. Its result alone decides whether to store; the new date
    // is not compared with the old one, unlike the labels and related topics.
    vcl::TDateTime due = shown->DueDate;
    Topic* topic = topicAfterDialog(Change::topic, [&] { return pickDateTime(plugin, &window, due); });
    if (!topic)
        return;
    topic->DueDate = due;
    plugin->setDataModified(true);
    topic->modified = true;
    host.afterTopicCommit(topic);
}

void DetailsPane::editTopicDocuments()
{
    const Topic* shown = currentTopic();
    if (!shown)
        return;
    std::vector<DocumentReference> references = shown->DocumentReferences;
    // The documents of a topic the user may not change are only shown.
    ModalSteps& steps = host.modalSteps();
    // The answer is needed before the dialog starts, for two things: it tells the dialog to be
    // read-only, and it makes the step ask for Change::none, so that a locked topic does not keep
    // the dialog from opening.
    const bool readOnly = !steps.allowed(Change::topic, steps.target(currentTopic()));
    Topic* topic = topicAfterDialog(readOnly ? Change::none : Change::topic,
                                    [&] { return editDocumentReferences(&window, plugin, references, readOnly); });
    if (!topic)
        return;
    topic->DocumentReferences = std::move(references);
    topic->modified = true;
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}
