/*
 * Keeps a sheet as maps and lists, then turns it into an xlsx file through libxlsxwriter. The
 * setters do little more than record; limits on names, texts and pictures are applied when
 * writeSheet walks the stored data. Workbook::write chooses a staging folder, lets writeSheet fill
 * a library workbook, closes it and only then puts the finished file at the target. Library error
 * codes become exceptions in check and fail, so clean-up on the way out rests on destructors and
 * on the order in which write declares its objects.
 */
#include "platform/xls/Workbook.h"

#include "platform/Replacing_file.h"
#include "platform/Text_helpers.h"

#include <windows.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace xls {

// ---------------------------------------------------------------------------
// The sheet in memory

void Worksheet::setColumnPixelWidth(int column, int pixels) { m_columnWidths[column] = std::max(0, pixels); }

// Looks up without operator[], so asking for a width never adds an entry that writeSheet would
// then write as an explicit size.
int Worksheet::columnPixelWidth(int column) const
{
    const auto found = m_columnWidths.find(column);
    return found == m_columnWidths.end() ? defaultColumnWidth : found->second;
}

void Worksheet::setRowPixelHeight(int row, int pixels) { m_rowHeights[row] = std::max(0, pixels); }

int Worksheet::rowPixelHeight(int row) const
{
    const auto found = m_rowHeights.find(row);
    return found == m_rowHeights.end() ? defaultRowHeight : found->second;
}

// Makes an empty cell on first access. The key is (row, column), the reverse of the parameters, so
// the map runs row by row and left to right within a row.
Cell& Worksheet::cell(int column, int row) { return m_cells[{row, column}]; }

// Replaces the content and drops any link, but leaves the format alone, so text and format may be
// set in either order.
void Worksheet::setText(int column, int row, const std::wstring& text)
{
    Cell& target = cell(column, row);
    target.text = text;
    target.isNumber = false;
    target.link.clear();
}

void Worksheet::setNumber(int column, int row, double value)
{
    Cell& target = cell(column, row);
    target.text.clear();
    target.link.clear();
    target.isNumber = true;
    target.number = value;
}

// Corners may come in any order: (3, 5) to (1, 2) is stored as columns 1 to 3 and rows 2 to 5. A
// single cell is dropped here because libxlsxwriter refuses such a range, and check would turn
// that into a failed write.
void Worksheet::mergeCells(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn == lastColumn && firstRow == lastRow)
        return;
    m_merges.push_back({firstColumn, firstRow, lastColumn, lastRow});
}

void Worksheet::makeHyperlink(int column, int row, const std::wstring& address, const std::wstring& shown)
{
    Cell& target = cell(column, row);
    target.text = shown;
    target.link = address;
}

// Marks the cell as formatted even if the caller changes nothing. The reference stays valid while
// other cells are added, since std::map does not move its elements.
CellFormat& Worksheet::format(int column, int row)
{
    Cell& target = cell(column, row);
    target.hasFormat = true;
    return target.format;
}

void Worksheet::insertImage(const std::wstring& name, std::vector<uint8_t> picture, int column, int row,
                            double columnOffset, double rowOffset, double scale)
{
    m_pictures.push_back({name, std::move(picture), column, row, columnOffset, rowOffset, scale});
}

// ---------------------------------------------------------------------------
// Writing through libxlsxwriter

