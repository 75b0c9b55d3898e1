// What a column grid shows, written into an xlsx workbook: texts or numbers,
// alignment, fonts, colours, thin black borders, column widths, row heights
// and label cells merged with their right neighbour.
#pragma once

#include "controls/Ks_column_grid.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace xls {
class Worksheet;
}

// The separators of numbers in the user's locale.
struct NumberSeparators {
    wchar_t decimal = L'.';
    wchar_t thousands = L',';
};
NumberSeparators userNumberSeparators();

// A cell text read as a number: blanks and the thousands separator dropped,
// '.' and ',' read as the decimal separator; any other character, or a text
// that is not one number then, makes it no number.
bool cellTextToNumber(const std::wstring& text, const NumberSeparators& separators, double& value);

// A merged range in sheet coordinates.
struct MergedCell {
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
};
bool operator==(const MergedCell& a, const MergedCell& b);

// The merged ranges of one export. A range added is compared with the
// ranges kept, in the order they were kept, and the first that contains it,
// that it contains, or that it extends or touches in one line takes it in;
// otherwise it is kept as a new range. The ranges are indexed by row, so an
// addition looks only at the ranges on its own rows.
class MergedRanges {
public:
    void add(const MergedCell& range);
    const std::vector<MergedCell>& ranges() const { return m_ranges; }

private:
    void indexRows(size_t index, int32_t firstRow, int32_t lastRow);

    std::vector<MergedCell> m_ranges;
    // Per row, the indices of the ranges that cover it, ascending.
    std::unordered_map<int32_t, std::vector<size_t>> m_byRow;
};

// One export of one grid into one workbook.
class GridToXlsExporter {
public:
    GridToXlsExporter(KS_column_grid& grid, xls::Workbook& workbook);

    // The default workbook contents of a grid.
    static void exportGrid(KS_column_grid& grid, xls::Workbook& workbook);
    void run();

    // Tests put a locale of their own in place of the user's; null brings
    // the user's back.
    static void setNumberSeparatorsForTests(const NumberSeparators* separators);

private:
    void writeCell(int column, int row);

    KS_column_grid& m_grid;
    xls::Worksheet& m_sheet;
    GridCellData& m_cell;
    NumberSeparators m_separators;
    int m_columns = 0;
    MergedRanges m_merged;
};
