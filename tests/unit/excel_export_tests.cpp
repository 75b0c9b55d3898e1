// The Excel export of the open topics: the workbook read back from its zip
// and XML, the picture qualities, the target choice, cancel and failures.
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Png_fixture.h"
#include "unit/Scripted_file_dialog.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"
#include "unit/Topic_fixture.h"
#include "unit/Xlsx_reader.h"

#include "gui/window/Excel_export.h"
#include "gui/window/Modal_step.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "platform/Text_helpers.h"
#include "storage/exporterExcel.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <set>

namespace fs = std::filesystem;

namespace {

// Runs the Excel export end to end against scripted dialogs and message boxes, then opens the
// written workbook and compares cells, merges, styles and pictures. A test fills the plugin's
// document, queues the dialog's answer, runs ExcelExportCommand and reads back the target path, so
// the answers must be queued before the run. ExcelExport holds that machinery and ExcelContent
// adds a filled document. Later tests skip the command: one group reads the model list straight
// from the plugin, another writes through xls::Workbook alone. The window handle here is only
// compared with the owners that boxes and dialogs report.
const HWND kHostWindow = reinterpret_cast<HWND>(0x4321);
// Drawings in a workbook measure in EMU, 914400 to the inch; at 96 pixels to the inch that makes
// 9525 for one pixel.
constexpr double kEmuPerPixel = 9525;

std::unique_ptr<vcl::MemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<vcl::MemoryStream>(bytes);
}

// Lists the names of everything directly in the folder, subfolders included. Tests compare the
// whole list, so a leftover temporary file or a newly made folder fails them as surely as a lost
// workbook.
std::vector<std::wstring> filesIn(const fs::path& folder)
{
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    // A directory iterator promises no order, and the callers compare with a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

// Collects the names starting with "~xl" in the user's temporary folder. That folder is shared
// with other programs and earlier runs, so a caller takes the set before and after a write and
// compares the two instead of expecting it to be empty.
std::set<std::wstring> stagedFilesInTemp()
{
    wchar_t buffer[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, buffer);
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(buffer))
        if (entry.path().filename().wstring().rfind(L"~xl", 0) == 0)
            names.insert(entry.path().filename().wstring());
    return names;
}

// Fixture for whole exports. Dialog, message boxes and opened files are recorded in ui and dialog,
// which live as long as one test; a test that exports several times has to clear the records
// itself before it counts them again.
class ExcelExport : public LoadedPluginTest {
protected:
    static void SetUpTestSuite() { dx::initialize(); }

    void SetUp() override
    {
        // The base set-up and load() must come first: the lines below write to the plugin, and
        // ModalSteps is built on a reference to it.
        LoadedPluginTest::SetUp();
        load();
        plugin->hostWindow = kHostWindow;
        plugin->setUserName(L"Łucja Nowak");
        // Only the texts a test needs in words are set. The other keys come back as themselves,
        // which is why the expected captions below read like "column.Title.caption:".
        host::state().texts["text.comments"] = L"Uwagi";
        host::state().texts["message.CantWriteFile"] = L"Cannot write %s";
        // The steps' owner window is null while the host's is kHostWindow, so the owner of a box
        // tells which of the two it was shown over.
        steps = std::make_unique<ModalSteps>(*plugin, [] { return HWND(nullptr); });
    }

    void TearDown() override
    {
        // Cleared before the base tears the plugin down, so that nothing done there still works
        // with the test's window handle.
        plugin->hostWindow = nullptr;
        LoadedPluginTest::TearDown();
    }

    CommentFile& file() { return *plugin->document(); }

    Topic* addTopic(const std::wstring& title)
    {
        Topic* topic = file().newTopic();
        topic->Title = title;
        return topic;
    }

    // Without a picture the comment gets no viewpoint at all, so a test that goes on to use
    // comment->viewpoint() has to pass one.
    Comment* addComment(Topic* topic, const std::wstring& text, const std::vector<uint8_t>& picture = {})
    {
        Comment* comment = file().newComment(topic);
        comment->Text = text;
        if (!picture.empty())
            comment->setViewpoint(new Viewpoint(streamOf(picture), 0, FileFormat()), *topic);
        return comment;
    }

    // Exports as the topics window does, the dialog choosing `path`.
    void exportTo(const std::wstring& path, int mode = exporter::Excel::Low)
    {
        // The dialog takes its answers from this queue. With nothing queued it counts as
        // cancelled, which some tests use on purpose by calling run() directly.
        dialog.choices.push_back(path);
        ExcelExportCommand(*plugin, *steps).run(L"", mode);
    }

    ScriptedUi ui;
    ScriptedFileDialog dialog;
    TempFolder temp;
    // The topics window's steps; its boxes have no owner here.
    std::unique_ptr<ModalSteps> steps;
};

} // namespace

