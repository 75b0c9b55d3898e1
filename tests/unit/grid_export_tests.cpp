// The grid menu's export. The files written here are read back after this
// run by Python's openpyxl and csv modules (tests/readback/grid_export.py).
#include "Control_fixture.h"
#include "Scripted_file_dialog.h"
#include "Scripted_ui.h"
#include "Temp_folder.h"

#include "base/Ks_localization.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_grid_export.h"
#include "controls/Messagedialog.h"
#include "platform/vcl/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// The decimal separator comes first, then the one for thousands: a comma and a no-break space.
// SetUp hands this object's address to the exporter, so it has to live longer than a single test.
const NumberSeparators kPolish{L',', 0x00A0};

// Binary mode keeps the CRLF pairs and a leading byte order mark as they are on disk, which the
// CSV checks rely on. A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends. The test
// that opens its file again with FILE_SHARE_READ needs that, since a writer still open would make
// that call fail. Earlier contents are replaced.
void writeAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Records the library's boxes (caption and text) instead of showing them.
class LibraryBoxes : public ScriptedUi {
public:
    std::vector<ShownBox> shown;
    // Answers each form with mrCancel at once, so a test never waits for a user. Only a
    // Tdlg_message is recorded, its label captions joined by line breaks; other forms leave no
    // trace in `shown`.
    int showModal(vcl::TForm& form) override
    {
        auto* box = dynamic_cast<Tdlg_message*>(&form);
        if (!box)
            return vcl::mrCancel;
        std::wstring text;
        for (const auto* label : box->labels)
            text += (text.empty() ? L"" : L"\n") + label->Caption();
        shown.push_back({nullptr, text, box->Caption(), 0});
        return vcl::mrCancel;
    }
};

// Columns: 0 "Nr" (fixed), 1 "Name", 2 "Amount" (right-aligned), 3 "Secret"
// (hidden), 4 "Note". Rows: the header, then six rows; row 3 is hidden and
// row 5 holds label cells.
class GridExport : public ControlTest {
protected:
    // The separators, the translation callback and the localization switch are static settings
    // shared with other tests, so they are set before the grid exists and can ask for them.
    void SetUp() override
    {
        ControlTest::SetUp();
        GridToXlsExporter::setNumberSeparatorsForTests(&kPolish);
        // The library's own texts, whatever an earlier test's plugin set.
        setLibraryTranslateCallback(nullptr);
        KS_column_grid::EnableColumnLocalization = false;
        grid = add<KS_common_grid>(nullptr, RECT{0, 0, 380, 250});
        GRID_COLUMN cols[] = {
            {"Nr", L"Nr", L"88", 0, 0},         {"Name", L"Name", L"88888888", 0, 0},
            {"Amount", L"Amount", L"8888888", 0, 0}, {"Secret", L"Secret", L"888", 0, 1},
            {"Note", L"Note", L"8888888888", 0, 0},
        };
        INIT_GRID def{};
        def.colCount = 5;
        // Counts the header, so the data rows are 1 to 6, the same numbers that cellData uses to
        // index its table.
        def.rowCount = 7;
        def.alignColId = -1;
        def.fixedCols = 1;
        def.fixedRows = 1;
        std::strcpy(def.id, "Rooms");
        // In place before init_grid, so whatever cells the grid asks for from then on are filled
        // by cellData.
        grid->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { cellData(cell); };
        grid->init_grid(&def, cols);
        grid->Handle();
        // The CSV still keeps a line for this row, though an empty one, which the menu test
        // checks.
        grid->setRowHidden(3, true);
        pumpMessages();
    }
    // These statics outlive the test. SaveDialog above all must go back to null, because it points
    // at `request`, a member that dies with the fixture, and OpenAfterSave changes with the
    // answers of each export.
    void TearDown() override
    {
        GridToXlsExporter::setNumberSeparatorsForTests(nullptr);
        KS_column_grid::SaveDialog = nullptr;
        KS_column_grid::OpenAfterSave = true;
        ControlTest::TearDown();
    }

