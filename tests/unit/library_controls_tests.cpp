/*
 * Exercises the library's panels, check box, button, splitter and canvas, plus the speed button,
 * on live windows. Most tests add a control to the fixture's form, change its properties, then
 * either read pixels from a Rendered snapshot or send messages synchronously and look at the
 * resulting state. Buttons and splitters get their mouse input through the form's window, in form
 * coordinates, while the interactive canvas gets it through its own. Snapshot colours have red in
 * the low byte, whereas bitmap scan lines have it in the high one. The button's painters are
 * static hooks shared by all buttons, so a test that sets them must clear them again.
 */
#include "Control_fixture.h"
#include "Menu_closer.h"
#include "Gdi_count.h"

#include "controls/Interactive_canvas.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_check_box.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// The x goes in the low word and the y in the high word, the layout mouse messages use for client
// coordinates.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// Counts the paints that reach a control's window.
template <class Base>
struct Counted : Base {
    using Base::Base;
    // Counts only paints driven by the update region; tests set it back to 0 before the change
    // they measure.
    int paints = 0;
    int erases = 0;
    // Clip box of the latest erase only; an earlier one is overwritten.
    RECT erased{0, 0, 0, 0};
    void WndProc(vcl::TMessage& m) override
    {
        // By the VCL's convention a non-zero WParam is a device context to draw into, so such a
        // paint is left out of the count.
        if (m.Msg == WM_PAINT && m.WParam == 0)
            ++paints;
        if (m.Msg == WM_ERASEBKGND) {
            ++erases;
            // The clip box shows how much of the window this erase can touch, which tells a full
            // invalidation from a partial one. It is read before the base class handles the
            // message.
            GetClipBox(reinterpret_cast<HDC>(m.WParam), &erased);
        }
        // Counting only observes: the message still goes on to the control, whose painting stays
        // as it would be without the wrapper.
        Base::WndProc(m);
    }
};

// The text's size in the font, measured on a screen-like context.
SIZE textSize(const vcl::TFont& font, const std::wstring& text)
{
    // A null argument gives a memory context compatible with the screen. Measuring text needs no
    // bitmap selected into it.
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{0, 0};
    {
        // The inner scope ends the canvas before DeleteDC, so it never outlives the context it was
        // built on.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        size = canvas.TextExtent(text);
    }
    DeleteDC(dc);
    return size;
}

// Expected positions and sizes are computed from these measurements rather than fixed numbers,
// since glyph sizes depend on the fonts of the machine.
int textHeightOf(const vcl::TFont& font, const std::wstring& text) { return textSize(font, text).cy; }
int textWidthOf(const vcl::TFont& font, const std::wstring& text) { return textSize(font, text).cx; }

// Rows in which any pixel has the colour, within the columns.
std::vector<int> rowsWith(const Rendered& image, uint32_t colour, int left, int right, int height)
{
    // Rows are added from top to bottom, so front() is the highest match and back() the lowest.
    // The result is empty if nothing matches, which callers must check before using either.
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
        for (int x = left; x < right; ++x)
            if (image.colour(x, y) == colour) {
                rows.push_back(y);
                // One match is enough for a row; without the break it would be listed once for
                // each matching pixel.
                break;
            }
    return rows;
}

class LibraryControls : public ControlTest {};

} // namespace

// ---- Panel

TEST_F(LibraryControls, PanelFillsPlainOrGradedFromItsGradientColours)
{
    auto* panel = add<KS_Panel>(nullptr, {0, 0, 60, 100});
    panel->setBevelOuter(vcl::bvNone);
    panel->setColor(0x336699);
    {
        Rendered image(panel->Handle(), 60, 100);
        EXPECT_EQ(image.colour(0, 0), 0x336699u);
        EXPECT_EQ(image.colour(59, 99), 0x336699u);
    }
    panel->set_grad(0, 0x0000FF); // only the bottom colour: graded from black
    {
        Rendered image(panel->Handle(), 60, 100);
        EXPECT_EQ(image.colour(5, 0), 0x000000u);
        // The bottom row is only required to come close to full red, because a gradient drawn in
        // bands need not reach 0xFF exactly.
        EXPECT_GE(image.colour(5, 99) & 0xFF, 0xE0u) << "red at the bottom";
        EXPECT_EQ(image.colour(5, 99) & 0xFFFF00, 0u);
        const uint32_t middle = image.colour(5, 50);
        // Half of 0xFF is about 0x80; the limits on both sides leave room for the width of a band.
        EXPECT_GT(middle & 0xFF, 0x40u);
        EXPECT_LT(middle & 0xFF, 0xC0u);
    }
    panel->set_grad(1, 0x0000FF); // both the same: one colour
    {
        Rendered image(panel->Handle(), 60, 100);
        EXPECT_EQ(image.colour(5, 0), 0x0000FFu);
        EXPECT_EQ(image.colour(5, 50), 0x0000FFu);
    }
    // Only indexes 0 and 1 name gradient colours. Index 2 must be ignored, so both keep the
    // 0x0000FF set before.
    panel->set_grad(2, 0xFFFFFF);
    EXPECT_EQ(panel->ColorGradientHi(), 0x0000FF);
    EXPECT_EQ(panel->ColorGradientLo(), 0x0000FF);
}

