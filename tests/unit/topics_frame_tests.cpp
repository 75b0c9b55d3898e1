// The picture view: shrink-only fit and centring, the overlay, pictures that
// cannot be shown, and its button row; then the view inside the topics
// window, fed through its picture pane; the window's button painters, and what
// the window leaves behind when it goes.
#include "Control_fixture.h"
#include "Plugin_fixture.h"
#include "Png_fixture.h"
#include "Window_controls.h"

#include "Poisoned_heap.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_standard_grid.h"
#include "framework/Ks_window.h"
#include "gui/painters/Button_painters.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "gui/painters/Picture_view.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Memory_stream.h"

#include <filesystem>

namespace {

using window_controls::clickMenuItem;
using window_controls::menuItem;
using window_controls::named;
using window_controls::windowButton;

using testing_controls::pumpMessages;
using testing_controls::Rendered;

// OR-ed with 0xFF000000 these become the opaque ARGB that makePng takes. They are compared with
// what Rendered::at gives; Rendered::colour is compared with RGB() values instead, whose red and
// blue bytes sit the other way round: kBlue would be 0xCC6633 there.
constexpr uint32_t kBlue = 0x3366CC;  // 0x00RRGGBB as rendered
constexpr uint32_t kRed = 0xDD2211;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kSilver = 0xC0C0C0;

// Encodes the picture and decodes it again, so the view gets an image that came through the PNG
// reader, as one from a file would.
std::unique_ptr<png::PngImage> png(int w, int h, Gdiplus::ARGB colour)
{
    const std::vector<uint8_t> bytes = makePng(w, h, colour);
    return png::PngImage::fromBytes(bytes.data(), bytes.size());
}

// The view is 480 x 400 at the form's origin, and the coordinates expected in these tests are
// worked out from that size. Changing it means working out the tables again.
class PictureViewTest : public testing_controls::ControlTest {
protected:
    static void SetUpTestSuite() { dx::initialize(); }

    void SetUp() override
    {
        ControlTest::SetUp();
        form->setBounds(10, 10, 600, 500);
        view = add<TPictureView>(nullptr, {0, 0, 480, 400});
        pumpMessages();
    }