    // Supplies one cell each time the grid asks. The header row returns untouched, which leaves it
    // the captions from the column definitions.
    void cellData(GridCellData& cell)
    {
        if (cell.row == 0)
            return;
        // Comes ahead of the label branch, so the Amount cell of row 5 gets the right alignment
        // too.
        if (cell.columnId == 2)
            cell.addTextFlags(DT_RIGHT);
        if (cell.row == 5) {
            cell.setFlags(gcfLabel);
            cell.text = L"Group";
            return;
        }
        // Indexed by row, then by column id. Rows 0 and 5 are empty placeholders that keep the
        // index equal to the row number; both have returned before the lookup. The Amount column
        // mixes kinds on purpose: row 1 reads as 1234.5 with the Polish separators, while "12-3",
        // "-" and the empty text are no numbers and have to stay texts.
        static const wchar_t* const texts[7][5] = {
            {},
            {L"1", L"Say \"hi\"", L"1\u00A0234,50", L"x", L"first"},
            {L"2", L"plain", L"12-3", L"x", L"42"},
            {L"3", L"hidden", L"7", L"x", L"gone"},
            {L"4", L"minus", L"-", L"x", L"styled"},
            {},
            {L"6", L"empty", L"", L"x", L"last"},
        };
        cell.text = texts[cell.row][cell.columnId];
        // Switches one cell to Polish letters and a euro sign. The CSV made with it is expected to
        // begin with a UTF-8 byte order mark, the one made without it to have none.
        if (polish && cell.row == 1 && cell.columnId == 4)
            cell.text = L"Za\u017C\u00F3\u0142\u0107 \u20AC";
        // The background is a system colour rather than a fixed value, so its RGB value depends on
        // the machine. The menu test writes that value to expect.json as "btnface".
        if (cell.row == 4 && cell.columnId == 4) {
            cell.setFlags(gcfBold | gcfItalic | gcfStrikeOut);
            cell.textColorOverride = 0x000000;
            cell.backgroundOverride = vcl::clBtnFace;
        }
        if (cell.row == 2 && cell.columnId == 1)
            cell.addTextFlags(DT_CENTER | DT_VCENTER);
    }

    // The export through the grid menu, the "user" choosing `path` with the
    // filter entry `filter` and leaving the open box `open`.
    void exportByMenu(const fs::path& path, int filter, bool open)
    {
        // The answers have to be queued before the click, since the whole export runs inside
        // Click: the tests look at the requests and files as soon as this returns. An empty path
        // stands for a cancelled dialog.
        KS_column_grid::SaveDialog = &request;
        dialog.choices.push_back(path.wstring());
        dialog.filterIndices.push_back(filter);
        dialog.openAfterSaveAnswers.push_back(open);
        grid->GridMenu()->Items()->Items(1)->Click();
    }

    KS_common_grid* grid = nullptr;
    bool polish = false;
    // KS_column_grid::SaveDialog holds the address of this member from the first exportByMenu
    // until TearDown.
    ui::SaveDialogRequest request;
    ScriptedFileDialog dialog;
    // Shares its name with the namespace `ui`. In front of `::` only namespaces and types are
    // looked up, so ui::SaveDialogRequest still means the namespace inside the tests.
    LibraryBoxes ui;
};

} // namespace

