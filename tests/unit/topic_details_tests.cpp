// The details grid of the topics window over the stand-in host: which cells
// edit, what each cell shows, which editor or dialog Enter, a double click or
// a click opens, and what leaving an editor or closing a dialog stores.
#include "Archive_files.h"
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Language_keys.h"
#include "Menu_closer.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Poisoned_heap.h"
#include "Scripted_file_dialog.h"
#include "Scripted_ui.h"
#include "Temp_folder.h"
#include "Topic_fixture.h"
#include "Window_controls.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "framework/Viewer_api.h"
#include "gui/Forms.h"
#include "gui/dialogs/Gui_date_time_picker.h"
#include "gui/dialogs/Gui_edit_checklist.h"
#include "gui/window/Gui_topics.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_check_list_box.h"
#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Std_ctrls.h"
#include "platform/vcl/Date_time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <typeinfo>
#include <vector>

namespace {

using window_controls::menuItem;
using window_controls::named;

namespace fs = std::filesystem;
using testing_controls::pressKey;
using testing_controls::pumpMessages;

// Records the forms shown modally and answers for the user: `answer` runs
// with the form shown and gives the modal result (Cancel without one).
class DialogUi : public ScriptedUi {
public:
    std::vector<std::string> shown;
    std::function<int(vcl::TForm&)> answer;
    // The form's own modal loop, answered by steps of runInLoop.
    bool realLoop = false;

    int showModal(vcl::TForm& form) override
    {
        shown.push_back(typeid(form).name());
        if (realLoop)
            return ui::UiService::showModal(form);
        if (!answer)
            return vcl::mrCancel;
        form.Show();
        pumpMessages();
        const int result = answer(form);
        form.Hide();
        return result;
    }
};

template <class Form>
std::string nameOf()
{
    return typeid(Form).name();
}

class DetailsGrid : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        fs::create_directories(plugin->dataFolder());
        std::error_code ignored;
        fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        for (const auto& [key, text] : englishTexts())
            host::state().texts[key] = utf8ToWide(text);
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        auto& lists = plugin->document()->valueLists;
        lists[0] = {L"Open", L"In progress", L"Closed"};
        lists[1] = {L"Error", L"Remark"};
        lists[3] = {L"Low", L"Normal", L"High"};
        lists[4] = {L"Walls", L"Doors", L"Roof"};
        lists[5] = {L"IFC2X3", L"IFC4"};
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        std::error_code ignored;
        if (plugin)
            fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        DestroyWindow(hostWindow);
    }

    Topic* newTopic(const std::wstring& title)
    {
        Topic* topic = plugin->document()->newTopic();
        topic->Title = title;
        topic->TopicStatus = L"Open";
        topic->Priority = L"Normal";
        topic->ModifiedAuthor.clear();
        topic->ModifiedDate = 0;
        return topic;
    }

    // The window opened with `topic` current and the details grid focused.
    Tfrm_topics& show(Topic* topic)
    {
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        window = _frm_topics;
        grid = window->details().grid();
        window->selectTopic(topic);
        SetForegroundWindow(window->Handle());
        window->setActiveControl(grid);
        pumpMessages();
        return *window;
    }

    // The grid's current cell moved as the arrow keys and clicks move it.
    void moveTo(int col, int row)
    {
        grid->FocusCell(col, row, true);
        pumpMessages();
    }

    // The cell's dialog opened as the person opens it: Enter on the cell.
    void openCellDialog(int col, int row)
    {
        moveTo(col, row);
        pressKey(grid, VK_RETURN);
        pumpMessages();
    }

    void click(POINT at, bool doubleClick = false)
    {
        const LPARAM pos = MAKELPARAM(at.x, at.y);
        PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        if (doubleClick) {
            PostMessageW(grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, pos);
            PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        }
        pumpMessages();
    }

    POINT middleOf(int col, int row)
    {
        const RECT r = grid->CellRect(col, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The details' editors, found in the window by name.
    KS_multi_edit* textEditor(const wchar_t* name) const { return named<KS_multi_edit>(*window, name); }
    KS_combo* valueCombo(const wchar_t* name) const { return named<KS_combo>(*window, name); }

    // A new comment on the topic by the person at work, who may edit it.
    Comment* ownComment(Topic* topic)
    {
        Comment* comment = plugin->document()->newComment(topic);
        comment->Author = plugin->currentUser().name;
        return comment;
    }

    // The three editors of free text, each with the grid and row it opens
    // on and the field it stores: the title and description in the details,
    // the comment in the comments' grid.
    struct TextField {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* field;
    };
    std::array<TextField, 3> textFields(Topic* topic, Comment* comment) const
    {
        return {{{"title", grid, 0, &topic->Title},
                 {"description", grid, 1, &topic->Description},
                 {"comment", window->comments().grid(), 0, &comment->Text}}};
    }

    // The memo of `target`'s text cell in `row`, opened as the person opens
    // it: Enter on the cell; null when no memo opened.
    KS_multi_edit* openMemo(KS_common_grid* target, int row)
    {
        window->setActiveControl(target);
        target->FocusCell(1, row, true);
        pumpMessages();
        pressKey(target, VK_RETURN);
        return dynamic_cast<KS_multi_edit*>(target->getActiveEditor());
    }

    // Enter leaves the memo as the person leaves it, which stores its text.
    void leaveMemo(vcl::TWinControl* editor)
    {
        pressKey(editor, VK_RETURN);
        EXPECT_FALSE(editor->Visible()) << "the memo is left";
    }

    // The editor open over the details grid, null when none is.
    vcl::TWinControl* openEditor()
    {
        for (vcl::TWinControl* e : std::initializer_list<vcl::TWinControl*>{
                 textEditor(L"editTitle"), textEditor(L"editDescription"), textEditor(L"editAssignedTo"),
                 textEditor(L"editBimsnippetReference"), valueCombo(L"comboStatus"), valueCombo(L"comboType"),
                 valueCombo(L"comboStage"), valueCombo(L"comboPriority"), valueCombo(L"comboSnippetType")})
            if (e->Visible())
                return e;
        return nullptr;
    }

    static size_t changesReported() { return host::callNames({"need_save_vlf", "need_save_changes"}).size(); }

    // A click of `button` on the topic's card, as a person makes it; a
    // menu the right button opens is closed again.
    void clickCard(const Topic* topic, UINT down, UINT up)
    {
        const auto& shown = window->list().topics();
        const auto at = std::find(shown.begin(), shown.end(), topic);
        ASSERT_NE(at, shown.end());
        const RECT r = window->list().grid()->CellRect(1, static_cast<int>(at - shown.begin()));
        const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        testing_controls::SystemMenuCloser closer;
        PostMessageW(window->list().grid()->Handle(), down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, pos);
        PostMessageW(window->list().grid()->Handle(), up, 0, pos);
        pumpMessages();
    }

    // The editor of the cell opened by Enter, with `text` typed into it.
    vcl::TWinControl* typeInto(int col, int row, const std::wstring& text)
    {
        window->setActiveControl(grid);
        moveTo(col, row);
        pressKey(grid, VK_RETURN);
        vcl::TWinControl* editor = openEditor();
        if (auto* edit = dynamic_cast<KS_multi_edit*>(editor)) {
            edit->setText(std::wstring());
            testing_controls::typeText(edit, text);
        }
        return editor;
    }

    HWND hostWindow = nullptr;
    Tfrm_topics* window = nullptr;
    KS_common_grid* grid = nullptr;
};

// ---- Which cells edit

TEST(DetailsCells, EditableCellsFollowTheLockExceptStatusAndDocuments)
{
    // Per row, columns 1 to 3: '1' editable, '0' not; unlocked, then locked.
    struct Row {
        int row;
        const char* unlocked;
        const char* locked;
    };
    const Row rows[] = {
        {0, "111", "000"}, {1, "111", "000"}, {2, "100", "000"}, {3, "100", "100"}, {4, "101", "000"},
        {5, "111", "000"}, {6, "101", "000"}, {7, "000", "000"}, {8, "101", "000"}, {9, "101", "100"},
    };
    Topic topic;
    for (const Row& r : rows) {
        for (bool locked : {false, true}) {
            topic.locked = locked;
            const char* expected = locked ? r.locked : r.unlocked;
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(infoCellEditable(&topic, c, r.row), expected[c - 1] == '1')
                    << "row " << r.row << " column " << c << (locked ? " locked" : "");
            EXPECT_FALSE(infoCellEditable(&topic, 0, r.row)) << "labels never edit";
            EXPECT_FALSE(infoCellEditable(nullptr, 1, r.row)) << "nothing edits without a topic";
        }
    }
}

TEST_F(DetailsGrid, EachRowGetsItsEditorsAndTheCommentsGridItsEditorWithATopic)
{
    show(newTopic(L"Wall"));
    using Editors = std::pair<vcl::TWinControl*, vcl::TWinControl*>;
    const Editors expected[kInfoRowCount] = {
        {textEditor(L"editTitle"), textEditor(L"editTitle")},
        {textEditor(L"editDescription"), textEditor(L"editDescription")},
        {valueCombo(L"comboType"), nullptr},
        {valueCombo(L"comboStatus"), nullptr},
        {valueCombo(L"comboPriority"), valueCombo(L"comboStage")},
        {nullptr, nullptr},
        {textEditor(L"editAssignedTo"), nullptr},
        {nullptr, nullptr},
        {textEditor(L"editBimsnippetReference"), valueCombo(L"comboSnippetType")},
        {nullptr, nullptr},
    };
    for (int row = 0; row < kInfoRowCount; ++row) {
        moveTo(1, row); // selecting a value cell installs its row's editors
        EXPECT_EQ(grid->getColEditorsById(1), expected[row].first) << "row " << row;
        EXPECT_EQ(grid->getColEditorsById(3), expected[row].second) << "row " << row;
    }
    EXPECT_EQ(window->comments().grid()->getColEditorsById(0), textEditor(L"editComment"));
    EXPECT_EQ(window->comments().grid()->getColEditorsById(1), textEditor(L"editComment"));

    // A search that finds nothing leaves no topic current.
    named<vcl::TCustomEdit>(*window, L"editSearch")->setText(L"no such topic");
    ASSERT_EQ(window->list().current(), nullptr);
    EXPECT_EQ(grid->getColEditorsById(1), nullptr);
    EXPECT_EQ(grid->getColEditorsById(3), nullptr);
    EXPECT_EQ(window->comments().grid()->getColEditorsById(1), nullptr);
}

// ---- What the cells show

TEST_F(DetailsGrid, CellsShowTheTopicsFieldsInTheirColours)
{
    Topic* other = newTopic(L"Roof");
    Topic* topic = newTopic(L"Wall");
    topic->Description = L"Cracked plaster";
    topic->TopicType = L"Error";
    topic->CreationAuthor = L"anna";
    topic->CreationDate = dateOf(2024, 3, 5);
    topic->Stage = L"Design";
    topic->Labels = {L"Walls", L"Doors"};
    topic->AssignedTo = L"bert";
    topic->DueDate = dateOf(2024, 4, 1, 14, 30);
    topic->DocumentReferences.resize(2);
    topic->DocumentReferences[0].Description = L"Plan A";
    topic->DocumentReferences[1].Description = L"Plan B";
    topic->relatedTopicTexts = {L"Roof (" + other->Guid + L")", L"Gone (g2)"};
    show(topic);
    // The modified stamp is taken as stored: 12 noon of day 0 is a time alone.
    topic->ModifiedAuthor = L"carl";
    topic->ModifiedDate = 0.5;

    struct Cell {
        int col;
        int row;
        std::wstring text;
        vcl::TColor colour;
    };
    const vcl::TColor grey = RGB(128, 128, 128), black = RGB(0, 0, 0);
    const Cell cells[] = {
        {1, 0, L"Wall", black},
        {3, 0, L"Wall", black},
        {1, 1, L"Cracked plaster", black},
        {1, 2, L"Error", RGB(215, 120, 0)},
        {3, 2, L"anna", grey},
        {1, 3, L"Open", RGB(41, 128, 185)},
        {3, 3, vcl::dateTimeText(topic->CreationDate), grey},
        {1, 4, L"Normal", RGB(255, 0, 0)},
        {3, 4, L"Design", RGB(0, 128, 0)},
        {1, 5, topic->labelsText(), grey},
        {1, 6, L"bert", black},
        {3, 6, vcl::dateTimeText(topic->DueDate), black},
        {1, 7, L"carl", grey},
        {3, 7, vcl::dateValueText(0.5), grey},
        {1, 8, L"", black},
        {3, 8, L"", black},
        {1, 9, L"Plan A | Plan B", black},
        {3, 9, L"Roof (" + other->Guid + L")\nGone (g2)\n", black},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE("column " + std::to_string(c.col) + " row " + std::to_string(c.row));
        EXPECT_EQ(grid->GetCellText(c.col, c.row), c.text);
        GridCellData cell;
        cell.init(grid, c.col, 0, RECT{0, 0, 100, 17}, c.row);
        cell.columnId = c.col;
        grid->OnCellData(grid, cell);
        EXPECT_EQ(cell.textColorOverride, c.colour);
    }
    // The three date rules, read as a user reads them.
    EXPECT_EQ(grid->GetCellText(3, 3).find(L':'), std::wstring::npos) << "a creation at midnight shows no time";
    EXPECT_EQ(grid->GetCellText(3, 6).rfind(vcl::dateTimeText(dateOf(2024, 4, 1)), 0), 0u);
    EXPECT_NE(grid->GetCellText(3, 6).find(L':'), std::wstring::npos) << "a due date with a time shows both";
    EXPECT_EQ(grid->GetCellText(3, 7).find(L"1899"), std::wstring::npos) << "below one day: the time alone";
    EXPECT_NE(grid->GetCellText(3, 7).find(L':'), std::wstring::npos);

    // Labels are the host's texts with one trailing blank, right-aligned.
    EXPECT_EQ(grid->GetCellText(0, 0), L"Title ");
    EXPECT_EQ(grid->GetCellText(2, 6), L"Due date ");
    EXPECT_EQ(grid->GetCellText(0, 9), L"Documents ");
    EXPECT_TRUE(grid->GetCellState(0, 2) & gcfReadOnly);
    EXPECT_FALSE(grid->GetCellState(0, 2) & gcfFixed) << "the label column looks like any cell";

    topic->DueDate = 0;
    EXPECT_EQ(grid->GetCellText(3, 6), L"");
    named<vcl::TCustomEdit>(*window, L"editSearch")->setText(L"no such topic");
    ASSERT_EQ(window->list().current(), nullptr);
    EXPECT_EQ(grid->GetCellText(1, 0), L"");
    EXPECT_EQ(grid->GetCellText(0, 0), L"Title ");
}

TEST_F(DetailsGrid, TheTitleRowIsTallerAndBoldAndTheDescriptionThreeRowsHigh)
{
    show(newTopic(L"Wall"));
    grid->UpdateView();
    pumpMessages();
    EXPECT_EQ(grid->RowHeights(1), 3 * 17) << "an empty description still takes three default rows";
    EXPECT_GT(grid->RowHeights(0), grid->RowHeights(2));
    EXPECT_TRUE(grid->GetCellState(1, 0) & gcfBold);
    EXPECT_FALSE(grid->GetCellState(1, 2) & gcfBold);

    window->list().current()->Description = std::wstring(40, L'x') + L"\n2\n3\n4\n5";
    grid->UpdateView();
    EXPECT_GT(grid->RowHeights(1), 3 * 17) << "a longer description grows its row";
}

// The picture: edit marks at the top right of the editable cells only.
TEST_F(DetailsGrid, EditMarksShowOnEditableCellsOnly)
{
    Topic* topic = newTopic(L"Wall");
    show(topic);
    window->setActiveControl(window->list().grid());
    grid->UpdateView();
    pumpMessages();
    // The mark's frame colour; the text of the cells is black, grey or coloured.
    const uint32_t markFrame = 0x4A5568;
    auto markedAt = [&](int col, int row) {
        const RECT r = grid->CellRect(col, row);
        testing_controls::Rendered picture(grid->Handle(), grid->ClientWidth(), grid->ClientHeight());
        for (int y = r.top; y < r.top + 16; ++y)
            for (int x = r.right - 20; x < r.right; ++x)
                if (picture.at(x, y) == markFrame)
                    return true;
        return false;
    };
    const std::pair<POINT, bool> cells[] = {
        {{3, 0}, true},  {{3, 2}, false}, {{1, 3}, true}, {{3, 3}, false},
        {{3, 4}, true},  {{1, 7}, false}, {{3, 7}, false},
    };
    for (const auto& [cell, marked] : cells)
        EXPECT_EQ(markedAt(cell.x, cell.y), marked) << "column " << cell.x << " row " << cell.y;

    topic->locked = true;
    grid->UpdateView();
    pumpMessages();
    EXPECT_FALSE(markedAt(3, 0)) << "a locked title has no mark";
    EXPECT_TRUE(markedAt(1, 3)) << "the status stays editable";
}

// ---- Asking for an editor or a dialog

TEST_F(DetailsGrid, EnterOpensTheEditorOrDialogOfTheCell)
{
    DialogUi ui;
    Topic* topic = newTopic(L"Wall");
    topic->DueDate = 0;
    show(topic);

    moveTo(3, 6);
    pressKey(grid, VK_RETURN);
    pumpMessages();
    EXPECT_EQ(ui.shown, std::vector<std::string>{nameOf<TFormDateTimePicker>()}) << "a due date of 0 opens it too";
    EXPECT_EQ(openEditor(), nullptr);

    ui.shown.clear();
    moveTo(1, 6);
    pressKey(grid, VK_RETURN);
    EXPECT_EQ(openEditor(), textEditor(L"editAssignedTo"));
    EXPECT_TRUE(ui.shown.empty());
    pressKey(textEditor(L"editAssignedTo"), VK_ESCAPE);
    pumpMessages();

    // A double click on the labels opens their dialog.
    moveTo(1, 5);
    click(middleOf(1, 5), true);
    pumpMessages();
    EXPECT_EQ(ui.shown, std::vector<std::string>{nameOf<Tfrm_edit_checklist>()});
}

TEST_F(DetailsGrid, ATitleEditedInASortedListTakesItsPlaceAsTheSearchIsTyped)
{
    newTopic(L"cherry tree");
    Topic* edited = newTopic(L"apple tree");
    newTopic(L"banana tree");
    show(edited);
    menuItem(*window, L"buttonSortTitle")->Click();
    ASSERT_EQ(window->list().topicAt(0), edited);

    // The title typed but not committed: the search box's first key does it.
    typeInto(1, 0, L"zebra tree");
    auto titles = [this] {
        std::vector<std::wstring> shown;
        for (const Topic* topic : window->list().topics())
            shown.push_back(topic->Title);
        return shown;
    };
    const std::vector<std::wstring> sorted{L"banana tree", L"cherry tree", L"zebra tree"};
    for (const wchar_t* typed : {L"t", L"tr", L"tre", L"tree"}) {
        named<vcl::TCustomEdit>(*window, L"editSearch")->setText(std::wstring());
        testing_controls::typeText(named<vcl::TCustomEdit>(*window, L"editSearch"), typed);
        EXPECT_EQ(titles(), sorted) << wideToUtf8(typed);
    }
    // Typed on with nothing edited, a topic added meanwhile still sorts in.
    newTopic(L"acorn tree");
    named<vcl::TCustomEdit>(*window, L"editSearch")->setText(L"tre");
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"acorn tree", L"banana tree", L"cherry tree", L"zebra tree"}));
}