    // The tests use this pointer but leave the freeing to others. One test deletes the view from a
    // click handler, and from then on the pointer must not be followed.
    TPictureView* view = nullptr;
};

TEST_F(PictureViewTest, PicturesAreShrunkNeverEnlargedCentredAndFramed)
{
    struct Case {
        int w, h;
        // Picture pixels for one view pixel: the larger of w / 480 and h / 400, but not below 1.
        // For 1920 x 1080 that is the larger of 4.0 and 2.7.
        double scale;
        RECT display;
    };
    // The picture's size is divided by the scale and the rest is split evenly, rounding down. 1080
    // / 4 = 270 leaves 130 rows, so the top is 65 and the bottom 335. 400 / 3 gives 133 columns
    // and leaves 347, so the left is 173 and the right 306.
    const Case cases[] = {
        {1920, 1080, 4.0, {0, 65, 480, 335}},   // wider than the view: width decides
        {200, 100, 1.0, {140, 150, 340, 250}},  // smaller: its own size
        {400, 1200, 3.0, {173, 0, 306, 400}},   // taller: height decides, 133 wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        view->setPicture(png(c.w, c.h, 0xFF000000 | kBlue));
        // The view is painted before scale and displayRect are read, so the numbers checked are
        // the ones that go with these pixels.
        Rendered image(view->Handle(), 480, 400);
        EXPECT_DOUBLE_EQ(view->scale, c.scale);
        const RECT& d = view->displayRect;
        EXPECT_EQ(d.left, c.display.left);
        EXPECT_EQ(d.top, c.display.top);
        EXPECT_EQ(d.right, c.display.right);
        EXPECT_EQ(d.bottom, c.display.bottom);
        // Inside the silver frame the picture, outside the background.
        EXPECT_EQ(image.at(d.left, d.top), kSilver);
        // The right and bottom edges are exclusive and the frame is one pixel wide. For the wide
        // picture (479, 334) is still frame and (478, 333) is already picture.
        EXPECT_EQ(image.at(d.right - 1, d.bottom - 1), kSilver);
        EXPECT_EQ(image.at(d.left + 1, d.top + 1), kBlue);
        EXPECT_EQ(image.at(d.right - 2, d.bottom - 2), kBlue);
        EXPECT_EQ(image.at((d.left + d.right) / 2, (d.top + d.bottom) / 2), kBlue);
        // A picture that fills one direction has no background on that side to probe: the wide one
        // starts at column 0, the tall one at row 0. The small one is checked on both sides.
        if (d.top > 0)
            EXPECT_EQ(image.at(240, d.top - 1), kWhite);
        if (d.left > 0)
            EXPECT_EQ(image.at(d.left - 1, 200), kWhite);
    }
}

TEST_F(PictureViewTest, AResizedViewPaintsAllOfItselfAgain)
{
    // The fit follows the size, so the part the system keeps on growing or
    // shrinking would show the old fit beside the new one.
    view->setPicture(png(1920, 1080, 0xFF000000 | kBlue));
    // Lets the first paint finish, so that the resizes below start from a view that is up to date.
    pumpMessages();
    // The first size grows the height alone; the second then shrinks both directions, where the
    // system by itself has no newly uncovered part to repaint.
    for (const SIZE size : {SIZE{480, 460}, SIZE{400, 300}}) {
        // Empties the update region, so whatever is found in it below was put there by setBounds.
        ValidateRect(view->Handle(), nullptr);
        view->setBounds(0, 0, size.cx, size.cy);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        // Read before messages are pumped, since the paint they bring would empty the region
        // again. GetUpdateRgn fills an existing region, hence the empty one created first.
        GetUpdateRgn(view->Handle(), update, FALSE);
        // Both probes lie inside the old size as well as the new one. An update limited to the
        // newly uncovered strip would miss them, so they are found only when the whole view was
        // invalidated.
        EXPECT_TRUE(PtInRegion(update, 1, 1)) << size.cx << " x " << size.cy;
        EXPECT_TRUE(PtInRegion(update, size.cx / 2, size.cy / 2)) << size.cx << " x " << size.cy;
        DeleteObject(update);
        pumpMessages();
    }
}

TEST_F(PictureViewTest, OverlayIsDrawnOverThePictureAndAloneDecidesTheSize)
{
    struct Case {
        const char* name;
        int pictureW; // 0: no picture
        Gdiplus::ARGB overlay;
        // With the 200 x 100 picture at (140, 150) the overlay reaches to (240, 200): (150, 160)
        // lies in both, (300, 240) in the picture alone. Without a picture the overlay is centred
        // at (190, 175) and contains (240, 200).
        POINT probe;
        uint32_t seen;
    };
    // A smaller overlay covers the top-left part of the picture's rectangle.
    const Case cases[] = {
        {"opaque overlay over the picture", 200, 0xFF000000 | kRed, {150, 160}, kRed},
        {"see-through overlay", 200, 0x00000000, {150, 160}, kBlue},
        {"picture beyond the overlay", 200, 0xFF000000 | kRed, {300, 240}, kBlue},
        {"overlay only", 0, 0xFF000000 | kRed, {240, 200}, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One view serves all the cases, so the case without a picture has to take away the
        // picture of the case before it.
        view->setPicture(c.pictureW ? png(c.pictureW, 100, 0xFF000000 | kBlue) : nullptr);
        view->setOverlay(png(100, 50, c.overlay));
        Rendered image(view->Handle(), 480, 400);
        EXPECT_EQ(image.at(c.probe.x, c.probe.y), c.seen);
        if (!c.pictureW) {
            EXPECT_EQ(view->displayRect.left, 190) << "centred by the overlay's own 100 x 50";
            EXPECT_EQ(view->displayRect.top, 175);
            // One pixel left of the overlay. The picture of the earlier cases began at column 140
            // and would still colour this point if it had been kept.
            EXPECT_EQ(image.at(189, 200), kWhite);
        }
    }
}

TEST_F(PictureViewTest, ButtonsClickOnlyWhenReleasedInsideWhileEnabled)
{
    std::vector<int> clicks;
    for (int i = 0; i < 3; ++i) {
        TPictureView::Button b;
        b.hint = L"Button " + std::to_wstring(i);
        // The index is captured by value, so each handler reports its own button after the loop
        // variable has moved on.
        b.onClick = [&clicks, i](TPictureView*) { clicks.push_back(i); };
        view->buttons.push_back(b);
    }
    // Set on the view's own element: push_back stored a copy, and b is gone by now.
    view->buttons[1].enabled = false;
    view->hoverColor = RGB(0, 200, 0);
    view->pressedColor = RGB(200, 0, 0);
    HWND w = view->Handle();
    Rendered first(w, 480, 400); // lays the row out: 20 square from (5, 5)
    ASSERT_EQ(view->buttons[2].rect.left, 45);
    ASSERT_EQ(view->buttons[2].rect.bottom, 25);

    // The buttons touch: they span columns 5 to 25, 25 to 45 and 45 to 65, in rows 5 to 25 with
    // the far edges exclusive. So (64, 24) is the last pixel of the third button and (65, 10) is
    // already outside, while (30, 10) hits the disabled second one.
    struct Case {
        const char* name;
        POINT down, up;
        std::vector<int> clicks;
    };
    const Case cases[] = {
        {"inside", {10, 10}, {12, 12}, {0}},
        {"released outside", {10, 10}, {200, 200}, {}},
        {"released on the next button", {10, 10}, {30, 10}, {}},
        {"disabled", {30, 10}, {30, 10}, {}},
        {"third", {50, 20}, {64, 24}, {2}},
        {"right edge is outside", {65, 10}, {65, 10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        // SendMessageW returns after the view has handled the message, so the clicks can be
        // compared without pumping.
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.down.x, c.down.y));
        SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(c.up.x, c.up.y));
        EXPECT_EQ(clicks, c.clicks);
        // The pressed state has to go on a release outside as well, or the button would stay drawn
        // as held down and the next case would start from it.
        for (const auto& b : view->buttons)
            EXPECT_FALSE(b.pressed);
    }

    // Hover and press feedback: the fill, and the hint under the button.
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(view->buttons[0].hovered);
    {
        Rendered hovered(w, 480, 400);
        // Three pixels inside the first button, which starts at (5, 5). The button at (28, 8) is
        // probed below at the same offset.
        EXPECT_EQ(hovered.colour(8, 8), static_cast<uint32_t>(RGB(0, 200, 0)));
        const RECT h = view->buttons[0].hintRect;
        // Five pixels below the buttons, whose bottom edge is 25. The width depends on the font,
        // so it has only a lower bound.
        EXPECT_EQ(h.top, 30);
        EXPECT_GT(h.right - h.left, 10);
        EXPECT_EQ(hovered.at(h.left + 1, h.top + 1), kWhite);
    }
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    {
        Rendered pressed(w, 480, 400);
        EXPECT_EQ(pressed.colour(8, 8), static_cast<uint32_t>(RGB(200, 0, 0)));
    }
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // A hovered disabled button keeps the white fill and shows no hint.
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    {
        Rendered disabled(w, 480, 400);
        EXPECT_EQ(disabled.at(28, 8), kWhite);
        EXPECT_EQ(disabled.at(view->buttons[1].hintRect.left + 2, view->buttons[1].hintRect.top + 2), kWhite)
            << "background only";
    }
    // Leaving the view unhovers every button.
    view->Perform(vcl::CM_MOUSELEAVE);
    for (const auto& b : view->buttons)
        EXPECT_FALSE(b.hovered);
}

TEST_F(PictureViewTest, AClickHandlerMayFreeTheView)
{
    TPictureView::Button b;
    // Deletes the view while the view is still calling this handler, and with it the button list
    // that holds the handler. After the call the view may touch neither its members nor the
    // button.
    b.onClick = [](TPictureView* sender) { delete sender; };
    view->buttons.push_back(b);
    // Kept beforehand, because the view can no longer be asked for its handle once the click has
    // freed it.
    HWND w = view->Handle();
    // The paint gives the button its rectangle; without it the click at (10, 10) would have no
    // button to hit.
    Rendered layout(w, 480, 400);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    pumpMessages();
    EXPECT_FALSE(IsWindow(w));
}

// ---- In the topics window

namespace fs = std::filesystem;

class TopicsFrameTest : public LoadedPluginTest {
protected:
    static void SetUpTestSuite() { dx::initialize(); }

    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        fs::create_directories(plugin->dataFolder());
        config = plugin->dataFolder() + L"topics.cfg";
        // Removed before the plugin loads, so that settings left by another test do not decide how
        // this window opens.
        removeConfig();
        // The colours are set before the plugin loads and the window is made, so the window finds
        // them when it first asks the host.
        host::state().guiColors[6] = kBackground;
        host::state().guiColors[14] = kPressed;
        host::state().guiColors[18] = kHover;
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        // Kept in step by hand with the load and unload calls: a test that unloads the plugin
        // itself sets it to false, so that the teardown does not take it for loaded.
        loaded = true;
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // window without checking it.
        ASSERT_NE(_frm_topics, nullptr);
        window = _frm_topics;
    }