// Two topics, one with everything the export shows and two comments, one
// bare; a loaded model that the host lists.
class ExcelContent : public ExcelExport {
protected:
    // Gives nearly every field a value of its own, so that a field written to the wrong cell shows
    // up as a wrong text. The exact row numbers in the tests follow from this content: one more
    // document or comment here moves every row after it.
    void SetUp() override
    {
        ExcelExport::SetUp();
        host::state().modelFiles = {L"C:\\models\\house.v2.ifc"};
        host::Object model;
        model.id = 1;
        // Kind 1 is what makes an object count as a model. The header's file name and time stamp
        // come from this one's property set, while the wall, which has no kind set, adds nothing
        // to the header.
        model.kind = 1;
        model.propertySets = {{L"Summary", {{L"FileName", L"house.v2.ifc"}, {L"Time Stamp", L"2024-03-01T10:00:00"}}}};
        host::Object wall;
        wall.id = 2;
        host::state().objects = {model, wall};

        full = addTopic(L"Wall <north> & żółć");
        full->Description = L"Line one\nline two";
        full->TopicType = L"Issue";
        full->TopicStatus = L"Open";
        full->Priority = L"High";
        full->Stage = L"Design";
        full->Labels = {L"Architecture", L"Ściana"};
        full->AssignedTo = L"carl@example.com";
        full->CreationAuthor = L"anna@example.com";
        full->CreationDate = dateOf(2024, 3, 1, 8, 30, 15);
        // A date of 0 means no date: the caption in G13 is still written but H13 beside it stays
        // empty. The modified date below has no time of day, so its text is the date alone.
        full->DueDate = 0;
        full->ModifiedAuthor = L"bert@example.com";
        full->ModifiedDate = dateOf(2024, 3, 2);
        full->bimSnippet = std::make_unique<BimSnippet>();
        full->bimSnippet->Reference = L"snippet.json";
        full->bimSnippet->SnippetType = L"JSON";
        // The two references take different paths. The external one shows its address and gets a
        // link; the internal one shows the path inside the container, "Documents\plan.pdf",
        // instead of the one on disk, and gets none.
        full->DocumentReferences = {DocumentReference(L"Requirements", L"https://example.com/req.pdf", true, L""),
                                    DocumentReference(L"Floor plan", L"C:\\work\\plan.pdf", false, L"Documents\\plan.pdf")};
        full->relatedTopicTexts = {L"Roof (0f0e0d0c-0000-4000-8000-000000000001)"};
        file().setSnapshot(full, streamOf(makePng(1000, 500)));

        Comment* first = addComment(full, L"First", makePng(200, 100));
        first->Author = L"dora@example.com";
        first->Date = dateOf(2024, 3, 5, 10, 0, 0);
        first->ModifiedAuthor = L"bert@example.com";
        first->ModifiedDate = dateOf(2024, 3, 6, 11, 0, 0);
        first->DocumentReferences = {DocumentReference(L"Drawing list", L"https://example.com/c.pdf", true, L"")};
        // Has neither a picture nor a modification, so its block shrinks to the two rows every
        // comment has, the text and the created line.
        Comment* second = addComment(full, L"Second");
        second->Author = L"erik@example.com";
        second->Date = dateOf(2024, 3, 7);

        bare = addTopic(L"Roof");
        // Set to 0 explicitly so that the creation date's cell, H34, must be empty whatever
        // newTopic() put there.
        bare->CreationDate = 0;
    }

    Topic* full = nullptr;
    Topic* bare = nullptr;
};

