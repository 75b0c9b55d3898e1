// The check-box glyph form: its four lists and the scheme the grids draw with.
#include "Control_fixture.h"

#include "controls/Ks_standard_grid.h"
#include "gui/painters/Checkboxes.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Must match the fill colour in drawn, or blank would not recognise an empty glyph.
constexpr uint32_t kBackground = 0xFF00FF;

// A glyph as drawn over a magenta background, pixels 0x00RRGGBB.
std::vector<uint32_t> drawn(vcl::TImageList& list, int index)
{
    vcl::TBitmap bitmap(16, 16);
    bitmap.Canvas().Brush.setColor(vcl::TColor(0xFF00FF)); // magenta is the same either way round
    bitmap.Canvas().FillRect(RECT{0, 0, 16, 16});
    list.Draw(bitmap.Canvas(), 0, 0, index);
    // Row by row, so pixel (x, y) is at y * 16 + x; the grid test indexes the result that way.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(bitmap.ScanLine(y)[x] & 0xFFFFFF);
    return pixels;
}

// True when drawing the glyph changed no pixel, which is how a fully transparent image shows
// itself.
bool blank(const std::vector<uint32_t>& pixels)
{
    for (uint32_t p : pixels)
        if (p != kBackground)
            return false;
    return true;
}

// Leaves the shared record as it found it.
class CheckboxForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The glyphs are PNG icons: GDI+ runs, as it does in the plugin.
        dx::initialize();
        // A copy of the whole record, taken before the test body creates a form that could change
        // it.
        saved = KS_standard_grid::CheckboxImages;
    }
    void TearDown() override { KS_standard_grid::CheckboxImages = saved; }

    KS_standard_grid::CheckboxImageSet saved;
};

void expectPublished(vcl::TImageList* images, int checked, int unchecked, int third, const char* when)
{
    // The record is static and read by the grids, so all four fields must change together. Nothing
    // published is a null list with -1, -1 and 0.
    const auto& set = KS_standard_grid::CheckboxImages;
    EXPECT_EQ(set.images, images) << when;
    EXPECT_EQ(set.checked, checked) << when;
    EXPECT_EQ(set.unchecked, unchecked) << when;
    EXPECT_EQ(set.thirdState, third) << when;
}

} // namespace

TEST_F(CheckboxForm, FourListsOfFiveDistinctGlyphsWithAThirdStateInTwo)
{
    TFormCheckboxes form;
    struct List {
        vcl::TImageList* images;
        const wchar_t* name;
        bool thirdState;
    };
    const List lists[] = {{form.imagesBlue, L"imagesBlue", false},
                          {form.imagesSilver, L"imagesSilver", false},
                          {form.imagesWhite, L"imagesWhite", true},
                          {form.imagesBlack, L"imagesBlack", true}};
    // Sets of whole pixel vectors count distinct pictures: two equal glyphs would collapse into
    // one entry and make the size too small.
    std::set<std::vector<uint32_t>> checkedGlyphs;
    for (const List& list : lists) {
        ASSERT_NE(list.images, nullptr);
        EXPECT_EQ(list.images->Name, list.name);
        EXPECT_EQ(list.images->Owner(), &form);
        EXPECT_EQ(list.images->Count(), 5);
        EXPECT_EQ(list.images->Width, 16);
        EXPECT_EQ(list.images->Height, 16);
        std::set<std::vector<uint32_t>> glyphs;
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint32_t> pixels = drawn(*list.images, i);
            EXPECT_FALSE(blank(pixels)) << "glyph " << i;
            glyphs.insert(pixels);
        }
        EXPECT_EQ(glyphs.size(), 4u) << "the four states look different";
        const std::vector<uint32_t> third = drawn(*list.images, 4);
        // Lists without a third state still hold five images, the last one empty, so index 4 is
        // valid in all four lists.
        EXPECT_EQ(blank(third), !list.thirdState) << "third-state glyph";
        if (list.thirdState)
            EXPECT_EQ(glyphs.count(third), 0u) << "the third state is none of the others";
        // Index 1 is the checked glyph in the indices that setStyle publishes.
        checkedGlyphs.insert(drawn(*list.images, 1));
    }
    EXPECT_EQ(checkedGlyphs.size(), 4u) << "each scheme has colours of its own";
}

TEST_F(CheckboxForm, StylesPublishTheirListAndOthersNothing)
{
    // Starts from the empty record, so that the check after construction does not depend on what
    // was published before.
    KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{};
    TFormCheckboxes form;
    EXPECT_EQ(form.style(), 0);
    expectPublished(nullptr, -1, -1, 0, "nothing is published at construction");

    struct Case {
        uint8_t style;
        vcl::TImageList* expected; // null: the previous list stays
    };
    // The two unknown styles come last, after silver. The form remembers the numbers 4 and 255,
    // but silver's list stays published, with the indices 1, 0 and 4 unchanged.
    const Case cases[] = {
        {2, form.imagesWhite}, {0, form.imagesBlue},  {3, form.imagesBlack},
        {1, form.imagesSilver}, {4, nullptr},         {255, nullptr},
    };
    vcl::TImageList* previous = nullptr;
    for (const Case& c : cases) {
        form.setStyle(c.style);
        EXPECT_EQ(form.style(), c.style);
        vcl::TImageList* now = c.expected ? c.expected : previous;
        expectPublished(now, 1, 0, 4, ("style " + std::to_string(c.style)).c_str());
        // Carries the published list into the next case, where a null expectation means that it
        // must still be there.
        previous = now;
    }
}

