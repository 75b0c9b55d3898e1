// An open in-cell editor through the scroll moves a person makes, for any
// grid with editors: scroll-bar line and page steps, the thumb, the wheel
// over the editor. After each the editor shows over its row while the row
// is in view, hides (its text kept, the focus in the grid) while it is not,
// and comes back with it; what is typed next, and Enter, go to that row.
#pragma once

#include "Control_fixture.h"

#include "controls/Ks_editors_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testing_controls {

// A grid with its editor, opened on `row` as a user opens it, and where
// the value of that row is stored once the editor is left.
struct EditedGrid {
    KS_editors_grid* grid = nullptr;
    vcl::TWinControl* editor = nullptr;
    // The second shown data row, with the view at its top.
    int row = 0;
    std::function<void()> open;
    std::function<std::wstring()> stored;
};

// Typed as a person types: into whatever window has the focus.
inline void typeIntoFocus(const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(GetFocus(), WM_CHAR, c, 1);
    pumpMessages();
}

inline void pressIntoFocus(WORD key)
{
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    pumpMessages();
}

inline void scrollBar(KS_editors_grid* grid, WORD request, WORD position = 0, int times = 1)
{
    for (int i = 0; i < times; ++i)
        PostMessageW(grid->Handle(), WM_VSCROLL, MAKEWPARAM(request, position), 0);
    pumpMessages();
}

inline void wheel(HWND over, int notches)
{
    PostMessageW(over, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA))),
                 0);
    pumpMessages();
}

inline bool focusIn(HWND window)
{
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

// The editor is seen, over the cell of `row`.
inline ::testing::AssertionResult shownOnRow(const EditedGrid& g, int row)
{
    if (!IsWindowVisible(g.editor->Handle()))
        return ::testing::AssertionFailure() << "the editor is hidden";
    const RECT cell = g.grid->CellRect(g.grid->Col(), row);
    const int middle = g.editor->Top() + g.editor->Height() / 2;
    if (IsRectEmpty(&cell) || middle < cell.top || middle > cell.bottom)
        return ::testing::AssertionFailure() << "the editor's middle " << middle << " lies outside row " << row
                                             << " (" << cell.top << ".." << cell.bottom << ")";
    if (g.editor->Height() < 8)
        return ::testing::AssertionFailure() << "the editor shrank to " << g.editor->Height() << " pixels";
    return ::testing::AssertionSuccess();
}

inline bool rowShows(const EditedGrid& g, int row)
{
    return row >= g.grid->TopRow() && row < g.grid->TopRow() + g.grid->VisibleRowCount();
}

inline void checkEditorFollowsItsRow(const EditedGrid& g)
{
    KS_editors_grid* grid = g.grid;
    struct Move {
        const char* name;
        std::function<void()> away;
        std::function<void()> back;
        bool rowLeaves;
    };
    const Move moves[] = {
        {"one scroll-bar line step", [&] { scrollBar(grid, SB_LINEDOWN); }, [&] { scrollBar(grid, SB_LINEUP); },
         false},
        {"two scroll-bar line steps", [&] { scrollBar(grid, SB_LINEDOWN, 0, 2); },
         [&] { scrollBar(grid, SB_LINEUP, 0, 2); }, true},
        {"a scroll-bar page step", [&] { scrollBar(grid, SB_PAGEDOWN); }, [&] { scrollBar(grid, SB_PAGEUP); }, true},
        {"the thumb", [&] { scrollBar(grid, SB_THUMBPOSITION, 5); }, [&] { scrollBar(grid, SB_THUMBPOSITION, 0); },
         true},
        // Away from over the editor; back from wherever the focus is, the
        // grid's window while the editor is hidden.
        {"the wheel", [&] { wheel(g.editor->Handle(), -3); }, [&] { wheel(GetFocus(), 3); }, true},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        scrollBar(grid, SB_TOP);
        g.open();
        ASSERT_TRUE(shownOnRow(g, g.row));
        typeIntoFocus(L"a");
        const std::wstring typed = g.editor->Text();
        ASSERT_EQ(typed.back(), L'a');
        const int top = grid->TopRow();

        move.away();
        ASSERT_NE(grid->TopRow(), top) << "the view moved";
        ASSERT_EQ(rowShows(g, g.row), !move.rowLeaves);
        if (move.rowLeaves) {
            EXPECT_FALSE(IsWindowVisible(g.editor->Handle())) << "hidden while its row is away";
            EXPECT_EQ(GetFocus(), grid->Handle()) << "the focus waits in the grid";
        } else {
            EXPECT_TRUE(shownOnRow(g, g.row));
            EXPECT_TRUE(focusIn(g.editor->Handle()));
        }
        EXPECT_EQ(g.editor->Text(), typed);

        move.back();
        EXPECT_EQ(grid->TopRow(), top);
        EXPECT_TRUE(shownOnRow(g, g.row)) << "back with its row";
        EXPECT_TRUE(focusIn(g.editor->Handle()));

        // Typing while the row is away brings it back into view.
        move.away();
        typeIntoFocus(L"b");
        EXPECT_TRUE(shownOnRow(g, g.row)) << "what is typed is seen";
        EXPECT_EQ(g.editor->Text(), typed + L"b");
        pressIntoFocus(VK_RETURN);
        EXPECT_FALSE(IsWindowVisible(g.editor->Handle()));
        EXPECT_EQ(g.stored(), typed + L"b") << "stored in the row it was typed for";
    }
}

} // namespace testing_controls