// Checks the whole sheet against one expected layout. Merges, links, widths and row heights are
// compared as complete sets, so an extra one fails as well; texts are checked only for the cells
// listed.
TEST_F(ExcelContent, WorkbookHoldsTheHeaderEveryTopicAndItsComments)
{
    const std::wstring path = temp.file(L"Przegląd uwag.xlsx");
    exportTo(path);

    ASSERT_EQ(dialog.requests.size(), 1u);
    const ui::SaveDialogRequest& asked = dialog.requests[0];
    EXPECT_EQ(asked.owner, kHostWindow);
    EXPECT_EQ(asked.filter, L"filter.Xlsx");
    EXPECT_EQ(asked.defaultExtension, L".xlsx");
    EXPECT_EQ(asked.fileName, L"house.v2 - Uwagi") << "the made name keeps the model's inner dot";
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].first, kHostWindow);
    EXPECT_EQ(ui.opened[0].second, path);
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::wstring>{L"Przegląd uwag.xlsx"}) << "no temporary file stays";

    XlsxFile book(path);
    ASSERT_TRUE(book.isOpen());
    EXPECT_EQ(book.sheetName, L"Uwagi");

    // Rows run on without gaps. Four header rows put the full topic at row 5 and its picture block
    // at 9; 7 fixed rows, 3 for the documents' caption and two entries, and 2 for the related
    // topic's caption and entry end it at 20. Row 21 heads the comments, which take 22 to 26 and
    // 27 to 28, so the bare topic starts at 29 and its block keeps just the 7 fixed rows, 33 to
    // 39.
    const std::set<std::string> merges = {
        // header
        "B1:H1", "B2:H2", "B3:H3", "B4:H4",
        // the full topic: empty row, separator, title, description, picture
        // block of 7 + 3 + 2 rows, labels, documents, related topics
        "A5:H5", "A6:H6", "B7:H7", "B8:H8", "A9:D20", "F12:H12", "E16:H16", "E17:F17", "G17:H17", "E18:F18",
        "G18:H18", "E19:H19", "E20:H20", "A21:H21",
        // first comment: picture block of 2 + 1 modified + 2 document rows
        "A22:B26", "C22:H22", "D23:H23", "D24:H24", "C25:H25", "C26:E26", "F26:H26",
        // second comment, never modified: no modified row
        "A27:B28", "C27:H27", "D28:H28",
        // the bare topic
        "A29:H29", "A30:H30", "B31:H31", "B32:H32", "A33:D39", "F36:H36"};
    EXPECT_EQ(book.merges, merges);

    const std::map<std::string, std::wstring> texts = {
        {"A1", L"column.Author.caption:"},
        {"B1", L"Łucja Nowak"},
        {"A2", L"column.Date.caption:"},
        {"A3", L"text.FileName:"},
        {"B3", L"house.v2.ifc"},
        {"A4", L"text.CreationTime:"},
        {"B4", L"2024-03-01T10:00:00"},
        {"A7", L"column.Title.caption:"},
        {"B7", L"Wall <north> & żółć"},
        {"A8", L"column.Description.caption:"},
        {"B8", L"Line one\nline two"},
        {"E9", L"column.Type.caption:"},
        {"F9", L"Issue"},
        {"G9", L"column.Author.caption:"},
        {"H9", L"anna@example.com"},
        {"E10", L"column.Status.caption:"},
        {"F10", L"Open"},
        {"G10", L"column.Date.caption:"},
        {"H10", vcl::dateTimeText(dateOf(2024, 3, 1, 8, 30, 15))},
        {"E11", L"column.Priority.caption:"},
        {"F11", L"High"},
        {"G11", L"column.Stage.caption:"},
        {"H11", L"Design"},
        {"E12", L"column.Labels.caption:"},
        {"F12", full->labelsText()},
        {"E13", L"column.AssignedTo.caption:"},
        {"F13", L"carl@example.com"},
        {"G13", L"column.DueDate.caption:"},
        {"E14", L"column.ModifiedAuthor.caption:"},
        {"F14", L"bert@example.com"},
        {"G14", L"column.ModifiedDate.caption:"},
        {"H14", vcl::dateTimeText(dateOf(2024, 3, 2))},
        {"E15", L"column.BimsnippetReference.caption:"},
        {"F15", L"snippet.json"},
        {"G15", L"column.BimsnippetType.caption:"},
        {"H15", L"JSON"},
        {"E16", L"column.ReferencedDocument.caption:"},
        {"E17", L"Requirements"},
        {"G17", L"https://example.com/req.pdf"},
        {"E18", L"Floor plan"},
        {"G18", L"Documents\\plan.pdf"},
        {"E19", L"column.RelatedTopic.caption:"},
        {"E20", L"Roof (0f0e0d0c-0000-4000-8000-000000000001)"},
        {"A21", L"Uwagi:"},
        {"C22", L"First"},
        {"C23", L"text.modified:"},
        {"D23", L"bert@example.com - " + vcl::dateTimeText(dateOf(2024, 3, 6, 11, 0, 0))},
        {"C24", L"text.created:"},
        {"D24", L"dora@example.com - " + vcl::dateTimeText(dateOf(2024, 3, 5, 10, 0, 0))},
        {"C25", L"document_reference:"},
        {"C26", L"Drawing list"},
        {"F26", L"https://example.com/c.pdf"},
        {"C27", L"Second"},
        {"C28", L"text.created:"},
        {"D28", L"erik@example.com - " + vcl::dateTimeText(dateOf(2024, 3, 7))},
        {"A31", L"column.Title.caption:"},
        {"B31", L"Roof"},
        {"E33", L"column.Type.caption:"},
        {"G34", L"column.Date.caption:"},
    };
    for (const auto& [cell, text] : texts)
        EXPECT_EQ(book.text(cell), text) << cell;
    // Only checked to be there, since its value changes with the clock.
    EXPECT_FALSE(book.text("B2").empty()) << "the export's date";
    for (const char* empty : {"H13", "H34", "A5", "A6", "A9", "A22", "A27", "A33"})
        EXPECT_EQ(book.text(empty), L"") << empty << ": a date of 0, and blocks that hold no text";
    EXPECT_EQ(vcl::dateTimeText(dateOf(2024, 3, 2)).find(L' '), std::wstring::npos) << "midnight shows no time";

    const std::map<std::string, std::string> links = {{"G17", "https://example.com/req.pdf"},
                                                      {"F26", "https://example.com/c.pdf"}};
    EXPECT_EQ(book.links, links) << "only external references with a location link";

    // Columns count from 0 here. A to D add up to 120 + 10 + 120 + 10 = 260 pixels, the width of a
    // topic's picture block; A and B alone give a comment's block 130.
    const std::map<int, int> widths = {{0, 120}, {1, 10}, {2, 120}, {3, 10}, {4, 100}, {5, 130}, {6, 100}, {7, 130}};
    EXPECT_EQ(book.columnWidths, widths);
    // Every other row of the 39 is 20 pixels high, the sheet's default.
    EXPECT_EQ(book.defaultRowHeight, 20);
    std::map<int, double> heights;
    // Row numbers count from 0 here but from 1 in cell names, so 6 is the title in row 7. The
    // seven fixed rows of a topic's block are 40 pixels each, which gives the 280 pixel height the
    // picture tests reckon with.
    for (int row : {6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38})
        heights[row] = 40;
    // Rows 22 and 27, which hold the comments' own texts.
    heights[21] = heights[26] = 60;
    EXPECT_EQ(book.rowHeights, heights);

    ASSERT_EQ(book.pictures.size(), 2u) << "the topic's snapshot and the first comment's picture";
    EXPECT_EQ(book.media.size(), 2u);
    // Column 0, row 8 is cell A9, the top-left corner of the topic's block. The picture's
    // description is built from the same zero-based row, hence "8.png", and "21.png" for the
    // comment's picture at A22.
    EXPECT_EQ(std::make_pair(book.pictures[0].column, book.pictures[0].row), std::make_pair(0, 8));
    EXPECT_EQ(book.pictures[0].description, "8.png");
    EXPECT_EQ(std::make_pair(book.pictures[1].column, book.pictures[1].row), std::make_pair(0, 21));
    EXPECT_EQ(book.pictures[1].description, "21.png");
    // Column A is 120 pixels wide and 5 % of that is 6; the block's first row is 40 high and 10 %
    // of that is 4.
    EXPECT_EQ(book.pictures[0].columnOffset, 6 * kEmuPerPixel) << "5 % of column A";
    EXPECT_EQ(book.pictures[0].rowOffset, 4 * kEmuPerPixel) << "10 % of the block's first row";

    EXPECT_TRUE(book.fitToPage);
    EXPECT_FALSE(book.fitToWidth.has_value()) << "one page across is the spreadsheet's default";
    // A height of 0 pages lets the sheet run over as many pages downwards as it needs, so only the
    // width is squeezed onto one page.
    EXPECT_EQ(book.fitToHeight.value_or(L"?"), L"0");
    const std::map<std::string, double> margins = {{"left", 0.7},   {"right", 0.7},  {"top", 1},
                                                   {"bottom", 1},    {"header", 0.3}, {"footer", 0.3}};
    for (const auto& [side, cm] : margins)
        EXPECT_NEAR(book.margins[side], cm, 1e-9) << side;
}

