// The page "grid": a standard grid described cell by cell by its owner, with
// a sorted header, checked rows, wrapped text in rows that grow, a column
// that takes the free width, a hidden column and a highlighted current row.
#include "Gallery.h"

#include "controls/Ks_standard_grid.h"

#include <string>
#include <vector>

namespace {

struct Topic {
    const wchar_t* title;
    const wchar_t* status;
    const wchar_t* description;
    const wchar_t* note;
    int32_t flags;
};

const std::vector<Topic>& topics()
{
    static const std::vector<Topic> list = {
        {L"Wall opening too narrow", L"Open",
         L"The door opening in the north wall of the ground floor is 80 cm wide; the fire escape needs 90 cm.",
         L"", 0},
        {L"Duct clashes with beam", L"Closed", L"Ventilation duct runs through beam B-12.", L"moved by 20 cm",
         0},
        {L"Missing railing", L"Error", L"Stair 2 has no railing on the open side.", L"", gcfError},
        {L"Window schedule", L"Open",
         L"Check the window types against the schedule in the architectural set; two windows on the east side "
         L"have different sill heights in the model and on the drawings.",
         L"", 0},
        {L"Slab thickness", L"Review", L"Slab S-3 is modelled 200 mm, specified 220 mm.", L"", gcfBold},
        {L"", L"", L"", L"", 0}, // a row message
        {L"Site photos", L"Open", L"https://example.com/photos", L"", gcfLink},
        {L"Roof drainage", L"Open", L"Two outlets for 300 m\u00B2 of roof.", L"", gcfItalic},
    };
    return list;
}

void describe(KS_standard_grid* grid, GridCellData& cell)
{
    static const wchar_t* const headers[] = {L"", L"Title", L"Internal id", L"Status", L"Description"};
    if (cell.row == 0) {
        cell.text = headers[cell.column];
        cell.addTextFlags(DT_CENTER);
        return;
    }
    if (cell.column == 0) {
        cell.text = std::to_wstring(cell.row);
        cell.addTextFlags(DT_RIGHT);
        return;
    }
    const Topic& topic = topics()[static_cast<size_t>(cell.row - 1)];
    if (cell.row == 6) {
        cell.setRowMessage(L"Topics below are archived");
        return;
    }
    switch (cell.column) {
    case 1:
        cell.text = topic.title;
        break;
    case 3:
        cell.text = topic.status;
        cell.setFlags(topic.flags & (gcfError | gcfBold | gcfItalic));
        break;
    case 4:
        cell.text = topic.description;
        cell.secondText = topic.note;
        cell.setFlags(topic.flags & (gcfLink | gcfBold | gcfItalic));
        break;
    default:
        break;
    }
    // The owner shows its current cell as focused even while another window
    // has the keyboard.
    if (cell.row == grid->Row() && cell.column == grid->Col())
        cell.setFlags(gcfSelected | gcfFocused);
}

void buildGrid(vcl::TForm& form)
{
    auto* grid = new KS_standard_grid(&form);
    grid->setBounds(12, 12, 640, 440);
    grid->setParent(&form);
    grid->setColCount(5);
    grid->setRowCount(static_cast<int>(topics().size()) + 1);
    const int widths[] = {28, 150, -1, 70, 200};
    for (int col = 0; col < 5; ++col)
        grid->setColWidths(col, widths[col]);
    grid->AlignColMinWidth = 150;
    grid->setAlignColNumber(4);
    grid->setSortColNumber(1);
    grid->setSortColType(sctUp);
    grid->HighlightCurrentRow = true;
    grid->UseChecksOptions = ucDrawCheck | ucDrawSelected;
    grid->OnCellData = [](KS_standard_grid* sender, GridCellData& cell) { describe(sender, cell); };
    grid->checkRow(2, true);
    grid->checkRow(5, true);
    grid->setRow(4);
    grid->setCol(3); // the first paint makes the view valid and sizes the rows
}

gallery::PageRegistration gridPage("grid", &buildGrid);

} // namespace
