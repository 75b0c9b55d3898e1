// The editors grid's wheel, scrolling and row heights under an open editor:
// the wheel scrolls the editor's text before the rows, the edited row grows
// no taller than the view, and the editor follows its cell as the view moves.
#include "controls/Ks_editors_grid.h"

#include "platform/vcl/Std_controls.h"

#include <algorithm>

namespace {

// One notch of the wheel on a shown multi-line editor's text, as the
// system's edit scrolls it; false when the text is at its end that way.
bool scrollEditorText(vcl::TWinControl* editor, int notch)
{
    if (!dynamic_cast<vcl::TCustomMemo*>(editor) || !editor->Visible() || !editor->HandleAllocated())
        return false;
    HWND window = editor->Handle();
    const LRESULT before = SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0);
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL)
        SendMessageW(window, EM_SCROLL, notch > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    else
        SendMessageW(window, EM_LINESCROLL, 0, -notch * static_cast<LPARAM>(lines));
    return SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0) != before;
}

} // namespace

// ---- The wheel

// Under an open editor the wheel scrolls the editor's text while there is
// more of it that way, then the view, as the scroll bar does; moving the
// current row would end the editing. Shift turns it sideways, over the
// editor as over the grid: the columns move and the editor follows its cell.
void KS_editors_grid::wheelMessage(vcl::TMessage& message)
{
    if (message.Msg == WM_MOUSEWHEEL && !openEditor())
        return KS_standard_grid::WndProc(message);
    if (openEditor() && (GET_KEYSTATE_WPARAM(message.WParam) & MK_SHIFT))
        scrollColumns(wheelNotches(message.WParam));
    else if (openEditor())
        wheelOverEditor(wheelNotches(message.WParam));
    else
        takeFocus(); // from a closed editor's window
    message.Result = message.Msg == WM_MOUSEWHEEL ? 0 : 1;
}

void KS_editors_grid::wheelOverEditor(int notches)
{
    const int step = notches > 0 ? 1 : -1;
    for (int done = 0; done != notches; done += step) {
        vcl::TWinControl* editor = openEditor();
        if (!editor)
            return; // scrolling ended the editing
        if (!scrollEditorText(editor, step))
            scrollRows(step);
    }
}

// ---- Row heights

int KS_editors_grid::editorRoom()
{
    vcl::TGridDrawInfo info;
    CalcDrawInfo(info);
    const int room = ClientHeight() - info.Vert.FixedBoundary - info.Vert.EffectiveLineWidth;
    return std::max(room, DefaultRowHeight());
}

// The edited row grows with its editor no further than the view: taller,
// the editor would not fit in it and could never be shown.
int KS_editors_grid::limitRowHeight(int row, int height)
{
    if (row != Row() || !openEditor())
        return height;
    return std::min(height, editorRoom());
}

void KS_editors_grid::keepEditorInSight()
{
    if (shownEditor() && !currentCellInView())
        clampInView();
    updateEditorRect();
}

void KS_editors_grid::RowHeightsChanged()
{
    KS_standard_grid::RowHeightsChanged();
    keepEditorInSight();
}

// ---- The view moving

void KS_editors_grid::ColWidthsChanged()
{
    KS_standard_grid::ColWidthsChanged();
    updateEditorRect();
}

void KS_editors_grid::TopLeftChanged()
{
    KS_standard_grid::TopLeftChanged();
    updateEditorRect();
}