// A merged range has no border of its own in the file: each cell carries the sides that lie on the
// range's outline. Only the first cell holds the text, font and alignment, and the others take the
// edges alone. The table therefore samples corners, edges and single cells separately.
TEST_F(ExcelContent, CellStylesGoToTheCellsAlongTheirRangesEdges)
{
    const std::wstring path = temp.file(L"styles.xlsx");
    exportTo(path);
    XlsxFile book(path);
    ASSERT_TRUE(book.isOpen());

    struct Case {
        const char* cell;
        const char* borders; // t, b, l, r where thin
        double fontSize;
        bool bold;
        const char* horizontal;
        const char* vertical;
        bool wrap;
        const char* fill;
    };
    // For the title B7:H7, one row high, every cell needs top and bottom, B7 adds the left side
    // and H7 the right. In the picture block A9:D20 the corners have two sides each, so A9 is "tl"
    // and D20 is "br".
    const Case cases[] = {
        {"A1", "", 11, false, "left", "top", true, ""},              // plain label
        {"B1", "", 11, false, "left", "top", true, ""},              // plain merged value
        {"A6", "", 11, false, "center", "center", false, "FF808080"}, // separator
        {"H6", "", 11, false, "", "", false, ""},                     // its far end holds nothing
        {"B7", "tbl", 15, true, "left", "top", true, ""},            // title: top-left of B7:H7
        {"E7", "tb", 11, false, "", "", false, ""},                   // inside the title's top and bottom edges
        {"H7", "tbr", 11, false, "", "", false, ""},
        {"A9", "tl", 11, false, "left", "top", true, ""},            // picture block A9:D20
        {"D9", "tr", 11, false, "", "", false, ""},
        {"A20", "bl", 11, false, "", "", false, ""},
        {"D20", "br", 11, false, "", "", false, ""},
        {"E9", "tblr", 11, false, "left", "top", true, ""},          // boxed single cell
        {"E16", "tbl", 11, false, "center", "center", false, "FFF5F5F5"}, // list header
        {"A21", "tbl", 11, false, "center", "center", false, "FFD3D3D3"}, // comments header
        {"G17", "tbl", 11, false, "left", "top", true, ""},          // the linked reference keeps the box
        {"C23", "tblr", 11, false, "left", "center", true, ""},      // modified label
        {"D23", "tbl", 11, false, "right", "center", true, ""},      // modified value
        {"C24", "tblr", 11, false, "left", "", true, ""},            // created label, bottom aligned
        {"D24", "tbl", 11, false, "right", "", true, ""},            // created value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const XlsxStyle s = book.style(c.cell);
        const std::string b = c.borders;
        // A letter in the case's string asks for a thin line on that side, and its absence for no
        // line at all, so sides that should be bare are checked too.
        EXPECT_EQ(s.top, b.find('t') != std::string::npos ? "thin" : "");
        EXPECT_EQ(s.bottom, b.find('b') != std::string::npos ? "thin" : "");
        EXPECT_EQ(s.left, b.find('l') != std::string::npos ? "thin" : "");
        EXPECT_EQ(s.right, b.find('r') != std::string::npos ? "thin" : "");
        EXPECT_EQ(s.fontSize, c.fontSize);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.horizontal, c.horizontal);
        // Empty means that the file names no vertical alignment, which a spreadsheet reads as
        // bottom.
        EXPECT_EQ(s.vertical, c.vertical);
        EXPECT_EQ(s.wrap, c.wrap);
        EXPECT_EQ(s.fill, c.fill);
    }
    // These cells touch no edge of A9:D20. They must have no style entry at all, not merely an
    // entry without borders.
    for (const char* inner : {"B10", "C19", "B13"})
        EXPECT_EQ(book.styleIndex.count(inner), 0u) << inner << " lies inside a block and gets nothing";
}

// The margin of 0.05 applies on both sides, so 90 % of the area is usable. The factor is the
// smallest of 1, usable width over width and usable height over height. For 1000 x 500 in 260 x
// 280 that is the smallest of 1, 234 / 1000 and 252 / 500, which gives 0.234.
TEST(ExcelFit, PictureAlwaysFitsItsBlockAndIsNeverEnlarged)
{
    struct Case {
        int width, height, areaWidth, areaHeight;
        double factor;
    };
    // The 1000 x 230 case tells shares from pixels: the width is 100 pixels over its usable 900
    // and the height 50 over its 180, yet the height needs 180 / 230, about 0.78, against 0.9 for
    // the width. Choosing the side by pixels would leave the picture too high.
    const Case cases[] = {
        {1000, 500, 260, 280, 0.234},       // wider than the area: width decides
        {200, 400, 260, 280, 252.0 / 400},  // taller: height decides
        {300, 300, 260, 280, 234.0 / 300},  // both overshoot, width more
        {284, 302, 260, 280, 234.0 / 284},  // equal overshoot: the width needs more
        // The width overshoots by more pixels, the height by a larger share.
        {1000, 230, 1000, 200, 180.0 / 230},
        {100, 50, 260, 280, 1},             // smaller: kept
        {234, 252, 260, 280, 1},            // exactly the usable area: kept
    };
    for (const Case& c : cases) {
        const double factor = exporter::fitFactor(c.width, c.height, c.areaWidth, c.areaHeight, 0.05);
        EXPECT_DOUBLE_EQ(factor, c.factor) << c.width << "x" << c.height;
        // Checks the fit itself beside the expected factor; the tiny allowance is for rounding in
        // the multiplication.
        EXPECT_LE(c.width * factor, 0.9 * c.areaWidth + 1e-9) << c.width << "x" << c.height;
        EXPECT_LE(c.height * factor, 0.9 * c.areaHeight + 1e-9) << c.width << "x" << c.height;
    }
}

// A comment line names who and when; with either missing no separator
// dangles ("- 2024-03-06" or "dora -").
TEST_F(ExcelExport, WhoAndWhenLinesLeaveOutWhatIsMissing)
{
    Topic* topic = addTopic(L"Roof");
    Comment* comment = addComment(topic, L"Edited by a tool that names no one");
    comment->Author = L"dora@example.com";
    comment->Date = dateOf(2024, 3, 5, 10, 0, 0);
    // The modified date is set without a modified author, so that line must be the date alone. The
    // second comment does the same for the created line.
    comment->ModifiedDate = dateOf(2024, 3, 6, 11, 0, 0);
    Comment* anonymous = addComment(topic, L"Nobody wrote this");
    anonymous->Date = dateOf(2024, 3, 7);
    const std::wstring path = temp.file(L"who.xlsx");
    exportTo(path);

    XlsxFile book(path);
    ASSERT_TRUE(book.isOpen());
    // Looks through all texts of the sheet for those naming the year or the author, so the test
    // does not depend on the rows where the lines end up.
    std::vector<std::wstring> lines;
    for (const auto& [cell, text] : book.texts)
        if (text.find(L"2024") != std::wstring::npos || text.find(L"dora") != std::wstring::npos)
            lines.push_back(text);
    const std::wstring modified = vcl::dateTimeText(dateOf(2024, 3, 6, 11, 0, 0));
    const std::wstring created = L"dora@example.com - " + vcl::dateTimeText(dateOf(2024, 3, 5, 10, 0, 0));
    const std::wstring nobody = vcl::dateTimeText(dateOf(2024, 3, 7));
    for (const std::wstring& wanted : {modified, created, nobody})
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wideToUtf8(wanted);
    // No line may start with the separator, with or without its leading space, or end in it. The
    // length is tested first because size() - 2 would wrap round on a shorter text.
    for (const std::wstring& line : lines)
        EXPECT_TRUE(line.rfind(L" - ", 0) != 0 && line.rfind(L"- ", 0) != 0 &&
                    (line.size() < 2 || line.compare(line.size() - 2, 2, L" -") != 0))
            << wideToUtf8(line);
}