namespace {

// The library opens its files (the workbook and its temporary parts) with the
// C library's 8-bit calls, which take the system code page. A name made of
// ASCII reaches the file system unchanged under every code page, so the
// workbook is made in a folder whose name is ASCII and moved into place.
bool isAscii(const std::wstring& text)
{
    // True for an empty text as well, so callers test for that separately.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c > 0 && c < 0x80; });
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring fullPath(const std::wstring& path)
{
    // The first call gives the size with the closing null, the second the length without it. A
    // length that is not below the size means the buffer was too small after all, and the path is
    // then used as given.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

// Without a closing separator, except for a drive's root ("C:\"): the C
// library does not find "C:\folder\" as a folder.
std::wstring withoutClosingSeparator(std::wstring folder)
{
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    // The separator is kept in the substring so that a drive's root survives: "C:\book.xlsx" gives
    // "C:\" and not "C:", while "C:\data\book.xlsx" gives "C:\data".
    return separator == std::wstring::npos ? std::wstring() : withoutClosingSeparator(path.substr(0, separator + 1));
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L"\\" + name;
}

// Sized and filled in two calls like fullPath, but a failure gives an empty string, which
// asciiFormOf takes as having no short name.
std::wstring systemShortPath(const std::wstring& path)
{
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring shortForm(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), &shortForm[0], size);
    if (length == 0 || length >= size)
        return std::wstring();
    shortForm.resize(length);
    return shortForm;
}

ShortPathFunction g_shortPath = systemShortPath;

// The folder under a name made of ASCII, the long one or the short (8.3)
// one; empty when it is not a folder or has no such name.
std::wstring asciiFormOf(const std::wstring& folder)
{
    if (folder.empty() || !isFolder(folder))
        return std::wstring();
    if (isAscii(folder))
        return folder;
    // The look-up may hand back a name that still has other characters, for instance where the
    // volume keeps no short names, so its answer is tested again.
    const std::wstring shortForm = withoutClosingSeparator(g_shortPath(folder));
    return !shortForm.empty() && isAscii(shortForm) ? shortForm : std::wstring();
}

std::wstring temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // A length above MAX_PATH is the size the buffer would have needed, not a path that was
    // stored.
    return length == 0 || length > MAX_PATH ? std::wstring() : withoutClosingSeparator(buffer);
}

// A file in the temporary folder, removed with the object.
class StagedFile {
public:
    explicit StagedFile(std::wstring path) : m_path(std::move(path)) {}
    // The result is ignored: when the write fails early there may be no file to delete.
    ~StagedFile() { DeleteFileW(m_path.c_str()); }
    // A copy would delete the file while the other object still stands for it.
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

private:
    std::wstring m_path;
};

// Covers a workbook abandoned before it is closed; workbook_close frees the workbook itself.
struct BookDeleter {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};
using BookPtr = std::unique_ptr<lxw_workbook, BookDeleter>;

// Splits the library's codes into the two exception types: failing to create the xlsx file or a
// temporary file gives CreateError, every other code plain Error.
[[noreturn]] void fail(lxw_error error)
{
    const std::string text = lxw_strerror(error);
    if (error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE)
        throw CreateError(text);
    throw Error(text);
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        fail(error);
}

// A sheet name the spreadsheet accepts: at most 31 characters, none of
// []:*?/\ and no apostrophe at either end.
std::wstring acceptedSheetName(std::wstring name)
{
    // Replaced one for one, so the length stays the same: "a/b" becomes "a_b". Control characters
    // are treated like the forbidden ones.
    for (wchar_t& c : name)
        if (wcschr(L"[]:*?/\\", c) || c < 0x20)
            c = L'_';
    while (!name.empty() && name.front() == L'\'')
        name.erase(name.begin());
    // Cutting at 31 could split a surrogate pair and leave half a character, so the cut moves to
    // 30 when the 31st unit starts a pair.
    if (name.size() > 31)
        name.resize(IS_HIGH_SURROGATE(name[30]) ? 30 : 31);
    // Runs after the cut, which can itself bring an apostrophe to the end: a long name with one in
    // 31st place ends up 30 long. A name with nothing left becomes "Sheet1".
    while (!name.empty() && name.back() == L'\'')
        name.pop_back();
    return name.empty() ? L"Sheet1" : name;
}

// The longest text a cell holds.
std::wstring cellText(const std::wstring& text)
{
    constexpr size_t limit = 32767;
    // Longer text is shortened here because the library would refuse it and the whole write would
    // fail. As with sheet names, a surrogate pair is not split: the text then ends at 32766 units.
    if (text.size() <= limit)
        return text;
    return text.substr(0, IS_HIGH_SURROGATE(text[limit - 1]) ? limit - 1 : limit);
}

// A file path becomes a link to a local file; anything else is an address.
std::string linkAddress(const std::wstring& address)
{
    // The size test must come first, as the three characters are read by index. "C:\a.txt" becomes
    // "external:C:\a.txt", the prefix by which libxlsxwriter knows a link to a file.
    const bool drivePath = address.size() >= 3 && iswalpha(address[0]) && address[1] == L':' &&
                           (address[2] == L'\\' || address[2] == L'/');
    const bool serverPath = address.compare(0, 2, L"\\\\") == 0;
    return (drivePath || serverPath ? "external:" : "") + wideToUtf8(address);
}

// The library reads 0 as "no colour": black has a value of its own.
lxw_color_t lxwColor(uint32_t rgb)
{
    // The top byte is cleared before the test, so 0xFF000000 counts as black too. LXW_COLOR_BLACK
    // lies outside the 24 bits and cannot clash with a real colour.
    rgb &= 0xFFFFFF;
    return rgb == 0 ? LXW_COLOR_BLACK : rgb;
}

uint8_t borderOf(Border border) { return border == Border::Thin ? LXW_BORDER_THIN : LXW_BORDER_NONE; }

// The format belongs to the workbook and is freed with it, so callers keep only a plain pointer.
// Optional settings are passed on only when set, which leaves the library's defaults in force for
// the rest.
lxw_format* makeFormat(lxw_workbook* book, const CellFormat& f)
{
    lxw_format* format = workbook_add_format(book);
    if (!format)
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_top(format, borderOf(f.borderTop));
    format_set_bottom(format, borderOf(f.borderBottom));
    format_set_left(format, borderOf(f.borderLeft));
    format_set_right(format, borderOf(f.borderRight));
    format_set_font_size(format, f.fontSize);
    if (!f.fontName.empty())
        format_set_font_name(format, wideToUtf8(f.fontName).c_str());
    if (f.fontCharset != 0)
        format_set_font_charset(format, f.fontCharset);
    if (f.bold)
        format_set_bold(format);
    if (f.italic)
        format_set_italic(format);
    if (f.strikeOut)
        format_set_font_strikeout(format);
    if (f.fontColor)
        format_set_font_color(format, lxwColor(*f.fontColor));
    if (f.borderColor)
        format_set_border_color(format, lxwColor(*f.borderColor));
    switch (f.horizontal) {
    case HorizontalAlignment::General: break;
    case HorizontalAlignment::Left: format_set_align(format, LXW_ALIGN_LEFT); break;
    case HorizontalAlignment::Center: format_set_align(format, LXW_ALIGN_CENTER); break;
    case HorizontalAlignment::Right: format_set_align(format, LXW_ALIGN_RIGHT); break;
    }
    // Does not undo the horizontal choice: the library keeps the two directions apart, though both
    // go through format_set_align.
    switch (f.vertical) {
    case VerticalAlignment::Top: format_set_align(format, LXW_ALIGN_VERTICAL_TOP); break;
    case VerticalAlignment::Center: format_set_align(format, LXW_ALIGN_VERTICAL_CENTER); break;
    case VerticalAlignment::Bottom: break; // the spreadsheet's default
    }
    if (f.wrapText)
        format_set_text_wrap(format);
    // A colour of 0 alone means no fill; with solidFill set, lxwColor turns that 0 into black.
    if (f.fillColor != 0 || f.solidFill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, lxwColor(f.fillColor));
    }
    return format;
}