TEST_F(DetailsGrid, ClicksInTheTitleRowReachItsValueAndItsEditor)
{
    show(newTopic(L"Wall"));
    moveTo(1, 3);

    // The right half of the spanning title is column 3: the focus goes to its value.
    click(middleOf(3, 0));
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(grid->getCurrentColId(), 1);
    EXPECT_EQ(openEditor(), nullptr) << "the first click only selects";

    // A click anywhere in the current title's value opens its editor.
    click(middleOf(3, 0));
    EXPECT_EQ(openEditor(), textEditor(L"editTitle"));
    EXPECT_EQ(textEditor(L"editTitle")->getText(), L"Wall");
    const RECT span = grid->RectAfter(0, 0);
    const KS_multi_edit* title = textEditor(L"editTitle");
    EXPECT_LE(title->Left() + title->Width(), span.right - 18)
        << "the editor leaves the edit mark visible";
}

TEST_F(DetailsGrid, ALockedTopicOpensOnlyTheStatusAndTheDocuments)
{
    DialogUi ui;
    Topic* topic = newTopic(L"Wall");
    topic->locked = true;
    show(topic);
    std::vector<std::pair<int, int>> opened;
    for (int row = 0; row < kInfoRowCount; ++row) {
        for (int col : {1, 3}) {
            moveTo(col, row);
            ui.shown.clear();
            pressKey(grid, VK_RETURN);
            pumpMessages();
            if (openEditor() || !ui.shown.empty())
                opened.emplace_back(col, row);
            if (vcl::TWinControl* editor = openEditor()) {
                EXPECT_EQ(editor, valueCombo(L"comboStatus"));
                window->setActiveControl(grid);
                pumpMessages();
            }
            if (!ui.shown.empty())
                EXPECT_EQ(ui.shown.front(), nameOf<TEditDocumentReference>());
        }
    }
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{1, 3}, {1, 9}}));
}

// A request is tested again when it arrives: one for a topic locked since
// opens nothing, and one for a cell without a dialog or an editor neither.
TEST_F(DetailsGrid, ARequestOpensOnlyWhatTheCellOffersWhenItArrives)
{
    DialogUi ui;
    Topic* topic = newTopic(L"Wall");
    show(topic);
    struct Case {
        int col;
        int row;
        bool locked;
        std::string dialog; // empty: none
    };
    const Case cases[] = {
        {1, 5, false, nameOf<Tfrm_edit_checklist>()},
        {1, 5, true, ""},
        {3, 6, false, nameOf<TFormDateTimePicker>()},
        {3, 6, true, ""},
        {1, 9, true, nameOf<TEditDocumentReference>()},
        {3, 9, false, nameOf<Tfrm_edit_checklist>()},
        {3, 9, true, ""},
        {1, 7, false, ""},
        {0, 5, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + " row " + std::to_string(c.row));
        topic->locked = c.locked;
        ui.shown.clear();
        PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, c.col, c.row);
        pumpMessages();
        EXPECT_EQ(ui.shown, c.dialog.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.dialog});
        EXPECT_EQ(openEditor(), nullptr);
    }
}