// Quality decides two separate things, the pixels stored in the file and the size shown on the
// sheet, so each case expects both. The shown size is read back from EMU.
TEST_F(ExcelExport, ImageQualitiesDecidePictureSizeAndScale)
{
    Topic* large = addTopic(L"large");
    file().setSnapshot(large, streamOf(makePng(1000, 500)));
    Topic* small = addTopic(L"small");
    file().setSnapshot(small, streamOf(makePng(100, 50)));

    struct Shown {
        int mediaWidth, mediaHeight; // the stored picture
        double width, height;        // as the sheet shows it, pixels
    };
    struct Case {
        int mode;
        Shown large, small;
    };
    // The 1000 x 500 snapshot sits in a 260 x 280 block (fit factor 0.234);
    // the 100 x 50 one fits as it is.
    const Case cases[] = {
        {exporter::Excel::Low, {234, 117, 234, 117}, {100, 50, 100, 50}},
        {exporter::Excel::Medium, {500, 250, 234, 117}, {50, 25, 50, 25}},
        {exporter::Excel::High, {1000, 500, 234, 117}, {100, 50, 100, 50}},
        {7, {1000, 500, 1000, 500}, {100, 50, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::wstring path = temp.file(L"jakość " + std::to_wstring(c.mode) + L".xlsx");
        exportTo(path, c.mode);
        XlsxFile book(path);
        ASSERT_TRUE(book.isOpen());
        ASSERT_EQ(book.pictures.size(), 2u);
        ASSERT_EQ(book.media.size(), 2u);
        // Pictures and media are expected in the order in which the topics were added, the large
        // one first.
        const Shown* expected[] = {&c.large, &c.small};
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::string bytes = book.entry(book.media[i]);
            const auto stored = png::PngImage::fromBytes(bytes.data(), bytes.size());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->width(), expected[i]->mediaWidth);
            EXPECT_EQ(stored->height(), expected[i]->mediaHeight);
            EXPECT_NEAR(book.pictures[i].width / kEmuPerPixel, expected[i]->width, 0.01);
            EXPECT_NEAR(book.pictures[i].height / kEmuPerPixel, expected[i]->height, 0.01);
        }
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// A JPEG snapshot goes into the workbook as a JPEG when it is kept as it
// came, and shrunk into a PNG otherwise; at 300 dots per inch it shows at
// the size of its pixels as every other picture does.
TEST_F(ExcelExport, JpegSnapshotsAreStoredAsJpegWhenKeptAndShowAtTheirPixelSize)
{
    const std::vector<uint8_t> jpeg = jpeg_parts::withDpi(makeJpeg(1000, 500, 0xff0000ff), 150);
    Topic* topic = addTopic(L"photo");
    file().setSnapshot(topic, streamOf(jpeg));

    // With no model the header has two rows, so the topic's block starts at row 7, and counted
    // from 0 that gives the 6 in the names. The extension in the description follows what is
    // stored, though a JPEG is ".jpg" there and ".jpeg" in the workbook's own file name.
    const struct {
        int mode;
        const char* media;       // the stored file's type, as the workbook names it
        const char* description; // the name the export gives it
        int mediaWidth;
    } cases[] = {
        {exporter::Excel::Low, ".png", "6.png", 234},
        {exporter::Excel::Medium, ".png", "6.png", 500},
        {exporter::Excel::High, ".jpeg", "6.jpg", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::wstring path = temp.file(L"zdjęcie " + std::to_wstring(c.mode) + L".xlsx");
        exportTo(path, c.mode);
        XlsxFile book(path);
        ASSERT_TRUE(book.isOpen());
        ASSERT_EQ(book.pictures.size(), 1u);
        ASSERT_EQ(book.media.size(), 1u);
        const std::string& media = book.media[0];
        EXPECT_EQ(media.substr(media.rfind('.')), c.media);
        EXPECT_EQ(book.pictures[0].description, c.description);
        const std::string bytes = book.entry(media);
        // High must not recode the picture: a second JPEG compression would give other bytes and
        // lose quality. The other modes scale it, so only the size and colour can be compared.
        if (c.mode == exporter::Excel::High)
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), jpeg) << "the snapshot's own bytes";
        const auto stored = png::PngImage::fromBytesDecoded(bytes.data(), bytes.size());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width(), c.mediaWidth);
        // Takes the middle pixel, whose lowest byte is blue and whose third is red. JPEG does not
        // keep colours exactly, so the test asks for much blue and little red, not for equal
        // values.
        const uint32_t centre = stored->premultipliedPixels().at(size_t(stored->height() / 2) * stored->width() +
                                                                 stored->width() / 2);
        EXPECT_GT(centre & 0xFF, 0xD0u) << std::hex << centre;
        EXPECT_LT((centre >> 16) & 0xFF, 0x30u) << std::hex << centre;
        // Fitted into the 260 x 280 block: 234 x 117 whatever is stored.
        EXPECT_NEAR(book.pictures[0].width / kEmuPerPixel, 234, 0.01);
        EXPECT_NEAR(book.pictures[0].height / kEmuPerPixel, 117, 0.01);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// A picture that cannot be decoded must neither stop the export nor shift the layout. The snapshot
// is four bytes of no picture format, the first comment's picture has only its header, and the
// last one is sound.
TEST_F(ExcelExport, PicturesThatDoNotDecodeLeaveTheirBlocksEmpty)
{
    Topic* broken = addTopic(L"broken");
    file().setSnapshot(broken, streamOf({1, 2, 3, 4}));
    addComment(broken, L"header only", pngHeaderOnly(10, 10));
    addComment(broken, L"fine", makePng(20, 10));

    const std::wstring path = temp.file(L"obrazy.xlsx");
    exportTo(path);

    EXPECT_TRUE(ui.boxes.empty()) << "not a failure of the export";
    EXPECT_EQ(ui.opened.size(), 1u);
    XlsxFile book(path);
    ASSERT_TRUE(book.isOpen());
    // The topic's picture is the first of its views' that decodes: the last
    // comment's. A comment's block shows the comment's own picture or none.
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].description, "6.png") << "the topic's block, A7:D13";
    // Rows 15 and 16 belong to the first comment and the second starts at row 17, which is 16
    // counted from 0.
    EXPECT_EQ(book.pictures[1].description, "16.png") << "the comment that decodes";
    EXPECT_EQ(book.merges.count("A7:D13"), 1u);
    EXPECT_EQ(book.merges.count("A15:B16"), 1u) << "the first comment's block stays, empty";
}

