// The page "common-grid": a common grid defined in one call, with captions
// from the host's texts, a sort arrow on the status column (a header click
// sorts through the owner), a hidden author column, the description and
// title columns sharing the free width, one-line rows, and the hint that
// shows a cut description whole.
#include "Gallery.h"

#include "controls/Ks_common_grid.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Grid rows and the sort pass plain pointers to these entries around. The entries are constant and
// live as long as the program, so nothing is copied or freed.
struct Topic {
    const wchar_t* title;
    const wchar_t* status;
    const wchar_t* author;
    const wchar_t* description;
};

// hoverDescription finds entry 0 by its address after the sort, so the entry put first is the one
// whose hint shows. Its description has to be too long for its column, or nothing is cut.
const Topic kTopics[] = {
    {L"Wall opening too narrow", L"Open", L"anna",
     L"The door opening in the north wall is 80 cm wide; the fire escape route through it needs 90 cm."},
    {L"Duct clashes with beam", L"Closed", L"piotr", L"Ventilation duct runs through beam B-12."},
    {L"Missing railing", L"Open", L"anna", L"Stair 2 has no railing on the open side."},
    {L"Slab thickness", L"Review", L"marek", L"Slab S-3 is modelled 200 mm, specified 220 mm."},
    {L"Roof drainage", L"Open", L"piotr", L"Two outlets for 300 m\u00B2 of roof."},
    {L"Window schedule", L"Review", L"ewa", L"Window types differ from the schedule."},
};
constexpr int kTopicCount = static_cast<int>(sizeof kTopics / sizeof kTopics[0]);

// Column ids follow the order of `columns` in buildCommonGrid, where Description is 1 and Author
// 4. Moving an entry there means changing the cases here. Id 0, the row number, is filled by
// OnCellData and would give empty text here.
const wchar_t* field(const Topic& topic, int columnId)
{
    switch (columnId) {
    case 1:
        return topic.description;
    case 2:
        return topic.title;
    case 3:
        return topic.status;
    case 4:
        return topic.author;
    default:
        return L"";
    }
}

// The owner's rows in the order of the last sort.
class TopicGrid : public KS_common_grid {
public:
    using KS_common_grid::KS_common_grid;
    std::vector<const Topic*> rows;

    // Reorders the pointers and leaves kTopics alone. qsort gives its comparator the addresses of
    // the elements, here pointers to pointers, while OnSortCol receives the Topic pointers
    // themselves. qsort is not stable, so the three "Open" topics may come out in any order among
    // themselves.
    void sort() override
    {
        KS_common_grid::sort();
        std::qsort(rows.data(), rows.size(), sizeof(const Topic*), &KS_common_grid::sort_col_proc);
    }
};

// A timer callback gets no user data, so the grid reaches hoverDescription through this pointer.
TopicGrid* g_grid = nullptr;

// Hovers over the cut description once the page shows.
void CALLBACK hoverDescription(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until it is killed. The id is the one SetTimer generated, as the timer has
    // no window.
    KillTimer(nullptr, timer);
    if (!g_grid)
        return;
    const auto& rows = g_grid->rows;
    // Grid row 0 is the header, so a topic at index 2 of `rows` is in grid row 3.
    const int row = static_cast<int>(std::find(rows.begin(), rows.end(), &kTopics[0]) - rows.begin()) + 1;
    const RECT cell = g_grid->CellRect(g_grid->get_col_nr(1), row);
    SendMessageW(g_grid->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(cell.left + 40, (cell.top + cell.bottom) / 2));
}

void buildCommonGrid(vcl::TForm& form)
{
    // The flag is static and shared by the column grids, so its old value is put back at the end.
    // It is on here because the captions below are text keys, not texts.
    const bool savedLocalization = KS_column_grid::EnableColumnLocalization;
    KS_column_grid::EnableColumnLocalization = true;

    auto* grid = new TopicGrid(&form);
    g_grid = grid;
    grid->setBounds(12, 12, 640, 220);
    grid->setParent(&form);
    for (const Topic& topic : kTopics)
        grid->rows.push_back(&topic);

    GRID_COLUMN columns[] = {
        {"Index", nullptr, L"88", 0, 0},
        {"Description", L"column.Description.caption", L"Ventilation duct", 0, 0},
        {"Title", L"column.Title.caption", L"Wall opening too", 0, 0},
        {"Status", L"column.Status.caption", L"Review", 0, 0},
        {"Author", L"column.Author.caption", L"marek", 0, 1},
    };
    INIT_GRID definition{};
    definition.colCount = 5;
    // Six topics and the header row make 7.
    definition.rowCount = kTopicCount + 1;
    definition.alignColId = -2;
    definition.fixedCols = 1;
    definition.fixedRows = 1;
    std::strcpy(definition.id, "GalleryTopics");
    definition.sortArrowRoom = 1;
    // Row 0 returns early and leaves the header's text alone. Row 1 shows rows[0], and a row past
    // the end of `rows` keeps the text it came with.
    grid->OnCellData = [grid](KS_standard_grid*, GridCellData& cell) {
        if (cell.row == 0)
            return;
        if (cell.columnId == 0) {
            cell.text = std::to_wstring(cell.row);
            cell.addTextFlags(DT_RIGHT);
            return;
        }
        const size_t index = static_cast<size_t>(cell.row - 1);
        if (index < grid->rows.size())
            cell.text = field(*grid->rows[index], cell.columnId);
    };
    // wcscmp compares character codes, so capitals sort before small letters, whatever the
    // language.
    grid->OnSortCol = [](KS_standard_grid*, int columnId, void* a, void* b) {
        return std::wcscmp(field(*static_cast<const Topic*>(a), columnId),
                           field(*static_cast<const Topic*>(b), columnId));
    };
    grid->init_grid(&definition, columns);
    grid->Columns()[1].Align = true;
    grid->Columns()[2].Align = true;
    grid->Columns()[1].Hint = true;
    grid->AlignColMinWidth = 120;
    grid->setOneLineList(true);
    // Column id 3 is the status. Column and direction are set before sort() so that the first
    // order already follows them.
    grid->setSortColId(3);
    grid->setSortColType(sctUp);
    grid->sort();
    grid->ForceRedraw(true);
    // Set after the sort, so this selects the third topic in sorted order and not kTopics[2].
    grid->setRow(3);

    KS_column_grid::EnableColumnLocalization = savedLocalization;
    // Without a window the callback runs from the message loop, after this function has returned,
    // even with a delay of 0. Hovering right here would come before the page is shown.
    SetTimer(nullptr, 0, 0, &hoverDescription);
}

gallery::PageRegistration commonGridPage("common-grid", &buildCommonGrid);

} // namespace