TEST_F(LibraryControls, PanelCaptionStandsOnTheLastGradientBandCentredOnTheHeightOfW)
{
    auto* panel = add<KS_Panel>(nullptr, {0, 0, 120, 100});
    panel->setBevelOuter(vcl::bvNone);
    panel->set_grad(1, 0xFFFFFF);
    panel->set_grad(0, 0x00FF00);
    panel->Font().setColor(vcl::clBlack);
    panel->setCaption(L"WWW");
    Rendered image(panel->Handle(), 120, 100);
    // The height of a single W is the measure for centring, whatever the caption says. With h =
    // 16, top is (100 - 16) / 2 = 42 and the caption takes rows 42 to 57.
    const int h = textHeightOf(panel->Font(), L"W");
    const int top = (100 - h) / 2;
    // Column 2 lies at the edge, clear of the centred caption, so the bottom pixel there is pure
    // gradient.
    const uint32_t lastBand = image.colour(2, 99);
    const std::vector<int> banded = rowsWith(image, lastBand, 20, 100, 100);
    ASSERT_FALSE(banded.empty());
    // The bottom rows match the last band anyway, so a non-empty list proves nothing by itself.
    // The caption's middle row must be in it too: row 50 when h is 16.
    EXPECT_TRUE(std::find(banded.begin(), banded.end(), top + h / 2) != banded.end())
        << "the caption's background is the last band's colour";
    EXPECT_NE(image.colour(2, top + h / 2), lastBand) << "beside the caption the gradient goes on";
    // Every mix of white and 0x00FF00 keeps full green, so black pixels can only come from the
    // text.
    const std::vector<int> text = rowsWith(image, 0x000000, 0, 120, 100);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.front(), top);
    EXPECT_LT(text.back(), top + h);

    // A 19-pixel panel with a plain fill centres on the same measure.
    auto* small = add<KS_Panel>(nullptr, {0, 100, 120, 19});
    small->setBevelOuter(vcl::bvNone);
    small->setColor(vcl::clWhite);
    small->Font().setColor(vcl::clBlack);
    small->setCaption(L"W");
    Rendered line(small->Handle(), 120, 19);
    const int h19 = textHeightOf(small->Font(), L"W");
    const std::vector<int> ink = rowsWith(line, 0x000000, 0, 120, 19);
    ASSERT_FALSE(ink.empty());
    // Integer division rounds the margin down: with h19 = 16 it is (19 - 16) / 2 = 1, and the ink
    // must stay within rows 1 to 16.
    EXPECT_GE(ink.front(), (19 - h19) / 2);
    EXPECT_LT(ink.back(), (19 - h19) / 2 + h19);
}

TEST_F(LibraryControls, PanelBevelsAndBorderNarrowTheFillInTheirOwnColours)
{
    // Three distinct colours, so that each pixel of an edge column shows which part of the panel
    // drew it.
    const vcl::TColor lo = 0x000080, hi = 0x80FF80, fill = 0x204060;
    struct Case {
        vcl::TBevelCut outer, inner;
        int bevelWidth, borderWidth;
        std::vector<uint32_t> leftColumn;  // x = 0.. at y = height / 2
        std::vector<uint32_t> rightColumn; // x = width - 1 leftwards
    };
    // A lowered bevel has lo on the left and hi on the right, a raised one the reverse, and
    // bvSpace shows the fill. In the last case the left edge reads hi at 0 for the outer bevel,
    // fill at 1 and 2 for the border, lo at 3 for the inner bevel, then fill from 4.
    const Case cases[] = {
        {vcl::bvLowered, vcl::bvNone, 1, 0, {lo, fill}, {hi, fill}},
        {vcl::bvRaised, vcl::bvNone, 2, 0, {hi, hi, fill}, {lo, lo, fill}},
        {vcl::bvSpace, vcl::bvNone, 1, 0, {fill, fill}, {fill, fill}},
        {vcl::bvRaised, vcl::bvLowered, 1, 2, {hi, fill, fill, lo, fill}, {lo, fill, fill, hi, fill}},
    };
    for (const Case& c : cases) {
        auto* panel = add<KS_Panel>(nullptr, {0, 0, 40, 30});
        panel->setColor(fill);
        panel->set_colors(0, lo);
        panel->set_colors(1, hi);
        panel->setBevelOuter(c.outer);
        panel->setBevelInner(c.inner);
        panel->setBevelWidth(c.bevelWidth);
        panel->setBorderWidth(c.borderWidth);
        Rendered image(panel->Handle(), 40, 30);
        for (size_t i = 0; i < c.leftColumn.size(); ++i) {
            // Row 15 is half the height, away from the corners where the horizontal and vertical
            // bevel edges meet.
            EXPECT_EQ(image.colour(static_cast<int>(i), 15), static_cast<uint32_t>(c.leftColumn[i]))
                << "case " << (&c - cases) << " x " << i;
            EXPECT_EQ(image.colour(39 - static_cast<int>(i), 15), static_cast<uint32_t>(c.rightColumn[i]))
                << "case " << (&c - cases) << " x " << 39 - i;
        }
        // Each case starts from a new panel at the same place, so the previous one has to go
        // first.
        delete panel;
    }
}

