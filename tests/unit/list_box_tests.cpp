// The library's list box on real windows: virtual mode with texts from its
// owner, the first-visible-item event, clearing, columns and Enter.
#include "Control_fixture.h"

#include "controls/Ks_line_edit.h"
#include "controls/Ks_list_box.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pressKey;
using testing_controls::pumpMessages;

namespace {

// One report of a changed first visible item. The comparison lets a whole sequence of reports be
// checked against an expected vector.
struct TopChange {
    TWinControl* list;
    int oldIndex, newIndex;
    bool operator==(const TopChange& o) const
    {
        return list == o.list && oldIndex == o.oldIndex && newIndex == o.newIndex;
    }
};

} // namespace

class ListBoxTest : public ControlTest {
protected:
    // Makes a list that stores no texts: it knows just a count, and the handler set here answers
    // for each row. Row 42 gives "42" in column 0 and "42/1" in column 1.
    KS_list_box* virtualList(RECT bounds, int count)
    {
        auto* list = add<KS_list_box>(nullptr, bounds);
        list->set_virtual(true);
        list->set_count(count);
        list->OnGetData = [](TWinControl*, int index, int col, std::wstring& data, TColor*) {
            data = std::to_wstring(index) + (col ? L"/" + std::to_wstring(col) : L"");
        };
        // Lists made here report into the same vector, so the sender is kept to tell them apart.
        list->OnTopIndexChanged = [this](TWinControl* sender, int oldIndex, int newIndex) {
            changes.push_back({sender, oldIndex, newIndex});
        };
        return list;
    }
    std::vector<TopChange> changes;
};

TEST_F(ListBoxTest, VirtualListAnswersTextQueriesFromItsOwner)
{
    auto* list = virtualList({10, 10, 150, 120}, 1000);
    form->Handle();
    // Windows wants LBS_NODATA together with fixed owner drawing and without stored strings or
    // sorting, so both sides are checked.
    const LONG style = GetWindowLongW(list->Handle(), GWL_STYLE);
    EXPECT_EQ(style & (LBS_NODATA | LBS_OWNERDRAWFIXED), LBS_NODATA | LBS_OWNERDRAWFIXED);
    EXPECT_EQ(style & (LBS_HASSTRINGS | LBS_SORT | LBS_OWNERDRAWVARIABLE), 0);
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 1000);
    // The first row, one near it and the last one, with lengths of 1, 1 and 3 characters without
    // the closing zero.
    for (int index : {0, 7, 999}) {
        wchar_t text[16]{};
        EXPECT_EQ(SendMessageW(list->Handle(), LB_GETTEXTLEN, index, 0),
                  static_cast<LRESULT>(std::to_wstring(index).size()));
        // The window has no strings of its own, so the text it returns must have come from
        // OnGetData.
        SendMessageW(list->Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), std::to_wstring(index));
    }
    EXPECT_EQ(list->GetString(42, 1), L"42/1");
    EXPECT_EQ(list->get_count(), 1000);

    // Made anew, the window gets its count again; clearing keeps it.
    list->set_virtual(false);
    list->set_virtual(true);
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 1000);
    list->ClearItems();
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 1000);
    // A new count has to reach the existing window at once.
    list->set_count(5);
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 5);
}

TEST_F(ListBoxTest, UnicodeTextsSurviveTheQuery)
{
    auto* list = add<KS_list_box>(nullptr, {10, 10, 150, 120});
    list->set_virtual(true);
    list->set_count(1);
    // Three of the four letters lie outside ASCII, so a detour through narrow characters could
    // lose them.
    list->OnGetData = [](TWinControl*, int, int, std::wstring& data, TColor*) { data = L"\u0141\u00F3d\u017A"; };
    form->Handle();
    wchar_t text[16]{};
    SendMessageW(list->Handle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"\u0141\u00F3d\u017A");

    auto* plain = add<KS_list_box>(nullptr, {200, 10, 150, 120});
    plain->setItems({L"\u017C\u00F3\u0142w"});
    // A list with stored items has one text for a row, and the column asked for makes no
    // difference.
    EXPECT_EQ(plain->GetString(0, 3), L"\u017C\u00F3\u0142w");
    // A row past the end gives an empty text instead of an error.
    EXPECT_EQ(plain->GetString(5, 0), L"");
    plain->ClearItems();
    // Here the count follows the stored items, unlike in the virtual list, which keeps its count
    // when cleared.
    EXPECT_EQ(plain->get_count(), 0);
}