// ---- What leaving an editor stores

TEST_F(DetailsGrid, LeavingATextEditorStoresTheCleanedText)
{
    struct Case {
        const char* name;
        int col;
        int row;
        std::wstring typed; // replaces the editor's text
        std::function<std::wstring(const Topic&)> field;
        std::wstring stored;
        bool stamped;
        bool reported;
    };
    const Case cases[] = {
        {"title", 1, 0, L"  Two\r\nwords  ", [](const Topic& t) { return t.Title; }, L"Two words", true, true},
        {"title unchanged", 1, 0, L"Wall ", [](const Topic& t) { return t.Title; }, L"Wall", false, false},
        {"description", 3, 1, L"\tLine one\r\nline two ", [](const Topic& t) { return t.Description; },
         L"Line one\r\nline two", true, true},
        // The same text again still tells the host; no stamp.
        {"description unchanged", 1, 1, L"Old text ", [](const Topic& t) { return t.Description; }, L"Old text",
         false, true},
        {"assigned to", 1, 6, L" anna\r\nbert ", [](const Topic& t) { return t.AssignedTo; }, L"anna bert", true,
         true},
        {"snippet reference", 1, 8, L" ref.ifc ",
         [](const Topic& t) { return t.bimSnippet ? t.bimSnippet->Reference : L"(none)"; }, L" ref.ifc ", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topic* topic = newTopic(L"Wall");
        topic->Description = L"Old text";
        if (!window)
            show(topic);
        else
            window->refreshTopics(false), window->selectTopic(topic);
        window->setActiveControl(grid);
        moveTo(c.col, c.row);
        pressKey(grid, VK_RETURN);
        auto* editor = dynamic_cast<KS_multi_edit*>(openEditor());
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        const size_t reportedBefore = changesReported();
        pressKey(editor, VK_TAB);
        pumpMessages();
        EXPECT_FALSE(editor->Visible());
        EXPECT_EQ(c.field(*topic), c.stored);
        EXPECT_EQ(!topic->ModifiedAuthor.empty(), c.stamped);
        EXPECT_EQ(changesReported() > reportedBefore, c.reported);
        EXPECT_EQ(grid->Row(), c.row) << "Tab keeps the cell";
    }
}

// ---- Long texts in their editors

// A one-paragraph title and comment longer than an edit control takes by
// default: opened by a letter typed on its row the editor starts from that
// letter; opened by Enter and moved to its end, every character of the text
// and every one typed reaches the topic.
TEST_F(DetailsGrid, EveryCharacterTypedIntoALongTitleOrCommentIsStored)
{
    std::wstring longText;
    while (longText.size() < 40000)
        longText += L"The plaster is cracked along the window frame. ";
    longText.resize(40000);
    Topic* topic = newTopic(longText);
    Comment* comment = ownComment(topic);
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        std::wstring* field;
        bool byLetter;
        std::wstring stored;
    };
    const Case cases[] = {
        {"title, a letter on its row", grid, &topic->Title, true, L"Qrs"},
        {"title, Enter", grid, &topic->Title, false, longText + L"rs"},
        {"comment, a letter on its row", window->comments().grid(), &comment->Text, true, L"Qrs"},
        {"comment, Enter", window->comments().grid(), &comment->Text, false, longText + L"rs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = longText;
        window->setActiveControl(c.grid);
        c.grid->FocusCell(1, 0, true);
        pumpMessages();
        if (c.byLetter)
            testing_controls::typeText(c.grid, L"Q");
        else
            pressKey(c.grid, VK_RETURN);
        auto* editor = dynamic_cast<KS_multi_edit*>(c.grid->getActiveEditor());
        ASSERT_NE(editor, nullptr);
        if (!c.byLetter)
            pressKey(editor, VK_END);
        testing_controls::typeText(editor, L"rs");
        leaveMemo(editor);
        EXPECT_EQ(c.field->size(), c.stored.size());
        EXPECT_TRUE(*c.field == c.stored) << "the stored text ends in \"" << wideToUtf8(c.field->substr(
            c.field->size() - std::min<size_t>(c.field->size(), 20))) << "\"";
    }
}

// A paragraph of `size` characters of sentences.
std::wstring sentences(size_t size)
{
    std::wstring text;
    while (text.size() < size)
        text += L"The plaster is cracked along the window frame. ";
    text.resize(size);
    return text;
}

// Messages that fill or show one window, counted while a step runs.
class EditorMessages {
public:
    explicit EditorMessages(HWND window) : m_window(window)
    {
        s_counting = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &EditorMessages::hook, nullptr, GetCurrentThreadId());
    }
    ~EditorMessages()
    {
        UnhookWindowsHookEx(m_hook);
        s_counting = nullptr;
    }
    EditorMessages(const EditorMessages&) = delete;
    EditorMessages& operator=(const EditorMessages&) = delete;

    int textsSet = 0;
    int shows = 0;

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_counting && sent->hwnd == s_counting->m_window) {
            if (sent->message == WM_SETTEXT)
                ++s_counting->textsSet;
            if (sent->message == WM_SHOWWINDOW && sent->wParam)
                ++s_counting->shows;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline EditorMessages* s_counting = nullptr;
    HWND m_window;
    HHOOK m_hook = nullptr;
};