TEST_F(LibraryControls, PanelColourIndexesRepaintAsDocumented)
{
    auto* panel = add<Counted<KS_Panel>>(nullptr, {0, 0, 40, 30});
    HWND w = panel->Handle();
    // Validating empties the update region, so a paint counted afterwards comes from the change
    // alone. UpdateWindow paints at once, and only if something was invalidated. Several
    // invalidations in one change still merge into a single paint.
    auto paintsAfter = [&](auto&& change) {
        ValidateRect(w, nullptr);
        panel->paints = 0;
        change();
        UpdateWindow(w);
        return panel->paints;
    };
    // Index 2 names no border colour, so it neither stores the value nor repaints.
    EXPECT_EQ(paintsAfter([&] { panel->set_colors(2, 0x123456); }), 0);
    EXPECT_EQ(paintsAfter([&] { panel->set_colors(0, panel->ColorBorderLo()); }), 1) << "repaints even unchanged";
    EXPECT_EQ(paintsAfter([&] { panel->set_grad(5, 0x123456); }), 0);
    EXPECT_EQ(paintsAfter([&] { panel->set_grad(1, 0x123456); }), 1);
    // Index 0 was only given its own value back and index 2 was ignored, so both border colours
    // must still be the defaults.
    EXPECT_EQ(panel->ColorBorderLo(), vcl::clBtnShadow);
    EXPECT_EQ(panel->ColorBorderHi(), vcl::clBtnHighlight);
}

TEST_F(LibraryControls, TransparentPanelShowsItsParentUnlessItHasABevel)
{
    // A windowless control that draws on its parent's surface. It sits under the transparent
    // panel, to prove that the panel shows the parent's graphic controls and not just its colour.
    struct Spot : vcl::TGraphicControl {
        using vcl::TGraphicControl::TGraphicControl;
        void Paint() override
        {
            RECT r = ClientRect();
            HBRUSH b = CreateSolidBrush(0xFF0000);
            FillRect(Canvas().Handle(), &r, b);
            DeleteObject(b);
        }
    };
    auto* parent = add<KS_Panel>(nullptr, {0, 0, 200, 100});
    parent->setBevelOuter(vcl::bvNone);
    parent->setColor(0x00AA00);
    add<Spot>(parent, {50, 10, 20, 20});
    // The panel covers x 40 to 139 and y 0 to 49 of the parent, so it contains the whole spot.
    // Point (55, 15) lies in both, while (45, 40) lies in the panel alone.
    auto* panel = add<KS_Panel>(parent, {40, 0, 100, 50});
    panel->setBevelOuter(vcl::bvNone);
    panel->setColor(0x0000AA);
    panel->set_transparent(true);
    panel->setCaption(L"hidden");
    {
        Rendered image(parent->Handle(), 200, 100);
        EXPECT_EQ(image.colour(45, 40), 0x00AA00u) << "the parent's colour";
        EXPECT_EQ(image.colour(55, 15), 0xFF0000u) << "and the parent's graphic control";
        EXPECT_EQ(image.colour(100, 40), 0x00AA00u);
    }
    // The transparent flag stays set here. The bevel alone makes the panel fill itself, which
    // hides the spot.
    panel->setBevelOuter(vcl::bvLowered);
    Rendered bevelled(parent->Handle(), 200, 100);
    EXPECT_EQ(bevelled.colour(55, 15), 0x0000AAu) << "with a bevel it fills";
}