    void TearDown() override
    {
        // The base goes first: the settings are written when the window goes, and a file removed
        // before that could come back and reach the next test.
        LoadedPluginTest::TearDown();
        removeConfig();
        DestroyWindow(hostWindow);
    }

    void removeConfig()
    {
        std::error_code ignored;
        // The error_code overload does not throw, and a file that is not there is no failure.
        fs::remove(config, ignored);
    }

    // Every pixel of the view in the host's background colour 6.
    bool backgroundOnly()
    {
        TPictureView& v = *window->picture().view();
        Rendered image(v.Handle(), v.Width(), v.Height());
        // Samples every third pixel in both directions. A 60 x 40 picture still covers 20 columns
        // and at least 13 rows of samples, so it cannot be missed, though a single stray pixel
        // could. A view without any area would pass, which is why another test checks its size.
        for (int y = 0; y < v.Height(); y += 3)
            for (int x = 0; x < v.Width(); x += 3)
                if (image.colour(x, y) != kBackground)
                    return false;
        return true;
    }

    // Red and blue differ in all three colours, so a mix-up of TColor and 0x00RRGGBB fails the
    // comparison: this one is 0xC8F0FA as a TColor and 0xFAF0C8 the other way.
    static constexpr uint32_t kBackground = RGB(250, 240, 200); // TColor
    static constexpr uint32_t kHover = RGB(10, 200, 30);
    static constexpr uint32_t kPressed = RGB(200, 20, 90);