TEST(GridExportNumbers, RightAlignedTextsBecomeNumbersOnlyWhenWhollyNumeric)
{
    struct Case {
        const wchar_t* text;
        bool number;
        double value;
    };
    // A plain space and a decimal point are accepted beside the Polish separators: "1 234.50"
    // gives 1234.5 just as the no-break space and comma do. One sign may lead and spaces may
    // surround the number, but an exponent, a unit, a second decimal comma or a separator without
    // digits makes the whole text no number.
    const Case cases[] = {
        {L"1\u00A0234,50", true, 1234.5}, {L"1 234.50", true, 1234.5}, {L"-12,5", true, -12.5},
        {L"+7", true, 7},                 {L" 42 ", true, 42},         {L"12-3", false, 0},
        {L"-", false, 0},                 {L"", false, 0},             {L"1e5", false, 0},
        {L"12 m\u00B2", false, 0},        {L"1,2,3", false, 0},        {L",", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a success that forgot to store its result
        // would show. After a refusal the value is not looked at.
        double value = -1;
        EXPECT_EQ(cellTextToNumber(c.text, kPolish, value), c.number) << std::string(c.text, c.text + wcslen(c.text));
        if (c.number)
            EXPECT_DOUBLE_EQ(value, c.value);
    }
    // With a comma for thousands the comma is dropped before it could be a decimal point.
    double value = 0;
    EXPECT_TRUE(cellTextToNumber(L"1,234.5", NumberSeparators{L'.', L','}, value));
    EXPECT_DOUBLE_EQ(value, 1234.5);
}

TEST(GridExportMerges, RangesThatContainOrTouchInOneLineBecomeOne)
{
    struct Case {
        const char* what;
        std::vector<MergedCell> adds;
        std::vector<MergedCell> expected;
    };
    // A MergedCell lists first column, first row, last column, last row, so {0, 4, 1, 4} is
    // columns 0 to 1 of row 4. In the first case each new pair shares a column with the range so
    // far: 0-1 and 1-2 become 0-2, then 2-3 makes it 0-3.
    const std::vector<Case> cases = {
        {"neighbours in a row", {{0, 4, 1, 4}, {1, 4, 2, 4}, {2, 4, 3, 4}}, {{0, 4, 3, 4}}},
        {"contained adds nothing", {{0, 1, 3, 1}, {1, 1, 2, 1}}, {{0, 1, 3, 1}}},
        {"containing replaces", {{1, 1, 2, 1}, {0, 0, 3, 2}}, {{0, 0, 3, 2}}},
        {"same columns, touching rows", {{2, 0, 2, 1}, {2, 1, 2, 3}}, {{2, 0, 2, 3}}},
        {"apart", {{0, 0, 1, 0}, {0, 2, 1, 2}, {3, 0, 4, 0}}, {{0, 0, 1, 0}, {0, 2, 1, 2}, {3, 0, 4, 0}}},
    };
    for (const Case& c : cases) {
        MergedRanges ranges;
        for (const MergedCell& m : c.adds)
            ranges.add(m);
        EXPECT_EQ(ranges.ranges(), c.expected) << c.what;
    }
}

// The index by row must not change which range takes a new one in: the
// result equals a plain walk over all ranges in order, for many mixed
// additions on a small sheet where they meet often.
TEST(GridExportMerges, TheIndexTakesTheSameRangeAsAWalkOverAll)
{
    auto contains = [](const MergedCell& o, const MergedCell& i) {
        return o.firstColumn <= i.firstColumn && o.firstRow <= i.firstRow && o.lastColumn >= i.lastColumn &&
               o.lastRow >= i.lastRow;
    };
    auto within = [](int v, int low, int high) { return v >= low && v <= high; };
    // The reference answer: the first range in list order that holds, is held by or lines up with
    // the new one takes it in, and only if none does is it appended. Order is therefore part of
    // the result.
    auto walk = [&](std::vector<MergedCell>& ranges, const MergedCell& n) {
        for (MergedCell& q : ranges) {
            if (contains(q, n))
                return;
            // Joining needs equal rows and a shared column, or the reverse; lying side by side is
            // not enough. Columns 0-1 and 1-2 of one row share column 1 and join, while 0-1 and
            // 2-3 stay apart. Testing only the ends of `q` suffices, as a new range lying inside
            // `q` has already returned above.
            const bool line = (q.firstRow == n.firstRow && q.lastRow == n.lastRow &&
                               (within(q.firstColumn, n.firstColumn, n.lastColumn) ||
                                within(q.lastColumn, n.firstColumn, n.lastColumn))) ||
                              (q.firstColumn == n.firstColumn && q.lastColumn == n.lastColumn &&
                               (within(q.firstRow, n.firstRow, n.lastRow) || within(q.lastRow, n.firstRow, n.lastRow)));
            if (contains(n, q) || line) {
                q = MergedCell{std::min(q.firstColumn, n.firstColumn), std::min(q.firstRow, n.firstRow),
                               std::max(q.lastColumn, n.lastColumn), std::max(q.lastRow, n.lastRow)};
                // Stops at the first match. The grown range is not compared with the others again,
                // so ranges that now overlap may both remain, and the indexed version has to leave
                // them likewise.
                return;
            }
        }
        ranges.push_back(n);
    };
    // A fixed seed gives the same additions on each run, so a failing round can be repeated.
    // Unsigned arithmetic wraps without undefined behaviour, and the upper bits are taken because
    // the low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    auto next = [&](int bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(bound));
    };
    for (int round = 0; round < 50; ++round) {
        MergedRanges indexed;
        std::vector<MergedCell> plain;
        for (int i = 0; i < 40; ++i) {
            const int column = next(8), row = next(8);
            // Mostly label pairs in one row, now and then a taller block.
            const MergedCell n = next(4) ? MergedCell{column, row, column + 1, row}
                                         : MergedCell{column, row, column + next(3), row + next(3)};
            indexed.add(n);
            walk(plain, n);
        }
        // Compares the order of the ranges as well as their extents, and an ASSERT ends the test
        // at the first round that differs.
        ASSERT_EQ(indexed.ranges(), plain) << "round " << round;
    }
}