TEST_F(LibraryControls, RepaintsLeaveNoGdiObjectsBehind)
{
    auto* panel = add<KS_Panel>(nullptr, {0, 0, 100, 40});
    panel->setCaption(L"Caption");
    panel->set_grad(0, 0x123456);
    auto* splitter = add<KS_splitter>(panel, {0, 0, 5, 40});
    splitter->setBeveled(true);
    splitter->setBevelType(bvtStripes);
    auto* box = add<KS_check_box>(panel, {10, 10, 80, 20});
    box->setCaption(L"Check");
    auto* button = add<KS_custom_button>(panel, {60, 5, 30, 30});
    button->setCaption(L"B");
    // Painting once before the count is taken lets objects that are created on first use exist
    // already, so they don't look like a leak.
    Rendered first(panel->Handle(), 100, 40);
    const int before = liveGdiObjects();
    for (int i = 0; i < 1000; ++i) {
        panel->invalidate();
        // RDW_UPDATENOW forces a real paint in each round; otherwise the invalidations would merge
        // into one. RDW_ALLCHILDREN takes the check box along, which has a window of its own.
        RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // Losing even one object per repaint would add about 1000, far beyond the slack of 2.
    EXPECT_LE(liveGdiObjects(), before + 2);
}

// ---- Check box

TEST_F(LibraryControls, CheckBoxCaptionIsSeeThroughInTheFontColour)
{
    auto* panel = add<KS_Panel>(nullptr, {0, 0, 200, 40});
    panel->setBevelOuter(vcl::bvNone);
    panel->setColor(0x00FFFF);
    auto* box = add<KS_check_box>(panel, {10, 10, 150, 20});
    box->Font().setColor(vcl::clRed);
    box->setCaption(L"WWWWW");
    pumpMessages();
    {
        Rendered image(panel->Handle(), 200, 40);
        // The search starts 30 pixels into the box, which begins at x = 10, and ends at its right
        // edge, 160.
        const std::vector<int> red = rowsWith(image, 0x0000FF, 40, 160, 40);
        EXPECT_FALSE(red.empty()) << "a red font draws red";
        // The box covers x 10 to 159 and y 10 to 29, so this point and the next are inside it,
        // near its top and bottom edges. An opaque box would show its own colour here.
        EXPECT_EQ(image.colour(150, 12), 0x00FFFFu) << "the panel's colour behind the caption";
        EXPECT_EQ(image.colour(150, 27), 0x00FFFFu);
    }
    box->Font().setColor(vcl::clHighlight);
    // GetSysColor also returns red in the low byte, so the value compares directly with snapshot
    // pixels.
    const uint32_t highlight = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t asColour = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    (void)asColour;
    Rendered system(panel->Handle(), 200, 40);
    EXPECT_FALSE(rowsWith(system, highlight, 40, 160, 40).empty()) << "a system colour at its current value";
}

TEST_F(LibraryControls, CheckBoxChangesRedrawTheBackgroundUnderTheWholeBox)
{
    auto* panel = add<KS_Panel>(nullptr, {0, 0, 200, 40});
    panel->setColor(0x00FFFF);
    auto* box = add<Counted<KS_check_box>>(panel, {10, 10, 150, 20});
    box->setCaption(L"A long caption");
    HWND w = box->Handle();
    // Flushes the first paint, so that the erases counted below belong to the changes.
    UpdateWindow(w);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two would have different types and the list could not be deduced.
    for (auto change : {+[](KS_check_box* b) { b->setCaption(L"Short"); },
                        +[](KS_check_box* b) { b->setEnabled(false); }}) {
        ValidateRect(w, nullptr);
        box->erases = 0;
        change(box);
        UpdateWindow(w);
        EXPECT_GE(box->erases, 1);
        // 150 is the full width of the box. Invalidating only the shorter new caption would leave
        // remains of the old one, and the clip box would be narrower.
        EXPECT_EQ(box->erased.right - box->erased.left, 150) << "the whole box, not only the new text";
    }
}

// ---- Custom button

namespace {

// Installs three painters that record their names and cover the whole button with one colour. The
// hooks hold a pointer to this object, so it must stay in place and outlive every paint made while
// they are set. The destructor clears them, since as static members they would otherwise carry
// over into later tests.
struct Painters {
    std::vector<std::string> calls;
    vcl::TColor fill = 0x00FF00;
    Painters()
    {
        auto make = [this](const char* name) {
            return [this, name](KS_custom_button& button, vcl::TCanvas& canvas) {
                calls.push_back(name);
                // Filling the whole client area hides whatever was drawn before the painter ran,
                // which is how a test can tell whether the caption comes before or after it.
                RECT r = button.ClientRect();
                HBRUSH b = CreateSolidBrush(fill);
                FillRect(canvas.Handle(), &r, b);
                DeleteObject(b);
            };
        };
        KS_custom_button::m_draw_normal = make("normal");
        KS_custom_button::m_draw_hover = make("hover");
        KS_custom_button::m_draw_down = make("down");
    }
    ~Painters()
    {
        KS_custom_button::m_draw_normal = nullptr;
        KS_custom_button::m_draw_hover = nullptr;
        KS_custom_button::m_draw_down = nullptr;
    }
};

std::vector<uint32_t> square(int size, uint32_t pixel) { return std::vector<uint32_t>(size * size, pixel); }

} // namespace

TEST_F(LibraryControls, ButtonAutoSizeAddsCaptionImageRoomAndDropDownStrip)
{
    vcl::TImageList images(form.get());
    images.addPremultiplied(square(16, 0xFF0000FF).data(), 16, 16);
    vcl::TPopupMenu menu(form.get());
    auto* button = add<KS_custom_button>(nullptr, {0, 0, 10, 24});
    button->setCaption(L"Caption");
    button->setAutoSize(true);
    const int caption = textWidthOf(button->Font(), L"Caption");
    EXPECT_EQ(button->Width(), caption + 12) << "no image: 12";
    button->setImageList(&images);
    button->setImageIndex(0);
    // The image adds its own 16 pixels, and its room is (24 - 16) * 3 / 2 = 12, where 24 is the
    // button's height.
    EXPECT_EQ(button->Width(), caption + 16 + 12) << "16 + (24 - 16) * 3 / 2";
    button->setPopupMenu(&menu);
    button->AdjustSize();
    EXPECT_EQ(button->Width(), caption + 16 + 12 + 12) << "the strip and 2";
    button->setSeparator(true);
    // A separator has a fixed width; caption, image and strip no longer count. Switching it off
    // below must bring the computed width back, 16 + 12 + 12 = 40 besides the caption.
    EXPECT_EQ(button->Width(), 8);
    button->setSeparator(false);
    EXPECT_EQ(button->Width(), caption + 40);
    // A negative height asks for a character height of 20 pixels. The expected width is measured
    // again, because the caption's width changes with the font.
    button->Font().setHeight(-20);
    EXPECT_EQ(button->Width(), textWidthOf(button->Font(), L"Caption") + 40) << "a font change re-sizes";
    button->setShowCaption(false);
    EXPECT_EQ(button->Width(), 40);
}

TEST_F(LibraryControls, ButtonImageIndexResizesOnlyWhenTheImageComesOrGoes)
{
    vcl::TImageList images(form.get());
    for (int i = 0; i < 6; ++i)
        images.addPremultiplied(square(16, 0xFF0000FF).data(), 16, 16);
    auto* button = add<KS_custom_button>(nullptr, {0, 0, 10, 24});
    button->setImageList(&images);
    button->setAutoSize(true);
    // The list is set but the index is still -1, so this is the width without an image.
    const int bare = button->Width();
    button->setImageIndex(5);
    const int withImage = button->Width();
    EXPECT_NE(withImage, bare) << "-1 to 5 re-sizes";
    button->setImageIndex(3);
    // A width set by hand serves as a marker: a new automatic sizing would overwrite the 50.
    button->setWidth(50);
    button->setImageIndex(5);
    EXPECT_EQ(button->Width(), 50) << "3 to 5 keeps the size";
    button->setImageIndex(-1);
    EXPECT_EQ(button->Width(), bare);
}

TEST_F(LibraryControls, ButtonReferencesClearWhenImageListOrTemplateDies)
{
    // Both objects are on the heap so that they can be destroyed while the button that refers to
    // them is still alive.
    auto* images = new vcl::TImageList(form.get());
    auto* item = new vcl::TMenuItem(form.get());
    auto* button = add<KS_custom_button>(nullptr, {0, 0, 30, 24});
    button->setImageList(images);
    button->setImageIndex(0);
    button->setMenuItem(item);
    delete images;
    delete item;
    EXPECT_EQ(button->ImageList(), nullptr);
    EXPECT_EQ(button->MenuItem(), nullptr);
    Rendered image(form->Handle(), 100, 50); // paints with no fault
    EXPECT_FALSE(button->hasAnyImage());
}

TEST_F(LibraryControls, ButtonPressOpensTheMenuOnlyInTheStripAndNeverClicks)
{
    vcl::TPopupMenu menu(form.get());
    auto* button = add<KS_custom_button>(nullptr, {20, 30, 60, 24});
    button->setPopupMenu(&menu);
    int clicks = 0;
    button->OnClick = [&](vcl::TComponent*) { ++clicks; };
    HWND w = form->Handle();
    // Takes coordinates relative to the button and adds its position, (20, 30), since the form's
    // window receives the messages.
    auto press = [&](int x, int y) {
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(20 + x, 30 + y));
        SendMessageW(w, WM_LBUTTONUP, 0, at(20 + x, 30 + y));
    };
    // The strip is the last 10 pixels, x 50 to 59. This press lands at 55 and opens the menu; the
    // later one at 49 is one pixel short of the strip and clicks.
    press(60 - 5, 10);
    EXPECT_EQ(menu.PopupCount(), 1);
    // The menu opens at the button's lower left corner in screen coordinates, wherever in the
    // strip the press was.
    const POINT corner = button->ClientToScreen(POINT{0, 24});
    EXPECT_EQ(menu.PopupPoint().x, corner.x);
    EXPECT_EQ(menu.PopupPoint().y, corner.y);
    EXPECT_EQ(clicks, 0) << "a drop-down press never clicks";
    EXPECT_EQ(button->State(), vcl::bsUp);
    press(60 - 11, 10);
    EXPECT_EQ(menu.PopupCount(), 1);
    EXPECT_EQ(clicks, 1) << "an ordinary press";
    button->WholeBtnDropDown = true;
    press(5, 5);
    EXPECT_EQ(menu.PopupCount(), 2);
    button->WholeBtnDropDown = false;
    button->Vertical = true;
    // With a height of 24 the bottom strip covers y 14 to 23, so 19 opens the menu and 13 does
    // not. The x of 50 would have been in the side strip, so the last press, which must click,
    // also shows that the side strip is gone.
    press(50, 24 - 5);
    EXPECT_EQ(menu.PopupCount(), 3) << "a vertical strip lies along the bottom";
    press(50, 24 - 11);
    EXPECT_EQ(menu.PopupCount(), 3);
    EXPECT_EQ(clicks, 2);
}