// The resolution a PNG states (pHYs, pixels per metre), as the library reads
// it to size a picture; 96 when it states none.
void pngResolution(const std::vector<uint8_t>& png, double& xDpi, double& yDpi)
{
    xDpi = yDpi = 96;
    auto be32 = [&](size_t at) {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
    };
    // Starts behind the 8-byte signature. A chunk is length, type, data and checksum, 12 bytes
    // besides the data, so a 13-byte chunk at 8 is followed by one at 33. The loop condition
    // guarantees the 8 bytes that the length and type need.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be32(at);
        const bool physical = std::equal(png.begin() + at + 4, png.begin() + at + 8, "pHYs");
        if (physical && length >= 9 && at + 17 <= png.size()) {
            // Unit 1 is the metre, and an inch is 0.0254 m: 3780 pixels per metre give about 96
            // dpi. With another unit the values state only a ratio, and 96 stays.
            if (png[at + 16] == 1) {
                xDpi = be32(at + 8) * 0.0254;
                yDpi = be32(at + 12) * 0.0254;
                if (xDpi == 0)
                    xDpi = 96;
                if (yDpi == 0)
                    yDpi = 96;
            }
            return;
        }
        // A length beyond the whole file marks damaged data; stopping here also keeps the next
        // offset from wrapping around.
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IEND") || length > png.size())
            return;
        at += 12 + size_t(length);
    }
}

// The resolution a JPEG states in its JFIF segment, read as the library
// reads it (the last such segment before the scan; dots per inch or per
// centimetre); 96 when it states none.
void jpegResolution(const std::vector<uint8_t>& jpeg, double& xDpi, double& yDpi)
{
    xDpi = yDpi = 96;
    auto be16 = [&](size_t at) { return (uint32_t(jpeg[at]) << 8) | jpeg[at + 1]; };
    // Starts behind the two-byte start marker. A segment's length counts its own two bytes but not
    // the marker, hence the step of 2 + length; even a length of 0 moves on, so the loop ends.
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const uint32_t marker = be16(at), length = be16(at + 2);
        if (marker == 0xFFDA)
            return;
        if (marker == 0xFFE0 && at + 16 <= jpeg.size()) {
            const uint8_t units = jpeg[at + 11];
            const double x = be16(at + 12), y = be16(at + 14);
            // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 118 * 2.54 =
            // 299.72. Other units state no resolution and change nothing.
            if (units == 1 || units == 2) {
                const double perInch = units == 2 ? 2.54 : 1;
                xDpi = x * perInch == 0 ? 96 : x * perInch;
                yDpi = y * perInch == 0 ? 96 : y * perInch;
            }
        }
        at += 2 + size_t(length);
    }
}

