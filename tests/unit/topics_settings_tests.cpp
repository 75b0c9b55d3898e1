// The topics window's settings file: every property in its place, the
// window's placement, and the dialogs' placements while the settings live.
#include "framework/Ks_window.h"
#include "gui/window/Settings.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Controls.h"

#include "Temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// One stored property: its name, the number written in its Type attribute, and its text. The type
// is spelled out per entry because the round-trip test compares bytes, so a right value under a
// wrong type number would still fail.
struct Line {
    const char* name;
    int type;
    const char* value;
};

// Every property with a value other than its default, in the stored order.
const Line kNonDefault[] = {
    {"HorizontalSplitterPos", 2, "120"},
    {"VerticalSplitterPos", 3, "500"},
    {"ShowOnlyImages", 9, "1"},
    {"ShowDescription", 8, "0"},
    {"ShowAuthor", 9, "1"},
    {"ShowDate", 8, "0"},
    {"ShowModifiedDate", 8, "0"},
    {"ShowModifiedAuthor", 9, "1"},
    {"ShowDueDate", 8, "0"},
    {"ShowAssignedTo", 8, "0"},
    {"ShowStatus", 9, "1"},
    {"ShowType", 8, "0"},
    {"ShowStage", 9, "1"},
    {"ShowPriority", 8, "0"},
    {"ShowLabels", 9, "1"},
    {"SearchInTopic", 8, "0"},
    {"SearchInDescription", 9, "1"},
    {"SearchInType", 9, "1"},
    {"SearchInAuthor", 8, "0"},
    {"SearchInStatus", 9, "1"},
    {"SearchInCreationDate", 9, "1"},
    {"SearchInPriority", 9, "1"},
    {"SearchInStage", 9, "1"},
    {"SearchInLabels", 9, "1"},
    {"SearchInAssignedTo", 9, "1"},
    {"SearchInDueDate", 9, "1"},
    {"SearchInModifiedAuthor", 9, "1"},
    {"SearchInModifiedDate", 9, "1"},
    {"SearchInBimSippetReference", 8, "0"},
    {"SearchInBimSippetType", 9, "1"},
    {"SearchInDocumentReferences", 9, "1"},
    {"SearchInRelatedTopics", 8, "0"},
    {"ExcelImagesExportQuality", 7, "High"},
    {"SortBy", 7, "BimSnippetType"},
    {"SortOrder", 7, "Descending"},
};

// Builds one property line with its newline, indented by the given number of spaces: 3 directly
// under Object, 12 inside an Item. The value goes in unescaped, so it must not hold characters
// that XML reserves.
std::string property(int indent, const std::string& name, int type, const std::string& value)
{
    return std::string(static_cast<size_t>(indent), ' ') + "<Property Name=\"" + name + "\" Type=\""
           + std::to_string(type) + "\">" + value + "</Property>\n";
}

// A topics.cfg with the window's placement, a dialog's and kNonDefault.
std::string nonDefaultFile()
{
    // The double space before encoding and the blank line after the declaration are part of the
    // expected bytes; tidying them would break the comparison after saving.
    std::string file = "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<Object>\n"
                       "   <Property Name=\"WindowsGeometry\" Type=\"14\">\n      <Items>\n         <Item>\n";
    file += property(12, "Id", 6, "frm_topics") + property(12, "Left", 2, "100") + property(12, "Top", 2, "50")
            + property(12, "Width", 3, "800") + property(12, "Height", 3, "600") + property(12, "Data", 6, "");
    file += "         </Item>\n         <Item>\n";
    file += property(12, "Id", 6, "frm_edit_lists") + property(12, "Left", 3, "300")
            + property(12, "Top", 3, "200") + property(12, "Width", 3, "366") + property(12, "Height", 3, "270")
            + property(12, "Data", 6, "");
    file += "         </Item>\n      </Items>\n   </Property>\n";
    for (const Line& line : kNonDefault)
        file += property(3, line.name, line.type, line.value);
    // No newline follows the closing tag, and the byte comparison depends on that too.
    return file + "</Object>";
}

// A form with the name the stored placement is looked up by. Its bounds differ from the stored
// 100, 50, 800 and 600, so a placement that was not applied shows up in the checks.
std::unique_ptr<vcl::TForm> topicsForm()
{
    auto form = std::make_unique<vcl::TForm>();
    form->Name = L"frm_topics";
    form->Position = vcl::poDesigned;
    form->setBounds(0, 0, 1004, 705);
    return form;
}

} // namespace