TEST_F(LibraryControls, ButtonMenuIsRebuiltFromItsTemplateAtEachOpening)
{
    vcl::TPopupMenu menu(form.get());
    vcl::TMenuItem templ(form.get());
    int clicked = 0;
    for (const wchar_t* caption : {L"One", L"Two"}) {
        // Each item is owned by the template, which frees it when it goes out of scope at the end
        // of the test.
        auto* item = new vcl::TMenuItem(&templ);
        item->setCaption(caption);
        item->Checked = true;
        item->Tag = 7;
        item->OnClick = [&](vcl::TComponent*) { ++clicked; };
        templ.Add(item);
    }
    auto* button = add<KS_custom_button>(nullptr, {0, 0, 40, 24});
    button->setPopupMenu(&menu);
    button->setMenuItem(&templ);
    // Must exist before the press: a system menu runs its own message loop, and SendMessageW would
    // not return until something closes the menu.
    testing_controls::SystemMenuCloser closer; // the copies show as a system menu
    HWND w = form->Handle();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(38, 5));
    SendMessageW(w, WM_LBUTTONUP, 0, at(38, 5));
    ASSERT_EQ(menu.Items()->Count(), 2);
    // This pointer is good only until the next opening, which builds the items again; nothing uses
    // it after the second press.
    vcl::TMenuItem* first = menu.Items()->Items(0);
    EXPECT_EQ(first->Caption(), L"One");
    EXPECT_TRUE(first->Checked);
    EXPECT_EQ(first->Tag, 7);
    EXPECT_NE(first, templ.Items(0)) << "copies, not the template's own";
    // Clicking the copy has to reach the handler that was set on the template's item.
    first->Click();
    EXPECT_EQ(clicked, 1);
    auto* third = new vcl::TMenuItem(&templ);
    third->setCaption(L"Three");
    templ.Add(third);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(38, 5));
    SendMessageW(w, WM_LBUTTONUP, 0, at(38, 5));
    // Three rather than five: the two earlier copies are removed before the menu is filled again.
    ASSERT_EQ(menu.Items()->Count(), 3);
    EXPECT_EQ(menu.Items()->Items(2)->Caption(), L"Three");
}

