/*
 * Draws check box and radio button glyphs in code and lends them to the grids. The constructor
 * fills four image lists, one per colour scheme, with five glyphs each, composed with straight
 * alpha and premultiplied when added. setStyle() publishes one list in the static
 * KS_standard_grid::CheckboxImages; before that call this form publishes nothing, and the
 * destructor withdraws a list of its own.
 */
#include "gui/Checkboxes.h"

#include "controls/Ks_standard_grid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kSide = 16;

// Colours as 0xRRGGBB.
struct Scheme {
    uint32_t border;
    uint32_t fill;
    uint32_t mark;
    bool thirdState; // draws a third-state glyph, else leaves it empty
};

const Scheme kBlue{0x5B87C0, 0xF4F8FE, 0x1F4E8C, false};
const Scheme kSilver{0x8C939C, 0xFAFAFA, 0x3C4650, false};
const Scheme kWhite{0x7A7A7A, 0xFFFFFF, 0x2B579A, true};
const Scheme kBlack{0xA0A0A0, 0x3A3A3A, 0xF0F0F0, true};

// A glyph in straight (not premultiplied) 0xAARRGGBB while it is drawn.
class Glyph {
public:
    // Lays `colour` over the pixel with `coverage` (0..1).
    void blend(int x, int y, uint32_t colour, double coverage)
    {
        coverage = std::clamp(coverage, 0.0, 1.0);
        // Leaving here also keeps alpha above zero for the division below.
        if (coverage <= 0)
            return;
        uint32_t& p = m_pixels[static_cast<size_t>(y * kSide + x)];
        const double below = ((p >> 24) & 0xFF) / 255.0;
        const double alpha = coverage + below * (1 - coverage);
        auto channel = [&](int shift) {
            // A half-covered white pixel shows the rule: over nothing, 255 * 0.5 / 0.5 stays 255
            // with alpha 128; over opaque black it becomes 128 with alpha 255.
            const double top = ((colour >> shift) & 0xFF) * coverage;
            const double under = ((p >> shift) & 0xFF) * below * (1 - coverage);
            return static_cast<uint32_t>(std::lround((top + under) / alpha)) << shift;
        };
        p = static_cast<uint32_t>(std::lround(alpha * 255)) << 24 | channel(16) | channel(8) | channel(0);
    }

    void box(const Scheme& scheme)
    {
        // Pixels 0 and 15 stay clear, a transparent margin around a 14-pixel box.
        for (int y = 1; y <= 14; ++y)
            for (int x = 1; x <= 14; ++x) {
                const bool edge = x == 1 || x == 14 || y == 1 || y == 14;
                blend(x, y, edge ? scheme.border : scheme.fill, 1);
            }
    }

    // A tick two pixels thick through three points.
    void tick(uint32_t colour)
    {
        const double points[3][2] = {{4.0, 8.0}, {6.5, 10.5}, {11.5, 5.0}};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double d = std::min(distance(x + 0.5, y + 0.5, points[0], points[1]),
                                          distance(x + 0.5, y + 0.5, points[1], points[2]));
                // Full colour up to 0.5 from the line, fading to nothing at 1.5; blend() clamps
                // values outside 0..1.
                blend(x, y, colour, 1.5 - d);
            }
    }

    // A disc around the glyph's centre, its edge smoothed over one pixel.
    void disc(double radius, uint32_t colour)
    {
        // At radius 6.5 a pixel centre 6 away is fully covered, one 7 away not at all.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                blend(x, y, colour, radius - std::hypot(x + 0.5 - 8.0, y + 0.5 - 8.0) + 0.5);
    }

    void square(int from, int to, uint32_t colour)
    {
        for (int y = from; y <= to; ++y)
            for (int x = from; x <= to; ++x)
                blend(x, y, colour, 1);
    }

    std::array<uint32_t, kSide * kSide> premultiplied() const
    {
        std::array<uint32_t, kSide * kSide> out{};
        for (size_t i = 0; i < out.size(); ++i) {
            const uint32_t p = m_pixels[i];
            const uint32_t a = p >> 24;
            // Adding 127 rounds to nearest: 255 at alpha 128 gives 32767 / 255 = 128, so a channel
            // never exceeds alpha.
            auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
            out[i] = a << 24 | channel(16) | channel(8) | channel(0);
        }
        return out;
    }

private:
    static double distance(double x, double y, const double* a, const double* b)
    {
        const double dx = b[0] - a[0];
        const double dy = b[1] - a[1];
        // Clamped, so beyond an end the distance is to that end point; a and b must differ or this
        // divides by zero.
        const double t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (a[0] + t * dx), y - (a[1] + t * dy));
    }

    std::array<uint32_t, kSide * kSide> m_pixels{};
};

void add(vcl::TImageList& list, const Glyph& glyph)
{
    const auto pixels = glyph.premultiplied();
    list.addPremultiplied(pixels.data(), kSide, kSide);
}

void fill(vcl::TImageList& list, const Scheme& scheme)
{
    list.Width = kSide;
    list.Height = kSide;
    Glyph unchecked;
    unchecked.box(scheme);
    Glyph checked = unchecked;
    checked.tick(scheme.mark);
    Glyph radioOff;
    radioOff.disc(6.5, scheme.border);
    radioOff.disc(5.5, scheme.fill);
    Glyph radioOn = radioOff;
    radioOn.disc(2.5, scheme.mark);
    // Left transparent for schemes without the third state, yet still added, so index 4 exists in
    // all four lists.
    Glyph third;
    if (scheme.thirdState) {
        third = unchecked;
        third.square(5, 10, scheme.mark);
    }
    // This order fixes the indexes used by setStyle(): 0 unchecked, 1 checked, 2 and 3 the radio
    // buttons, 4 the third state.
    for (const Glyph* glyph : {&unchecked, &checked, &radioOff, &radioOn, &third})
        add(list, *glyph);
}

vcl::TImageList* makeList(vcl::TComponent* owner, const wchar_t* name, const Scheme& scheme)
{
    // The owner frees the list along with its other components.
    auto* list = new vcl::TImageList(owner);
    list->Name = name;
    fill(*list, scheme);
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
    // The grids' static set outlives this form, so it must not keep a list that goes with it; a
    // set published by another owner stays.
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

void TFormCheckboxes::setStyle(uint8_t style)
{
    m_style = style;
    // A style above 3 is stored but leaves the published set as it was.
    if (vcl::TImageList* list = listOf(style))
        KS_standard_grid::CheckboxImages = KS_standard_grid::CheckboxImageSet{list, 1, 0, 4};
}