TEST_F(GridExport, TheProposedNameAndTheFolderComeFromTheDocument)
{
    struct Case {
        const wchar_t* document;
        const char* id;
        const wchar_t* title;
    };
    // The dash appears only when both parts are there; an empty document name or id leaves the
    // other part alone.
    const Case cases[] = {{L"", "Topics", L"Topics"}, {L"House", "", L"House"}, {L"House", "Topics", L"House - Topics"}};
    for (const Case& c : cases) {
        grid->DocumentName = c.document;
        grid->Id = c.id;
        EXPECT_EQ(grid->getGridTitle(), c.title);
    }
    // Only the last extension is cut, so the inner ".v2" stays in the name, and the folder comes
    // without a closing backslash.
    grid->SetDocumentNameFromFileName(L"C:\\Projects\\North wing.v2.ifc");
    EXPECT_EQ(grid->ExportFolder, L"C:\\Projects");
    EXPECT_EQ(grid->DocumentName, L"North wing.v2");
}

// The file types are library texts: the host's language names them.
TEST_F(GridExport, TheFileTypesAreNamedInTheHostsLanguage)
{
    setLibraryTranslateCallback([](const char* key) -> const wchar_t* {
        const std::string k = key;
        return k == "grid.excel_workbook" ? L"Excel workbook" : k == "grid.csv_files" ? L"CSV files" : L"";
    });
    exportByMenu(L"", 1, false); // cancelled
    // Cleared before the ASSERT, which leaves the test on failure and would otherwise skip this.
    setLibraryTranslateCallback(nullptr);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].filter, L"Excel workbook|*.xlsx|CSV files|*.csv");
}

