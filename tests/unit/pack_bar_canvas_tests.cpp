// The component pack's GDI+ canvas and its docked tool bar with the items
// only tool bars show.
#include "Control_fixture.h"
#include "Png_fixture.h"

#include "platform/dx/Dx_bar.h"
#include "platform/dx/Gp_canvas.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Actions.h"

#include <memory>

namespace {

using testing_controls::HeldKeys;
using testing_controls::pumpMessages;

// Pixels are laid out as 0xAARRGGBB, and the narrowing cast keeps the lowest byte left after the
// shift: 0x80FF0000 gives alpha 128, red 255 and blue 0.
uint8_t alphaOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }
uint8_t redOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
uint8_t blueOf(uint32_t argb) { return static_cast<uint8_t>(argb); }

using GpCanvasTest = GdiplusTest;

TEST_F(GpCanvasTest, DashedFractionalTranslucentLineLeavesGapsAndPartialAlpha)
{
    dx::TdxGPCanvas canvas(200, 20);
    ASSERT_TRUE(canvas.valid());
    canvas.setHighQuality();
    canvas.line(0, 10, 200, 10, dx::GpPen{vcl::clRed, 2.9f, dx::GpDash::dash, 128});

    int inked = 0, gaps = 0;
    uint8_t strongest = 0;
    // Two columns at either end are left out, so inked and gaps add up to 196.
    for (int x = 2; x < 198; ++x) {
        const uint32_t p = canvas.pixel(x, 10);
        if (alphaOf(p) > 0) {
            ++inked;
            strongest = std::max(strongest, alphaOf(p));
            // This holds only while pixel() returns straight colour: premultiplied by an alpha of
            // 128, full red would read about 128. The blue bound also catches swapped channels.
            EXPECT_GT(redOf(p), 200) << x;
            EXPECT_LT(blueOf(p), 60) << x;
        } else {
            ++gaps;
        }
    }
    EXPECT_GT(inked, 40);
    EXPECT_GT(gaps, 20) << "a dashed line has gaps";
    // Only the strongest pixel is compared, since the smoothed ends of the dashes are fainter than
    // the pen.
    EXPECT_NEAR(strongest, 128, 12) << "the pen's alpha, not opaque";
    // 2.9 pixels wide around y = 10: nothing three pixels away.
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(alphaOf(canvas.pixel(x, 14)), 0) << x;
}

TEST_F(GpCanvasTest, PicturesDecodeDrawAndEncodeAtTheirSize)
{
    const auto bytes = makePng(30, 20, 0xff00ff00);
    const auto png = png::PngImage::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(png);
    const auto picture = dx::GpPicture::decode(*png);
    ASSERT_TRUE(picture);
    dx::TdxGPCanvas canvas(60, 40);
    // The target is 30 x 20, the picture's own size, so nothing is scaled and the colour can be
    // compared exactly. The pixel at (5, 5) lies outside it and shows that an untouched canvas is
    // transparent.
    canvas.drawPicture(*picture, RECT{10, 10, 40, 30});
    EXPECT_EQ(canvas.pixel(15, 15), 0xff00ff00u);
    EXPECT_EQ(alphaOf(canvas.pixel(5, 5)), 0);
    // The encoded picture takes the canvas's 60 x 40, not the 30 x 20 drawn on it.
    const auto out = canvas.png();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 60);
    EXPECT_EQ(out->height(), 40);
}

class DockedBarTest : public GdiplusTest {
protected:
    void SetUp() override
    {
        form = std::make_unique<vcl::TForm>();
        form->setBounds(0, 0, 600, 200);
        manager = new TdxBarManager(form.get());
        dock = new TdxBarDockControl(form.get(), manager);
        dock->setParent(form.get());
        for (int i = 0; i < 2; ++i) {
            checks[i] = new TdxBarButton(form.get());
            checks[i]->setBarManager(manager);
            checks[i]->Caption = i ? L"Second" : L"First";
            checks[i]->ButtonStyle = bsChecked;
            // Sharing a group makes pressing one button release the other; AllowAllUp lets a
            // second click release the pressed one too.
            checks[i]->GroupIndex = 1;
            checks[i]->AllowAllUp = true;
            checks[i]->ShortCut = vcl::ShortCut(i ? 'S' : 'F', vcl::ssCtrl);
            dock->ItemLinks.Add(checks[i]);
        }
        // The form hands shortcut keys to the manager, whose answer tells the form whether the key
        // was used up.
        form->OnShortCut = [this](WORD key, vcl::TShiftState shift, bool& handled) {
            handled = barManagerShortCut(*manager, key, shift);
        };
        form->Show();
        pumpMessages();
    }

    // Clicks the middle of the item. The dock's itemRect is in its client coordinates, so the
    // point goes into the message unconverted; the pump makes sure the handlers have run on
    // return.
    void click(TdxBarItem* item)
    {
        const RECT r = dock->itemRect(item);
        const LPARAM p = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(dock->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, p);
        PostMessageW(dock->Handle(), WM_LBUTTONUP, 0, p);
        pumpMessages();
    }