// The commit of a left editor refreshes the window, which measures the
// grid's rows again while the grid is still editing; a row taller than the
// view, as high as its editor until then, changes its height. The editor,
// hidden by the refresh, is not opened again on the way out: that would fill
// it with its whole text once more (a second for a long one). Nor does its
// window, made again without the scroll bar it had, take the focus back.
TEST_F(DetailsGrid, LeavingATallTextEditorNeverOpensItAgainAndEndsOnTheGrid)
{
    const std::wstring typed = sentences(4000);
    Topic* topic = newTopic(L"Wall");
    topic->Description = L"Old text";
    Comment* comment = ownComment(topic);
    comment->Text = L"A crack";
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        int row;
        WORD key;
        std::function<std::wstring()> stored;
    };
    const Case cases[] = {
        {"title, Enter", grid, 0, VK_RETURN, [&] { return topic->Title; }},
        {"title, Tab", grid, 0, VK_TAB, [&] { return topic->Title; }},
        {"description, Tab", grid, 1, VK_TAB, [&] { return topic->Description; }},
        {"comment, Enter", window->comments().grid(), 0, VK_RETURN, [&] { return comment->Text; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KS_multi_edit* editor = openMemo(c.grid, c.row);
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        editor->setSelStart(static_cast<int>(typed.size()));
        testing_controls::typeText(editor, L"x");
        {
            const EditorMessages messages(editor->Handle());
            pressKey(editor, c.key);
            pumpMessages();
            EXPECT_EQ(messages.textsSet, 0) << "the editor was filled again";
            EXPECT_EQ(messages.shows, 0) << "the editor was shown again";
        }
        EXPECT_FALSE(editor->Visible());
        EXPECT_EQ(window->ActiveControl(), c.grid) << "the focus stays in the editor left";
        EXPECT_TRUE(c.stored() == typed + L"x");
    }
    // The scroll bar of the tall text goes with it: a short title opens without.
    topic->Title = L"Wall";
    window->refreshTopics(false);
    KS_multi_edit* editor = openMemo(grid, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetWindowLongW(editor->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
}

// Where the editor's window breaks the text into lines of its own: the
// window text's soft line ends ("\r\r\n"), as positions of the text.
std::vector<size_t> softLineEnds(vcl::TWinControl* editor)
{
    const int length = GetWindowTextLengthW(editor->Handle());
    std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
    shown.resize(static_cast<size_t>(GetWindowTextW(editor->Handle(), shown.data(), length + 1)));
    std::vector<size_t> ends;
    for (size_t at = shown.find(L"\r\r\n"); at != std::wstring::npos; at = shown.find(L"\r\r\n", at + 3))
        ends.push_back(at - 3 * ends.size());
    return ends;
}

// The caret at `position` of the text, before a soft line end that stands there.
void placeCaret(vcl::TCustomEdit* editor, size_t position)
{
    editor->setSelStart(static_cast<int>(position));
    pumpMessages();
}

// A long one-paragraph title, description and comment are laid out in
// lines that fit the editor; Delete before a line's end, Backspace after it
// and the arrows across it reach the neighbouring character, and what is
// typed there and at the end is stored with every other character as it was.
TEST_F(DetailsGrid, EditsBesideTheLineEndsOfALongParagraphKeepEveryOtherCharacter)
{
    const std::wstring longText = sentences(50000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    for (const TextField& c : textFields(topic, comment)) {
        SCOPED_TRACE(c.name);
        *c.field = longText;
        KS_multi_edit* editor = openMemo(c.grid, c.row);
        ASSERT_NE(editor, nullptr);
        const std::vector<size_t> ends = softLineEnds(editor);
        ASSERT_GE(ends.size(), 3u) << "the paragraph is shown in short lines";
        EXPECT_EQ(editor->Text(), longText);
        RECT format{};
        SendMessageW(editor->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        placeCaret(editor, 0);
        for (size_t k = 0; k < 2; ++k) {
            const auto end = static_cast<WPARAM>(ends[k] + 3 * k); // in the window's text
            const LRESULT place = SendMessageW(editor->Handle(), EM_POSFROMCHAR, end, 0);
            EXPECT_LE(static_cast<short>(LOWORD(place)), format.right) << "line " << k << " fits the width";
        }
        std::wstring expected = longText;
        placeCaret(editor, ends[0]);
        pressKey(editor, VK_DELETE);
        testing_controls::typeText(editor, L"A");
        expected[ends[0]] = L'A';
        placeCaret(editor, ends[1]);
        testing_controls::typeText(editor, L"\bB");
        expected[ends[1] - 1] = L'B';
        placeCaret(editor, ends[2]);
        pressKey(editor, VK_RIGHT);
        testing_controls::typeText(editor, L"C");
        expected.insert(ends[2] + 1, L"C");
        for (int left = 0; left < 3; ++left)
            pressKey(editor, VK_LEFT);
        testing_controls::typeText(editor, L"D");
        expected.insert(ends[2] - 1, L"D");
        {
            testing_controls::HeldKeys ctrl{VK_CONTROL};
            pressKey(editor, VK_END);
        }
        testing_controls::typeText(editor, L"Z");
        expected += L'Z';
        leaveMemo(editor);
        ASSERT_EQ(c.field->size(), expected.size());
        EXPECT_TRUE(*c.field == expected) << "first difference at "
                                          << std::mismatch(expected.begin(), expected.end(), c.field->begin()).first -
                                                 expected.begin();
    }
}

// Typing over a long comment, across the end of a shown line, replaces one
// character each and keeps every other.
TEST_F(DetailsGrid, TypingOverALongCommentAcrossALineEndReplacesOneCharacterEach)
{
    const std::wstring longText = sentences(50000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    comment->Text = longText;
    show(topic);
    KS_multi_edit* editor = openMemo(window->comments().grid(), 0);
    ASSERT_NE(editor, nullptr);
    const std::vector<size_t> ends = softLineEnds(editor);
    ASSERT_GE(ends.size(), 3u) << "the paragraph is shown in short lines";
    editor->set_insert_mode(false);
    placeCaret(editor, ends[1] - 2);
    testing_controls::typeText(editor, L"WXYZ");
    std::wstring expected = longText;
    expected.replace(ends[1] - 2, 4, L"WXYZ");
    EXPECT_TRUE(editor->Text() == expected);
    editor->set_insert_mode(true);
    leaveMemo(editor);
    EXPECT_TRUE(comment->Text == expected);
}

// A long paragraph pasted is shown in short lines as the memo would open on
// it, whether the memo opened on a short text (whose lines it wraps) or in
// short lines already; what is typed after it lands after it, and the text
// is stored whole.
TEST_F(DetailsGrid, ALongParagraphPastedIsShownInShortLinesAndStoredWhole)
{
    const std::wstring pasted = sentences(40000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* field;
        std::wstring before;
        size_t caret;
    };
    const Case cases[] = {
        {"title, opened short", grid, 0, &topic->Title, L"Short", 5},
        {"comment, opened short", window->comments().grid(), 0, &comment->Text, L"Short", 5},
        {"comment, opened long", window->comments().grid(), 0, &comment->Text, sentences(20000), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.before;
        KS_multi_edit* editor = openMemo(c.grid, c.row);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), pasted));
        placeCaret(editor, c.caret);
        testing_controls::typeText(editor, L"\x16"); // Ctrl+V
        std::wstring expected = c.before;
        expected.insert(c.caret, pasted);
        EXPECT_TRUE(editor->Text() == expected);
        const std::vector<size_t> ends = softLineEnds(editor);
        ASSERT_GE(ends.size(), 3u) << "the text is shown in short lines";
        size_t longest = ends.front();
        for (size_t k = 1; k < ends.size(); ++k)
            longest = std::max(longest, ends[k] - ends[k - 1]);
        EXPECT_LE(longest, 1024u) << "no line holds the paste as it came";

        testing_controls::typeText(editor, L"Z");
        expected.insert(c.caret + pasted.size(), L"Z");
        leaveMemo(editor);
        ASSERT_EQ(c.field->size(), expected.size());
        EXPECT_TRUE(*c.field == expected);
    }
}

// Copy and cut across the line ends of a long comment put its own
// characters on the clipboard; a paste of carriage returns of another
// text's keeps them, and the comment stored holds exactly what was done.
TEST_F(DetailsGrid, TheClipboardGetsAndGivesALongCommentsOwnCharacters)
{
    const std::wstring longText = sentences(20000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    comment->Text = longText;
    show(topic);
    KS_common_grid* comments = window->comments().grid();
    KS_multi_edit* editor = openMemo(comments, 0);
    ASSERT_NE(editor, nullptr);
    const std::vector<size_t> ends = softLineEnds(editor);
    ASSERT_GE(ends.size(), 3u) << "the paragraph is shown in short lines";
    const auto select = [&](size_t from, size_t length) {
        editor->setSelStart(static_cast<int>(from));
        editor->setSelLength(static_cast<int>(length));
    };
    std::wstring expected = longText;

    select(ends[0] - 5, 10);
    testing_controls::typeText(editor, L"\x03"); // Ctrl+C
    EXPECT_EQ(vcl::clipboardText(editor->Handle()), longText.substr(ends[0] - 5, 10));

    select(ends[1] - 5, 10);
    testing_controls::typeText(editor, L"\x18"); // Ctrl+X
    EXPECT_EQ(vcl::clipboardText(editor->Handle()), longText.substr(ends[1] - 5, 10));
    expected.erase(ends[1] - 5, 10);

    const std::wstring pasted = L"x\r\r\ny\rz";
    ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), pasted));
    placeCaret(editor, ends[2] - 10);
    testing_controls::typeText(editor, L"\x16"); // Ctrl+V
    expected.insert(ends[2] - 10, pasted);
    EXPECT_EQ(editor->Text(), expected);

    leaveMemo(editor);
    EXPECT_TRUE(comment->Text == expected);
}

// A key chord as the keyboard sends it: `held` down while the key goes down
// and up; the loop's translation makes the character of a Ctrl+letter.
void pressChord(vcl::TWinControl* control, std::initializer_list<int> held, WORD key)
{
    testing_controls::HeldKeys keys(held);
    pressKey(control, key);
}

// The edit's own context menu, opened from the keyboard, and the item of
// `accelerator` chosen in it.
void chooseFromContextMenu(vcl::TWinControl* editor, wchar_t accelerator)
{
    testing_controls::SystemMenuCloser closer; // should the item not be there
    PostMessageW(editor->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor->Handle()), MAKELPARAM(-1, -1));
    PostMessageW(editor->Handle(), WM_CHAR, accelerator, 1);
    pumpMessages();
}

// The caret just after the soft line end that stands at `position` of the text.
void placeCaretAfterSoftEnd(vcl::TWinControl* editor, size_t position, size_t endsBefore)
{
    const auto at = static_cast<WPARAM>(position + 3 * (endsBefore + 1));
    SendMessageW(editor->Handle(), EM_SETSEL, at, static_cast<LPARAM>(at));
}

// Every way text leaves or enters a title, description or comment shown in
// short lines: Ctrl+C, X and V, Ctrl+Insert, Shift+Delete, Shift+Insert and
// the edit's own menu. A copy or cut across a line end the editor made puts
// the text's own characters on the clipboard, a paste stores exactly what it
// held (a carriage return before a line break of the text's own too), and a
// long paragraph pasted is shown in short lines by every key.
TEST_F(DetailsGrid, EveryClipboardKeyKeepsTheTextWhole)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring paragraph = sentences(5000) + L"end";
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    using Run = std::function<void(vcl::TWinControl*)>;
    struct Way {
        const char* name;
        Run run;
    };
    const Way copies[] = {
        {"Ctrl+C", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, 'C'); }},
        {"Ctrl+Insert", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, VK_INSERT); }},
        {"menu Copy", [](vcl::TWinControl* e) { chooseFromContextMenu(e, L'c'); }},
    };
    const Way cuts[] = {
        {"Ctrl+X", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, 'X'); }},
        {"Shift+Delete", [](vcl::TWinControl* e) { pressChord(e, {VK_SHIFT}, VK_DELETE); }},
        {"menu Cut", [](vcl::TWinControl* e) { chooseFromContextMenu(e, L't'); }},
    };
    const Way pastes[] = {
        {"Ctrl+V", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, 'V'); }},
        {"Shift+Insert", [](vcl::TWinControl* e) { pressChord(e, {VK_SHIFT}, VK_INSERT); }},
        {"menu Paste", [](vcl::TWinControl* e) { chooseFromContextMenu(e, L'p'); }},
    };
    // The title keeps no line break: its own become spaces when stored.
    const auto asTitle = [](std::wstring text) {
        for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
            text.replace(at, 2, L" ");
        return text;
    };
    struct Field {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* value;
        std::function<std::wstring(const std::wstring&)> stored;
    };
    const auto same = [](const std::wstring& text) { return text; };
    const Field fields[] = {
        {"title", grid, 0, &topic->Title, asTitle},
        {"description", grid, 1, &topic->Description, same},
        {"comment", window->comments().grid(), 0, &comment->Text, same},
    };
    // A case opens the field's editor on `before`, acts in it and gives the
    // editor's text meant; leaving the editor stores it.
    struct Case {
        std::string name;
        std::wstring before;
        std::function<std::wstring(KS_multi_edit*)> act;
    };
    std::vector<Case> cases;
    const auto select = [](KS_multi_edit* editor, size_t from, size_t length) {
        editor->setSelStart(static_cast<int>(from));
        editor->setSelLength(static_cast<int>(length));
    };
    for (size_t k = 0; k < 3; ++k) {
        const Way* copy = &copies[k];
        const Way* cut = &cuts[k];
        const Way* paste = &pastes[k];
        const Way* pasteBack = &pastes[(k + 1) % 3];
        cases.push_back({std::string("copy across a line end by ") + copy->name + ", paste by " + paste->name,
                         paragraph, [&, copy, paste](KS_multi_edit* editor) {
                             const std::vector<size_t> ends = softLineEnds(editor);
                             select(editor, ends[0] - 5, 10);
                             copy->run(editor);
                             const std::wstring copied = paragraph.substr(ends[0] - 5, 10);
                             EXPECT_EQ(vcl::clipboardText(editor->Handle()), copied);
                             placeCaret(editor, ends[1]);
                             paste->run(editor);
                             return std::wstring(paragraph).insert(ends[1], copied);
                         }});
        cases.push_back({std::string("cut across a line end by ") + cut->name + ", pasted back by " + pasteBack->name,
                         paragraph, [&, cut, pasteBack](KS_multi_edit* editor) {
                             const std::vector<size_t> ends = softLineEnds(editor);
                             select(editor, ends[1] - 5, 10);
                             cut->run(editor);
                             EXPECT_EQ(vcl::clipboardText(editor->Handle()), paragraph.substr(ends[1] - 5, 10));
                             EXPECT_EQ(editor->Text(), std::wstring(paragraph).erase(ends[1] - 5, 10));
                             pasteBack->run(editor);
                             return paragraph;
                         }});
        cases.push_back({std::string("a long paragraph pasted by ") + paste->name, L"Short",
                         [&, paste](KS_multi_edit* editor) {
                             EXPECT_TRUE(vcl::setClipboardText(editor->Handle(), paragraph));
                             placeCaret(editor, 5);
                             paste->run(editor);
                             EXPECT_GE(softLineEnds(editor).size(), 3u) << "the paste is shown in short lines";
                             return L"Short" + paragraph;
                         }});
        cases.push_back({std::string("a carriage return pasted before a line break by ") + paste->name,
                         paragraph + L"\r\nend", [&, paste](KS_multi_edit* editor) {
                             EXPECT_TRUE(vcl::setClipboardText(editor->Handle(), L"x\r"));
                             placeCaret(editor, paragraph.size());
                             paste->run(editor);
                             return paragraph + L"x\r\r\nend";
                         }});
    }
    cases.push_back({"Shift+Delete after a line end with nothing selected", paragraph, [&](KS_multi_edit* editor) {
                         const std::vector<size_t> ends = softLineEnds(editor);
                         placeCaretAfterSoftEnd(editor, ends[0], 0);
                         pressChord(editor, {VK_SHIFT}, VK_DELETE);
                         return std::wstring(paragraph).erase(ends[0] - 1, 1);
                     }});
    cases.push_back({"menu Delete across a line end", paragraph, [&](KS_multi_edit* editor) {
                         const std::vector<size_t> ends = softLineEnds(editor);
                         select(editor, ends[0] - 5, 10);
                         chooseFromContextMenu(editor, L'd');
                         return std::wstring(paragraph).erase(ends[0] - 5, 10);
                     }});
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.name);
            *f.value = c.before;
            KS_multi_edit* editor = openMemo(f.grid, f.row);
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(softLineEnds(editor).size() >= 3, c.before.size() > 100) << "shown in short lines";
            const std::wstring meant = c.act(editor);
            EXPECT_TRUE(editor->Text() == meant) << "first difference at "
                                                 << std::mismatch(meant.begin(), meant.end(), editor->Text().begin())
                                                            .first -
                                                        meant.begin();
            leaveMemo(editor);
            EXPECT_TRUE(*f.value == f.stored(meant)) << "stored " << f.value->size() << " characters for "
                                                     << meant.size();
        }
    }

    // Twenty characters copied across a line end of a long title and pasted
    // into a comment are exported as they were.
    topic->Title = paragraph;
    comment->Text = L"Shorter";
    KS_multi_edit* title = openMemo(grid, 0);
    ASSERT_NE(title, nullptr);
    const std::vector<size_t> ends = softLineEnds(title);
    select(title, ends[0] - 10, 20);
    pressChord(title, {VK_CONTROL}, VK_INSERT);
    leaveMemo(title);
    KS_multi_edit* editor = openMemo(window->comments().grid(), 0);
    ASSERT_NE(editor, nullptr);
    placeCaret(editor, 5);
    pressChord(editor, {VK_SHIFT}, VK_INSERT);
    leaveMemo(editor);
    const std::wstring expected = L"Short" + paragraph.substr(ends[0] - 10, 20) + L"er";
    EXPECT_EQ(comment->Text, expected);
    ScriptedUi ui;
    ScriptedFileDialog files;
    TempFolder temp;
    files.choices = {temp.file(L"export.bcf")};
    plugin->on_button_click(plugin->buttons().save);
    bool exported = false;
    for (const auto& file : fs::directory_iterator(temp.path()))
        for (const auto& [name, bytes] : archiveEntries(file.path().wstring()))
            exported = exported || bytes.find(">" + wideToUtf8(expected) + "<") != std::string::npos;
    EXPECT_TRUE(exported);
}