TEST_F(GridExport, TheMenuAsksForAFileAndWritesBothKindsThenOpensWhenAsked)
{
    // The folder comes from a build definition and is not removed at the end, because the Python
    // reader needs its files. Emptying it first keeps results of an earlier run from passing as
    // new ones.
    const fs::path out = fs::path(REMARKON_GRID_EXPORT_OUT);
    fs::remove_all(out);
    fs::create_directories(out);
    grid->DocumentName = L"House";
    grid->ExportFolder = out.wstring();
    KS_column_grid::OpenAfterSave = true;

    exportByMenu(out / "grid.xlsx", 1, true);
    ASSERT_EQ(dialog.requests.size(), 1u);
    // Used only up to the next export, which adds another request and may move the earlier ones in
    // memory.
    const ui::SaveDialogRequest& asked = dialog.requests[0];
    // With no translate callback set, the library's own texts are the Polish ones.
    EXPECT_EQ(asked.filter, L"Arkusz kalkulacyjny Excel|*.xlsx|Pliki CSV|*.csv");
    EXPECT_EQ(asked.defaultExtension, L"xlsx");
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(asked.fileName, L"House - Rooms");
    EXPECT_EQ(asked.initialFolder, out.wstring());
    EXPECT_EQ(asked.openAfterSaveCaption, getLibraryText(86));
    EXPECT_TRUE(asked.openAfterSave);
    EXPECT_TRUE(fs::exists(out / "grid.xlsx"));
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].second, (out / "grid.xlsx").wstring());

    // Each dialog opens with the state the one before left. The first export left the box ticked,
    // so this request shows true and is answered false; the third request then shows false, and
    // the static ends up false.
    exportByMenu(out / "grid-ansi.csv", 2, false);
    EXPECT_TRUE(dialog.requests.back().openAfterSave) << "the box shows the state it was left in";
    EXPECT_EQ(ui.opened.size(), 1u) << "not asked to open";
    polish = true;
    exportByMenu(out / "grid-utf8.csv", 2, false);
    EXPECT_FALSE(dialog.requests.back().openAfterSave);
    EXPECT_FALSE(KS_column_grid::OpenAfterSave);
    EXPECT_TRUE(ui.shown.empty());

    // What the reader after this run compares with: this system's values.
    std::string widths, heights;
    // Leaves out the hidden column 3, as the loop below leaves out the hidden row 3.
    for (int position : {0, 1, 2, 4})
        widths += (widths.empty() ? "" : ", ") + std::to_string(grid->ColWidths(position));
    for (int row : {0, 1, 2, 4, 5, 6})
        heights += (heights.empty() ? "" : ", ") + std::to_string(grid->RowHeights(row));
    char btnFace[8];
    const uint32_t face = vcl::colorToRgb(vcl::clBtnFace);
    // The low byte is red, so writing the bytes from low to high gives RRGGBB: 0x030201 becomes
    // "010203". Six digits and the closing zero fit the eight bytes.
    std::snprintf(btnFace, sizeof btnFace, "%02X%02X%02X", face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF);
    // A cell as the grid paints it when not selected: its fill and font.
    ASSERT_TRUE(grid->getCellData(1, 1, false, -1, grid->CellRect(1, 1)));
    // The flags must go before resolveColors runs, otherwise the colours of a selected or focused
    // cell would be written as the plain fill.
    grid->cellData().clearFlags(gcfSelected | gcfFocused);
    grid->cellData().resolveColors();
    const vcl::TColor fill = grid->cellData().textElem.background;
    const uint32_t plain = vcl::colorToRgb(fill);
    char plainFill[8];
    std::snprintf(plainFill, sizeof plainFill, "%02X%02X%02X", plain & 0xFF, (plain >> 8) & 0xFF, (plain >> 16) & 0xFF);
    const vcl::TFont& font = grid->offscreenCanvas().Font;
    writeAll(out / "expect.json", "{\"acp\": " + std::to_string(GetACP()) + ", \"btnface\": \"" + btnFace +
                                      "\", \"fill\": \"" + plainFill + "\", \"font\": \"" +
                                      std::string(font.Name().begin(), font.Name().end()) +
                                      "\", \"size\": " + std::to_string(font.Size()) + ", \"widths\": [" +
                                      widths + "], \"heights\": [" + heights + "]}\n");

    const std::string ansi = readAll(out / "grid-ansi.csv");
    EXPECT_EQ(ansi.substr(0, 3), "\"Na") << "no byte order mark and no column 0";
    EXPECT_NE(ansi.find("\"Say \"\"hi\"\"\";"), std::string::npos);
    // Row 2 ends with one CRLF and the hidden row 3 adds only another, so later rows keep their
    // line positions.
    EXPECT_NE(ansi.find("\r\n\r\n"), std::string::npos) << "the hidden row is an empty line";
    EXPECT_EQ(readAll(out / "grid-utf8.csv").substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(GridExport, AFileThatCannotBeWrittenGivesTheMessageAndKeepsTheOldFile)
{
    TempFolder temp;
    const fs::path missing = temp.path() / "no such folder";
    const fs::path held = temp.path() / "held";
    for (const char* extension : {".xlsx", ".csv"}) {
        SCOPED_TRACE(extension);
        ui.shown.clear();
        // The CSV entry is the second in the dialog's filter, the workbook the first. The same
        // number serves as the expected file count at the end of the loop.
        const int filter = std::string(extension) == ".csv" ? 2 : 1;
        exportByMenu(missing / (std::string("grid") + extension), filter, true);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, getLibraryText(15));
        EXPECT_EQ(ui.shown[0].caption, getLibraryText(26));
        EXPECT_TRUE(ui.opened.empty()) << "nothing written, nothing opened";

        const fs::path target = held.wstring() + fs::path(extension).wstring();
        writeAll(target, "old");
        // Sharing is for reading alone, so while this handle is open nobody else can write, delete
        // or replace the file.
        HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        exportByMenu(target, filter, false);
        // Released before the checks, so a failure among them cannot leave the file locked when
        // the temporary folder goes.
        CloseHandle(holder);
        EXPECT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(readAll(target), "old");
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            left.push_back(entry.path().filename());
        // The file from the first pass stays in the folder: one file after ".xlsx", two after
        // ".csv", which equals the filter number.
        EXPECT_EQ(left.size(), static_cast<size_t>(filter)) << "the held files alone: no temporary file stays";
    }
}

