/*
 * Copies a column grid's shown cells into an xlsx workbook or into semicolon-separated quoted
 * text, and saves either one under a name the user chose. Both ways walk the grid by getCellData,
 * which fills the one cell record that cellData() returns, so a cell must be used before the next
 * is fetched. For the workbook, run() sets the sizes, then writes the cells while label ranges
 * gather in MergedRanges, and merges them at the end. An export handler, where set, replaces the
 * default contents but not the saving. Failures end in one message box and a false result.
 */
#include "controls/Ks_grid_export.h"

#include "base/Ks_localization.h"
#include "controls/Messagedialog.h"
#include "platform/Text_helpers.h"
#include "platform/Replacing_file.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/File_dialog.h"
#include "platform/vcl/Ui_service.h"
#include "platform/xls/Workbook.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Borrowed, not copied: the separators pointed to must live until the pointer is replaced or set
// back to null.
const NumberSeparators* g_testSeparators = nullptr;


// A TColor (0x00BBGGRR, system colours included) as the sheet's 0xRRGGBB.
uint32_t sheetColour(vcl::TColor colour)
{
    // The mask drops the top byte, then red and blue change places while green stays: 0x00FF8000
    // becomes 0x0080FF.
    const uint32_t bgr = vcl::colorToRgb(colour) & 0xFFFFFF;
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

HWND ownerOf(KS_column_grid& grid)
{
    // The top-level window owns the dialog, not the grid's direct parent. A grid without a window
    // gives null, so the request then has no owner.
    return grid.HandleAllocated() ? GetAncestor(grid.Handle(), GA_ROOT) : nullptr;
}

// The one place the export's failure is shown: the library's box, OK and
// the error icon, task-modal.
void showWriteFailure()
{
    showLibraryMessage(getLibraryText(15), getLibraryText(26), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// Owns one file handle, with INVALID_HANDLE_VALUE meaning there is nothing to close. It cannot be
// copied, as two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    bool close()
    {
        // Closing by hand lets the caller see a failure that the destructor would swallow. The
        // member is reset so that the destructor does not close it again. Call it only while the
        // handle is open.
        const bool closed = CloseHandle(m_h) != 0;
        m_h = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_h;
};

bool writeReplacing(const std::wstring& path, const std::string& bytes)
{
    // The bytes go to the temporary path, and commit() is reached only after a whole write and a
    // successful close.
    ReplacingFile replacing(path);
    Handle file(CreateFileW(replacing.temporaryPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty contents need no write and leave an empty file. The count is compared because a short
    // write is a failure too; a size too big for a DWORD is cut by the cast and fails the same
    // comparison.
    const bool ok = bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                nullptr) &&
                                      written == bytes.size());
    // close() stands first so that it runs even after a failed write. The file was opened without
    // sharing, so it has to be closed before it can be discarded or moved into place.
    if (!file.close() || !ok) {
        replacing.discard();
        return false;
    }
    return replacing.commit();
}

// The system's ANSI code page when every character survives it, else UTF-8
// with its byte order mark, so that no character is lost.
std::string encodeCsv(const std::wstring& text)
{
    std::string ansi;
    if (ansiRoundTrip(text, ansi))
        return ansi;
    return "\xEF\xBB\xBF" + wideToUtf8(text);
}

} // namespace

// One setting for all grids: the choice made in the save dialog becomes the default of the next
// export.
bool KS_column_grid::OpenAfterSave = true;

// ---- Numbers

NumberSeparators userNumberSeparators()
{
    if (g_testSeparators)
        return *g_testSeparators;
    NumberSeparators separators;
    wchar_t buffer[8] = {};
    // The returned length counts the closing null, so more than 1 means there is a character to
    // take. A failed call or an empty separator keeps the default from the struct, and only the
    // first character of a longer one is used.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1)
        separators.decimal = buffer[0];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 8) > 1)
        separators.thousands = buffer[0];
    return separators;
}