// Undo in the title, description and comment editors, on a short text or a
// long paragraph shown in short lines, takes back the last run of keys at the
// caret as one change: letters typed, Backspace or Delete across a line end
// the editor made. A run ends where the caret moved (an arrow, a click) or a
// selection was typed over; Ctrl+Backspace puts nothing in; the edit's menu
// undoes as Ctrl+Z does. The editor left stores what it then holds.
TEST_F(DetailsGrid, UndoTakesBackTheLastRunOfKeysInEveryTextEditor)
{
    testing_controls::PoisonedHeap poisoned;
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    const std::array<TextField, 3> editors = textFields(topic, comment);
    const std::wstring texts[] = {L"The plaster is cracked.", sentences(6000)};
    using Edit = std::function<void(std::wstring&, size_t at)>;
    const auto put = [](const wchar_t* typed) { return [typed](std::wstring& t, size_t at) { t.insert(at, typed); }; };
    for (const auto& e : editors)
        for (const std::wstring& text : texts) {
            const bool inShortLines = text.size() > 100;
            SCOPED_TRACE(std::string(e.name) + (inShortLines ? ", in short lines" : ", short"));
            *e.field = text;
            KS_multi_edit* editor = openMemo(e.grid, e.row);
            ASSERT_NE(editor, nullptr);
            const std::vector<size_t> ends = softLineEnds(editor);
            ASSERT_EQ(ends.size() >= 2, inShortLines);
            // Beside a line end the editor made, in the long paragraph.
            const size_t at = inShortLines ? ends[1] : 8;
            const auto beforeTheEnd = [&] { placeCaret(editor, at); };
            const auto afterTheEnd = [&] {
                if (inShortLines)
                    placeCaretAfterSoftEnd(editor, at, 1);
                else
                    placeCaret(editor, at);
            };
            const auto type = [&](const wchar_t* typed) { testing_controls::typeText(editor, typed); };
            const auto press = [&](WORD key, int times = 1) {
                for (int k = 0; k < times; ++k)
                    pressKey(editor, key);
            };
            const auto clickAtStart = [&] {
                const LRESULT place = SendMessageW(editor->Handle(), EM_POSFROMCHAR, 2, 0);
                const LPARAM pos = MAKELPARAM(static_cast<short>(LOWORD(place)) + 1, static_cast<short>(HIWORD(place)) + 3);
                PostMessageW(editor->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
                PostMessageW(editor->Handle(), WM_LBUTTONUP, 0, pos);
                pumpMessages();
            };
            const struct {
                const char* name;
                std::function<void()> keys;
                Edit done;   // the text after the keys
                Edit undone; // the text after Ctrl+Z
                size_t caret; // after Ctrl+Z, from `at`
            } steps[] = {
                {"a run of letters", [&] { beforeTheEnd(); type(L"cracked too"); }, put(L"cracked too"),
                 [](std::wstring&, size_t) {}, 0},
                {"a run of Backspace", [&] { afterTheEnd(); press(VK_BACK, 3); },
                 [](std::wstring& t, size_t a) { t.erase(a - 3, 3); }, [](std::wstring&, size_t) {}, 0},
                {"a run of Delete", [&] { beforeTheEnd(); press(VK_DELETE, 3); },
                 [](std::wstring& t, size_t a) { t.erase(a, 3); }, [](std::wstring&, size_t) {}, 0},
                {"letters after the arrow moved the caret",
                 [&] {
                     beforeTheEnd();
                     type(L"ab");
                     press(VK_RIGHT);
                     type(L"cd");
                 },
                 [](std::wstring& t, size_t a) { t.insert(a + 1, L"cd").insert(a, L"ab"); }, put(L"ab"), 3},
                {"letters after a click moved the caret",
                 [&] {
                     beforeTheEnd();
                     type(L"ab");
                     clickAtStart();
                     type(L"cd");
                 },
                 [](std::wstring& t, size_t a) { t.insert(a, L"ab").insert(2, L"cd"); },
                 [](std::wstring& t, size_t a) { t.insert(a, L"ab"); }, size_t(-1)},
                {"a letter typed over a selection",
                 [&] {
                     beforeTheEnd();
                     type(L"ab");
                     {
                         testing_controls::HeldKeys shift{VK_SHIFT};
                         press(VK_LEFT);
                     }
                     type(L"X");
                 },
                 put(L"aX"), put(L"ab"), 1},
                // The system's edit leaves Ctrl+Backspace alone: no character
                // goes in, and Undo takes the run before it back whole.
                {"Ctrl+Backspace after a run of letters",
                 [&] {
                     beforeTheEnd();
                     type(L" cracked");
                     pressChord(editor, {VK_CONTROL}, VK_BACK);
                 },
                 put(L" cracked"), [](std::wstring&, size_t) {}, 0},
            };
            for (const auto& step : steps) {
                SCOPED_TRACE(step.name);
                step.keys();
                std::wstring expected = text;
                if (step.done) {
                    step.done(expected, at);
                    EXPECT_TRUE(editor->Text() == expected) << wideToUtf8(editor->Text().substr(0, 40));
                }
                pressChord(editor, {VK_CONTROL}, 'Z');
                expected = text;
                step.undone(expected, at);
                EXPECT_TRUE(editor->Text() == expected) << "undone: " << editor->Text().size() << " for "
                                                        << expected.size();
                if (step.caret != size_t(-1))
                    EXPECT_EQ(editor->SelStart(), static_cast<int>(at + step.caret));
                EXPECT_EQ(softLineEnds(editor).size() >= 2, inShortLines);
                // The next step starts from the text as it opened, with nothing to undo.
                editor->setText(text);
            }

            // The edit's menu undoes a run as Ctrl+Z does; the editor left
            // stores what it holds then.
            beforeTheEnd();
            type(L"abc");
            chooseFromContextMenu(editor, L'u');
            EXPECT_TRUE(editor->Text() == text) << "undone by the menu";
            chooseFromContextMenu(editor, L'u');
            std::wstring expected = text;
            expected.insert(at, L"abc");
            EXPECT_TRUE(editor->Text() == expected) << "undone again by the menu, the run is done again";
            leaveMemo(editor);
            EXPECT_TRUE(*e.field == expected) << e.field->size() << " for " << expected.size();
        }
}

// A long comment that holds carriage returns of its own, a soft line end
// among them, is stored as it was with what is typed at its end.
TEST_F(DetailsGrid, ALongTextWithCarriageReturnsOfItsOwnIsStoredAsItWas)
{
    const std::wstring paragraph = sentences(20000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* field;
        std::wstring text;
    };
    const Case cases[] = {
        {"comment, \\r\\r\\n", window->comments().grid(), 0, &comment->Text, paragraph + L"\r\r\n" + paragraph},
        {"comment, \\r", window->comments().grid(), 0, &comment->Text, L"A\r" + paragraph + L"\r\n" + paragraph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.text;
        KS_multi_edit* editor = openMemo(c.grid, c.row);
        ASSERT_NE(editor, nullptr);
        {
            testing_controls::HeldKeys ctrl{VK_CONTROL};
            pressKey(editor, VK_END);
        }
        testing_controls::typeText(editor, L"Z");
        leaveMemo(editor);
        EXPECT_TRUE(*c.field == c.text + L"Z");
    }
}

// A text taller than its grid opens an editor no taller than the grid's
// view, over its cell and in sight; the text scrolls inside the editor,
// with a scroll bar of its own, and what is typed at its end is seen there
// and stored with every character of the text. A short text typed taller
// than the view keeps its editor in sight the same way.
TEST_F(DetailsGrid, AnEditorTallerThanItsGridStaysInSightAndKeepsWhatIsTyped)
{
    const std::wstring paragraph = sentences(20000);
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* field;
        std::wstring text;
        std::wstring typed;
        bool tallAtOpen;
    };
    const Case cases[] = {
        {"description of two paragraphs", grid, 1, &topic->Description, paragraph + L"\r\n" + paragraph, L"Zy",
         true},
        {"comment of many paragraphs", window->comments().grid(), 0, &comment->Text,
         paragraph + L"\r\n" + sentences(3000) + L"\r\n\r\n" + paragraph + L"\r\n" + sentences(500), L"Zy", true},
        {"description typed taller", grid, 1, &topic->Description, sentences(300), L" " + sentences(2500), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.text;
        KS_multi_edit* editor = openMemo(c.grid, c.row);
        ASSERT_NE(editor, nullptr);
        const auto inSight = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(c.grid->EditorMode());
            ASSERT_TRUE(IsWindowVisible(editor->Handle()));
            RECT client{};
            GetClientRect(c.grid->Handle(), &client);
            RECT placed{};
            GetWindowRect(editor->Handle(), &placed);
            MapWindowPoints(nullptr, c.grid->Handle(), reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_GE(placed.top, client.top - 1);
            EXPECT_LE(placed.bottom, client.bottom + 1);
            EXPECT_GT(placed.bottom - placed.top, 2 * c.grid->DefaultRowHeight()) << "the row still grows";
            const RECT cell = c.grid->CellRect(1, c.row);
            EXPECT_GE(placed.top, cell.top - 1) << "the editor lies over its cell";
            EXPECT_LT(placed.top, cell.bottom) << "the editor lies over its cell";
            if (c.tallAtOpen)
                EXPECT_NE(GetWindowLongW(editor->Handle(), GWL_STYLE) & WS_VSCROLL, 0) << "a scroll bar of its own";
            // The caret's character shows inside the editor.
            DWORD caret = 0;
            SendMessageW(editor->Handle(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
            const LRESULT at = SendMessageW(editor->Handle(), EM_POSFROMCHAR, caret > 0 ? caret - 1 : 0, 0);
            RECT inner{};
            GetClientRect(editor->Handle(), &inner);
            const int y = static_cast<short>(HIWORD(at));
            EXPECT_GE(y, inner.top);
            EXPECT_LT(y, inner.bottom);
        };
        inSight("opened");
        {
            testing_controls::HeldKeys ctrl{VK_CONTROL};
            pressKey(editor, VK_END);
        }
        testing_controls::typeText(editor, c.typed);
        pumpMessages();
        inSight("typed at the end");
        EXPECT_GT(c.grid->measureRowHeight(c.row, true), c.grid->RowHeights(c.row)) << "the text is taller";
        leaveMemo(editor);
        EXPECT_FALSE(c.grid->EditorMode());
        ASSERT_EQ(c.field->size(), c.text.size() + c.typed.size());
        EXPECT_TRUE(*c.field == c.text + c.typed);
    }
}

// The wheel over a description or a comment being edited scrolls its text
// first and the rows after, whether the text is taller than its editor or
// not; the editor never hides while its row is in view, and what it holds
// is stored in its own topic or comment.
TEST_F(DetailsGrid, TheWheelScrollsAnEditorsTextBeforeItsRows)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring tall = sentences(6000) + L"End.";
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    struct Case {
        const char* name;
        KS_common_grid* grid;
        int row;
        std::wstring* field;
        std::wstring text;
    };
    const Case cases[] = {
        {"a short description", grid, 1, &topic->Description, L"A crack."},
        {"a description taller than the grid", grid, 1, &topic->Description, tall},
        {"a short comment", window->comments().grid(), 0, &comment->Text, L"Seen."},
        {"a comment taller than its grid", window->comments().grid(), 0, &comment->Text, tall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.text;
        testing_controls::EditedGrid g;
        g.grid = c.grid;
        g.row = c.row;
        g.open = [&] {
            testing_controls::scrollBar(c.grid, SB_TOP);
            g.editor = openMemo(c.grid, c.row);
            ASSERT_NE(g.editor, nullptr);
        };
        testing_controls::checkWheelScrollsTextFirst(g, c.text == tall);
        testing_controls::pressIntoFocus(VK_RETURN);
        EXPECT_FALSE(c.grid->EditorMode());
        EXPECT_EQ(c.field->size(), c.text.size());
        EXPECT_TRUE(*c.field == c.text);
    }
}

// ---- An edit belongs to the topic it was opened on

TEST_F(DetailsGrid, WhatIsTypedGoesToTheTopicItWasOpenedOnWhenAnotherCardIsClicked)
{
    struct Case {
        const char* name;
        int col;
        int row;
        std::function<std::wstring(const Topic&)> field;
    };
    const Case cases[] = {
        {"title", 1, 0, [](const Topic& t) { return t.Title; }},
        {"description", 1, 1, [](const Topic& t) { return t.Description; }},
        {"assigned to", 1, 6, [](const Topic& t) { return t.AssignedTo; }},
        {"snippet reference", 1, 8, [](const Topic& t) { return t.bimSnippet ? t.bimSnippet->Reference : L""; }},
    };
    const std::pair<UINT, UINT> buttons[] = {{WM_RBUTTONDOWN, WM_RBUTTONUP}, {WM_LBUTTONDOWN, WM_LBUTTONUP}};
    for (const Case& c : cases) {
        for (const auto& [down, up] : buttons) {
            SCOPED_TRACE(std::string(c.name) + (down == WM_RBUTTONDOWN ? ", right click" : ", left click"));
            // Two cards only, both in sight.
            while (plugin->document()->topicCount() > 0)
                plugin->document()->deleteTopic(plugin->document()->topicAt(0));
            Topic* a = newTopic(L"Wall");
            Topic* b = newTopic(L"Roof");
            if (!window)
                show(a);
            else
                window->refreshTopics(false), window->selectTopic(a);
            const std::wstring bBefore = c.field(*b);
            vcl::TWinControl* editor = typeInto(c.col, c.row, L"typed on A");
            ASSERT_NE(editor, nullptr);
            const size_t reportedBefore = changesReported();

            clickCard(b, down, up);
            EXPECT_EQ(window->list().current(), b);
            EXPECT_EQ(c.field(*a), L"typed on A");
            EXPECT_EQ(c.field(*b), bBefore) << "the card clicked keeps its own";
            EXPECT_FALSE(a->ModifiedAuthor.empty()) << "stamped, though no longer shown";
            EXPECT_TRUE(b->ModifiedAuthor.empty());
            EXPECT_GT(changesReported(), reportedBefore) << "the host is told";
            EXPECT_EQ(openEditor(), nullptr);
            EXPECT_EQ(grid->GetCellText(c.col, c.row), c.field(*b)) << "the details show the clicked topic";
        }
    }
}

TEST_F(DetailsGrid, AValueChosenInAComboGoesToItsTopicWhatEverBecameCurrent)
{
    Topic* a = newTopic(L"Wall");
    Topic* b = newTopic(L"Roof");
    show(a);
    KS_combo* combo = dynamic_cast<KS_combo*>(typeInto(1, 3, L""));
    ASSERT_EQ(combo, valueCombo(L"comboStatus"));
    pressKey(combo, VK_DOWN); // from "Open" to "In progress"
    // The list moves on before the combo is left: a message selects B.
    window->selectTopic(b);
    window->setActiveControl(grid);
    pumpMessages();
    EXPECT_EQ(a->TopicStatus, L"In progress");
    EXPECT_EQ(b->TopicStatus, L"Open");
}

// The host's project save, the export and the unload find an editor open:
// what it holds is stored first.
TEST_F(DetailsGrid, SaveExportAndUnloadStoreWhatTheOpenEditorHolds)
{
    ScriptedUi ui;
    ScriptedFileDialog files;
    Topic* topic = newTopic(L"Wall");
    show(topic);

    // The project save: the saved container names the typed title.
    typeInto(1, 0, L"Wall north");
    host::state().subFiles.clear();
    plugin->on_model_save_v2();
    const auto saved = host::state().subFiles.find(L"comments.xml");
    ASSERT_NE(saved, host::state().subFiles.end());
    const xml::Document document = xml::Document::parse(std::string(saved->second.begin(), saved->second.end()));
    std::vector<std::wstring> titles;
    std::function<void(xml::Node)> collect = [&](xml::Node node) {
        for (xml::Node child : node.children()) {
            if (child.name() == L"Title")
                titles.push_back(child.text());
            collect(child);
        }
    };
    collect(document.root());
    EXPECT_EQ(titles, std::vector<std::wstring>{L"Wall north"});
    EXPECT_EQ(openEditor(), nullptr);

    // The export of the ribbon: the archive written holds the typed title.
    typeInto(1, 1, L"Cracked plaster");
    TempFolder temp;
    files.choices = {temp.file(L"export.bcf")};
    plugin->on_button_click(plugin->buttons().save);
    // Named with the extension of the format chosen.
    bool found = false;
    for (const auto& file : fs::directory_iterator(temp.path()))
        for (const auto& [name, bytes] : archiveEntries(file.path().wstring()))
            found = found || bytes.find("Cracked plaster") != std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_EQ(topic->Description, L"Cracked plaster");

    // The host closing the model or itself: stored, and the host told, so
    // that its save question knows of it.
    const std::pair<const char*, void (Plugin::*)()> closes[] = {
        {"model closed", &Plugin::on_model_clear},
        {"host closed", &Plugin::on_main_form_close},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        const std::wstring typed = L"Room " + utf8ToWide(name);
        typeInto(1, 0, typed);
        host::state().needSaveChanges = false;
        (plugin.get()->*close)();
        EXPECT_EQ(topic->Title, typed);
        EXPECT_TRUE(host::state().needSaveChanges);
        EXPECT_EQ(openEditor(), nullptr);
    }

    // The unload: stored, and the host told, before the document goes.
    typeInto(1, 6, L"anna");
    host::state().calls.clear();
    plugin->on_plugin_unload();
    loaded = false;
    window = nullptr;
    EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}).size(), 1u);
}

// A saved topic's title typed and not left, then the ribbon's open or the
// issue server's import: the typed text is unsaved work, so the question
// comes, and answered No the topic keeps what was typed.
TEST_F(DetailsGrid, OpenAndTheIssueServerImportAskAboutWhatTheOpenEditorHolds)
{
    ScriptedUi ui;
    ScriptedFileDialog files;
    TempFolder temp;
    Topic* topic = newTopic(L"Wall");
    const std::wstring archive = temp.file(L"server.bcf");
    exportBcfFile(*plugin, archive, FileFormat::bcf_2_1);
    show(topic);

    plugin->setDataModified(false); // as after a save
    typeInto(1, 0, L"Wall north");
    plugin->on_button_click(plugin->buttons().load);
    pumpMessages();
    ASSERT_EQ(ui.boxes.size(), 1u) << "the open asks before it goes on";
    EXPECT_NE(ui.boxes[0].text.find(L"unsaved changes"), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    EXPECT_TRUE(files.openRequests.empty()) << "answered No, no file is chosen";
    ASSERT_EQ(plugin->document()->topicCount(), 1);
    EXPECT_EQ(plugin->document()->topicAt(0), topic);
    EXPECT_EQ(topic->Title, L"Wall north");

    // The sibling's answer to an import: the command file, then its message.
    plugin->setDataModified(false);
    typeInto(1, 1, L"Cracked plaster");
    const std::wstring command = plugin->commandFilePath();
    fs::create_directories(fs::path(command).parent_path());
    std::ofstream(fs::path(command), std::ios::binary) << "import\n" << wideToUtf8(archive);
    viewer::PluginMessage empty{};
    plugin->on_plugin_message(L"syncora.dll", &empty);
    pumpMessages();
    std::error_code ignored;
    fs::remove(command, ignored);
    ASSERT_EQ(ui.boxes.size(), 2u) << "the import asks before it replaces the topics";
    EXPECT_NE(ui.boxes[1].text.find(L"issue server"), std::wstring::npos) << wideToUtf8(ui.boxes[1].text);
    ASSERT_EQ(plugin->document()->topicCount(), 1);
    EXPECT_EQ(plugin->document()->topicAt(0), topic);
    EXPECT_EQ(topic->Title, L"Wall north");
    EXPECT_EQ(topic->Description, L"Cracked plaster");
    EXPECT_TRUE(plugin->isModified()) << "the typed text waits to be saved";
}

TEST_F(DetailsGrid, ANewTitleShowsInTheOtherTopicsRelatedTexts)
{
    Topic* wall = newTopic(L"Wall");
    Topic* roof = newTopic(L"Roof");
    roof->RelatedTopics = {wall->Guid};
    plugin->document()->updateRelatedTopicTexts();
    show(wall);
    moveTo(1, 0);
    pressKey(grid, VK_RETURN);
    ASSERT_EQ(openEditor(), textEditor(L"editTitle"));
    testing_controls::typeText(textEditor(L"editTitle"), L"Wall north");
    pressKey(textEditor(L"editTitle"), VK_RETURN);
    pumpMessages();
    EXPECT_EQ(wall->Title, L"Wall north");
    EXPECT_EQ(roof->relatedTopicTexts, std::vector<std::wstring>{L"Wall north (" + wall->Guid + L")"});
}

TEST_F(DetailsGrid, LeavingTheSnippetReferenceEditorMakesTheSnippet)
{
    Topic* topic = newTopic(L"Wall");
    show(topic);
    ASSERT_EQ(topic->bimSnippet, nullptr);
    EXPECT_EQ(grid->GetCellText(1, 8), L"");
    moveTo(1, 8);
    pressKey(grid, VK_RETURN);
    ASSERT_EQ(openEditor(), textEditor(L"editBimsnippetReference"));
    pressKey(textEditor(L"editBimsnippetReference"), VK_TAB);
    pumpMessages();
    ASSERT_NE(topic->bimSnippet, nullptr) << "made on leaving, nothing typed";
    EXPECT_EQ(topic->bimSnippet->Reference, L"");
    EXPECT_EQ(topic->bimSnippet->SnippetType, L"");
    EXPECT_FALSE(topic->bimSnippet->isExternal);
}

TEST_F(DetailsGrid, ValueCombosOfferTheListAndStoreTheChoice)
{
    struct Case {
        const char* name;
        int col;
        int row;
        std::wstring start;   // the field's value before
        std::vector<WORD> keys; // pressed in the dropped list
        int selectedOnEntry;
        std::wstring stored;
        std::wstring Topic::*field;
    };
    const Case cases[] = {
        {"status: the empty first item", 1, 3, L"Open", {VK_UP, VK_RETURN}, 1, L"", &Topic::TopicStatus},
        {"status: the next item", 1, 3, L"Open", {VK_DOWN, VK_RETURN}, 1, L"In progress", &Topic::TopicStatus},
        {"priority: Esc keeps it", 1, 4, L"Normal", {VK_DOWN, VK_ESCAPE}, 2, L"Normal", &Topic::Priority},
        {"type: unknown, left unchosen", 1, 2, L"Query", {VK_TAB}, -1, L"Query", &Topic::TopicType},
        {"status: unknown, left unchosen", 1, 3, L"Rejected", {VK_TAB}, -1, L"Rejected", &Topic::TopicStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topic* topic = newTopic(L"Wall");
        topic->*c.field = c.start;
        if (!window)
            show(topic);
        else
            window->refreshTopics(false), window->selectTopic(topic);
        window->setActiveControl(grid);
        moveTo(c.col, c.row);
        pressKey(grid, VK_RETURN);
        auto* combo = dynamic_cast<KS_combo*>(openEditor());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->Items().size(), 1 + plugin->document()->valueLists[c.row == 3 ? 0 : c.row == 2 ? 1 : 3].size());
        EXPECT_EQ(combo->Items().front(), L"");
        EXPECT_EQ(combo->ItemIndex(), c.selectedOnEntry);
        EXPECT_TRUE(combo->DroppedDown()) << "the list drops down on entry";
        for (WORD key : c.keys)
            pressKey(combo, key);
        if (combo->Visible()) {
            window->setActiveControl(grid);
            pumpMessages();
        }
        EXPECT_FALSE(combo->Visible());
        EXPECT_EQ(topic->*c.field, c.stored);
        EXPECT_EQ(!topic->ModifiedAuthor.empty(), c.stored != c.start);
    }
}

TEST_F(DetailsGrid, EnteringTheSnippetTypeComboMakesTheSnippet)
{
    Topic* topic = newTopic(L"Wall");
    show(topic);
    moveTo(3, 8);
    pressKey(grid, VK_RETURN);
    ASSERT_EQ(openEditor(), valueCombo(L"comboSnippetType"));
    EXPECT_NE(topic->bimSnippet, nullptr);
    EXPECT_EQ(valueCombo(L"comboSnippetType")->ItemIndex(), -1) << "no type yet";
    for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN})
        pressKey(valueCombo(L"comboSnippetType"), key);
    pumpMessages();
    EXPECT_EQ(topic->bimSnippet->SnippetType, L"IFC4");
}