TEST_F(LibraryControls, ButtonPaintsItsBackgroundWithThePainterOfItsState)
{
    // Accepts black for a normal caption and 0x808080 for a greyed one. The painters' green
    // matches neither, so a caption drawn before the painter is not found.
    auto captionShows = [](const Rendered& image) {
        return !rowsWith(image, 0x000000, 10, 70, 50).empty() || !rowsWith(image, 0x808080, 10, 70, 50).empty();
    };
    auto* button = add<KS_custom_button>(nullptr, {10, 10, 60, 24});
    button->Font().setColor(vcl::clBlack);
    button->setCaption(L"WW");
    {
        Rendered bare(form->Handle(), 100, 50);
        EXPECT_TRUE(captionShows(bare)) << "without painters: only the caption";
    }
    // The hooks serve every button on the form, so a leftover button would add calls of its own to
    // the record.
    delete button;
    Painters painters;
    HWND w = form->Handle();
    struct Case {
        const char* name;
        void (*set)(KS_custom_button*, HWND);
        std::vector<std::string> calls;
        bool captionVisible;
    };
    // A disabled button uses the normal painter in all three cases, even when it is down. What
    // differs is the caption: the painter covers it, unless the button is down and
    // DownWhenDisabled still has its default.
    const Case cases[] = {
        {"normal", [](KS_custom_button*, HWND) {}, {"normal"}, true},
        {"hot", [](KS_custom_button*, HWND win) { SendMessageW(win, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)); },
         {"hover"}, true},
        {"selected", [](KS_custom_button* b, HWND) { b->set_selected(true); }, {"hover"}, true},
        {"held down", [](KS_custom_button*, HWND win) { SendMessageW(win, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20)); },
         {"down"}, true},
        {"disabled", [](KS_custom_button* b, HWND) { b->setEnabled(false); }, {"normal"}, false},
        {"disabled, down, kept",
         [](KS_custom_button* b, HWND) {
             // By the VCL's rule a speed button in group 0 cannot stay down, so the group is set
             // before Down.
             b->setGroupIndex(1);
             b->setDown(true);
             b->setEnabled(false);
         },
         {"normal"}, true},
        {"disabled, down, not kept",
         [](KS_custom_button* b, HWND) {
             b->setGroupIndex(1);
             b->setDown(true);
             b->DownWhenDisabled = false;
             b->setEnabled(false);
         },
         {"normal"}, false},
    };
    for (const Case& c : cases) {
        auto* b = add<KS_custom_button>(nullptr, {10, 10, 60, 24});
        b->Font().setColor(vcl::clBlack);
        b->setCaption(L"WW");
        // Moves the mouse off the button, so that hovering from the previous case does not carry
        // over.
        SendMessageW(w, WM_MOUSEMOVE, 0, at(200, 200));
        c.set(b, w);
        // Dropping calls made while the state was being set leaves only the snapshot's own paint,
        // hence exactly one name per case.
        painters.calls.clear();
        Rendered image(w, 100, 50);
        EXPECT_EQ(painters.calls, c.calls) << c.name;
        EXPECT_EQ(captionShows(image), c.captionVisible)
            << c.name << ": the caption over or under the painter";
        // Ends the press of the "held down" case before its button is deleted.
        SendMessageW(w, WM_LBUTTONUP, 0, at(200, 200));
        delete b;
    }
}

TEST_F(LibraryControls, ButtonDropDownHotFollowsTheMouseOverTheStrip)
{
    vcl::TPopupMenu menu(form.get());
    auto* button = add<KS_custom_button>(nullptr, {0, 0, 60, 24});
    button->setPopupMenu(&menu);
    HWND w = form->Handle();
    SendMessageW(w, WM_MOUSEMOVE, 0, at(55, 5));
    EXPECT_TRUE(button->dropDownHot);
    SendMessageW(w, WM_MOUSEMOVE, 0, at(20, 5));
    EXPECT_FALSE(button->dropDownHot);
    button->WholeBtnDropDown = true;
    // The same point that was hot above, so only WholeBtnDropDown can account for the different
    // result.
    SendMessageW(w, WM_MOUSEMOVE, 0, at(55, 5));
    EXPECT_FALSE(button->dropDownHot) << "the whole button opens: no strip";
}

// ---- Splitter

TEST_F(LibraryControls, SplitterStripePatternIsBuiltFromItsColours)
{
    auto* splitter = add<KS_splitter>(nullptr, {0, 0, 5, 100});
    splitter->setColor(0x111111);
    splitter->setColorBorderLo(0x0000AA);
    splitter->setColorBorderHi(0x00AA00);
    splitter->setBevelType(bvtStripes);
    // The reference is read again after the pattern is rebuilt, so the splitter has to refill this
    // bitmap rather than replace it.
    vcl::TBitmap& p = splitter->pattern();
    ASSERT_EQ(p.Width(), 4);
    // L is the low border colour, H the high one and a dot the face colour. Each row is the one
    // above moved right by one and wrapped, so the tiles join into unbroken diagonals.
    const char* expected[] = {"LH..", ".LH.", "..LH", "H..L"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t pixel = p.ScanLine(y)[x] & 0xFFFFFF; // 0xRRGGBB
            const char want = expected[y][x];
            // Scan lines have red in the high byte, so the low colour set as 0x0000AA reads
            // 0xAA0000; the other two look the same in either order.
            const uint32_t colour = want == 'L' ? 0xAA0000u : want == 'H' ? 0x00AA00u : 0x111111u;
            EXPECT_EQ(pixel, colour) << x << "," << y;
        }

    // A colour change alone keeps the pattern until the next setter.
    splitter->setColor(0x222222);
    EXPECT_EQ(p.ScanLine(0)[1] & 0xFFFFFF, 0x00AA00u);
    EXPECT_EQ(p.ScanLine(0)[2] & 0xFFFFFF, 0x111111u);
    // The dot count plays no part in the stripes, but a changed value makes the setter rebuild the
    // pattern, which then picks up the new face colour.
    splitter->setDotCount(3);
    EXPECT_EQ(p.ScanLine(0)[2] & 0xFFFFFF, 0x222222u);
}