TEST_F(CheckboxForm, DeletingTheFormTakesItsGlyphsFromTheGrids)
{
    // Held by pointer so that the form can be deleted at a chosen moment and the record examined
    // afterwards.
    auto form = std::make_unique<TFormCheckboxes>();
    form->setStyle(3);
    form.reset();
    expectPublished(nullptr, -1, -1, 0, "after deleting the publishing form");

    vcl::TImageList other;
    // The form withdraws only what it published itself. This one never gets a style, so its
    // deletion must leave the foreign list in place. TearDown then restores the saved record, so
    // the pointer to this local list does not remain there.
    KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{&other, 1, 0, 2};
    form = std::make_unique<TFormCheckboxes>();
    form.reset();
    expectPublished(&other, 1, 0, 2, "another's glyphs stay");
}

// What a grid shows after a style is chosen: the glyphs of that scheme, in
// the next paint. Inside its border a glyph is opaque, so those pixels are
// the same over any background.
class CheckboxGrid : public testing_controls::ControlTest {
protected:
    // The base fixture is set up first; the record is saved before the test body creates the form
    // that publishes into it.
    void SetUp() override
    {
        ControlTest::SetUp();
        dx::initialize();
        saved = KS_standard_grid::CheckboxImages;
    }
    void TearDown() override
    {
        ControlTest::TearDown();
        KS_standard_grid::CheckboxImages = saved;
    }

    KS_standard_grid::CheckboxImageSet saved;
};

TEST_F(CheckboxGrid, GridsDrawTheChosenSchemeFromTheirNextPaint)
{
    TFormCheckboxes checkboxes;
    auto* grid = add<KS_standard_grid>(nullptr, {0, 0, 200, 200});
    grid->setShowBorder(false);
    grid->setScrollBars(vcl::ssNone);
    grid->setColCount(2);
    grid->setRowCount(5);
    grid->setColWidths(1, 60);
    // Rows 2 to 4: unchecked, checked, third state.
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.column != 1 || cell.row < 2)
            return;
        cell.setFlags(gcfCheckbox);
        // Rows 2, 3 and 4 become states 0, 1 and 2.
        cell.checkState = static_cast<uint8_t>(cell.row - 2);
        cell.checkEnabled = true;
    };
    struct Case {
        uint8_t style;
        vcl::TImageList* list;
    };
    const Case cases[] = {{3, checkboxes.imagesBlack}, {2, checkboxes.imagesWhite}, {0, checkboxes.imagesBlue}};
    for (const Case& c : cases) {
        checkboxes.setStyle(c.style);
        // setStyle changes the shared record but is not relied on to repaint the grid, so the test
        // invalidates it. UpdateWindow then paints at once rather than when the queue is next
        // idle.
        grid->invalidate();
        UpdateWindow(grid->Handle());
        testing_controls::pumpMessages();
        testing_controls::Rendered picture(grid->Handle(), 200, 200);
        // The published indices for states 0, 1 and 2: unchecked is glyph 0, checked is 1, and the
        // third state is 4, not 2.
        const int glyphOfRow[] = {0, 1, 4};
        for (int row = 2; row <= 4; ++row) {
            const int glyph = glyphOfRow[row - 2];
            const std::vector<uint32_t> expected = drawn(*c.list, glyph);
            // This happens for the third state of style 0, whose list has an empty last image.
            if (blank(expected))
                continue; // an empty glyph shows whatever is below it
            const RECT cell = grid->CellRect(1, row);
            // The glyph is expected centred in its cell. A cell from 64 to 124 gives (64 + 124 -
            // 16) / 2 = 86, which leaves 22 pixels on either side.
            const int x0 = (cell.left + cell.right - 16) / 2;
            const int y0 = (cell.top + cell.bottom - 16) / 2;
            int differing = 0;
            // Compares the inner 12 by 12 pixels and leaves out a margin of 2, where a glyph's
            // edge may blend with the background: magenta in the expected picture, the grid's own
            // colour here.
            for (int y = 2; y < 14; ++y)
                for (int x = 2; x < 14; ++x)
                    differing += picture.at(x0 + x, y0 + y) != expected[static_cast<size_t>(y * 16 + x)];
            EXPECT_EQ(differing, 0) << "style " << int(c.style) << ", glyph " << glyph;
        }
    }
}