TEST_F(DetailsGrid, AValueComboSelectsTheLastEqualTextAfterItsEmptyItem)
{
    Topic* topic = newTopic(L"Wall");
    show(topic);
    plugin->document()->valueLists[0] = {L"Open", L"Closed", L"Open"};
    KS_combo* status = valueCombo(L"comboStatus");
    struct Case {
        const wchar_t* status;
        int selected;
    };
    // Only the list's own texts are looked for, the empty one not.
    const Case cases[] = {{L"Open", 3}, {L"Rejected", -1}, {L"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.status));
        topic->TopicStatus = c.status;
        moveTo(1, 3);
        pressKey(grid, VK_RETURN);
        ASSERT_EQ(openEditor(), status);
        EXPECT_EQ(status->Items(), (std::vector<std::wstring>{L"", L"Open", L"Closed", L"Open"}));
        EXPECT_EQ(status->ItemIndex(), c.selected);
        pressKey(status, VK_ESCAPE);
        if (status->Visible()) {
            window->setActiveControl(grid);
            pumpMessages();
        }
        EXPECT_EQ(topic->TopicStatus, c.status) << "left unchanged";
    }
}

// ---- Dialogs

// Checks the items of a shown check-list dialog by their texts, then OK.
std::function<int(vcl::TForm&)> checkAndOk(std::vector<std::wstring> check, std::vector<std::wstring> uncheck = {})
{
    return [check, uncheck](vcl::TForm& form) {
        auto& dialog = dynamic_cast<Tfrm_edit_checklist&>(form);
        TcxCheckListBox& list = *dialog.checkList;
        for (int i = 0; i < static_cast<int>(list.Items().size()); ++i) {
            const std::wstring& text = list.Items()[static_cast<size_t>(i)];
            if (std::find(check.begin(), check.end(), text) != check.end())
                list.setChecked(i, true);
            if (std::find(uncheck.begin(), uncheck.end(), text) != uncheck.end())
                list.setChecked(i, false);
        }
        return static_cast<int>(vcl::mrOk);
    };
}

TEST_F(DetailsGrid, TheLabelsDialogStoresTheChoiceAndAnUnchangedOkStampsNothing)
{
    DialogUi ui;
    Topic* topic = newTopic(L"Wall");
    topic->Labels = {L"Roof"};
    show(topic);

    ui.answer = checkAndOk({});
    size_t before = changesReported();
    openCellDialog(1, 5);
    EXPECT_EQ(topic->Labels, std::vector<std::wstring>{L"Roof"});
    EXPECT_TRUE(topic->ModifiedAuthor.empty()) << "OK without a change";
    EXPECT_EQ(changesReported(), before);

    ui.answer = checkAndOk({L"Walls", L"Doors"}, {L"Roof"});
    before = changesReported();
    openCellDialog(1, 5);
    EXPECT_EQ(topic->Labels, (std::vector<std::wstring>{L"Walls", L"Doors"})) << "in the list's order";
    EXPECT_FALSE(topic->ModifiedAuthor.empty());
    EXPECT_GT(changesReported(), before);
    EXPECT_EQ(grid->GetCellText(1, 5), topic->labelsText());
}

TEST_F(DetailsGrid, RelatedTopicsOfferEveryOtherTopicInOrderAndKeepGuids)
{
    DialogUi ui;
    Topic* a = newTopic(L"Door");
    Topic* b = newTopic(L"Wall");
    Topic* c = newTopic(L"Roof");
    show(b);
    const std::vector<std::wstring> expected{L"Door (" + a->Guid + L")", L"Roof (" + c->Guid + L")"};

    std::vector<std::wstring> offered;
    ui.answer = [&](vcl::TForm& form) {
        offered = dynamic_cast<Tfrm_edit_checklist&>(form).allItems;
        return checkAndOk({expected[1]})(form);
    };
    openCellDialog(3, 9);
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(b->relatedTopicTexts, std::vector<std::wstring>{expected[1]});
    EXPECT_EQ(b->RelatedTopics, std::vector<::Guid>{c->Guid}) << "the GUIDs follow the texts";
    EXPECT_FALSE(b->ModifiedAuthor.empty());

    // Unchecking alone is a change too.
    b->ModifiedAuthor.clear();
    ui.answer = checkAndOk({}, {expected[1]});
    openCellDialog(3, 9);
    EXPECT_TRUE(b->relatedTopicTexts.empty());
    EXPECT_TRUE(b->RelatedTopics.empty());
    EXPECT_FALSE(b->ModifiedAuthor.empty());
}

// An archive may name a related topic in other letters than the topic's own
// GUID: the dialog shows it as the topic it offers, checked, and not once
// more as a text of its own; what is written keeps the letters as read.
TEST_F(DetailsGrid, RelatedTopicsNamedInOtherLettersAreTheOfferedTopic)
{
    DialogUi ui;
    const std::string door = "d00d0000-1111-4111-8111-00000000000a";
    const std::string wall = "aa110000-1111-4111-8111-00000000000b";
    const std::string roof = "ab0f0000-1111-4111-8111-00000000000c";
    const auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const auto markup = [](const std::string& guid, const char* title, const std::string& related) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + guid +
               "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" + title +
               "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>" +
               (related.empty() ? std::string() : "<RelatedTopic Guid=\"" + related + "\"/>") + "</Topic></Markup>";
    };
    const struct {
        const char* name;
        std::string doorFolder, related;
    } cases[] = {
        {"named upper-case", door, upper(door)},
        {"named in mixed letters", door, "D00d0000-1111-4111-8111-00000000000A"},
        {"the topic upper-case, named lower-case", upper(door), door},
        {"the same letters", door, door},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring archive = temp.file(L"related.bcf");
        writeArchive(archive, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                               {c.doorFolder + "/markup.bcf", markup(c.doorFolder, "Door", "")},
                               {wall + "/markup.bcf", markup(wall, "Wall", c.related)},
                               {roof + "/markup.bcf", markup(roof, "Roof", "")}});
        importBcfFile(*plugin, archive);
        Topic* a = plugin->document()->topicByGuid(utf8ToWide(door));
        Topic* b = plugin->document()->topicByGuid(utf8ToWide(wall));
        Topic* r = plugin->document()->topicByGuid(utf8ToWide(roof));
        ASSERT_TRUE(a && b && r);
        show(b);
        const std::wstring doorText = L"Door (" + a->Guid + L")";
        const std::wstring roofText = L"Roof (" + r->Guid + L")";
        EXPECT_EQ(b->relatedTopicTexts, std::vector<std::wstring>{doorText});

        std::vector<std::pair<std::wstring, bool>> listed;
        ui.answer = [&](vcl::TForm& form) {
            TcxCheckListBox& list = *dynamic_cast<Tfrm_edit_checklist&>(form).checkList;
            for (int i = 0; i < static_cast<int>(list.Items().size()); ++i)
                listed.emplace_back(list.Items()[static_cast<size_t>(i)], list.Checked(i));
            return checkAndOk({roofText})(form);
        };
        openCellDialog(3, 9);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::pair<std::wstring, bool>>{{doorText, true}, {roofText, false}}));
        std::set<std::wstring> written;
        for (const ::Guid& guid : b->RelatedTopics)
            written.insert(guid.text());
        EXPECT_EQ(written, (std::set<std::wstring>{utf8ToWide(c.related), r->Guid.text()})) << "kept as read";
    }
}