TEST_F(LibraryControls, SplitterDrawsItsStyles)
{
    auto* splitter = add<KS_splitter>(nullptr, {0, 0, 100, 5});
    // A VCL splitter is aligned to the left by default, which would override the bounds, so they
    // are set again once alignment is off.
    splitter->setAlign(vcl::alNone);
    splitter->setBounds(0, 0, 100, 5);
    splitter->setColor(0xFFFFFF);
    splitter->setColorBorderLo(0x000000);
    splitter->setBeveled(true);
    splitter->setBevelType(bvtDots);
    {
        Rendered image(form->Handle(), 100, 5);
        std::string row;
        for (int x = 36; x < 60; ++x)
            row += image.colour(x, 1) == 0 ? '#' : '.';
        // Each dot is two pixels wide and the dots start four apart. The checks on rows 0 to 3
        // below show that a dot is also two high, on rows 1 and 2.
        EXPECT_EQ(row, "...##..##..##..##..##...") << "dots at 39, 43, 47, 51, 55";
        EXPECT_EQ(image.colour(39, 0), 0xFFFFFFu);
        EXPECT_EQ(image.colour(39, 2), 0x000000u);
        EXPECT_EQ(image.colour(39, 3), 0xFFFFFFu);
    }
    splitter->setDotCount(0);
    {
        Rendered image(form->Handle(), 100, 5);
        EXPECT_EQ(image.colour(39, 1), 0xFFFFFFu) << "no dots, still filled";
        EXPECT_EQ(image.colour(0, 0), 0xFFFFFFu);
    }
    splitter->setBevelType(bvtStripes);
    {
        Rendered image(form->Handle(), 100, 5);
        EXPECT_EQ(image.colour(0, 0), 0x000000u);
        // 4 modulo 4 is 0 on both axes, so this is pixel (0, 0) of the next tile.
        EXPECT_EQ(image.colour(4, 4), 0x000000u) << "the tile repeats";
        EXPECT_EQ(image.colour(1, 0), splitter->ColorBorderHi() == vcl::clBtnHighlight
                                          ? (GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFF) << 16 |
                                                (GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFF00) |
                                                ((GetSysColor(COLOR_BTNHIGHLIGHT) >> 16) & 0xFF)
                                          : 0u);
    }
    splitter->setBeveled(false);
    int painted = 0;
    splitter->OnPaint = [&](vcl::TComponent*) { ++painted; };
    Rendered plain(form->Handle(), 100, 5);
    EXPECT_EQ(painted, 1) << "only OnPaint without Beveled";
    // The stripes had put black here, so another colour shows that the bevel is no longer drawn.
    EXPECT_NE(plain.colour(0, 0), 0x000000u);
}

TEST_F(LibraryControls, SplitterSetterWithTheSameValueDoesNotRepaint)
{
    auto* splitter = add<KS_splitter>(nullptr, {0, 0, 5, 100});
    HWND w = form->Handle();
    // The splitter draws on the form, so its repaint requests show up in the form's update region.
    // Passing FALSE only queries the region and sends no erase message.
    auto dirty = [&](auto&& change) {
        ValidateRect(w, nullptr);
        change();
        RECT r{};
        return GetUpdateRect(w, &r, FALSE) != FALSE;
    };
    EXPECT_FALSE(dirty([&] { splitter->setColorBorderLo(splitter->ColorBorderLo()); }));
    EXPECT_FALSE(dirty([&] { splitter->setBevelType(splitter->BevelType()); }));
    EXPECT_FALSE(dirty([&] { splitter->setDotCount(splitter->DotCount()); }));
    EXPECT_TRUE(dirty([&] { splitter->setColorBorderLo(0x123456); }));
    EXPECT_EQ(splitter->ColorBorderHi(), vcl::clBtnHighlight);
    EXPECT_EQ(splitter->DotCount(), 5);
}

