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

// Shown whole, or the top row however tall.
inline bool rowShows(const EditedGrid& g, int row)
{
    return row == g.grid->TopRow() || (row > g.grid->TopRow() && row < g.grid->TopRow() + g.grid->VisibleRowCount());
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

// The editor shows over its row, focused, while the row is in view, and
// waits hidden with the focus in the grid while it is not.
inline ::testing::AssertionResult placedByItsRow(const EditedGrid& g)
{
    if (rowShows(g, g.row)) {
        if (::testing::AssertionResult shown = shownOnRow(g, g.row); !shown)
            return shown << " while its row is in view";
        if (!focusIn(g.editor->Handle()))
            return ::testing::AssertionFailure() << "the editor lost the focus while its row is in view";
        return ::testing::AssertionSuccess();
    }
    if (IsWindowVisible(g.editor->Handle()))
        return ::testing::AssertionFailure() << "the editor shows while its row is away";
    if (GetFocus() != g.grid->Handle())
        return ::testing::AssertionFailure() << "the focus is not in the grid while the row is away";
    return ::testing::AssertionSuccess();
}

// The text has more lines beyond its shown ones in that direction.
inline bool textGoesOn(const EditedGrid& g, bool down)
{
    HWND editor = g.editor->Handle();
    if (!IsWindowVisible(editor) || !(GetWindowLongW(editor, GWL_STYLE) & WS_VSCROLL))
        return false;
    SCROLLINFO info{sizeof info, SIF_ALL};
    if (!GetScrollInfo(editor, SB_VERT, &info))
        return false;
    return down ? info.nPos + static_cast<int>(info.nPage) <= info.nMax : info.nPos > info.nMin;
}

inline LRESULT firstShownLine(const EditedGrid& g)
{
    return SendMessageW(g.editor->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0);
}

// Wheel notches turned over whatever has the focus, up through the text to
// its start and then two rows on, back down to the text's end and two rows
// on (fewer where the view ends first): a notch scrolls the text while it
// goes on that way, the rows only once it is at its end, and the editor is
// never hidden while its row is in view. `tall`: the text is taller than
// the editor.
inline void checkWheelScrollsTextFirst(const EditedGrid& g, bool tall)
{
    KS_editors_grid* grid = g.grid;
    g.open();
    ASSERT_TRUE(shownOnRow(g, g.row));
    ASSERT_EQ(textGoesOn(g, false) || textGoesOn(g, true), tall) << "the text is taller than the editor";
    const std::wstring text = g.editor->Text();
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "down" : "up");
        const bool textFirst = textGoesOn(g, down);
        int textSteps = 0;
        int rowSteps = 0;
        bool atItsEnd = false;
        for (int notch = 0; notch < 400 && rowSteps < 2; ++notch) {
            SCOPED_TRACE(notch);
            const bool shown = IsWindowVisible(g.editor->Handle());
            const bool goesOn = textGoesOn(g, down);
            const LRESULT line = firstShownLine(g);
            const int top = grid->TopRow();
            wheel(GetFocus(), down ? -1 : 1);
            if (goesOn) {
                ASSERT_EQ(grid->TopRow(), top) << "the text scrolls first";
                ASSERT_NE(firstShownLine(g), line) << "the text scrolls";
                ++textSteps;
            } else {
                if (shown) {
                    EXPECT_EQ(firstShownLine(g), line) << "the text stays at its end";
                    atItsEnd = true;
                }
                if (grid->TopRow() == top)
                    break; // the view is at its end too
                rowSteps += atItsEnd ? 1 : 0;
            }
            ASSERT_TRUE(placedByItsRow(g));
        }
        EXPECT_EQ(textSteps > 0, tall && (down || textFirst)) << "the text scrolled";
    }
    EXPECT_EQ(g.editor->Text(), text) << "the wheel changes no text";
}

} // namespace testing_controls