// A dialog holds its topic across its modal loop, in which a message may
// remove it: what was chosen is dropped, with a word, and nothing freed is
// written.
TEST_F(DetailsGrid, ADialogWhoseTopicAMessageRemovesStoresNothingAndSaysSo)
{
    DialogUi ui;
    struct Case {
        const char* name;
        int col;
        int row;
        std::function<int(vcl::TForm&)> choose;
    };
    const Case cases[] = {
        {"labels", 1, 5, checkAndOk({L"Walls"})},
        {"related topics", 3, 9,
         [](vcl::TForm& form) {
             auto& dialog = dynamic_cast<Tfrm_edit_checklist&>(form);
             dialog.checkList->setChecked(0, true);
             return static_cast<int>(vcl::mrOk);
         }},
        {"due date", 3, 6,
         [](vcl::TForm& form) {
             dynamic_cast<TFormDateTimePicker&>(form).value = dateOf(2030, 1, 2);
             return static_cast<int>(vcl::mrOk);
         }},
        {"documents", 1, 9,
         [](vcl::TForm& form) {
             dynamic_cast<TEditDocumentReference&>(form).references.push_back(externalReference());
             return static_cast<int>(vcl::mrOk);
         }},
    };
    const std::wstring sender = L"other.dll";
    Topic* roof = newTopic(L"Roof");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A topic made by another plugin, which removes its topics by a message.
        viewer::PluginMessage made{};
        made.code = 1;
        plugin->on_plugin_message(sender.c_str(), &made);
        Topic* topic = reinterpret_cast<Topic*>(static_cast<uintptr_t>(made.slot[0]));
        ASSERT_NE(topic, nullptr);
        topic->Title = L"Door";
        if (!window)
            show(topic);
        else
            window->refreshTopics(false), window->selectTopic(topic);
        ASSERT_EQ(window->list().current(), topic);

        ui.boxes.clear();
        ui.answer = [&](vcl::TForm& form) {
            viewer::PluginMessage remove{};
            remove.code = 0;
            plugin->on_plugin_message(sender.c_str(), &remove);
            EXPECT_EQ(remove.code, 1);
            return c.choose(form);
        };
        PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, c.col, c.row);
        pumpMessages();
        ASSERT_EQ(ui.shown.size(), 1u);
        ui.shown.clear();
        ASSERT_EQ(plugin->document()->topicCount(), 1);
        EXPECT_NE(window->list().current(), topic);
        ASSERT_EQ(ui.boxes.size(), 1u) << "the user is told";
        EXPECT_EQ(ui.boxes[0].text, window->getText("message.TopicGoneDuringDialog"));
        EXPECT_TRUE(roof->Labels.empty());
        EXPECT_TRUE(roof->relatedTopicTexts.empty());
        EXPECT_EQ(roof->DueDate, 0);
        EXPECT_TRUE(roof->DocumentReferences.empty());
        EXPECT_TRUE(roof->ModifiedAuthor.empty());
    }
}