TEST_F(LibraryControls, SplitterDragResizesItsNeighbourWithinMinSizeAndOnlyWhenAllowed)
{
    auto* left = add<vcl::TWinControl>(nullptr, {0, 0, 100, 10});
    left->setAlign(vcl::alLeft);
    auto* splitter = add<KS_splitter>(nullptr, {100, 0, 5, 10});
    splitter->setAlign(vcl::alLeft);
    // Controls aligned to the same side are ordered by their Left, so this keeps the splitter to
    // the right of the pane it resizes.
    splitter->setLeft(100);
    auto* rest = add<vcl::TWinControl>(nullptr, {0, 0, 10, 10});
    rest->setAlign(vcl::alClient);
    // The drags below mean nothing unless the splitter has picked this pane, so the test stops
    // here otherwise.
    ASSERT_EQ(splitter->findNeighbour(), left);
    int moved = 0;
    splitter->OnMoved = [&](vcl::TComponent*) { ++moved; };
    HWND w = form->Handle();
    const int y = 50;
    auto drag = [&](int from, int to) {
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(from, y));
        SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(to, y));
        SendMessageW(w, WM_LBUTTONUP, 0, at(to, y));
    };
    // Each drag grabs the splitter 2 pixels in from its left edge and moves the pane by the
    // difference: 100 + (152 - 102) = 150.
    drag(102, 152);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(splitter->Left(), 150);
    EXPECT_EQ(moved, 1);
    // 150 - 130 = 20 is under 30 but not under 15, so the width is held at 30.
    drag(152, 22); // below MinSize (30) but not below half of it
    EXPECT_EQ(left->Width(), 30);
    // 30 - 20 = 10 is under half of MinSize, so the pane closes completely.
    drag(32, 12);
    EXPECT_EQ(left->Width(), 0) << "snapped shut";
    drag(2, 42);
    EXPECT_EQ(left->Width(), 40);
    splitter->AutoSnap = false;
    // 40 - 40 = 0 would have closed the pane with AutoSnap on; without it the width stops at
    // MinSize.
    drag(42, 2);
    EXPECT_EQ(left->Width(), 30) << "never below MinSize";
    drag(32, 1000);
    // 5 is the splitter's own width and 30 the MinSize kept for the control on the other side.
    EXPECT_LE(left->Width(), form->ClientWidth() - 5 - 30) << "the rest keeps MinSize";
    const int before = left->Width();
    splitter->OnCanResize = [](vcl::TSplitter*, int&, bool& accept) { accept = false; };
    drag(before + 2, before - 50);
    EXPECT_EQ(left->Width(), before) << "a refused resize";
}

// ---- Interactive canvas

TEST_F(LibraryControls, InteractiveCanvasDelegatesPaintAndMouseToItsHandlers)
{
    auto* canvas = add<TInteractiveCanvas>(nullptr, {0, 0, 50, 50});
    EXPECT_EQ(canvas->Align(), vcl::alClient);
    EXPECT_TRUE(canvas->DoubleBuffered);
    HWND w = canvas->Handle();
    int mouseEvents = 0;
    canvas->OnMouseDown = [&](vcl::TControl*, vcl::TMouseButton, vcl::TShiftState, int, int) { ++mouseEvents; };
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
    SendMessageW(w, WM_LBUTTONUP, 0, at(5, 5));
    // The canvas's own handlers are still unset at this point, so this also shows that a press
    // without them does nothing.
    EXPECT_EQ(mouseEvents, 0) << "the control's own mouse events are not fired";
    std::vector<std::string> calls;
    canvas->MouseDownHandler = [&](vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
        calls.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    canvas->MouseUpHandler = [&](vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        calls.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    canvas->MouseMoveHandler = [&](vcl::TShiftState shift, int x, int y) {
        calls.push_back("move " + std::to_string((shift & vcl::ssLeft) != 0) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    };
    SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, at(7, 8));
    // The shift state comes from the message's WParam, so the handler sees the left button
    // although the right one was pressed.
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(9, 10));
    SendMessageW(w, WM_RBUTTONUP, 0, at(9, 10));
    // The right button has the value 1 in TMouseButton, and the 1 after "move" is the result of
    // the ssLeft test.
    EXPECT_EQ(calls, (std::vector<std::string>{"down 1 7,8", "move 1 9,10", "up 9,10"}));

    // Starts at -1 so that a handler that never ran cannot be mistaken for one that ran with the
    // canvas unlocked.
    int locks = -1;
    canvas->PaintHandler = [&](vcl::TCanvas* c) {
        locks = c->LockCount();
        c->Brush.setColor(0x0000FF);
        c->FillRect(RECT{0, 0, 10, 10});
    };
    canvas->invalidate();
    UpdateWindow(w);
    EXPECT_EQ(locks, 1) << "the canvas is locked around the handler";
    Rendered red(w, 50, 50);
    EXPECT_EQ(red.colour(5, 5), 0x0000FFu);
    canvas->PaintHandler = [](vcl::TCanvas* c) {
        c->Brush.setColor(0x00FF00);
        c->FillRect(RECT{0, 0, 10, 10});
    };
    Rendered green(w, 50, 50);
    EXPECT_EQ(green.colour(5, 5), 0x00FF00u) << "a replaced handler paints next time";
}

TEST_F(LibraryControls, SpeedButtonsStayDownInTheirGroupAndClickOnReleaseInside)
{
    auto* a = add<vcl::TSpeedButton>(nullptr, {0, 0, 20, 20});
    auto* b = add<vcl::TSpeedButton>(nullptr, {20, 0, 20, 20});
    int clicks = 0;
    a->OnClick = [&](vcl::TComponent*) { ++clicks; };
    HWND w = form->Handle();
    auto press = [&](int x, int releaseX) {
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(x, 5));
        SendMessageW(w, WM_LBUTTONUP, 0, at(releaseX, 5));
    };
    press(5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(a->Down()) << "without a group a button never stays down";
    // The button spans x 0 to 19, so a release at 100 falls outside and cancels the click.
    press(5, 100);
    EXPECT_EQ(clicks, 1) << "released outside";
    for (auto* button : {a, b})
        button->setGroupIndex(1);
    press(5, 5);
    EXPECT_TRUE(a->Down());
    press(25, 25);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down()) << "one down in a group";
    // Pressing the only button that is down must not release it, or the group would have none
    // down. After setAllowAllUp the same press does release it.
    press(25, 25);
    EXPECT_TRUE(b->Down()) << "the last one stays down without AllowAllUp";
    b->setAllowAllUp(true);
    press(25, 25);
    EXPECT_FALSE(b->Down());
}