// A comment's block shows the picture the picture rule gives the comment, as
// the pane and the editor do: under an annotation that does not decode, the
// sound picture as first taken, at every quality, decoded to the size stored.
TEST_F(ExcelExport, CommentBlocksShowTheSoundPictureUnderADamagedAnnotation)
{
    // The colours tell the pictures apart: the original is blue and the annotation over it red, so
    // a blue centre proves which one was used.
    const std::vector<uint8_t> blue = makeJpeg(400, 200, 0xff0000ff);
    std::vector<uint8_t> damaged = makePng(400, 200, 0xffff0000);
    // Cutting the file to 60 % leaves a readable start and too little data, the harder case than
    // bytes that are no picture at all.
    damaged.resize(damaged.size() * 6 / 10);
    Topic* topic = addTopic(L"annotated");
    Comment* comment = addComment(topic, L"look", damaged);
    // The viewpoint exists because addComment was given a picture; its own snapshot stays the
    // damaged one.
    comment->viewpoint()->OriginalSnapshot = streamOf(blue);

    const struct {
        int mode;
    } cases[] = {{exporter::Excel::Low}, {exporter::Excel::Medium}, {exporter::Excel::High}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::wstring path = temp.file(L"uwaga " + std::to_wstring(c.mode) + L".xlsx");
        exportTo(path, c.mode);
        XlsxFile book(path);
        ASSERT_TRUE(book.isOpen());
        // The topic's block and the comment's both show the original (one
        // file for both when they are the same bytes).
        ASSERT_EQ(book.pictures.size(), 2u);
        ASSERT_GE(book.media.size(), 1u);
        for (size_t i = 0; i < book.media.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string bytes = book.entry(book.media[i]);
            const auto stored = png::PngImage::fromBytesDecoded(bytes.data(), bytes.size());
            ASSERT_TRUE(stored);
            // High has to store the original byte for byte, and Medium half its 400 pixels. In Low
            // the two blocks differ: the topic's 260 pixels give a width of 234 and the comment's
            // 130 give 117, so only the upper bound holds for both.
            if (c.mode == exporter::Excel::High)
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), blue) << "the original's own bytes";
            else if (c.mode == exporter::Excel::Medium)
                EXPECT_EQ(stored->width(), 200);
            else
                EXPECT_LT(stored->width(), 260) << "fitted into its block";
            const uint32_t centre = stored->premultipliedPixels().at(size_t(stored->height() / 2) * stored->width() +
                                                                     stored->width() / 2);
            EXPECT_GT(centre & 0xFF, 0xD0u) << std::hex << centre;
            EXPECT_LT((centre >> 16) & 0xFF, 0x30u) << std::hex << centre;
        }
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// A file name given by the caller wins and loses its folder and its last extension only, so
// "report.final.xlsx" proposes "report.final". Otherwise the model's name is joined with the
// comments text, which stands alone when there is no model.
TEST_F(ExcelExport, ProposedNameComesFromTheFileNameElseTheModelElseTheComments)
{
    struct Case {
        std::wstring fileName;
        std::wstring model;
        std::wstring proposed;
    };
    const Case cases[] = {
        {L"D:\\out\\report.final.xlsx", L"C:\\m\\house.ifc", L"report.final"},
        {L"", L"C:\\m\\house.v2.ifc", L"house.v2 - Uwagi"},
        {L"", L"", L"Uwagi"},
    };
    for (const Case& c : cases) {
        host::state().modelFiles.clear();
        if (!c.model.empty())
            host::state().modelFiles.push_back(c.model);
        dialog.requests.clear();
        // No choice is queued, so each run ends as cancelled once the proposal has been recorded.
        ExcelExportCommand(*plugin, *steps).run(c.fileName, exporter::Excel::Low);
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].fileName, c.proposed) << c.fileName << " " << c.model;
    }
}

// Without topics and models only the author and date rows remain; the file name and creation time
// rows belong to a model. With no objects in the host, no properties may be asked for either.
TEST_F(ExcelExport, EmptyContainerWithoutModelGivesTheHeaderAlone)
{
    const std::wstring path = temp.file(L"pusty.xlsx");
    exportTo(path);
    XlsxFile book(path);
    ASSERT_TRUE(book.isOpen());
    EXPECT_EQ(book.merges, (std::set<std::string>{"B1:H1", "B2:H2"}));
    EXPECT_EQ(book.defaultRowHeight, 20);
    EXPECT_TRUE(book.rowHeights.empty()) << "two rows of the default height";
    EXPECT_EQ(book.text("A2"), L"column.Date.caption:");
    EXPECT_EQ(book.text("A3"), L"");
    EXPECT_TRUE(book.pictures.empty());
    EXPECT_EQ(host::callNames({"get_object_properties"}).size(), 0u);
}

