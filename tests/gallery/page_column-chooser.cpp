// The page "column-chooser": a column grid and its column chooser open beside
// it, with a locked first entry, a column shown over two lines in the grid's
// header, a hidden column and the align-column box.
#include "Gallery.h"

#include "controls/Dlg_cols.h"
#include "controls/Ks_column_grid.h"

#include <cstring>

namespace {

const wchar_t* const kRows[][4] = {
    {L"Wall opening too narrow", L"Open", L"anna", L"North wall"},
    {L"Duct clashes with beam", L"Closed", L"piotr", L"Level 2"},
    {L"Missing railing", L"Open", L"anna", L"Stair 2"},
};

void buildColumnChooser(vcl::TForm& form)
{
    auto* grid = new KS_column_grid(&form);
    grid->setBounds(12, 12, 300, 150);
    grid->setParent(&form);
    GRID_COLUMN columns[] = {
        {"Nr", L"", L"88", 0, 0},
        {"Title", L"Title", L"Wall opening too narrow", 0, 0},
        {"Status", L"Status\nof topic", L"Closed", 0, 0},
        {"Author", L"Author", L"piotr", 0, 1},
        {"Place", L"Place", L"North wall", 0, 0},
    };
    INIT_GRID definition{};
    definition.colCount = 5;
    definition.rowCount = 4;
    definition.alignColId = 1;
    definition.fixedCols = 1;
    definition.fixedRows = 1;
    std::strcpy(definition.id, "ChooserTopics");
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.row == 0)
            return;
        cell.text = cell.columnId == 0 ? std::to_wstring(cell.row) : kRows[cell.row - 1][cell.columnId - 1];
    };
    grid->init_grid(&definition, columns);
    // Rows are measured only on a shown form: shown here, before the
    // gallery would, so that the header's two lines fit.
    form.Show();
    grid->UpdateView();
    grid->CheckVisibleRowsHeight();

    // Owned by its grid, as the grid's own command makes it: it goes with the page's form.
    Tdlg_cols& dialog = *new Tdlg_cols(grid);
    grid->load_cols_to_list(&dialog);
    dialog.setColor(grid->Colors.color(KS_Colors::GradientLo));
    dialog.Position = vcl::poDesigned;
    // Owned by the page's form and inside it, so that the page's picture shows it.
    SetWindowLongPtrW(dialog.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(form.Handle()));
    dialog.setBounds(form.Left() + 330, form.Top() + 40, 330, 360);
    ShowWindow(dialog.Handle(), SW_SHOWNOACTIVATE);
    dialog.Show();
}

gallery::PageRegistration columnChooserPage("column-chooser", &buildColumnChooser);

} // namespace