    HWND hostWindow = nullptr;
    std::wstring config;
    Tfrm_topics* window = nullptr;
};

TEST_F(TopicsFrameTest, ViewFillsThePicturePanelInTheHostColours)
{
    TPictureView& v = *window->picture().view();
    EXPECT_EQ(v.Parent(), window->picture().panel());
    EXPECT_EQ(v.Align(), vcl::alClient);
    EXPECT_TRUE(v.Visible());
    EXPECT_EQ(v.images, named<vcl::TImageList>(*window, L"imagesNormal"));
    EXPECT_TRUE(v.buttons.empty());
    // Lower bounds only, as the exact size comes from the window's layout. They also keep
    // backgroundOnly below from passing on an empty view.
    EXPECT_GT(v.Width(), 300);
    EXPECT_GT(v.Height(), 100);
    EXPECT_EQ(static_cast<uint32_t>(v.hoverColor), kHover);
    EXPECT_EQ(static_cast<uint32_t>(v.pressedColor), kPressed);
    EXPECT_TRUE(backgroundOnly());
}

TEST_F(TopicsFrameTest, PicturesThatCannotBeShownLeaveTheBackgroundOnly)
{
    vcl::MemoryStream good(makePng(60, 40, 0xFF000000 | kBlue));
    window->picture().show(&good, nullptr);
    EXPECT_FALSE(backgroundOnly());
    // The view holds the caller's pointer itself, so a stream has to live for as long as it is
    // shown.
    EXPECT_EQ(window->picture().view()->stream, &good);

    std::vector<uint8_t> cut = makePng(60, 40);
    // Half of the file keeps the signature and the start of the data, so reading begins well and
    // fails later. The 200 equal bytes below fail at the signature.
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> notPng(200, 0x41);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut short", cut},
        {"not a PNG", notPng},
        {"zero height", pngHeaderOnly(100, 0)},
        {"zero width", pngHeaderOnly(0, 100)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows a good picture first, so that a bad one that merely left the old picture standing
        // would be noticed.
        window->picture().show(&good, nullptr);
        vcl::MemoryStream bad(c.bytes);
        window->picture().show(&bad, nullptr);
        EXPECT_EQ(window->picture().view()->stream, &bad) << "kept for the owner all the same";
        EXPECT_TRUE(backgroundOnly()) << "no picture and no frame of the one before";
        window->picture().show(nullptr, &bad);
        EXPECT_TRUE(backgroundOnly());
    }
}