TEST_F(DetailsGrid, ADueDateChosenInItsDialogIsStoredAndReported)
{
    DialogUi ui;
    Topic* topic = newTopic(L"Wall");
    show(topic);
    openCellDialog(3, 6);
    EXPECT_EQ(topic->DueDate, 0);
    EXPECT_TRUE(topic->ModifiedAuthor.empty()) << "cancelled";

    ui.realLoop = true;
    // On the cell before the dialog's step is queued: moving there runs the
    // message loop.
    moveTo(3, 6);
    TFormDateTimePicker* shown = nullptr;
    testing_controls::runInLoop({[&] {
        shown = dynamic_cast<TFormDateTimePicker*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
        if (shown)
            SendMessageW(shown->buttonOk->Handle(), BM_CLICK, 0, 0);
        else
            PostMessageW(GetActiveWindow(), WM_CLOSE, 0, 0);
    }});
    const size_t before = changesReported();
    pressKey(grid, VK_RETURN);
    pumpMessages();
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(topic->DueDate, std::floor(vcl::now()) - 1) << "no date offers today";
    EXPECT_FALSE(topic->ModifiedAuthor.empty());
    EXPECT_GT(changesReported(), before);
    EXPECT_FALSE(grid->GetCellText(3, 6).empty());
}

// Undo after a paste, a cut or typing across the line ends of a title,
// description or comment takes back that change whatever new layout it
// caused, by Ctrl+Z, the edit's own menu and Alt+Backspace: the text and
// selection are back as before it, an undo undone brings the change back,
// and the text left is stored.
TEST_F(DetailsGrid, UndoTakesBackTheLastChangeWhateverItsLayout)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring paragraph = sentences(5000) + L"end";
    Topic* topic = newTopic(L"Wall");
    Comment* comment = ownComment(topic);
    show(topic);
    using Run = std::function<void(vcl::TWinControl*)>;
    struct Way {
        const char* name;
        Run run;
    };
    const Way pastes[] = {
        {"Ctrl+V", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, 'V'); }},
        {"Shift+Insert", [](vcl::TWinControl* e) { pressChord(e, {VK_SHIFT}, VK_INSERT); }},
        {"menu Paste", [](vcl::TWinControl* e) { chooseFromContextMenu(e, L'p'); }},
    };
    const Way undos[] = {
        {"Ctrl+Z", [](vcl::TWinControl* e) { pressChord(e, {VK_CONTROL}, 'Z'); }},
        {"menu Undo", [](vcl::TWinControl* e) { chooseFromContextMenu(e, L'u'); }},
        {"Alt+Backspace",
         [](vcl::TWinControl* e) {
             PostMessageW(e->Handle(), WM_SYSKEYDOWN, VK_BACK, 1 | (1 << 29));
             PostMessageW(e->Handle(), WM_SYSKEYUP, VK_BACK, 0xC0000001 | (1 << 29));
             pumpMessages();
         }},
    };
    const auto select = [](KS_multi_edit* editor, size_t from, size_t length) {
        editor->setSelStart(static_cast<int>(from));
        editor->setSelLength(static_cast<int>(length));
    };
    // A step opens on `before` with the selection it sets, changes the text
    // and gives the text meant.
    struct Step {
        std::string name;
        std::wstring before;
        std::function<void(KS_multi_edit*)> place;
        std::function<std::wstring(KS_multi_edit*)> change;
    };
    std::vector<Step> steps;
    for (const Way& paste : pastes) {
        const Way* way = &paste;
        steps.push_back({std::string("typing, then a long paragraph pasted by ") + paste.name, L"Short",
                         [&](KS_multi_edit* editor) {
                             placeCaret(editor, 5);
                             testing_controls::typeText(editor, L"er");
                             ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), paragraph));
                         },
                         [&, way](KS_multi_edit* editor) {
                             way->run(editor);
                             EXPECT_GE(softLineEnds(editor).size(), 3u) << "the paste is shown in short lines";
                             return L"Shorter" + paragraph;
                         }});
    }
    steps.push_back({"a cut across a line end", paragraph,
                     [&](KS_multi_edit* editor) { select(editor, softLineEnds(editor)[1] - 5, 10); },
                     [&](KS_multi_edit* editor) {
                         const size_t end = softLineEnds(editor)[1];
                         pressChord(editor, {VK_CONTROL}, 'X');
                         return std::wstring(paragraph).erase(end - 5, 10);
                     }});
    steps.push_back({"typing over a selection across a line end", paragraph,
                     [&](KS_multi_edit* editor) { select(editor, softLineEnds(editor)[0] - 5, 10); },
                     [&](KS_multi_edit* editor) {
                         const size_t end = softLineEnds(editor)[0];
                         testing_controls::typeText(editor, L"xyz");
                         return std::wstring(paragraph).replace(end - 5, 10, L"xyz");
                     }});
    size_t typedAt = 0;
    steps.push_back({"typing before a line end and Delete beyond it", paragraph,
                     [&](KS_multi_edit* editor) { placeCaret(editor, softLineEnds(editor)[0]); },
                     [&](KS_multi_edit* editor) {
                         const size_t end = softLineEnds(editor)[0];
                         typedAt = end;
                         testing_controls::typeText(editor, L"ab");
                         pressKey(editor, VK_DELETE);
                         pressKey(editor, VK_DELETE);
                         // The run of Delete is the last change.
                         return std::wstring(paragraph).insert(end, L"ab").erase(end + 2, 2);
                     }});
    steps.push_back({"Backspace after a line end", paragraph,
                     [&](KS_multi_edit* editor) { placeCaretAfterSoftEnd(editor, softLineEnds(editor)[0], 0); },
                     [&](KS_multi_edit* editor) {
                         const size_t end = softLineEnds(editor)[0];
                         pressKey(editor, VK_BACK);
                         pressKey(editor, VK_BACK);
                         return std::wstring(paragraph).erase(end - 2, 2);
                     }});
    for (const TextField& f : textFields(topic, comment)) {
        for (const Step& step : steps) {
            for (const Way& undo : undos) {
                SCOPED_TRACE(std::string(f.name) + ": " + step.name + ", " + undo.name);
                *f.field = step.before;
                KS_multi_edit* editor = openMemo(f.grid, f.row);
                ASSERT_NE(editor, nullptr);
                step.place(editor);
                const std::wstring before = editor->Text();
                const int selStart = editor->SelStart();
                const int selLength = editor->SelLength();
                const std::wstring meant = step.change(editor);
                ASSERT_TRUE(editor->Text() == meant);
                EXPECT_NE(SendMessageW(editor->Handle(), EM_CANUNDO, 0, 0), 0);
                const std::wstring afterLastChange = editor->Text();
                undo.run(editor);
                // The last change alone is taken back: for the typing and
                // Delete step, the run of Delete.
                const bool lastRunOnly = step.name.find("Delete beyond") != std::string::npos;
                if (!lastRunOnly) {
                    EXPECT_TRUE(editor->Text() == before) << editor->Text().size() << " for " << before.size();
                    EXPECT_EQ(editor->SelStart(), selStart);
                    EXPECT_EQ(editor->SelLength(), selLength);
                } else {
                    EXPECT_TRUE(editor->Text() == std::wstring(paragraph).insert(typedAt, L"ab"));
                    EXPECT_EQ(editor->SelStart(), static_cast<int>(typedAt + 2));
                }
                undo.run(editor);
                EXPECT_TRUE(editor->Text() == afterLastChange) << "undone again, the change is back";
                leaveMemo(editor);
                EXPECT_TRUE(*f.field == meant) << "stored " << f.field->size() << " for " << meant.size();
            }
        }
    }
}

} // namespace