TEST_F(ExcelExport, CancelledDialogEndsTheExportSilently)
{
    addTopic(L"t");
    // The topic makes sure there is something to export, so it is the cancelled dialog alone that
    // keeps the folder empty.
    ExcelExportCommand(*plugin, *steps).run(L"", exporter::Excel::High);
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(filesIn(temp.path()).empty());
}

TEST_F(ExcelExport, OtherFailuresAreShownOverTheTopicsWindowAndGoNoFurther)
{
    host::state().texts["message.Error"] = L"Error: %s";
    host::state().texts["message.UnknownError"] = L"Unknown error";
    struct Case {
        std::function<void()> fault;
        std::wstring shown;
    };
    // The faults are thrown while the dialog is shown. An exception derived from std::exception
    // has its message put into the error text; the thrown int has none, so the general text
    // appears.
    const Case cases[] = {
        {[] { throw std::runtime_error("the dialog broke"); }, L"Error: the dialog broke"},
        {[] { throw 7; }, L"Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ui.boxes.clear();
        dialog.whileShown = c.fault;
        // Assigned, not appended: a choice left over from the case before must not be used by this
        // one.
        dialog.choices = {temp.file(L"nie.xlsx")};
        // Nothing may escape run(): the failure ends in one message box, and the target chosen is
        // not written.
        EXPECT_NO_THROW(ExcelExportCommand(*plugin, *steps).run(L"", exporter::Excel::Low));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.shown);
        EXPECT_EQ(ui.boxes[0].owner, nullptr) << "the topics window's, none here; not the host's";
        EXPECT_TRUE(ui.opened.empty());
        EXPECT_TRUE(filesIn(temp.path()).empty());
    }
}

// A target that cannot be written is treated apart from other failures: the box belongs to the
// host's window, names the file and asks Yes or No, where other failures only show a message. Both
// an existing file held open and a folder that does not exist must lead there.
TEST_F(ExcelExport, TargetThatCannotBeWrittenKeepsTheOldFileAndOffersARetry)
{
    addTopic(L"t");
    const std::wstring locked = temp.file(L"zablokowany.xlsx");
    writeBytes(locked, "old workbook");
    // Held open as a spreadsheet program holds the file it shows.
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::wstring missingFolder = temp.file(L"brak\\nowy.xlsx");

    for (const std::wstring& target : {locked, missingFolder}) {
        SCOPED_TRACE(target);
        ui.boxes.clear();
        ui.opened.clear();
        ui.answers = {IDNO};
        exportTo(target);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].owner, kHostWindow);
        EXPECT_EQ(ui.boxes[0].text, L"Cannot write " + target);
        // The mask keeps only the bits for the buttons, so the box's icon may be any.
        EXPECT_EQ(ui.boxes[0].flags & MB_TYPEMASK, UINT(MB_YESNO));
        EXPECT_TRUE(ui.opened.empty()) << "No ends the export without more";
    }
    // The listing includes folders, so this also shows that the export did not create "brak" to
    // get its file written.
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::wstring>{L"zablokowany.xlsx"}) << "nothing else was left";

    // Yes runs again from the dialog, which proposes the file that failed.
    ui.boxes.clear();
    ui.answers = {IDYES};
    dialog.requests.clear();
    // The first choice fails again and the second works: two dialogs, one box and one opened file
    // in a single run.
    dialog.choices = {locked, temp.file(L"drugi.xlsx")};
    ExcelExportCommand excel(*plugin, *steps);
    excel.run(L"", exporter::Excel::Low);
    ASSERT_EQ(dialog.requests.size(), 2u);
    // The second dialog starts from the failed target, without folder and extension, and not from
    // the name first proposed.
    EXPECT_EQ(dialog.requests[1].fileName, L"zablokowany");
    EXPECT_EQ(ui.boxes.size(), 1u);
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].second, temp.file(L"drugi.xlsx"));
    EXPECT_EQ(excel.targetPath(), temp.file(L"drugi.xlsx"));
    EXPECT_TRUE(XlsxFile(temp.file(L"drugi.xlsx")).isOpen());
    // The handle has to be closed before the folder can be removed with the file in it.
    CloseHandle(holder);
    EXPECT_EQ(readBytes(locked), "old workbook");
}

// Runs a good export and a failing one over content that brings out the optional rows, then checks
// every key that was asked for against the English language file. A key spelled wrongly in the
// export would otherwise show up only as a raw key on the user's sheet.
TEST_F(ExcelExport, EveryTextKeyItAsksForIsInTheLanguageFile)
{
    Topic* topic = addTopic(L"t");
    topic->DocumentReferences = {DocumentReference(L"d", L"https://example.com", true, L"")};
    topic->relatedTopicTexts = {L"x"};
    Comment* comment = addComment(topic, L"c");
    comment->ModifiedDate = dateOf(2024, 1, 1);
    comment->DocumentReferences = topic->DocumentReferences;
    // One object of kind 1 is enough to make the header ask for the file name and creation time
    // texts; it needs no properties for that.
    host::state().objects.resize(1);
    host::state().objects[0].kind = 1;
    host::state().texts.erase("text.comments");
    ui.answers = {IDNO};
    exportTo(temp.file(L"klucze.xlsx"));
    // The folder does not exist, so this export reaches the message for a file that cannot be
    // written; the IDNO queued above ends it there.
    exportTo(temp.file(L"brak\\klucze.xlsx"));

    const auto english = englishTexts();
    const auto asked = askedKeys();
    // These keys prove that the optional parts really ran. Without them the loop below would pass
    // on a short or even empty list.
    for (const char* key : {"column.RelatedTopic.caption", "document_reference", "text.modified", "text.FileName",
                            "message.CantWriteFile", "filter.Xlsx"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), key), asked.end()) << key;
    for (const std::string& key : asked)
        EXPECT_EQ(english.count(key), 1u) << key;
}

class ProjectInfoTest : public LoadedPluginTest {};