TEST_F(TopicsFrameTest, ForgettingTheTopicsForgetsTheStreamThePictureAndTheOverlay)
{
    vcl::MemoryStream picture(makePng(60, 40, 0xFF000000 | kBlue));
    vcl::MemoryStream overlay(makePng(60, 40, 0xFF000000 | kRed));
    window->picture().show(&picture, &overlay);
    EXPECT_FALSE(backgroundOnly());
    EXPECT_EQ(picture.position(), 0) << "the caller's stream is read, not moved";
    // Both streams are still alive here, so the null pointers below come from the call and not
    // from the streams' end.
    window->forgetTopics();
    EXPECT_EQ(window->picture().view()->stream, nullptr);
    EXPECT_EQ(window->picture().view()->picture(), nullptr);
    EXPECT_EQ(window->picture().view()->overlay(), nullptr) << "no comment of the old container may show";
    EXPECT_TRUE(backgroundOnly());
}

// ---- The window's button painters

TEST(TopicsButtonPainters, ArrowSitsCentredInTheDropDownStrip)
{
    struct Case {
        RECT client;
        int dropDownWidth;
        bool vertical;
        RECT arrow;
    };
    // The arrow is 5 x 4. In a 40 x 25 button the strip covers columns 25 to 40, so the arrow
    // starts at 25 + (15 - 5) / 2 = 30. Halves round down along the strip, as 5.5 to 5 in the
    // third row (35 + 5 = 40), and up across it, as 10.5 to 11 in the first row and 13.5 to 14 in
    // the third.
    const Case cases[] = {
        {{0, 0, 40, 25}, 15, false, {30, 11, 35, 15}},
        {{0, 0, 40, 25}, 10, false, {32, 11, 37, 15}},
        {{0, 0, 32, 50}, 15, true, {14, 40, 19, 44}},
        {{0, 0, 33, 51}, 10, true, {14, 44, 19, 48}},
    };
    for (const Case& c : cases) {
        const RECT a = dropDownArrowRect(c.client, c.dropDownWidth, c.vertical);
        EXPECT_EQ(a.left, c.arrow.left) << c.client.right << (c.vertical ? " vertical" : "");
        EXPECT_EQ(a.top, c.arrow.top) << c.client.right << (c.vertical ? " vertical" : "");
        EXPECT_EQ(a.right, c.arrow.right);
        EXPECT_EQ(a.bottom, c.arrow.bottom);
    }
}