TEST(TopicsSettings, ANonDefaultFileIsReadWhole)
{
    TempFolder dir;
    writeBytes(dir.file(L"topics.cfg"), nonDefaultFile());
    Stored<Settings> s(dir.file(L"topics.cfg"));
    EXPECT_EQ(s.HorizontalSplitterPos, 120);
    EXPECT_EQ(s.VerticalSplitterPos, 500);
    const CardSwitches cards = s.cardSwitches();
    // The order here must match expectedCards entry by entry. The four switches that are not part
    // of CardSwitches are checked on the settings themselves further down.
    const bool shown[] = {cards.ShowOnlyImages, cards.ShowDescription, cards.ShowAuthor,
                          cards.ShowDate,       cards.ShowStatus,      cards.ShowType,
                          cards.ShowStage,      cards.ShowPriority,    cards.ShowLabels};
    const bool expectedCards[] = {true, false, true, false, true, false, true, false, true};
    for (size_t i = 0; i < std::size(shown); ++i)
        EXPECT_EQ(shown[i], expectedCards[i]) << "card switch " << i;
    EXPECT_FALSE(s.ShowModifiedDate);
    EXPECT_TRUE(s.ShowModifiedAuthor);
    EXPECT_FALSE(s.ShowDueDate);
    EXPECT_FALSE(s.ShowAssignedTo);
    SearchFields expectedSearch;
    expectedSearch.fill(true);
    // Positions follow the order of the SearchIn entries in kNonDefault, counted from 0: topic is
    // 0, author 3, snippet reference 13 and related topics 16, the four stored as "0".
    expectedSearch[0] = expectedSearch[3] = expectedSearch[13] = expectedSearch[16] = false;
    EXPECT_EQ(s.searchIn(), expectedSearch);
    EXPECT_EQ(s.ExcelImagesExportQuality, ImagesExportQuality::High);
    EXPECT_EQ(s.SortBy, SortColumn::BimSnippetType);
    EXPECT_EQ(s.SortOrder, SortType::Descending);
    // Fatal on a wrong count, because the next check indexes the second item.
    ASSERT_EQ(s.WindowsGeometry.count(), 2u);
    EXPECT_EQ(s.WindowsGeometry[1].Id, "frm_edit_lists");
}

// The window's own round: placed by its stored placement, the values copied
// out and back as the window does, written on closing; the four unused card
// switches and the dialog's placement come back as they were read.
TEST(TopicsSettings, AWindowsRoundWritesTheFileBackUnchanged)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"topics.cfg");
    writeBytes(path, nonDefaultFile());
    auto form = topicsForm();
    // The folder is passed with its trailing backslash, and a null host will do here because the
    // file already holds a placement for the form.
    std::unique_ptr<Settings> s = loadTopicsSettings(dir.path().wstring() + L"\\", *form, "frm_topics", nullptr);
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 50);
    EXPECT_EQ(form->Width(), 800);
    placeDialogsBy(*s);
    // Compares addresses, not contents: the global must point at the list inside these very
    // settings, which is why it has to be cleared when they go.
    ASSERT_EQ(g_windowsGeometry, &s->WindowsGeometry);
    ASSERT_NE(g_windowsGeometry->findById("frm_edit_lists"), nullptr) << "dialogs find their own placement";

    const CardSwitches cards = s->cardSwitches();
    const SearchFields search = s->searchIn();
    s->setCardSwitches(cards);
    s->setSearchIn(search);
    s->HorizontalSplitterPos = 120;
    // ShowOnlyImages is on in this file, so 157 must be ignored. Were it kept, the 500 in the file
    // would be replaced and the byte comparison below would fail.
    s->keepListWidth(157, cards.ShowOnlyImages); // the picture-only width is not stored
    // Takes the pointer by reference, writes the file and destroys the settings, leaving the
    // caller's pointer null.
    saveTopicsSettings(s, *form, "frm_topics");
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(g_windowsGeometry, nullptr) << "nothing points into the deleted settings";
    EXPECT_EQ(readBytes(path), nonDefaultFile());

    // Settings deleted on any other road (a window whose making failed)
    // take the dialogs' placements with them too.
    s = loadTopicsSettings(dir.path().wstring() + L"\\", *form, "frm_topics", nullptr);
    EXPECT_EQ(g_windowsGeometry, nullptr) << "not before the window is made";
    placeDialogsBy(*s);
    s.reset();
    EXPECT_EQ(g_windowsGeometry, nullptr);
}

