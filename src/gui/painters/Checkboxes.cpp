/*
 * Makes four glyph lists, one for each colour scheme, and points the grids' shared image set at
 * the list of the chosen style. The constructor fills all four up front, so a change of scheme
 * only swaps the set in KS_standard_grid::CheckboxImages. That set is shared by the whole class
 * and only borrows a list, which is why the destructor has to look whether it still points here.
 */
#include "gui/painters/Checkboxes.h"

#include "controls/Ks_standard_grid.h"

#include "platform/Icons.h"
#include "platform/vcl/Image_list.h"

#include <string>

namespace {

constexpr int kSide = 16;

// A scheme's glyphs in the order the grids index them: unchecked, checked,
// radio off, radio on, third state (empty where the scheme has none).
void fill(vcl::TImageList& list, const char* scheme, bool thirdState)
{
    list.Width = kSide;
    list.Height = kSide;
    // For "white" the last glyph is check_white_third; for "blue" it is "none", which keeps five
    // names in either case.
    const std::string name = std::string("check_") + scheme + "_";
    const std::string names[] = {name + "box", name + "ticked", name + "radio", name + "radio_on",
                                 thirdState ? name + "third" : std::string("none")};
    for (const std::string& glyph : names)
        addIcons(list, {glyph.c_str()});
}

struct Scheme {
    const char* name;
    bool thirdState;
};

const Scheme kBlue{"blue", false};
const Scheme kSilver{"silver", false};
const Scheme kWhite{"white", true};
const Scheme kBlack{"black", true};

vcl::TImageList* makeList(vcl::TComponent* owner, const wchar_t* name, const Scheme& scheme)
{
    auto* list = new vcl::TImageList(owner);
    list->Name = name;
    fill(*list, scheme.name, scheme.thirdState);
    return list;
}

} // namespace

TFormCheckboxes::TFormCheckboxes()
    : imagesBlue(makeList(this, L"imagesBlue", kBlue)),
      imagesSilver(makeList(this, L"imagesSilver", kSilver)),
      imagesWhite(makeList(this, L"imagesWhite", kWhite)),
      imagesBlack(makeList(this, L"imagesBlack", kBlack))
{
    Name = L"FormCheckboxes";
    setBounds(0, 0, 120, 247);
}

TFormCheckboxes::~TFormCheckboxes()
{
    // Read once, before the loop resets the set, so each list is compared with the pointer found
    // at the start.
    vcl::TImageList* published = KS_standard_grid::CheckboxImages.images;
    for (uint8_t s = 0; s < 4; ++s)
        if (published && published == listOf(s))
            KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{};
}

vcl::TImageList* TFormCheckboxes::listOf(uint8_t style) const
{
    switch (style) {
    case 0:
        return imagesBlue;
    case 1:
        return imagesSilver;
    case 2:
        return imagesWhite;
    case 3:
        return imagesBlack;
    default:
        return nullptr;
    }
}

// The constructor gives the grids nothing: style() answers 0 from the start, but a list reaches
// them only with the first call here.
void TFormCheckboxes::setStyle(uint8_t style)
{
    m_style = style;
    // The numbers are places in the order of fill: 1 ticked, 0 box, 4 third state.
    if (vcl::TImageList* list = listOf(style))
        KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{list, 1, 0, 4};
}
