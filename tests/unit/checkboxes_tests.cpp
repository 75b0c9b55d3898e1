// The check-box glyph form: its four lists and the scheme the grids draw with.
#include "controls/Ks_standard_grid.h"
#include "gui/Checkboxes.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kBackground = 0xFF00FF;

// A glyph as drawn over a magenta background, pixels 0x00RRGGBB.
std::vector<uint32_t> drawn(vcl::TImageList& list, int index)
{
    vcl::TBitmap bitmap(16, 16);
    bitmap.Canvas().Brush.setColor(vcl::TColor(0xFF00FF)); // magenta is the same either way round
    bitmap.Canvas().FillRect(RECT{0, 0, 16, 16});
    list.Draw(bitmap.Canvas(), 0, 0, index);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(bitmap.ScanLine(y)[x] & 0xFFFFFF);
    return pixels;
}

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
    void SetUp() override { saved = KS_standard_grid::CheckboxImages; }
    void TearDown() override { KS_standard_grid::CheckboxImages = saved; }

    KS_standard_grid::CheckboxImageSet saved;
};

void expectPublished(vcl::TImageList* images, int checked, int unchecked, int third, const char* when)
{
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
        EXPECT_EQ(blank(third), !list.thirdState) << "third-state glyph";
        if (list.thirdState)
            EXPECT_EQ(glyphs.count(third), 0u) << "the third state is none of the others";
        checkedGlyphs.insert(drawn(*list.images, 1));
    }
    EXPECT_EQ(checkedGlyphs.size(), 4u) << "each scheme has colours of its own";
}

TEST_F(CheckboxForm, StylesPublishTheirListAndOthersNothing)
{
    KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{};
    TFormCheckboxes form;
    EXPECT_EQ(form.style(), 0);
    expectPublished(nullptr, -1, -1, 0, "nothing is published at construction");

    struct Case {
        uint8_t style;
        vcl::TImageList* expected; // null: the previous list stays
    };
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
        previous = now;
    }
}

TEST_F(CheckboxForm, DeletingTheFormTakesItsGlyphsFromTheGrids)
{
    auto form = std::make_unique<TFormCheckboxes>();
    form->setStyle(3);
    form.reset();
    expectPublished(nullptr, -1, -1, 0, "after deleting the publishing form");

    vcl::TImageList other;
    KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{&other, 1, 0, 2};
    form = std::make_unique<TFormCheckboxes>();
    form.reset();
    expectPublished(&other, 1, 0, 2, "another's glyphs stay");
}