// With ',' as the decimal and '.' as the thousands separator, "1.234,50" is built as "1234.50".
// The value is left untouched when the result is false.
bool cellTextToNumber(const std::wstring& text, const NumberSeparators& separators, double& value)
{
    // Built with '.' for the decimal separator, then read whole.
    std::string built;
    for (wchar_t c : text) {
        // Blanks are dropped anywhere in the text, the no-break space included, since some locales
        // group digits with it.
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r' || c == 0x00A0)
            continue;
        // This test must come before the decimal one: the thousands separator is often '.' or ','
        // itself and would otherwise be taken for a decimal point.
        if (c == separators.thousands)
            continue;
        if (c == L'.' || c == L',' || c == separators.decimal)
            built.push_back('.');
        else if ((c >= L'0' && c <= L'9') || c == L'-' || c == L'+')
            built.push_back(static_cast<char>(c));
        else
            return false;
    }
    // A blank cell is no number rather than zero.
    if (built.empty())
        return false;
    // Only a sign, digits and one point: strtod's other forms stay texts.
    size_t i = built[0] == '-' || built[0] == '+' ? 1 : 0;
    // The loop turns away a second point and a sign after the start, so "1-2" stays a text. A lone
    // "-" or "." passes it and is stopped by the missing digit, while ".5" and "5." are numbers.
    bool digits = false;
    bool point = false;
    for (; i < built.size(); ++i) {
        if (built[i] == '.' && !point)
            point = true;
        else if (built[i] >= '0' && built[i] <= '9')
            digits = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // The "C" locale makes '.' the decimal point whatever locale the program runs in. No end
    // pointer is needed, as the loop has already checked the whole text.
    _locale_t c = _create_locale(LC_NUMERIC, "C");
    value = _strtod_l(built.c_str(), nullptr, c);
    _free_locale(c);
    return true;
}

// ---- Merged ranges

bool operator==(const MergedCell& a, const MergedCell& b)
{
    return a.firstColumn == b.firstColumn && a.firstRow == b.firstRow && a.lastColumn == b.lastColumn &&
           a.lastRow == b.lastRow;
}

namespace {

bool contains(const MergedCell& outer, const MergedCell& inner)
{
    // Equal ranges contain each other, so adding the same range twice keeps one.
    return outer.firstColumn <= inner.firstColumn && outer.firstRow <= inner.firstRow &&
           outer.lastColumn >= inner.lastColumn && outer.lastRow >= inner.lastRow;
}

bool within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// The same rows with a column end inside the new range, or the same columns
// with a row end inside it.
bool extendsInOneLine(const MergedCell& q, const MergedCell& n)
{
    // Both ends count as inside: on one row, columns 2-3 take in 3-4 because they share column 3,
    // but 2-3 and 4-5 stay apart.
    const bool sameRows = q.firstRow == n.firstRow && q.lastRow == n.lastRow &&
                          (within(q.firstColumn, n.firstColumn, n.lastColumn) ||
                           within(q.lastColumn, n.firstColumn, n.lastColumn));
    const bool sameColumns = q.firstColumn == n.firstColumn && q.lastColumn == n.lastColumn &&
                             (within(q.firstRow, n.firstRow, n.lastRow) || within(q.lastRow, n.firstRow, n.lastRow));
    return sameRows || sameColumns;
}

} // namespace

// Every range that can take the new one in has a row in common with it, so
// the ranges on its rows are the only candidates; they are tried in the
// order they were kept.
void MergedRanges::add(const MergedCell& n)
{
    std::vector<size_t> candidates;
    for (int32_t row = n.firstRow; row <= n.lastRow; ++row) {
        const auto it = m_byRow.find(row);
        if (it != m_byRow.end())
            candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
    if (n.lastRow > n.firstRow) {
        // A range of several rows can meet the same kept range on each of them, and the rows'
        // lists are joined one after another. Sorting brings back the order of keeping and drops
        // the repeats; the list of a single row is already in that order.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    for (const size_t index : candidates) {
        MergedCell& q = m_ranges[index];
        if (contains(q, n))
            return;
        if (contains(n, q) || extendsInOneLine(q, n)) {
            // Labels in columns 0, 1 and 2 of a row arrive as 0-1, 1-2 and 2-3, and grow one range
            // to 0-3.
            const MergedCell grown{std::min(q.firstColumn, n.firstColumn), std::min(q.firstRow, n.firstRow),
                                   std::max(q.lastColumn, n.lastColumn), std::max(q.lastRow, n.lastRow)};
            // q refers to the kept range and is about to be overwritten. The old rows are needed
            // so that only the gained ones are indexed; indexing all again would list the range
            // twice on a row.
            const MergedCell before = q;
            q = grown;
            // A range only grows: the rows it gained learn of it.
            if (grown.firstRow < before.firstRow)
                indexRows(index, grown.firstRow, before.firstRow - 1);
            if (grown.lastRow > before.lastRow)
                indexRows(index, before.lastRow + 1, grown.lastRow);
            return;
        }
    }
    m_ranges.push_back(n);
    // The index stays valid because ranges are only appended or grown in place, never removed or
    // reordered.
    indexRows(m_ranges.size() - 1, n.firstRow, n.lastRow);
}

void MergedRanges::indexRows(size_t index, int32_t firstRow, int32_t lastRow)
{
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        std::vector<size_t>& list = m_byRow[row];
        // A range kept early can grow into a row that already lists later ones, so appending would
        // break the ascending order that add() relies on for a single row.
        list.insert(std::lower_bound(list.begin(), list.end(), index), index);
    }
}

// ---- The workbook

GridToXlsExporter::GridToXlsExporter(KS_column_grid& grid, xls::Workbook& workbook)
    : m_grid(grid), m_sheet(workbook.worksheet()), m_cell(grid.cellData()), m_separators(userNumberSeparators())
{
}

void GridToXlsExporter::exportGrid(KS_column_grid& grid, xls::Workbook& workbook)
{
    GridToXlsExporter(grid, workbook).run();
}

// Each exporter copies the separators when it is built, so a change here reaches only exporters
// made afterwards.
void GridToXlsExporter::setNumberSeparatorsForTests(const NumberSeparators* separators)
{
    g_testSeparators = separators;
}

void GridToXlsExporter::run()
{
    // Columns are counted on row 0 before any cell is written, because writeCell needs the total
    // to know the last column.
    m_columns = 0;
    for (int position = 0; position < m_grid.ColCount(); ++position)
        if (m_grid.getCellData(position, 0, false, -1, m_grid.CellRect(position, 0)))
            m_sheet.setColumnPixelWidth(m_columns++, m_grid.ColWidths(position));
    // Sheet rows are counted apart from grid rows, so hidden ones leave no gap: with row 1 hidden,
    // grid row 2 becomes sheet row 1. The cell pass below must skip the same rows, or heights and
    // contents would part.
    int sheetRow = 0;
    for (int row = 0; row < m_grid.RowCount(); ++row)
        if (!m_grid.getRowHidden(row))
            m_sheet.setRowPixelHeight(sheetRow++, m_grid.RowHeights(row));
    sheetRow = 0;
    for (int row = 0; row < m_grid.RowCount(); ++row) {
        if (m_grid.getRowHidden(row))
            continue;
        int sheetColumn = 0;
        for (int position = 0; position < m_grid.ColCount(); ++position) {
            if (!m_grid.getCellData(position, row, false, -1, m_grid.CellRect(position, row)))
                continue;
            // The selection does not colour the export.
            m_cell.clearFlags(gcfSelected | gcfFocused);
            // The colours are resolved after the flags are cleared, and the font is put on the
            // offscreen canvas, where writeCell reads it back.
            m_cell.resolveColors();
            m_cell.applyFont(m_grid.offscreenCanvas());
            writeCell(sheetColumn++, sheetRow);
        }
        // A shown row uses up its sheet row even when none of its cells gave data, in step with
        // the heights set above.
        ++sheetRow;
    }
    // Merged only now, when no range can grow any more.
    for (const MergedCell& m : m_merged.ranges())
        m_sheet.mergeCells(m.firstColumn, m.firstRow, m.lastColumn, m.lastRow);
}

// Takes sheet coordinates and expects the cell record and the offscreen canvas's font to be those
// of this cell, as run() has just set them.
void GridToXlsExporter::writeCell(int column, int row)
{
    const int format = m_cell.textFormat;
    double number = 0;
    // Only right-aligned texts are tried as numbers, so a left-aligned "007" keeps its zeros.
    if ((format & DT_RIGHT) && cellTextToNumber(m_cell.text, m_separators, number))
        m_sheet.setNumber(column, row, number);
    else
        m_sheet.setText(column, row, m_cell.text);

    xls::CellFormat& f = m_sheet.format(column, row);
    // DT_TOP and DT_LEFT are zero and cannot be tested as bits, so they are what remains when the
    // others are absent.
    f.vertical = (format & DT_BOTTOM)    ? xls::VerticalAlignment::Bottom
                 : (format & DT_VCENTER) ? xls::VerticalAlignment::Center
                                         : xls::VerticalAlignment::Top;
    f.horizontal = (format & DT_RIGHT)    ? xls::HorizontalAlignment::Right
                   : (format & DT_CENTER) ? xls::HorizontalAlignment::Center
                                          : xls::HorizontalAlignment::Left;
    f.wrapText = (format & DT_WORDBREAK) != 0;

    const vcl::TFont& font = m_grid.offscreenCanvas().Font;
    f.fontName = font.Name();
    f.fontCharset = font.Charset();
    f.fontSize = font.Size();
    // The style may come from the font or from the cell's own flag; either is enough.
    f.bold = (font.Style() & vcl::fsBold) || m_cell.hasFlags(gcfBold);
    f.italic = (font.Style() & vcl::fsItalic) || m_cell.hasFlags(gcfItalic);
    f.strikeOut = (font.Style() & vcl::fsStrikeOut) || m_cell.hasFlags(gcfStrikeOut);

    f.fontColor = sheetColour(m_cell.textColor());
    f.fillColor = sheetColour(m_cell.textElem.background);
    f.solidFill = true;

    f.borderBottom = f.borderRight = f.borderLeft = f.borderTop = xls::Border::Thin;
    f.borderColor = 0x000000;

    // A label in the last column has no right neighbour to merge with: of 4 columns, column 2
    // merges as 2-3 and column 3 stays single.
    if (m_cell.hasFlags(gcfLabel) && column < m_columns - 1)
        m_merged.add(MergedCell{column, row, column + 1, row});
}

// ---- The grid's export commands

std::wstring KS_column_grid::getGridTitle() const
{
    const std::wstring id = utf8ToWide(Id);
    if (DocumentName.empty())
        return id;
    if (id.empty())
        return DocumentName;
    return DocumentName + L" - " + id;
}

void KS_column_grid::SetDocumentNameFromFileName(const std::wstring& fileName)
{
    // "C:\data\plan.v2.xlsx" gives the folder "C:\data" and the name "plan.v2". The dot is looked
    // for after the folder is cut off, so one in a folder's name does no harm. A bare file name
    // clears the folder.
    const size_t slash = fileName.find_last_of(L"\\/");
    ExportFolder = slash == std::wstring::npos ? std::wstring() : fileName.substr(0, slash);
    std::wstring name = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    DocumentName = name;
}

void KS_column_grid::ExportGridToFile()
{
    if (!SaveDialog)
        return;
    // Worked on as a copy, so the grid's own request keeps its settings from one export to the
    // next.
    ui::SaveDialogRequest request = *SaveDialog;
    if (!request.owner)
        request.owner = ownerOf(*this);
    // The order of the pairs matters: the filter index counts from 1, and 2 is taken as CSV below.
    request.filter = getLibraryText(92) + L"|*.xlsx|" + getLibraryText(93) + L"|*.csv";
    request.defaultExtension = L"xlsx";
    request.filterIndex = 1;
    request.fileName = getGridTitle();
    request.initialFolder = ExportFolder;
    request.openAfterSaveCaption = getLibraryText(86);
    request.openAfterSave = OpenAfterSave;

    std::wstring chosen;
    int filterIndex = request.filterIndex;
    bool openAfterSave = request.openAfterSave;
    if (!ui::fileDialogService().saveFile(request, chosen, filterIndex, openAfterSave))
        return;
    // Remembered once the dialog is confirmed, even if the writing then fails.
    OpenAfterSave = openAfterSave;
    const bool written = filterIndex == 2 ? ExportToCsv(chosen) : ExportToXls(chosen);
    if (written && openAfterSave)
        ui::uiService().shellOpen(request.owner, chosen);
}

bool KS_column_grid::ExportToXls(const std::wstring& fileName)
{
    xls::Workbook workbook;
    try {
        // Called before the contents are built, since run() reads the row heights; inside the try,
        // so that a failure here is shown as well.
        checkAllRowsHeight();
        if (OnExportXls)
            OnExportXls(this, &workbook);
        else
            GridToXlsExporter::exportGrid(*this, workbook);
    } catch (...) {
        showWriteFailure();
        return false;
    }
    // Outside the try, as trySaveXls shows its own failure and returns false.
    return trySaveXls(workbook, fileName);
}

bool KS_column_grid::trySaveXls(xls::Workbook& workbook, const std::wstring& fileName)
{
    try {
        workbook.write(fileName);
        return true;
    } catch (...) {
        showWriteFailure();
        return false;
    }
}

void KS_column_grid::exportCsvContent(std::vector<std::wstring>& lines)
{
    // A hidden row still adds an empty line, so line numbers match grid rows, unlike in the
    // workbook. Position 0 is left out, and a label keeps its place as an empty field.
    for (int row = 0; row < RowCount(); ++row) {
        std::wstring line;
        if (!getRowHidden(row)) {
            for (int position = 1; position < ColCount(); ++position) {
                if (!getCellData(position, row, false, -1, CellRect(position, row)))
                    continue;
                const GridCellData& cell = cellData();
                std::wstring text = cell.hasFlags(gcfLabel) ? std::wstring() : cell.text;
                // Quotes inside are doubled, so that a reader gets the text back.
                for (size_t at = text.find(L'"'); at != std::wstring::npos; at = text.find(L'"', at + 2))
                    text.insert(at, 1, L'"');
                // Each field ends with a semicolon, the last one too. The search above goes on at
                // + 2, past both quotes, as it would otherwise find the moved one again without
                // end.
                line += L'"' + text + L"\";";
            }
        }
        lines.push_back(line);
    }
}

bool KS_column_grid::ExportToCsv(const std::wstring& fileName)
{
    std::vector<std::wstring> lines;
    try {
        if (OnExportCsv)
            OnExportCsv(this, lines);
        else
            exportCsvContent(lines);
    } catch (...) {
        showWriteFailure();
        return false;
    }
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    // Every line, the last included, has its line break by now; the encoding is chosen for the
    // text as a whole.
    if (!writeReplacing(fileName, encodeCsv(text))) {
        showWriteFailure();
        return false;
    }
    return true;
}
