// The page "editors": an editors grid whose columns edit with the library's
// controls: titles with a line edit, descriptions with a memo, the status
// with a combo box (its cells show the box's drop-down arrow, as an owner
// marks such columns). The memo is open in a description cell with text
// typed into it, and its row has grown to the text.
#include "Gallery.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Row {
    std::wstring title;
    std::wstring description;
    std::wstring status;
    std::wstring author;
};

std::vector<Row>& rows()
{
    static std::vector<Row> list = {
        {L"Wall opening too narrow", L"The door in the north wall is 80 cm wide.", L"Open", L"anna"},
        {L"Duct clashes with beam", L"", L"Open", L"piotr"},
        {L"Missing railing", L"Stair 2 has no railing on the open side.", L"Closed", L"anna"},
        {L"Slab thickness", L"Slab S-3 is modelled 200 mm, specified 220 mm.", L"Review", L"marek"},
        {L"Window schedule", L"Two windows on the east side have different sill heights.", L"Open", L"ewa"},
        {L"Roof drainage", L"Two outlets for 300 m\u00B2 of roof.", L"Review", L"piotr"},
        {L"Fire door rating", L"", L"Open", L"anna"},
        {L"Lift shaft walls", L"Check the wall thickness against the lift maker's drawing.", L"Closed", L"marek"},
    };
    return list;
}

const std::vector<std::wstring> kStatuses = {L"Open", L"Review", L"Closed"};
const std::wstring kTyped = L"Ventilation duct D-4 runs through beam B-12 on level 2; lower the duct by 20 cm "
                            L"or core the beam after the engineer agrees.";

KS_editors_grid* g_grid = nullptr;
KS_multi_edit* g_memo = nullptr;

std::wstring& field(int col, int row)
{
    Row& r = rows()[static_cast<size_t>(row - 1)];
    switch (col) {
    case 1:
        return r.title;
    case 2:
        return r.description;
    case 3:
        return r.status;
    default:
        return r.author;
    }
}

void describe(KS_standard_grid*, GridCellData& cell)
{
    static const wchar_t* const headers[] = {L"", L"Title", L"Description", L"Status", L"Author"};
    if (cell.row == 0) {
        cell.text = headers[cell.column];
        return;
    }
    if (cell.column == 0) {
        cell.text = std::to_wstring(cell.row);
        cell.addTextFlags(DT_RIGHT);
        return;
    }
    cell.text = field(cell.column, cell.row);
}

// The status cells carry the arrow of the combo box that edits them.
void markComboCell(KS_standard_grid*, vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell)
{
    if (cell.column != 3 || cell.row == 0)
        return;
    RECT arrow{rect.right - 17, rect.top + 1, rect.right - 1, std::min<LONG>(rect.bottom - 1, rect.top + 19)};
    DrawFrameControl(canvas.Handle(), &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
}

KS_editors_grid* makeGrid(vcl::TForm& form, RECT bounds, int rowCount)
{
    auto* grid = new KS_editors_grid(&form);
    grid->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    grid->setParent(&form);
    grid->setColCount(5);
    grid->setRowCount(rowCount + 1);
    grid->setOptions(grid->Options() | vcl::goEditing);
    const int widths[] = {24, 150, 200, 80, 70};
    for (int col = 0; col < 5; ++col)
        grid->setColWidths(col, widths[col]);
    grid->AlignColMinWidth = 160;
    grid->setAlignColNumber(2);
    grid->OnCellData = describe;
    grid->OnCellFinish = markComboCell;

    auto* title = new KS_line_edit(&form);
    auto* memo = new KS_multi_edit(&form);
    memo->WantReturns = false;
    auto* status = new KS_combo(&form);
    status->setStyle(vcl::csDropDownList);
    status->setItems(kStatuses);
    grid->setColEditors(1, title);
    grid->setColEditors(2, memo);
    grid->setColEditors(3, status);
    // The owner writes each edit back when the editor is left.
    title->OnExit = [grid, title](vcl::TComponent*, bool&) { field(1, grid->Row()) = title->Text(); };
    memo->OnExit = [grid, memo](vcl::TComponent*, bool&) { field(2, grid->Row()) = memo->getText(); };
    status->OnExit = [grid, status](vcl::TComponent*) { field(3, grid->Row()) = status->Text(); };
    g_memo = memo;
    return grid;
}

// Once the page shows: a typed letter opens the memo, which takes the rest
// of the text as the user would type it.
void CALLBACK typeLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_grid->setCol(2);
    g_grid->setRow(2);
    g_grid->SetFocus();
    g_grid->Perform(WM_CHAR, kTyped[0]);
    for (size_t i = 1; i < kTyped.size(); ++i)
        SendMessageW(g_memo->Handle(), WM_CHAR, kTyped[i], 1);
}

void build(vcl::TForm& form)
{
    g_grid = makeGrid(form, {12, 12, 640, 300}, static_cast<int>(rows().size()));
    g_grid->UpdateView();
    SetTimer(nullptr, 0, 10, typeLater);
}

gallery::PageRegistration editorsPage("editors", &build);

} // namespace