TEST_F(ListBoxTest, TopIndexEventOncePerChangeAndEachListItsOwn)
{
    auto* first = virtualList({10, 10, 150, 120}, 1000);
    auto* second = virtualList({200, 10, 150, 120}, 1000);
    int queriedInside = 0;
    // This handler replaces the one from virtualList for the first list only. The second keeps its
    // own, so an event wrongly raised there would still land in changes.
    first->OnTopIndexChanged = [&](TWinControl* sender, int oldIndex, int newIndex) {
        changes.push_back({sender, oldIndex, newIndex});
        queriedInside = static_cast<int>(SendMessageW(first->Handle(), LB_GETTEXTLEN, 0, 0));
    };
    form->Handle();
    UpdateWindow(form->Handle());
    pumpMessages();
    // Showing the lists for the first time is not a change.
    EXPECT_TRUE(changes.empty());
    first->setTopIndex(10);
    // The list is painted and the queue emptied after each move, so that a late report is recorded
    // before the next move.
    UpdateWindow(first->Handle());
    pumpMessages();
    first->setTopIndex(25);
    UpdateWindow(first->Handle());
    // Neither a text query to the first list nor a repaint of the second may add a report.
    SendMessageW(first->Handle(), LB_GETTEXTLEN, 30, 0);
    second->invalidate();
    UpdateWindow(second->Handle());
    pumpMessages();
    EXPECT_EQ(changes, (std::vector<TopChange>{{first, 0, 10}, {first, 10, 25}}));
    // The variable started at 0, so LB_ERR proves two things: the handler ran, and a text query
    // made from inside it is not answered.
    EXPECT_EQ(queriedInside, LB_ERR);
}

TEST_F(ListBoxTest, ColumnWidths)
{
    KS_list_box list;
    // One step sets the number of columns, unless it is 0, and then the width of one column;
    // widths is what must be read back.
    struct Step {
        int colCount; // 0: keep
        int setIndex, setWidth;
        std::vector<int> widths; // columns 0..3
    };
    // Columns start 50 wide. Going to three keeps the 70 of the first and gives the new ones 50,
    // while the index -1 changes nothing. Going back to two makes the third read 0 again, although
    // it was 30.
    const Step steps[] = {
        {0, 1, 80, {50, 0, 0, 0}}, // beyond the columns: nothing
        {0, 0, 70, {70, 0, 0, 0}},
        {3, -1, 5, {70, 50, 50, 0}},
        {0, 2, 30, {70, 50, 30, 0}},
        {2, 0, 70, {70, 50, 0, 0}},
    };
    for (const Step& s : steps) {
        if (s.colCount)
            list.set_col_count(s.colCount);
        list.set_col_widths(s.setIndex, s.setWidth);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(list.get_col_widths(i), s.widths[static_cast<size_t>(i)]) << i;
    }
    // A negative index is answered with 0, like one beyond the last column.
    EXPECT_EQ(list.get_col_widths(-1), 0);
}

TEST_F(ListBoxTest, FocusColoursAndEnterToTheNextControl)
{
    auto* list = add<KS_list_box>(nullptr, {10, 10, 150, 120});
    auto* next = add<KS_line_edit>(nullptr, {10, 150, 100, 21});
    // Enter looks for the next tab stop, so the edit has to be one.
    next->TabStop = true;
    list->setItems({L"a", L"b"});
    list->set_color(KS_list_box::ActvBkgr, clYellow);
    form->Handle();
    ASSERT_TRUE(list->SetFocus());
    EXPECT_EQ(list->Color(), clYellow);
    pressKey(list, VK_RETURN);
    EXPECT_TRUE(next->Focused());
    // No normal colour was set in this test, so the list falls back to the system's window colour.
    EXPECT_EQ(list->Color(), clWindow);
}