    // The objects behind the raw pointers below have the form as their owner and are freed with
    // it.
    std::unique_ptr<vcl::TForm> form;
    TdxBarManager* manager = nullptr;
    TdxBarDockControl* dock = nullptr;
    TdxBarButton* checks[2]{};
};

TEST_F(DockedBarTest, ShortcutsAndClicksPressCheckButtonsThatMayAllBeUp)
{
    // The key message carries only the 'S', so Ctrl has to count as held while it is handled; here
    // it stays held to the end of the test.
    HeldKeys ctrl({VK_CONTROL});
    PostMessageW(form->Handle(), WM_KEYDOWN, 'S', 1);
    pumpMessages();
    EXPECT_TRUE(checks[1]->Down());
    click(checks[0]);
    EXPECT_TRUE(checks[0]->Down());
    EXPECT_FALSE(checks[1]->Down());
    click(checks[0]);
    EXPECT_FALSE(checks[0]->Down()) << "all may be up";
    // Second is already up here, so a shortcut that still worked would press it and fail the
    // check.
    checks[1]->Enabled = false;
    PostMessageW(form->Handle(), WM_KEYDOWN, 'S', 1);
    pumpMessages();
    EXPECT_FALSE(checks[1]->Down()) << "a disabled item ignores its shortcut";
}

TEST_F(DockedBarTest, DropDownComboAndTrackBarReachTheirHandlers)
{
    auto* menu = new TdxBarCustomPopupMenu(form.get());
    auto* choice = new TdxBarButton(form.get());
    choice->Caption = L"Choice";
    menu->ItemLinks.Add(choice);
    auto* dropDown = new TdxBarDropDownButton(form.get());
    dropDown->setBarManager(manager);
    dropDown->Caption = L"Size";
    dropDown->DropDownMenu = menu;
    int dropDownClicks = 0;
    // This handler and those below refer to locals, so they may run only until the test body ends.
    dropDown->OnClick = [&](vcl::TComponent*) { ++dropDownClicks; };
    auto* combo = new TdxBarColorCombo(form.get());
    combo->setBarManager(manager);
    vcl::TColor changedTo = -1;
    int closeUps = 0;
    combo->OnChange = [&](vcl::TComponent*) { changedTo = combo->Color(); };
    combo->OnCloseUp = [&](vcl::TComponent*) { ++closeUps; };
    auto* slider = new TcxTrackBar(form.get());
    slider->Properties.Min = 1;
    slider->Properties.Max = 200;
    int sliderChanges = 0;
    slider->Properties.OnChange = [&](vcl::TComponent*) { ++sliderChanges; };
    auto* container = new TdxBarControlContainerItem(form.get());
    container->Control = slider;
    // The slider becomes a child of the dock, which puts its Left in the same coordinates as the
    // container's itemRect.
    slider->setParent(dock);
    dock->ItemLinks.Add(dropDown);
    dock->ItemLinks.Add(container);
    dock->ItemLinks.Add(combo);
    dock->setRightAligned(combo);
    // These items joined after SetUp showed the dock, so a repaint is pumped through before their
    // rectangles are read.
    dock->invalidate();
    pumpMessages();

    const RECT comboRect = dock->itemRect(combo);
    EXPECT_EQ(comboRect.right, dock->ClientWidth() - 2) << "at the right end";

    click(dropDown);
    EXPECT_EQ(dropDownClicks, 1);
    EXPECT_FALSE(menu->openWindows().empty()) << "the drop-down opened its menu";
    // Closed before the next click, because an open menu holds the mouse.
    menu->CloseUp();

    click(combo);
    ASSERT_FALSE(combo->list().openWindows().empty());
    RECT item{};
    TdxBarItem* green = combo->list().ItemLinks.Items(3)->Item;
    ASSERT_TRUE(combo->list().itemRect(green, item));
    HWND list = combo->list().openWindows().front();
    POINT inList{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // Unlike the dock's, a menu's itemRect is in screen coordinates, while mouse messages carry
    // client ones.
    ScreenToClient(list, &inList);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inList.x, inList.y));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(inList.x, inList.y));
    pumpMessages();
    EXPECT_EQ(changedTo, vcl::clGreen);
    EXPECT_EQ(closeUps, 1);

    const RECT sliderRect = dock->itemRect(container);
    EXPECT_EQ(slider->Left(), sliderRect.left) << "the container places its control";
    PostMessageW(slider->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(slider->Width() - 2, 5));
    PostMessageW(slider->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(slider->Width() - 2, 5));
    pumpMessages();
    // A press two pixels from the right end takes the slider to Max, and press and release
    // together report a single change.
    EXPECT_EQ(slider->Position(), 200);
    EXPECT_EQ(sliderChanges, 1);
}

} // namespace