TEST(TopicsSettings, WithoutAFileTheWindowIsCentredOnTheHostAndGetsTheDefaults)
{
    TempFolder dir;
    // Created without WS_VISIBLE, so it never appears on screen. The negative, odd coordinates
    // make the rounding of the centring matter.
    HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, -1001, -5, 1000, 701, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    RECT r{};
    // The expected position is worked out from the rectangle Windows reports, not from the numbers
    // asked for, in case the system adjusted them.
    GetWindowRect(host, &r);
    auto form = topicsForm();
    form->setBounds(0, 0, 301, 200);
    std::unique_ptr<Settings> s = loadTopicsSettings(dir.path().wstring() + L"\\", *form, "frm_topics", host);
    const POINT expected = centredOn(r, 301, 200);
    EXPECT_EQ(form->Left(), expected.x);
    EXPECT_EQ(form->Top(), expected.y);
    EXPECT_EQ(s->HorizontalSplitterPos, 190);
    EXPECT_EQ(s->VerticalSplitterPos, 350);
    SearchFields all;
    all.fill(true);
    EXPECT_EQ(s->searchIn(), all);
    EXPECT_FALSE(s->cardSwitches().ShowOnlyImages);
    EXPECT_TRUE(s->cardSwitches().ShowLabels);
    EXPECT_EQ(s->ExcelImagesExportQuality, ImagesExportQuality::Medium);
    EXPECT_EQ(s->SortBy, SortColumn::None);
    EXPECT_EQ(s->SortOrder, SortType::None);
    // With the picture-only switch off the width is kept, the opposite of the 157 in the
    // round-trip test.
    s->keepListWidth(420, false);
    saveTopicsSettings(s, *form, "frm_topics");
    DestroyWindow(host);

    // Read afresh from disk, so these checks cover what was written and not what was still in
    // memory.
    Stored<Settings> again(dir.file(L"topics.cfg"));
    EXPECT_EQ(again.VerticalSplitterPos, 420);
    const KS_window_config* stored = again.WindowsGeometry.findById("frm_topics");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Left, expected.x);
    EXPECT_EQ(stored->Top, expected.y);
}

// The sum of both host edges less the window's size is halved in one step. For the second case,
// -1001 - 1 - 301 = -1303 gives -651; rounding down, or adding half the spare width to the left
// edge, would give -652.
TEST(TopicsSettings, CentringHalvesTruncateTowardsZero)
{
    struct Case {
        RECT host;
        int width, height;
        POINT expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1004, 705, {458, 187}},
        {{-1001, -5, -1, 696}, 301, 200, {-651, 245}},  // -1303 / 2 and 491 / 2
        {{-1920, -3, 0, 0}, 1, 2, {-960, -2}},          // -1921 / 2 and -5 / 2
        {{100, 100, 300, 300}, 1004, 705, {-302, -152}}, // a window larger than its host
    };
    for (const Case& c : cases) {
        const POINT at = centredOn(c.host, c.width, c.height);
        EXPECT_EQ(at.x, c.expected.x) << c.host.left;
        EXPECT_EQ(at.y, c.expected.y) << c.host.left;
    }
}

TEST(TopicsSettings, ABrokenFileGivesTheDefaultsAndIsKeptAside)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"topics.cfg");
    std::string broken = nonDefaultFile();
    // The cut falls after the placements and splitter positions, so those are complete in the
    // broken text. Defaults are expected all the same: a damaged file is dropped whole, not used
    // up to the damage.
    broken.resize(broken.size() / 2);
    writeBytes(path, broken);
    auto form = topicsForm();
    std::unique_ptr<Settings> s = loadTopicsSettings(dir.path().wstring() + L"\\", *form, "frm_topics", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->VerticalSplitterPos, 350);
    EXPECT_EQ(s->WindowsGeometry.count(), 0u);
    EXPECT_EQ(s->SortBy, SortColumn::None);
    EXPECT_EQ(readBytes(path + L".bad"), broken);
    s->SortBy = SortColumn::Title;
    saveTopicsSettings(s, *form, "frm_topics");
    Stored<Settings> again(path);
    EXPECT_EQ(again.SortBy, SortColumn::Title) << "later changes are saved normally";
    // The save replaced topics.cfg only; the copy set aside still holds the broken bytes.
    EXPECT_EQ(readBytes(path + L".bad"), broken);
}

TEST(TopicsSettings, TheStoredQualityMarksItsButtonAndAnUnknownOneNone)
{
    TempFolder dir;
    Stored<Settings> s(dir.file(L"topics.cfg"));
    TdxBarManager manager;
    TdxBarButton* buttons[3];
    for (auto*& button : buttons) {
        button = new TdxBarButton(&manager);
        button->ButtonStyle = bsChecked;
        button->GroupIndex = 1;
    }
    struct Case {
        int32_t quality;
        const char* expected; // down state of low, medium, high
    };
    // The order counts, since all cases run on the same three buttons: 3 and -1 match no quality
    // and come after 1, so the middle button that 1 pressed is expected to stay down.
    const Case cases[] = {{2, "001"}, {0, "100"}, {1, "010"}, {3, "010"}, {-1, "010"}};
    for (const Case& c : cases) {
        s.ExcelImagesExportQuality = static_cast<ImagesExportQuality>(c.quality);
        updateQualityButtons(s, *buttons[0], *buttons[1], *buttons[2]);
        std::string down;
        for (TdxBarButton* button : buttons)
            down += button->Down() ? '1' : '0';
        EXPECT_EQ(down, c.expected) << "quality " << c.quality;
    }
}