// Covers which objects count as models and which property wins. Each object of kind 1 gives one
// entry, in the host's order, even when it has no names to offer.
TEST_F(ProjectInfoTest, ListsModelFilesWithTheirLastFileNameAndTimeStamp)
{
    load();
    host::Object model;
    model.id = 10;
    model.kind = 1;
    // Names are matched by exact case, so "filename" is passed over. The second set replaces the
    // file name but holds no time stamp, so "t1" from the first set stays.
    model.propertySets = {{L"First", {{L"FileName", L"a.ifc"}, {L"Time Stamp", L"t1"}}},
                          {L"Second", {{L"FileName", L"b.ifc"}, {L"filename", L"ignored"}}}};
    host::Object element;
    element.id = 11;
    // Has the same properties as the model but not its kind, so it must give no entry.
    element.propertySets = model.propertySets;
    host::Object big;
    big.id = 12;
    big.kind = 1;
    // More records than the first read takes; the names come last.
    big.propertySets.push_back({L"Filler", {}});
    // The 1200 fillers come before the names. If the list were used as first read, both names
    // would be lost.
    for (int i = 0; i < 1200; ++i)
        big.propertySets.back().properties.emplace_back(L"p" + std::to_wstring(i), L"v");
    big.propertySets.push_back({L"Names", {{L"Time Stamp", L"t3"}, {L"FileName", L"c.ifc"}}});
    host::Object unnamed;
    unnamed.id = 13;
    unnamed.kind = 1;
    host::state().objects = {model, element, big, unnamed};

    std::vector<ProjectInfo> list;
    plugin->collectProjectInfo(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].fileName, L"b.ifc") << "a later match replaces an earlier one";
    EXPECT_EQ(list[0].timeStamp, L"t1");
    EXPECT_EQ(list[1].fileName, L"c.ifc") << "a list cut at the first read is read again whole";
    EXPECT_EQ(list[1].timeStamp, L"t3");
    EXPECT_EQ(list[2].fileName, L"");
    EXPECT_EQ(list[2].timeStamp, L"");
    // One call each for the plain and the unnamed model and three for the long list. The element
    // costs none, since its kind is checked before its properties are read.
    EXPECT_EQ(host::callNames({"get_object_properties"}).size(), 1u + 3u + 1u);

    host::state().objects.clear();
    list.clear();
    plugin->collectProjectInfo(list);
    EXPECT_TRUE(list.empty());
}

// --- the workbook layer --------------------------------------------------------------

class XlsWorkbook : public GdiplusTest {
protected:
    // The function is shared by the whole process. Resetting it here, not at the end of the test,
    // keeps it from reaching later tests when an assertion leaves early.
    void TearDown() override { xls::setShortPathFunctionForTests(nullptr); }

    TempFolder temp;
};

TEST_F(XlsWorkbook, NonAsciiTargetIsWrittenWithOrWithoutShortNames)
{
    // An empty result says that the path has no short name, as on a drive where short names are
    // switched off.
    const auto noShortNames = [](const std::wstring&) { return std::wstring(); };
    for (bool shortNames : {true, false}) {
        SCOPED_TRACE(shortNames);
        // Null brings back the normal lookup. The plus turns the lambda into a plain function
        // pointer, without which the two branches would have no common type.
        xls::setShortPathFunctionForTests(shortNames ? nullptr : +noShortNames);
        const std::set<std::wstring> stagedBefore = stagedFilesInTemp();
        const std::wstring path = temp.file(shortNames ? L"zeszyt ąę.xlsx" : L"zeszyt śź.xlsx");
        // An older file already stands at the target, so the write has to replace it and not just
        // create one.
        writeBytes(path, "old");
        xls::Workbook book;
        // A spreadsheet allows no colon or square brackets in a sheet name; each becomes an
        // underscore, while the space and the letter ź stay.
        book.worksheet().setName(L"Arkusz: [ź]");
        // The column comes first and both count from 0, so column 1, row 2 is cell B3.
        book.worksheet().setText(1, 2, L"zażółć gęślą jaźń");
        book.worksheet().insertImage(L"p.png", makePng(40, 20), 0, 0, 0, 0, 1);
        book.write(path);

        XlsxFile read(path);
        ASSERT_TRUE(read.isOpen());
        EXPECT_EQ(read.sheetName, L"Arkusz_ _ź_") << "a name the spreadsheet takes";
        EXPECT_EQ(read.text("B3"), L"zażółć gęślą jaźń");
        EXPECT_EQ(read.pictures.size(), 1u);
        EXPECT_EQ(stagedFilesInTemp(), stagedBefore) << "nothing stays in the temporary folder";
    }
    EXPECT_EQ(filesIn(temp.path()), (std::vector<std::wstring>{L"zeszyt ąę.xlsx", L"zeszyt śź.xlsx"}));
}

// A failure after the file could be created must be an xls::Error but not a CreateError, carry a
// message, and leave the target as it was with nothing beside it.
TEST_F(XlsWorkbook, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const std::wstring path = temp.file(L"stary.xlsx");
    writeBytes(path, "old");
    xls::Workbook book;
    // A sheet ends at row 1048576. The call itself must not throw, since it stands outside the try
    // block; the error is due when the workbook is written.
    book.worksheet().setText(0, 2000000, L"beyond the last row");
    try {
        book.write(path);
        FAIL() << "a row beyond the sheet's end cannot be written";
    } catch (const xls::CreateError&) {
        FAIL() << "not a failure to create the file";
    } catch (const xls::Error& e) {
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::wstring>{L"stary.xlsx"});
}

TEST_F(XlsWorkbook, CellTextLongerThanACellHoldsIsCut)
{
    const std::wstring path = temp.file(L"długi.xlsx");
    xls::Workbook book;
    // A cell holds at most 32767 characters. The letter takes two bytes in UTF-8, so the text is
    // right only if characters are counted and not bytes.
    book.worksheet().setText(0, 0, std::wstring(40000, L'ż'));
    // The address is 20 + 2100 = 2120 characters, too long for a link. The cell, column 0 and row
    // 1 and so A2, then keeps its text and the write still succeeds.
    book.worksheet().makeHyperlink(0, 1, L"https://example.com/" + std::wstring(2100, L'a'), L"too long a link");
    book.write(path);
    XlsxFile read(path);
    EXPECT_EQ(read.text("A1"), std::wstring(32767, L'ż'));
    EXPECT_EQ(read.text("A2"), L"too long a link") << "the text stays without its link";
    EXPECT_TRUE(read.links.empty());
}
