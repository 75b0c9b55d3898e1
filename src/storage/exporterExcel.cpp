/*
 * Lays out one worksheet from top to bottom with a cursor: endRow moves m_row down, and m_column
 * is the left edge of the current block. Text, merges and borders are written as the cursor
 * passes, while each picture only gets a framed block noted in m_pictures. Once all rows have
 * their heights, writePictures measures the blocks, brings each picture to the size the image mode
 * asks for and inserts it. The helpers without a class turn styles into cell formats and work out
 * sizes, names and bytes. The snapshot streams are borrowed from the document, so they must stay
 * alive until write returns.
 */
#include "storage/exporterExcel.h"

#include "platform/File_names.h"

#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Topic_picture.h"
#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "storage/Storage_host.h"

#include <algorithm>
#include <cmath>

namespace exporter {

namespace {

// Columns A to H.
const int columnWidths[8] = {120, 10, 120, 10, 100, 130, 100, 130};

// Where a picture starts inside the top-left cell of its block, as parts of
// that cell's width and height.
constexpr double pictureColumnOffset = 0.05;
// In a topic's block, whose first cell is 120 x 40 pixels, the two offsets start the picture 6
// pixels in and 4 down.
constexpr double pictureRowOffset = 0.1;

std::wstring label(const char* key) { return translateText(key) + L":"; }

// The block's row, then the type of the bytes handed over: a picture kept
// as it came may be a JPEG, which the workbook stores as one.
std::wstring pictureName(int row, const std::vector<uint8_t>& bytes)
{
    // The format is read from the bytes themselves, so the extension matches what is stored.
    // Picture blocks start on different rows, which keeps the names distinct.
    const bool jpeg = png::pictureFormat(bytes.data(), bytes.size()) == png::PictureFormat::jpeg;
    return std::to_wstring(row) + (jpeg ? L".jpg" : L".png");
}

// A date of 0 means that none is set and gives an empty text, which whoAndWhen relies on to drop
// its separator.
std::wstring dateText(vcl::TDateTime date) { return date == 0 ? std::wstring() : vcl::dateTimeText(date); }

// Takes the style as an int because Excel::Style is private to the class. The number is used
// directly as an index into the table, so a new style needs its row at the same position.
xls::CellFormat formatOf(int style)
{
    using xls::Border;
    using H = xls::HorizontalAlignment;
    using V = xls::VerticalAlignment;
    struct Row {
        Border border;
        double fontSize;
        bool bold;
        H horizontal;
        V vertical;
        bool wrap;
        uint32_t fill;
    };
    // In the order of Excel::Style.
    static const Row table[] = {
        {Border::None, 11, false, H::Left, V::Top, true, 0},           // plain
        {Border::Thin, 11, false, H::Left, V::Top, true, 0},           // boxed
        {Border::Thin, 15, true, H::Left, V::Top, true, 0},            // title
        {Border::None, 11, false, H::Center, V::Center, false, 0x808080}, // separator
        {Border::Thin, 11, false, H::Center, V::Center, false, 0xF5F5F5}, // list header
        {Border::Thin, 11, false, H::Center, V::Center, false, 0xD3D3D3}, // comments header
        {Border::Thin, 11, false, H::Left, V::Center, true, 0},        // modified label
        {Border::Thin, 11, false, H::Right, V::Center, true, 0},       // modified value
        {Border::Thin, 11, false, H::Left, V::Bottom, true, 0},        // created label
        {Border::Thin, 11, false, H::Right, V::Bottom, true, 0},       // created value
    };
    const Row& r = table[style];
    xls::CellFormat format;
    // One border kind serves all four sides here; applyStyle later picks the sides that lie on the
    // edge of a range.
    format.borderTop = format.borderBottom = format.borderLeft = format.borderRight = r.border;
    format.fontSize = r.fontSize;
    format.bold = r.bold;
    format.horizontal = r.horizontal;
    format.vertical = r.vertical;
    format.wrapText = r.wrap;
    format.fillColor = r.fill;
    return format;
}

} // namespace

// With a margin of 0.05, a 4000 x 3000 picture in an area of 260 x 280 has 234 x 252 usable. The
// sides' factors are 0.0585 and 0.084, and the smaller, 0.0585, is returned.
double fitFactor(int width, int height, int areaWidth, int areaHeight, double margin)
{
    // The margin is taken off at both ends of a side, so 0.05 leaves 0.9 of it.
    const double usable = 1 - 2 * margin;
    const double usableWidth = usable * areaWidth;
    const double usableHeight = usable * areaHeight;
    // The side that needs the smaller factor decides, so that the other one
    // fits too; a picture is never enlarged.
    double factor = 1;
    // A side of 0 is left out rather than divided by; with both sides 0 the factor stays 1.
    if (width > 0)
        factor = std::min(factor, usableWidth / width);
    if (height > 0)
        factor = std::min(factor, usableHeight / height);
    return factor;
}

std::wstring proposedWorkbookName(const std::wstring& fileName, const std::wstring& modelFileName)
{
    if (!fileName.empty())
        return withoutExtension(fileNameOf(fileName));
    // Made here, so it has no extension to lose: a model named
    // "house.v2.ifc" proposes "house.v2 - Comments".
    const std::wstring model = withoutExtension(fileNameOf(modelFileName));
    return model.empty() ? translateText("text.comments") : model + L" - " + translateText("text.comments");
}

// The steps depend on their order: the sheet exists only after createWorkbook, and the file is
// written only once writeSheet has placed the pictures. Starting with reset lets one object export
// again, even after an earlier write was cut short by an exception.
void Excel::write(const std::wstring& path, int imageMode)
{
    m_imageMode = imageMode;
    reset();
    createWorkbook();
    setUpPage();
    writeSheet();
    m_workbook->write(path);
    // Frees the workbook as soon as the file is written. m_sheet points into it and must not be
    // used from here until the next createWorkbook.
    m_workbook.reset();
}

void Excel::reset()
{
    m_workbook.reset();
    m_sheet = nullptr;
    m_column = 0;
    m_row = 0;
    m_pictures.clear();
}

void Excel::createWorkbook()
{
    m_workbook = std::make_unique<xls::Workbook>();
    // Borrowed: the workbook owns the sheet.
    m_sheet = &m_workbook->worksheet();
    m_sheet->setName(translateText("text.comments"));
}

void Excel::setUpPage()
{
    xls::PrintSettings& print = m_sheet->printSettings();
    print.fitToPage = true;
    print.fitWidth = 1;
    // A height of 0 leaves the number of pages down open, so the sheet prints one page wide and as
    // long as it needs.
    print.fitHeight = 0;
    print.marginLeft = print.marginRight = 0.7;
    print.marginTop = print.marginBottom = 1;
    print.marginHeader = print.marginFooter = 0.3;
}

void Excel::writeSheet()
{
    // The widths come before everything else because writePictures reads them back to measure its
    // blocks.
    for (int column = 0; column < 8; ++column)
        m_sheet->setColumnPixelWidth(column, columnWidths[column]);
    writeHeader();
    // Without a document the sheet still gets its header rows.
    if (const CommentFile* file = m_document)
        for (int32_t i = 0; i < file->topicCount(); ++i)
            if (const Topic* topic = file->topicAt(static_cast<size_t>(i)))
                writeTopic(*topic);
    // Must stay last: a block's height is known only when endRow has set the height of each of its
    // rows.
    writePictures();
}

// Each row has its label in column A and its value merged over B to H. The date is the moment of
// the export, and each loaded model file adds two rows.
void Excel::writeHeader()
{
    put(0, label("column.Author.caption"), Style::Plain);
    mergeWith(1, 7, 1, m_host.userName(), Style::Plain);
    endRow(20);
    put(0, label("column.Date.caption"), Style::Plain);
    mergeWith(1, 7, 1, dateText(vcl::now()), Style::Plain);
    endRow(20);

    std::vector<ProjectInfo> projects;
    m_host.collectProjectInfo(projects);
    for (const ProjectInfo& project : projects) {
        put(0, label("text.FileName"), Style::Plain);
        mergeWith(1, 7, 1, project.fileName, Style::Plain);
        endRow(20);
        put(0, label("text.CreationTime"), Style::Plain);
        mergeWith(1, 7, 1, project.timeStamp, Style::Plain);
        endRow(20);
    }
}

// Below two spacer rows, title and description run over the full width. Then the picture block
// takes columns A to D while the fields and lists fill E to H beside it, and the comments follow
// underneath.
void Excel::writeTopic(const Topic& topic)
{
    m_column = 0;
    merge(0, 8, 1);
    endRow(20);
    merge(0, 8, 1);
    applyStyle(0, m_row, 8, 1, Style::Separator);
    endRow(20);

    put(0, label("column.Title.caption"), Style::Boxed);
    mergeWith(1, 7, 1, topic.Title, Style::Title);
    endRow(40);
    put(0, label("column.Description.caption"), Style::Boxed);
    mergeWith(1, 7, 1, topic.Description, Style::Boxed);
    endRow(40);

    const int documents = static_cast<int>(topic.DocumentReferences.size());
    const int related = static_cast<int>(topic.relatedTopicTexts.size());
    // Must equal the number of endRow calls between here and the comments, or the picture block
    // ends above or below the fields beside it. The 7 are the rows from type to snippet; each list
    // that is not empty adds a header and one row per entry, so two documents and no related
    // topics give 7 + 3 = 10.
    const int rows = 7 + (documents > 0 ? documents + 1 : 0) + (related > 0 ? related + 1 : 0);
    // Called while the cursor is still on the first field row and in column A. It reserves the
    // rows below without moving the cursor, so the fields can then be written next to it.
    addPictureBlock(4, rows, pictureOfTopic(topic).shown()); // the picture its card shows
    m_column = 4;

    fieldRow("column.Type.caption", topic.TopicType, "column.Author.caption", topic.CreationAuthor);
    fieldRow("column.Status.caption", topic.TopicStatus, "column.Date.caption", dateText(topic.CreationDate));
    fieldRow("column.Priority.caption", topic.Priority, "column.Stage.caption", topic.Stage);
    put(m_column, label("column.Labels.caption"), Style::Boxed);
    mergeWith(m_column + 1, 3, 1, topic.labelsText(), Style::Boxed);
    endRow(40);
    fieldRow("column.AssignedTo.caption", topic.AssignedTo, "column.DueDate.caption", dateText(topic.DueDate));
    fieldRow("column.ModifiedAuthor.caption", topic.ModifiedAuthor, "column.ModifiedDate.caption",
             dateText(topic.ModifiedDate));
    // A topic without a snippet still gets this row, with empty values, because the 7 fixed rows
    // count it.
    const BimSnippet* snippet = topic.bimSnippet.get();
    fieldRow("column.BimsnippetReference.caption", snippet ? snippet->Reference : std::wstring(),
             "column.BimsnippetType.caption", snippet ? snippet->SnippetType : std::wstring());

    if (documents > 0) {
        mergeWith(m_column, 4, 1, label("column.ReferencedDocument.caption"), Style::ListHeader);
        endRow(20);
        for (const DocumentReference& reference : topic.DocumentReferences) {
            mergeWith(m_column, 2, 1, reference.Description, Style::Boxed);
            writeReferenceCell(m_column + 2, 2, reference);
            endRow(40);
        }
    }
    if (related > 0) {
        mergeWith(m_column, 4, 1, label("column.RelatedTopic.caption"), Style::ListHeader);
        endRow(20);
        for (const std::wstring& text : topic.relatedTopicTexts) {
            mergeWith(m_column, 4, 1, text, Style::Boxed);
            endRow(40);
        }
    }
    m_column = 0;

    if (!topic.comments.empty()) {
        mergeWith(0, 8, 1, label("text.comments"), Style::CommentsHeader);
        endRow(20);
        // Null entries are skipped. The picture goes along as a pointer only and is read later, in
        // writePictures.
        for (const auto& comment : topic.comments)
            if (comment)
                writeComment(*comment, pictureOfComment(comment.get()).shown());
    }
}

namespace {

// "author - date", without a dangling separator when either is missing.
std::wstring whoAndWhen(const std::wstring& author, const std::wstring& date)
{
    // At least one of the two is empty here, so joining them gives the other one, or nothing.
    if (author.empty() || date.empty())
        return author + date;
    return author + L" - " + date;
}

} // namespace

// The picture block takes columns A and B, and the text with its details C to H. The modified row
// appears only when the comment has a modification date.
void Excel::writeComment(const Comment& comment, const vcl::MemoryStream* picture)
{
    m_column = 0;
    const bool modified = comment.ModifiedDate != 0;
    const int documents = static_cast<int>(comment.DocumentReferences.size());
    // Must match the endRow calls below: text and created row, the modified row if there is one,
    // and a header plus one row per document. A modified comment with one document takes 2 + 1 + 2
    // = 5 rows.
    const int rows = 2 + (modified ? 1 : 0) + (documents > 0 ? documents + 1 : 0);
    addPictureBlock(2, rows, picture);
    m_column = 2;

    mergeWith(m_column, 6, 1, comment.Text, Style::Boxed);
    endRow(60);
    if (modified) {
        put(m_column, label("text.modified"), Style::ModifiedLabel);
        mergeWith(m_column + 1, 5, 1, whoAndWhen(comment.ModifiedAuthor, dateText(comment.ModifiedDate)),
                  Style::ModifiedValue);
        endRow(20);
    }
    put(m_column, label("text.created"), Style::CreatedLabel);
    mergeWith(m_column + 1, 5, 1, whoAndWhen(comment.Author, dateText(comment.Date)), Style::CreatedValue);
    endRow(20);

    if (documents > 0) {
        mergeWith(m_column, 6, 1, label("document_reference"), Style::ListHeader);
        endRow(20);
        for (const DocumentReference& reference : comment.DocumentReferences) {
            mergeWith(m_column, 3, 1, reference.Description, Style::Boxed);
            writeReferenceCell(m_column + 3, 3, reference);
            endRow(40);
        }
    }
    m_column = 0;
}

// Becomes a link only when the reference is external and has a location; otherwise the cell holds
// the display name as plain text. The row is left open, so the caller ends it.
void Excel::writeReferenceCell(int column, int columns, const DocumentReference& reference)
{
    merge(column, columns, 1);
    applyStyle(column, m_row, columns, 1, Style::Boxed);
    const std::wstring location = reference.location();
    if (reference.isExternal && !location.empty())
        m_sheet->makeHyperlink(column, m_row, location, reference.displayName());
    else
        m_sheet->setText(column, m_row, reference.displayName());
}

namespace {

// The size a picture is stored at in the workbook and the scale it is shown
// at there, by the image mode.
struct Placement {
    int width = 0, height = 0;
    double scale = 1.0;
};

// For a 4000 x 3000 picture, an area of 260 x 280, a margin of 0.05 and a half size of 0.5, Low
// stores about 234 x 175 at scale 1, Medium stores 2000 x 1500 at scale 0.117, and High stores
// 4000 x 3000 at scale 0.0585. All three appear at about the same size on the sheet.
Placement placementOf(int imageMode, int width, int height, int areaWidth, int areaHeight, double margin,
                      double halfSize)
{
    // At least one pixel each way: a tiny picture stays a picture.
    auto resized = [](int side, double factor) { return std::max(1, static_cast<int>(std::trunc(side * factor))); };
    Placement placed{width, height, 1.0};
    switch (imageMode) {
    // The fit goes into the pixels themselves, so the scale stays 1; applying it as well would
    // shrink the picture twice.
    case Excel::Low: {
        const double factor = fitFactor(width, height, areaWidth, areaHeight, margin);
        placed.width = resized(width, factor);
        placed.height = resized(height, factor);
        break;
    }
    case Excel::Medium:
        placed.width = resized(width, halfSize);
        placed.height = resized(height, halfSize);
        // Fitted from the halved sides, not the original ones, because the scale applies to the
        // stored pixels.
        placed.scale = fitFactor(placed.width, placed.height, areaWidth, areaHeight, margin);
        break;
    case Excel::High: placed.scale = fitFactor(width, height, areaWidth, areaHeight, margin); break;
    // An unknown mode keeps the picture's own size at scale 1, without fitting it to the block.
    default: break;
    }
    return placed;
}

// The picture's bytes at the size it is stored at: its own bytes at its own
// size, else decoded straight to that size (a photo never decoded whole)
// and encoded as it is decoded; empty when it does not decode.
std::vector<uint8_t> storedBytes(const vcl::MemoryStream& stream, const png::PictureSides& sides,
                                 const Placement& placed)
{
    const uint8_t* data = stream.data();
    const size_t size = stream.bytes().size();
    // Returns a copy of the original bytes without encoding them again, so a JPEG stays a JPEG.
    // High always ends here, as does a small picture that Low need not shrink.
    if (placed.width == sides.width && placed.height == sides.height)
        return stream.bytes();
    int fittedWidth = 0, fittedHeight = 0;
    png::PngImage::fittedSize(sides.width, sides.height, placed.width, placed.height, fittedWidth, fittedHeight);
    // The direct route works only if fitting arrives at exactly the stored size. It can miss by
    // rounding: 4000 x 3000 at 234 wide gives 175.5 rows, while placementOf cuts that to 175.
    if (fittedWidth == placed.width && fittedHeight == placed.height)
        return png::fittedPicturePng(data, size, placed.width, placed.height);
    std::unique_ptr<png::PngImage> image = png::decodePicture(data, size, placed.width, placed.height);
    // Fitting keeps the proportions in whole pixels; the size stored may
    // be a pixel off them.
    if (image && (image->width() != placed.width || image->height() != placed.height))
        image = image->stretched(placed.width, placed.height);
    // Covers both a failed decode and a failed stretch; the caller skips a picture without bytes.
    return image ? image->bytes() : std::vector<uint8_t>();
}

} // namespace

// Measures each block from the finished sheet, then sizes, encodes and inserts its picture. A
// block whose picture is missing or unreadable keeps its frame and the others go on.
void Excel::writePictures()
{
    for (const ImageExportData& block : m_pictures) {
        // The stream is the one the picture rule chose, so it decodes; one
        // that still does not at its size leaves its block empty.
        png::PictureSides sides;
        // Only the header is checked here, which yields the sides without decoding the picture.
        // The sides are used only when the check finds no fault.
        if (!block.stream || png::checkPictureHeader(block.stream->data(), block.stream->bytes().size(), &sides) !=
                                 png::PngFault::none)
            continue;

        // The area is the whole merged block, summed over its columns and rows, not just the cell
        // where the picture starts.
        int areaWidth = 0;
        for (int c = 0; c < block.columns; ++c)
            areaWidth += m_sheet->columnPixelWidth(block.column + c);
        int areaHeight = 0;
        for (int r = 0; r < block.rows; ++r)
            areaHeight += m_sheet->rowPixelHeight(block.row + r);

        const Placement placed =
            placementOf(m_imageMode, sides.width, sides.height, areaWidth, areaHeight, m_margin, m_halfSize);
        std::vector<uint8_t> bytes = storedBytes(*block.stream, sides, placed);
        if (bytes.empty())
            continue;
        // Built before the insert, because the bytes are moved away there and the name depends on
        // them.
        const std::wstring name = pictureName(block.row, bytes);
        m_sheet->insertImage(name, std::move(bytes), block.column, block.row, pictureColumnOffset, pictureRowOffset,
                             placed.scale);
    }
}

void Excel::put(int column, const std::wstring& text, Style style)
{
    m_sheet->setText(column, m_row, text);
    // Replaces the cell's whole format, unlike applyStyle, which changes single fields.
    m_sheet->format(column, m_row) = formatOf(static_cast<int>(style));
}

void Excel::merge(int column, int columns, int rows)
{
    // The last column and row are inclusive, hence the - 1: seven columns from 1 end at 7.
    m_sheet->mergeCells(column, m_row, column + columns - 1, m_row + rows - 1);
}

void Excel::mergeWith(int column, int columns, int rows, const std::wstring& text, Style style)
{
    merge(column, columns, rows);
    // A merged range shows the content of its top-left cell, so the text goes there.
    m_sheet->setText(column, m_row, text);
    applyStyle(column, m_row, columns, rows, style);
}

// The borders go to the cells along the range's edges; font, alignment, wrap
// and fill to its top-left cell.
void Excel::applyStyle(int column, int row, int columns, int rows, Style style)
{
    const xls::CellFormat whole = formatOf(static_cast<int>(style));
    const int lastColumn = column + columns - 1;
    const int lastRow = row + rows - 1;
    for (int r = row; r <= lastRow; ++r) {
        for (int c = column; c <= lastColumn; ++c) {
            const bool edge = r == row || r == lastRow || c == column || c == lastColumn;
            if (!edge)
                continue;
            // A reference into the sheet, so fields not set below keep the value they had.
            xls::CellFormat& format = m_sheet->format(c, r);
            if (r == row && c == column) {
                format.fontSize = whole.fontSize;
                format.bold = whole.bold;
                format.horizontal = whole.horizontal;
                format.vertical = whole.vertical;
                format.wrapText = whole.wrapText;
                format.fillColor = whole.fillColor;
            }
            // Separate tests, because a cell can lie on several edges. In a range of 4 x 1 every
            // cell gets a top and a bottom border, the first also a left one and the last a right
            // one.
            if (r == row)
                format.borderTop = whole.borderTop;
            if (r == lastRow)
                format.borderBottom = whole.borderBottom;
            if (c == column)
                format.borderLeft = whole.borderLeft;
            if (c == lastColumn)
                format.borderRight = whole.borderRight;
        }
    }
}

// Fills four cells from m_column on, label and value twice, and ends the row itself; callers must
// not call endRow after it.
void Excel::fieldRow(const char* leftKey, const std::wstring& left, const char* rightKey, const std::wstring& right)
{
    put(m_column, label(leftKey), Style::Boxed);
    put(m_column + 1, left, Style::Boxed);
    put(m_column + 2, label(rightKey), Style::Boxed);
    put(m_column + 3, right, Style::Boxed);
    endRow(40);
}

// Apart from reset, the only place that moves the row cursor. Everything for a row must be written
// before this call, and the height set here is what writePictures later adds up.
void Excel::endRow(int height)
{
    m_sheet->setRowPixelHeight(m_row, height);
    ++m_row;
}

// Merges and frames the block at the cursor but leaves the cursor where it is, so the caller can
// fill the cells beside it.
void Excel::addPictureBlock(int columns, int rows, const vcl::MemoryStream* stream)
{
    merge(m_column, columns, rows);
    applyStyle(m_column, m_row, columns, rows, Style::Boxed);
    // The position is copied because the cursor moves on before the picture is placed. A null
    // stream is noted too and leaves an empty frame.
    m_pictures.push_back({m_column, m_row, columns, rows, stream});
}

} // namespace exporter
