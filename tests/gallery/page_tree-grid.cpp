// The page "tree-grid": a column grid with its menu button in the corner
// (choose columns, export to xlsx or CSV, one-line list, fit widths), and below it a tree
// grid over a small tree of building parts with expand signs, tree lines and
// checked rows.
#include "Gallery.h"

#include "base/Smp_tree.h"
#include "controls/Ks_column_grid.h"
#include "controls/Ks_tree_grid.h"
#include "platform/vcl/File_dialog.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Shows a flat grid of rooms above a tree grid of building parts, both filled through OnCellData
// callbacks. The column grid reads kRooms by row and column id. The tree grid gets the first root
// of parts() and casts the node of each cell back to Part without a check, so the tree may hold
// nothing but Part nodes. Both callbacks are set before init_grid.
struct Part : Smp_Node {
    Part(const wchar_t* n, const wchar_t* q) : name(n), quantity(q) {}
    std::wstring name;
    std::wstring quantity;
};

const wchar_t* const kRooms[][3] = {
    {L"Living room", L"28,40", L"Ground floor"},
    {L"Kitchen", L"12,75", L"Ground floor"},
    {L"Bedroom", L"16,20", L"First floor"},
    {L"Bathroom", L"6,30", L"First floor"},
};

// The parts outlive the page's form: the grid only points at them.
Smp_Tree& parts()
{
    static std::unique_ptr<Smp_Tree> tree;
    // The tree is built once; later calls return the same nodes, with whatever expanded and
    // checked state they have by then.
    if (tree)
        return *tree;
    tree = std::make_unique<Smp_Tree>();
    auto* house = new Part(L"House", L"");
    tree->addRoot(house);
    auto* ground = new Part(L"Ground floor", L"");
    house->appendChild(ground);
    ground->appendChild(new Part(L"Wall W-01", L"12,5 m\u00B2"));
    ground->appendChild(new Part(L"Wall W-02", L"9,8 m\u00B2"));
    auto* door = new Part(L"Door D-01", L"1 pc");
    ground->appendChild(door);
    auto* first = new Part(L"First floor", L"");
    house->appendChild(first);
    first->appendChild(new Part(L"Slab S-3", L"84 m\u00B2"));
    auto* roof = new Part(L"Roof", L"");
    house->appendChild(roof);
    roof->appendChild(new Part(L"Outlet R-1", L"2 pcs"));
    tree->addRoot(new Part(L"Site", L""));
    house->setExpanded(true);
    ground->setExpanded(true);
    door->setChecked(true);
    first->setChecked(true);
    return *tree;
}

void buildColumnGrid(vcl::TForm& form)
{
    auto* grid = new KS_column_grid(&form);
    grid->setBounds(12, 12, 420, 120);
    grid->setParent(&form);
    // The callback relies on this order for its ids: 0 is the row number, and 1 to 3 are the
    // columns of kRooms. Moving an entry means changing both.
    GRID_COLUMN columns[] = {
        {"Nr", L"", L"88", 0, 0},
        {"Room", L"Room", L"Living room..", 0, 0},
        {"Area", L"Area", L"888,88", 0, 0},
        {"Storey", L"Storey", L"Ground floor", 0, 0},
    };
    INIT_GRID definition{};
    definition.colCount = 4;
    // One header row plus the four rows of kRooms; the callback does not check the range, so the
    // two must change together.
    definition.rowCount = 5;
    definition.alignColId = 3;
    definition.fixedCols = 1;
    definition.fixedRows = 1;
    // The id is copied into a fixed buffer that must also hold the closing zero: six bytes here.
    std::strcpy(definition.id, "Rooms");
    grid->DocumentName = L"House";
    grid->DblClickAdjustColumnSize = true;
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.row == 0)
            return;
        if (cell.columnId == 0) {
            cell.text = std::to_wstring(cell.row);
            return;
        }
        // Row 2 with column id 2 reads kRooms[1][1], the kitchen's 12,75, which is then aligned
        // right.
        cell.text = kRooms[cell.row - 1][cell.columnId - 1];
        if (cell.columnId == 2)
            cell.addTextFlags(DT_RIGHT);
    };
    grid->init_grid(&definition, columns);
}

void buildTreeGrid(vcl::TForm& form)
{
    auto* grid = new KS_tree_grid(&form);
    grid->setBounds(12, 144, 420, 220);
    grid->setParent(&form);
    GRID_COLUMN columns[] = {
        {"Check", L"", L"8", 0, 0},
        {"Part", L"Part", L"Ground floor......", 0, 0},
        {"Quantity", L"Quantity", L"12,5 m2..", 0, 0},
    };
    INIT_GRID definition{};
    definition.colCount = 3;
    definition.rowCount = 2;
    definition.alignColId = 1;
    definition.fixedCols = 1;
    definition.fixedRows = 1;
    definition.treeColId = 1;
    std::strcpy(definition.id, "Parts");
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        const auto* part = static_cast<const Part*>(cell.node);
        // The node can be null, and then the cell stays as it is.
        if (cell.row == 0 || !part)
            return;
        if (cell.columnId == 0)
            cell.setFlags(gcfCheckbox);
        else
            cell.text = cell.columnId == 1 ? part->name : part->quantity;
        if (cell.columnId == 2)
            cell.addTextFlags(DT_RIGHT);
    };
    grid->init_grid(&definition, columns, true, parts().firstRoot);
    // Comes after init_grid, which hands the grid its nodes; parts() has marked the door and the
    // first floor as checked.
    grid->SetChecksFromNodes();
    // Row 0 is the header and row 1 the house, so this is the ground floor.
    grid->setRow(2);
}

void buildTreeGridPage(vcl::TForm& form)
{
    // The grid menu offers the export to xlsx or CSV.
    static const ui::SaveDialogRequest saveDialog;
    // The grid class keeps only a pointer, shared by its grids, so the request is static and stays
    // valid after this function returns.
    KS_column_grid::SaveDialog = &saveDialog;
    buildColumnGrid(form);
    buildTreeGrid(form);
}

gallery::PageRegistration treeGridPage("tree-grid", &buildTreeGridPage);

} // namespace