TEST_F(GridExport, AFailingOwnerFillShowsTheMessageInsteadOfThrowing)
{
    TempFolder temp;
    grid->OnExportCsv = [](KS_column_grid*, std::vector<std::wstring>&) { throw std::runtime_error("owner"); };
    grid->OnExportXls = [](KS_column_grid*, xls::Workbook*) { throw std::runtime_error("owner"); };
    EXPECT_FALSE(grid->ExportToCsv((temp.path() / "a.csv").wstring()));
    EXPECT_FALSE(grid->ExportToXls((temp.path() / "a.xlsx").wstring()));
    EXPECT_EQ(ui.shown.size(), 2u);
    // Lines from the owner are written as given, without quotes around the semicolon; the export
    // adds only the CRLF.
    grid->OnExportCsv = [](KS_column_grid*, std::vector<std::wstring>& lines) { lines = {L"own;line"}; };
    EXPECT_TRUE(grid->ExportToCsv((temp.path() / "b.csv").wstring()));
    EXPECT_EQ(readAll(temp.path() / "b.csv"), "own;line\r\n");
}

TEST(SaveDialogTemplate, TheBoxShownAloneCarriesItsTextAndReportsItsState)
{
    const std::vector<WORD> box = ui::openAfterSaveTemplate();
    ui::OpenAfterSaveBox state{getLibraryText(86), true};
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    // The hook gets the OPENFILENAMEW as the dialog's init parameter and finds the box state
    // through lCustData, the way the system's file dialog would pass it.
    request.lCustData = reinterpret_cast<LPARAM>(&state);
    vcl::TForm parent;
    parent.Handle();
    HWND child = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(box.data()),
                                            parent.Handle(), reinterpret_cast<DLGPROC>(&ui::openAfterSaveHook),
                                            reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(child, nullptr);
    ShowWindow(child, SW_SHOW);
    pumpMessages();
    wchar_t text[128] = {};
    GetDlgItemTextW(child, 1, text, 128);
    EXPECT_EQ(std::wstring(text), getLibraryText(86));
    EXPECT_EQ(IsDlgButtonChecked(child, 1), BST_CHECKED);
    // Clicks as a user would: the tick goes off and the hook has to carry that into `state` at
    // once, without the dialog being closed.
    SendDlgItemMessageW(child, 1, BM_CLICK, 0, 0);
    pumpMessages();
    EXPECT_FALSE(state.checked);
    RECT r{};
    GetWindowRect(GetDlgItem(child, 1), &r);
    EXPECT_GT(r.right - r.left, 100) << "150 dialog units wide";
    // Destroyed while `state`, `request` and the parent still exist, since the hook may use them
    // until the window is gone.
    DestroyWindow(child);
}