// The resolution the library reads from the picture's bytes, by their type.
void pictureResolution(const std::vector<uint8_t>& picture, double& xDpi, double& yDpi)
{
    // Whatever does not start like a JPEG goes through the PNG reader, whose bounds checks let it
    // end at 96 for bytes of any kind, even none.
    if (picture.size() >= 2 && picture[0] == 0xFF && picture[1] == 0xD8)
        jpegResolution(picture, xDpi, yDpi);
    else
        pngResolution(picture, xDpi, yDpi);
}

// Moves the sheet into the library's workbook: sizes and page setup, merges, cells, then pictures.
// Most refusals end the write with an exception; a link or a picture the library cannot take is
// given up alone.
void writeSheet(lxw_workbook* book, const Worksheet& sheet)
{
    lxw_worksheet* ws = workbook_add_worksheet(book, wideToUtf8(acceptedSheetName(sheet.name())).c_str());
    if (!ws)
        throw Error("The worksheet could not be made.");

    for (const auto& [column, pixels] : sheet.columnWidths())
        check(worksheet_set_column_pixels(ws, lxw_col_t(column), lxw_col_t(column), uint32_t(pixels), nullptr));
    for (const auto& [row, pixels] : sheet.rowHeights())
        check(worksheet_set_row_pixels(ws, lxw_row_t(row), uint32_t(pixels), nullptr));

    const PrintSettings& print = sheet.printSettings();
    if (print.fitToPage)
        worksheet_fit_to_pages(ws, uint16_t(print.fitWidth), uint16_t(print.fitHeight));
    constexpr double cmPerInch = 2.54;
    // The library wants inches: the default left margin of 1.778 cm becomes 0.7.
    worksheet_set_margins(ws, print.marginLeft / cmPerInch, print.marginRight / cmPerInch,
                          print.marginTop / cmPerInch, print.marginBottom / cmPerInch);
    // Set in place: through the header calls they would bring an empty
    // header and footer along.
    ws->margin_header = print.marginHeader / cmPerInch;
    ws->margin_footer = print.marginFooter / cmPerInch;

    // Merged with an empty text and no format, so what the range shows comes from the cell loop,
    // which has to run afterwards.
    for (const Range& r : sheet.merges())
        check(worksheet_merge_range(ws, lxw_row_t(r.firstRow), lxw_col_t(r.firstColumn), lxw_row_t(r.lastRow),
                                    lxw_col_t(r.lastColumn), "", nullptr));

    // One library format for each distinct CellFormat, shared by all cells that use it. The map
    // compares through CellFormat::key, so a new field must be added there too, or cells that
    // differ only in it would share a format.
    std::map<CellFormat, lxw_format*> formats;
    for (const auto& [at, cell] : sheet.cells()) {
        const lxw_row_t row = lxw_row_t(at.first);
        const lxw_col_t column = lxw_col_t(at.second);
        lxw_format* format = nullptr;
        if (cell.hasFormat) {
            // A first look-up puts a null pointer in the map, which is the sign that the format
            // has yet to be made.
            auto& made = formats[cell.format];
            if (!made)
                made = makeFormat(book, cell.format);
            format = made;
        }
        if (cell.isNumber) {
            check(worksheet_write_number(ws, row, column, cell.number, format));
            continue;
        }
        const std::string text = wideToUtf8(cellText(cell.text));
        if (!cell.link.empty()) {
            // With no text of its own the cell gets a null pointer here, and the library shows the
            // address instead.
            const lxw_error linked = worksheet_write_url_opt(ws, row, column, linkAddress(cell.link).c_str(), format,
                                                             text.empty() ? nullptr : text.c_str(), nullptr);
            if (linked == LXW_NO_ERROR)
                continue;
            // An address the spreadsheet cannot hold (too long, too many
            // links): the cell keeps its text without the link.
            if (linked == LXW_ERROR_MEMORY_MALLOC_FAILED || linked == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
                fail(linked);
        }
        // An empty cell is written only for its format, so that its borders and fill appear;
        // without one there is nothing to write.
        if (!text.empty())
            check(worksheet_write_string(ws, row, column, text.c_str(), format));
        else if (format)
            check(worksheet_write_blank(ws, row, column, format));
    }

    for (const Picture& picture : sheet.pictures()) {
        // Written as a negated comparison so that a scale that is not a number is skipped along
        // with zero and negative ones.
        if (picture.bytes.empty() || !(picture.scale > 0))
            continue;
        double xDpi, yDpi;
        pictureResolution(picture.bytes, xDpi, yDpi);
        const std::string name = wideToUtf8(picture.name);
        lxw_image_options options{};
        // The offsets are fractions of the cell: 0.5 in a column of the default 64 pixels gives
        // 32.
        options.x_offset = int32_t(std::lround(picture.columnOffset * sheet.columnPixelWidth(picture.column)));
        options.y_offset = int32_t(std::lround(picture.rowOffset * sheet.rowPixelHeight(picture.row)));
        // The library shows a picture at its stated resolution; its pixels
        // are what counts here.
        options.x_scale = picture.scale * xDpi / 96;
        // At 300 dpi the library would show 300 pixels as 96; a scale of 1 becomes 300 / 96 =
        // 3.125 and brings them back to 300.
        options.y_scale = picture.scale * yDpi / 96;
        options.description = name.empty() ? nullptr : const_cast<char*>(name.c_str());
        const lxw_error inserted = worksheet_insert_image_buffer_opt(
            ws, lxw_row_t(picture.row), lxw_col_t(picture.column), picture.bytes.data(), picture.bytes.size(), &options);
        // These codes concern the run or the position and not the picture's content, so they end
        // the write.
        if (inserted == LXW_ERROR_CREATING_TMPFILE || inserted == LXW_ERROR_MEMORY_MALLOC_FAILED ||
            inserted == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            fail(inserted);
        // Any other refusal is a picture the library cannot read: left out.
    }
}

} // namespace

void setShortPathFunctionForTests(ShortPathFunction function) { g_shortPath = function ? function : systemShortPath; }

// Works in one of two ways. If the target's folder has an ASCII form, the workbook is made there
// and is itself the temporary file that commit puts in place. Otherwise it is made in the
// temporary folder and copied to the temporary path that ReplacingFile names.
void Workbook::write(const std::wstring& path) const
{
    // Made complete first, so that a bare file name also has a folder for folderOf to find.
    const std::wstring target = fullPath(path);
    std::wstring stagingFolder = asciiFormOf(folderOf(target));
    const bool besideTarget = !stagingFolder.empty();
    if (!besideTarget)
        stagingFolder = asciiFormOf(temporaryFolder());
    if (stagingFolder.empty())
        throw CreateError("No folder with a plain name for the workbook's parts: " + wideToUtf8(target));
    // Part of a new GUID keeps writes that run at the same time from using the same file.
    const std::wstring stagingPath = joinPath(stagingFolder, L"~xl" + newGuidText().substr(0, 8) + L".tmp");

    // Both are declared before the workbook and so destroyed after it: when an exception passes
    // through, the library's workbook is freed before the files are dealt with.
    std::optional<ReplacingFile> replacing;
    std::optional<StagedFile> staged;
    if (besideTarget) {
        replacing.emplace(target, stagingPath);
    } else {
        replacing.emplace(target);
        staged.emplace(stagingPath);
    }

    // Held in a variable because options.tmpdir points into it; a temporary string would be gone
    // before workbook_new_opt reads it.
    const std::string folder = wideToUtf8(stagingFolder);
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(folder.c_str());
    BookPtr book(workbook_new_opt(wideToUtf8(stagingPath).c_str(), &options));
    if (!book)
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    writeSheet(book.get(), m_sheet);
    // Released first because workbook_close frees the workbook even when it fails; if BookPtr
    // still owned it, it would be freed twice.
    check(workbook_close(book.release()));

    // Only after the close, which is what writes the xlsx file. FALSE allows the copy to overwrite
    // a file already at the temporary path.
    if (!besideTarget && !CopyFileW(stagingPath.c_str(), replacing->temporaryPath().c_str(), FALSE))
        throw CreateError("The file could not be created: " + wideToUtf8(target));
    if (!replacing->commit())
        throw CreateError("The file could not be replaced: " + wideToUtf8(target));
}

} // namespace xls