TEST_F(TopicsFrameTest, MenuButtonHoveredAndPressedShowsTheHostFillAndItsArrow)
{
    // The button is drawn by the bar and takes its mouse through the bar's window, so messages and
    // pixels below are in the bar's coordinates.
    KS_Panel& bar = *window->list().buttonBar();
    KS_custom_button& sort = *windowButton(*window, L"buttonSort");
    ASSERT_TRUE(sort.hasDropDown());
    const RECT b = sort.BoundsRect();
    RECT arrow = dropDownArrowRect(sort.ClientRect(), sort.DropDownWidth, sort.Vertical);
    // The arrow is worked out in the button's own coordinates and moved to where the button lies
    // on the bar.
    OffsetRect(&arrow, b.left, b.top);
    const uint32_t arrowColour = 0x404040; // the skin's arrow, not hot

    // The arrow points down: both ends of its top row are coloured, while the left end of its
    // bottom row already shows the fill.
    auto check = [&](const Rendered& image, uint32_t fill, const char* state) {
        EXPECT_EQ(image.colour(b.left + 1, b.top + 1), fill) << state;
        EXPECT_EQ(image.colour(b.right - 2, b.bottom - 2), fill) << state;
        EXPECT_EQ(image.at(arrow.left, arrow.top), arrowColour) << state << ": the arrow's top row";
        EXPECT_EQ(image.at(arrow.right - 1, arrow.top), arrowColour) << state;
        EXPECT_EQ(image.colour(arrow.left, arrow.top - 1), fill) << state << ": nothing above the arrow";
        EXPECT_EQ(image.colour(arrow.left, arrow.bottom - 1), fill) << state << ": a triangle, not a box";
    };
    const POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    SendMessageW(bar.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    {
        Rendered hovered(bar.Handle(), bar.Width(), bar.Height());
        check(hovered, kHover, "hovered");
    }

    // Moves the mouse off the button, so that its hover ends before another window's button is
    // tried.
    SendMessageW(bar.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(b.right + 50, b.bottom + 50));

    // The window's buttons open their menus at once and are never seen held
    // down; a split menu button of another window is, while the mouse is
    // held on its main part.
    vcl::TForm form;
    form.Position = vcl::poDesigned;
    form.setBounds(10, 10, 200, 100);
    vcl::TPopupMenu menu(&form);
    // The form is the button's owner and frees it, so the test does not delete it.
    auto* split = new KS_custom_button(&form);
    split->setBounds(10, 10, 60, 24);
    split->setParent(&form);
    split->setPopupMenu(&menu);
    form.Show();
    pumpMessages();
    RECT splitArrow = dropDownArrowRect(split->ClientRect(), split->DropDownWidth, false);
    OffsetRect(&splitArrow, 10, 10);
    // The button spans (10, 10) to (70, 34) with the strip at its right end: (20, 20) is on the
    // main part, and (65, 15) further down is on the strip.
    SendMessageW(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    SendMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    {
        Rendered pressed(form.Handle(), 100, 50);
        EXPECT_EQ(pressed.colour(11, 11), kPressed);
        EXPECT_EQ(pressed.colour(68, 32), kPressed);
        EXPECT_EQ(pressed.at(splitArrow.left, splitArrow.top), arrowColour);
        EXPECT_EQ(pressed.colour(splitArrow.left, splitArrow.top - 1), kPressed);
    }
    // Released outside the button, so the press ends without a click.
    SendMessageW(form.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    // Over the drop-down strip the arrow is drawn hot.
    SendMessageW(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(65, 15));
    ASSERT_TRUE(split->dropDownHot);
    {
        Rendered hot(form.Handle(), 100, 50);
        EXPECT_EQ(hot.colour(11, 11), kHover);
        EXPECT_EQ(hot.at(splitArrow.left, splitArrow.top), 0x000000u);
    }
}

TEST_F(TopicsFrameTest, NothingPaintsThroughTheWindowAfterItIsGone)
{
    testing_controls::PoisonedHeap poisoned;
    ASSERT_TRUE(KS_custom_button::m_draw_hover);
    plugin->on_plugin_unload();
    loaded = false;
    ASSERT_EQ(_frm_topics, nullptr);
    // The painters are static members shared by all buttons of the class. One left behind by the
    // window would be called for any button painted later, with the window already freed.
    EXPECT_FALSE(KS_custom_button::m_draw_normal);
    EXPECT_FALSE(KS_custom_button::m_draw_hover);
    EXPECT_FALSE(KS_custom_button::m_draw_down);
    EXPECT_EQ(KS_standard_grid::CheckboxImages.images, nullptr);
    EXPECT_EQ(g_windowsGeometry, nullptr);

    // A button of another window, hovered and painted later.
    vcl::TForm form;
    form.Position = vcl::poDesigned;
    form.setBounds(10, 10, 200, 100);
    auto* button = new KS_custom_button(&form);
    button->setBounds(10, 10, 60, 24);
    button->setParent(&form);
    form.Show();
    pumpMessages();
    // The window's painters ask the host for their colours, so an unchanged count after the hover
    // and the paint shows that none of them ran.
    const size_t asked = host::callNames({"get_gui_color"}).size();
    SendMessageW(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    Rendered image(form.Handle(), 100, 50);
    EXPECT_EQ(host::callNames({"get_gui_color"}).size(), asked) << "no painter of the freed window ran";
}

// ---- Colours by theme, and the export quality items

TEST_F(TopicsFrameTest, HostThemeGivesTheMenusRibbonStyleAndAccent)
{
    struct Case {
        int32_t theme;
        TdxRibbonStyle style;
        TdxRibbonColorSchemeAccent accent;
    };
    // The order matters: theme 3 expects the style and accent that theme 2 has just set.
    const Case cases[] = {{0, rs2013, rcsaBlue}, {1, rs2007, rcsaBlue}, {2, rs2010, rcsaYellow}, {3, rs2010, rcsaYellow}};
    for (const Case& c : cases) {
        host::state().theme = c.theme; // 3: a theme the window does not know keeps what it had
        // A different colour for each theme, as 0x04080C for theme 3, so the check also shows that
        // the background follows the host where the style stays as it was.
        host::state().guiColors[6] = 0x010203 * (c.theme + 1);
        window->applyHostColors();
        const TdxRibbon& ribbon = *named<TdxRibbon>(*window, L"ribbon");
        EXPECT_EQ(ribbon.Style, c.style) << c.theme;
        EXPECT_EQ(ribbon.ColorSchemeAccent, c.accent) << c.theme;
        EXPECT_EQ(static_cast<uint32_t>(window->picture().view()->backgroundColor), 0x010203u * (c.theme + 1));
    }
}

TEST_F(TopicsFrameTest, QualityItemsAreOneRadioGroupThatTheSettingsKeep)
{
    KS_custom_button& settingsButton = *window->comments().settingsButton();
    const RECT b = settingsButton.BoundsRect();
    const HWND bar = window->comments().buttonBar()->Handle();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    pumpMessages();
    TdxRibbonPopupMenu& menu = *named<TdxRibbonPopupMenu>(*window, L"popupSettings");
    ASSERT_FALSE(menu.openWindows().empty()) << "the settings button opens its menu";
    ASSERT_TRUE(clickMenuItem(menu, named<TdxBarSubItem>(*window, L"buttonImagesQualityExcel"))) << "the item shows";
    ASSERT_EQ(menu.openWindows().size(), 2u) << "the quality sub-menu opens";

    TdxBarButton* const items[] = {menuItem(*window, L"buttonImagesLowQualityExcel"),
                                   menuItem(*window, L"buttonImagesMediumQualityExcel"),
                                   menuItem(*window, L"buttonImagesHighQualityExcel")};
    // High first, then Low: the second choice has to release the first, and it leaves Low as the
    // value expected in the stored settings below.
    for (int chosen : {2, 0}) {
        ASSERT_TRUE(clickMenuItem(menu, items[chosen])) << "the item shows";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[i]->Down(), i == chosen) << "chosen " << chosen << ", item " << i;
        EXPECT_EQ(menu.openWindows().size(), 2u) << "a check item keeps its menu open";
    }
    menu.CloseUp();

    // Written when the window goes, and marked again in the next one.
    plugin->on_plugin_unload();
    // Read from the file while the plugin is unloaded, so the value cannot come from a live
    // settings object.
    EXPECT_EQ(Stored<Settings>(config).ExcelImagesExportQuality, ImagesExportQuality::Low);
    plugin->on_plugin_load(kHandle, 0, hostWindow);
    showTopicsWindow(*plugin, nullptr, false);
    pumpMessages();
    ASSERT_NE(_frm_topics, nullptr);
    // Looked up again in the new window: window, menu and items still point into the one that went
    // with the unload.
    EXPECT_TRUE(menuItem(*_frm_topics, L"buttonImagesLowQualityExcel")->Down());
    EXPECT_FALSE(menuItem(*_frm_topics, L"buttonImagesMediumQualityExcel")->Down());
}

} // namespace
