// A workbook with one worksheet, kept in memory and written as an xlsx file
// in one go. Columns and rows are counted from 0 (column 0 is "A"); sizes are
// screen pixels. Cells are addressed column first, then row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace xls {

// Failures of Workbook::write. The file could not be created (a folder that
// does not exist or may not be written, a target held open by another
// program): CreateError; a write that broke off later: Error.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CreateError : public Error {
public:
    using Error::Error;
};

enum class Border : uint8_t { None, Thin };
enum class HorizontalAlignment : uint8_t { General, Left, Center, Right };
enum class VerticalAlignment : uint8_t { Top, Center, Bottom };

struct CellFormat {
    Border borderTop = Border::None;
    Border borderBottom = Border::None;
    Border borderLeft = Border::None;
    Border borderRight = Border::None;
    double fontSize = 11;
    // Empty: the spreadsheet's default font.
    std::wstring fontName;
    // A Windows character set (as LOGFONT's lfCharSet); 0 is ANSI, the default.
    uint8_t fontCharset = 0;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    // Colours as 0xRRGGBB; unset leaves the spreadsheet's default.
    std::optional<uint32_t> fontColor;
    std::optional<uint32_t> borderColor;
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    VerticalAlignment vertical = VerticalAlignment::Bottom;
    bool wrapText = false;
    // The foreground colour of a solid fill as 0xRRGGBB; 0 leaves the cell
    // without a fill unless `solidFill` asks for one (a black fill).
    uint32_t fillColor = 0;
    bool solidFill = false;

    auto key() const
    {
        return std::make_tuple(borderTop, borderBottom, borderLeft, borderRight, fontSize, fontName, fontCharset,
                               bold, italic, strikeOut, fontColor, borderColor, horizontal, vertical, wrapText,
                               fillColor, solidFill);
    }
};

inline bool operator<(const CellFormat& a, const CellFormat& b) { return a.key() < b.key(); }
inline bool operator==(const CellFormat& a, const CellFormat& b) { return a.key() == b.key(); }

struct PrintSettings {
    // Scale the printout to fitWidth pages across and fitHeight pages down;
    // a count of 0 leaves that direction open.
    bool fitToPage = false;
    int fitWidth = 1;
    int fitHeight = 1;
    // Margins in centimetres (the defaults are the spreadsheet's own).
    double marginLeft = 1.778;
    double marginRight = 1.778;
    double marginTop = 1.905;
    double marginBottom = 1.905;
    double marginHeader = 0.762;
    double marginFooter = 0.762;
};

struct Cell {
    std::wstring text;
    // A number cell shows `number` and ignores `text`.
    bool isNumber = false;
    double number = 0;
    // The address the cell links to; empty for no link.
    std::wstring link;
    bool hasFormat = false;
    CellFormat format;
};

struct Range {
    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
};

// A PNG picture whose top-left corner lies in the cell (column, row), moved
// right by columnOffset times that column's width and down by rowOffset
// times that row's height, and shown at scale times its pixel size.
struct Picture {
    std::wstring name;
    std::vector<uint8_t> bytes; // a PNG or a JPEG, stored as its type
    int column = 0, row = 0;
    double columnOffset = 0, rowOffset = 0;
    double scale = 1;
};

class Worksheet {
public:
    static constexpr int defaultColumnWidth = 64;
    static constexpr int defaultRowHeight = 20;

    const std::wstring& name() const { return m_name; }
    // A name the spreadsheet does not accept (too long, holding []:*?/\ or
    // framed by apostrophes) is written in an accepted form.
    void setName(const std::wstring& name) { m_name = name; }

    PrintSettings& printSettings() { return m_print; }
    const PrintSettings& printSettings() const { return m_print; }

    void setColumnPixelWidth(int column, int pixels);
    int columnPixelWidth(int column) const;
    void setRowPixelHeight(int row, int pixels);
    int rowPixelHeight(int row) const;

    void setText(int column, int row, const std::wstring& text);
    void setNumber(int column, int row, double value);
    // The rectangle becomes one cell shown with the top-left cell's content;
    // a rectangle of one cell is left as it is.
    void mergeCells(int firstColumn, int firstRow, int lastColumn, int lastRow);
    // The cell shows `shown` and opens `address`: a web address, or a file
    // path (with a drive or a server name) for a local file.
    void makeHyperlink(int column, int row, const std::wstring& address, const std::wstring& shown);
    // The cell's format, made with the defaults on first use.
    CellFormat& format(int column, int row);
    // A PNG or a JPEG, shown at `scale` of its pixels whatever resolution it states.
    void insertImage(const std::wstring& name, std::vector<uint8_t> picture, int column, int row, double columnOffset,
                     double rowOffset, double scale);

    // Cells by (row, column).
    const std::map<std::pair<int, int>, Cell>& cells() const { return m_cells; }
    const std::vector<Range>& merges() const { return m_merges; }
    const std::vector<Picture>& pictures() const { return m_pictures; }
    const std::map<int, int>& columnWidths() const { return m_columnWidths; }
    const std::map<int, int>& rowHeights() const { return m_rowHeights; }

private:
    Cell& cell(int column, int row);

    std::wstring m_name = L"Sheet1";
    PrintSettings m_print;
    std::map<int, int> m_columnWidths;
    std::map<int, int> m_rowHeights;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::vector<Range> m_merges;
    std::vector<Picture> m_pictures;
};

// The library behind write() opens its files through the C library's 8-bit
// calls, so the workbook is made under a name of ASCII characters and then
// moved into place: in the target's folder when that folder has such a name,
// long or short (8.3), else in the temporary folder. Tests may replace the
// short-name look-up (as on volumes that keep no short names); null brings
// the system's back.
using ShortPathFunction = std::wstring (*)(const std::wstring& path);
void setShortPathFunctionForTests(ShortPathFunction function);

class Workbook {
public:
    Worksheet& worksheet() { return m_sheet; }
    const Worksheet& worksheet() const { return m_sheet; }

    // Writes the xlsx file. A file at `path` is replaced only once the whole
    // workbook was written; on any failure it is left as it was and no
    // temporary file stays behind. A picture that is not a readable PNG is
    // left out. Raises CreateError or Error.
    void write(const std::wstring& path) const;

private:
    Worksheet m_sheet;
};

} // namespace xls
