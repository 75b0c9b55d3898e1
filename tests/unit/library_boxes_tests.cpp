// The library's caption panel, image button, group boxes and sum panel, on
// real windows with posted input.
#include "Control_fixture.h"

#include "controls/Ks_button.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_check_group.h"
#include "controls/Ks_label_group.h"
#include "controls/Ks_sum_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// Packs client coordinates the way mouse messages carry them, x in the low word and y in the high
// word: at(50, 10) is 0x000A0032.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// A left click at a client point of the control, the cursor put there for
// the click and back afterwards (other tests hover with posted moves).
void click(vcl::TWinControl* control, int x, int y)
{
    POINT before{0, 0};
    GetCursorPos(&before);
    // The cursor is set in screen coordinates while the posted messages carry client ones, so the
    // same point is needed in both forms.
    const POINT screen = control->ClientToScreen(POINT{x, y});
    SetCursorPos(screen.x, screen.y);
    // Down and up are both queued before the pump, so the control gets the whole click in one go.
    // The up message carries no MK_LBUTTON because the button is no longer held by then.
    PostMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
    PostMessageW(control->Handle(), WM_LBUTTONUP, 0, at(x, y));
    pumpMessages();
    SetCursorPos(before.x, before.y);
    // Moving the cursor back can queue messages of its own; they are drained here so that the
    // caller's checks don't run with them pending.
    pumpMessages();
}

// A 16 x 16 opaque square of one colour (0x00RRGGBB) in a new list.
int addSquare(vcl::TImageList& list, uint32_t rgb)
{
    // Full alpha makes the premultiplied value equal to the plain colour, so rgb needs no scaling.
    const std::vector<uint32_t> pixels(16 * 16, 0xFF000000u | rgb);
    // Callers ignore the result and rely on order instead: the first square added to a list is
    // image 0, the second image 1.
    return list.addPremultiplied(pixels.data(), 16, 16);
}

// Whether any pixel of the rectangle has the colour (TColor order).
bool anyPixel(const Rendered& image, RECT r, uint32_t colour)
{
    // Right and bottom are exclusive, as usual for a RECT: {3, 1, 19, 23} covers columns 3 to 18
    // and rows 1 to 22. An empty rectangle gives false.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (image.colour(x, y) == colour)
                return true;
    return false;
}

// The leftmost column with the colour within the rows; -1 when none.
int leftmost(const Rendered& image, uint32_t colour, int top, int bottom, int width)
{
    // Columns form the outer loop, so the first hit is the leftmost one whichever row it lies in.
    for (int x = 0; x < width; ++x)
        for (int y = top; y < bottom; ++y)
            if (image.colour(x, y) == colour)
                return x;
    return -1;
}

// Measures on a memory DC of its own, so the expected sizes in the tests don't come from the
// control being tested.
SIZE textSize(const vcl::TFont& font, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{0, 0};
    {
        // The inner scope ends the canvas's life before DeleteDC; otherwise its destructor would
        // run on a DC that no longer exists.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        size = canvas.TextExtent(text);
    }
    DeleteDC(dc);
    return size;
}

// Adds nothing to ControlTest; it only gives these tests a suite name of their own.
class LibraryBoxes : public ControlTest {};

} // namespace

// ---- Caption panel

TEST_F(LibraryBoxes, CaptionPanelCollapsesToItsBarAndExpandsBack)
{
    auto* panel = add<KS_CaptionPanel>(nullptr, {10, 10, 200, 150});
    auto* child = add<KS_Panel>(panel, {5, 40, 50, 30});
    auto* hiddenByProgram = add<KS_Panel>(panel, {60, 40, 50, 30});
    // Hidden before the collapse, so the panel has to tell this child from the ones it hides
    // itself.
    hiddenByProgram->Hide();
    auto* goneWhileCollapsed = add<KS_Panel>(panel, {120, 40, 50, 30});
    panel->setAutoSize(true);
    panel->Handle();
    int clicks = 0;
    panel->OnClick = [&](vcl::TComponent*) { ++clicks; };

    // Row 10 lies in the bar. The collapsed height of 23 is the bar's 22 rows plus one, just as a
    // bar set to 30 gives 31 in the stored-collapsed test below.
    click(panel, 50, 10);
    EXPECT_FALSE(panel->Expanded());
    EXPECT_EQ(panel->Height(), 23);
    // The collapse switches AutoSize off, and the later expand has to bring back the true set
    // above.
    EXPECT_FALSE(panel->AutoSize());
    EXPECT_FALSE(child->Visible());
    panel->setHeight(10);
    EXPECT_EQ(panel->Height(), 23) << "never below the bar while collapsed";
    EXPECT_EQ(clicks, 1);
    // Freed between collapse and expand: the expand that follows must show the hidden children
    // again without touching this one.
    delete goneWhileCollapsed;

    click(panel, 50, 10);
    EXPECT_TRUE(panel->Expanded());
    // The height from before the collapse returns; the setHeight(10) tried in between must not
    // have replaced it.
    EXPECT_EQ(panel->Height(), 150);
    EXPECT_TRUE(panel->AutoSize());
    EXPECT_TRUE(child->Visible());
    EXPECT_FALSE(hiddenByProgram->Visible()) << "only what the collapse hid comes back";
    panel->setHeight(10);
    EXPECT_EQ(panel->Height(), 10) << "no minimum once expanded";
    EXPECT_EQ(clicks, 2);
}

TEST_F(LibraryBoxes, CaptionPanelVetoesAndClicksBelowTheBarChangeNothingButStillClick)
{
    auto* panel = add<KS_CaptionPanel>(nullptr, {10, 10, 200, 150});
    panel->Handle();
    int clicks = 0;
    panel->OnClick = [&](vcl::TComponent*) { ++clicks; };
    bool asked = false;
    // The handler answers through the reference: leaving allow at false cancels the collapse, yet
    // OnClick is still expected to fire for the same click.
    panel->OnCollapse = [&](vcl::TComponent*, bool& allow) {
        asked = true;
        allow = false;
    };
    click(panel, 50, 10);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(panel->Expanded());
    EXPECT_EQ(panel->Height(), 150);
    EXPECT_EQ(clicks, 1);

    // With the veto gone, only the position can keep the panel open: row 40 is below the 23 rows
    // that make up the collapsed panel.
    panel->OnCollapse = nullptr;
    click(panel, 50, 40);
    EXPECT_TRUE(panel->Expanded()) << "below the bar";
    EXPECT_EQ(clicks, 2);

    // Collapsing from code works here because OnCollapse has been cleared; the click then meets
    // the OnExpand veto and the height stays at the bar's.
    panel->set_expanded(false);
    panel->OnExpand = [](vcl::TComponent*, bool& allow) { allow = false; };
    click(panel, 50, 10);
    EXPECT_FALSE(panel->Expanded());
    EXPECT_EQ(panel->Height(), 23);
}

TEST_F(LibraryBoxes, CaptionPanelStoredCollapsedComesUpCollapsed)
{
    auto* panel = add<KS_CaptionPanel>(nullptr, {10, 10, 200, 150});
    auto* child = add<KS_Panel>(panel, {5, 40, 50, 30});
    // Between beginLoading and Loaded the setters only store their values. Loaded applies them
    // together, so the collapse already uses the new caption height.
    panel->beginLoading();
    panel->set_caption_height(30);
    panel->set_expanded(false);
    EXPECT_EQ(panel->Height(), 150) << "only stored while loading";
    panel->Loaded();
    EXPECT_FALSE(panel->Expanded());
    // A bar of 30 plus one. The height of 150 from before Loaded is what expanding returns to.
    EXPECT_EQ(panel->Height(), 31);
    EXPECT_FALSE(child->Visible());
    panel->set_expanded(true);
    EXPECT_EQ(panel->Height(), 150);
}

TEST_F(LibraryBoxes, CaptionPanelBarFrameAndCaptionWithAndWithoutImages)
{
    // TColor keeps red in the lowest byte, so lo is a dark red and hi a pure green. Each sampled
    // pixel can then be matched to one colour role.
    const vcl::TColor lo = 0x000080, hi = 0x00FF00, face = 0xFFFFFF;
    vcl::TImageList images(form.get());
    addSquare(images, 0xFF0000); // red
    struct Case {
        bool withImages;
        int expandedImage;
        int captionFrom; // the caption's first column is at least this
        bool redImage;
    };
    // Having a list is what moves the caption, not having an image: 4 becomes 4 + 16 = 20 even
    // when the image index is -1.
    const Case cases[] = {{false, -1, 4, false}, {true, -1, 20, false}, {true, 0, 20, true}};
    for (const Case& c : cases) {
        auto* panel = add<KS_CaptionPanel>(nullptr, {0, 0, 200, 100});
        panel->Colors().setColor(KS_Colors::BorderLo, lo);
        panel->Colors().setColor(KS_Colors::BorderHi, hi);
        // Equal stops turn the gradient into flat white, so no blended shade can pass for the
        // caption's black or the image's red.
        for (int i : {KS_Colors::SelGradientHi, KS_Colors::SelGradientMid, KS_Colors::SelGradientLo})
            panel->Colors().setColor(i, face);
        panel->CaptionFont().setColor(vcl::clBlack);
        panel->setCaption(L"Wy caption");
        if (c.withImages)
            panel->setImages(&images);
        panel->set_images(1, c.expandedImage);
        panel->QuickRepaint = false;
        panel->setColor(0x808080);
        Rendered image(panel->Handle(), 200, 100);
        const int which = static_cast<int>(&c - cases);
        // The two borders run opposite ways: the panel's frame is lo at the left and hi at the
        // right, the bar one column further in is hi at the left and lo at the right.
        EXPECT_EQ(image.colour(0, 50), static_cast<uint32_t>(lo)) << which << ": the panel's frame";
        EXPECT_EQ(image.colour(199, 50), static_cast<uint32_t>(hi)) << which;
        EXPECT_EQ(image.colour(1, 10), static_cast<uint32_t>(hi)) << which << ": the bar's light edge";
        EXPECT_EQ(image.colour(198, 10), static_cast<uint32_t>(lo)) << which << ": the bar's dark edge";
        EXPECT_EQ(image.colour(100, 60), 0x808080u) << which << ": the body";
        // Only rows 2 to 21, inside the bar, are searched. A missing caption gives -1 and fails
        // the lower bound below.
        const int text = leftmost(image, 0x000000, 2, 22, 200);
        EXPECT_GE(text, c.captionFrom) << which;
        EXPECT_LT(text, c.captionFrom + 6) << which;
        // The square was added as 0xFF0000 in RGB order and reads back as 0x0000FF in TColor
        // order.
        EXPECT_EQ(anyPixel(image, {3, 1, 19, 23}, 0x0000FF), c.redImage) << which;
        delete panel;
    }
}

TEST_F(LibraryBoxes, CaptionPanelOutlivesItsImageListAndKeepsABarBitmap)
{
    auto* images = new vcl::TImageList(form.get());
    addSquare(*images, 0xFF0000);
    auto* panel = add<KS_CaptionPanel>(nullptr, {0, 0, 200, 100});
    panel->setImages(images);
    panel->set_images(1, 0);
    // The list goes first while image 0 is still selected, so the panel must drop its pointer by
    // itself and paint without an image.
    delete images;
    EXPECT_EQ(panel->Images(), nullptr);
    Rendered image(panel->Handle(), 200, 100); // paints without the list
    EXPECT_FALSE(anyPixel(image, {3, 1, 19, 23}, 0x0000FF));

    panel->set_caption_height(0);
    EXPECT_EQ(panel->barBitmap().Height(), 1);
    // The bar is two columns narrower than the panel, which would make it 1 - 2 = -1 here; the
    // bitmap has to stop at 1, as it does for a caption height of 0.
    panel->setWidth(1);
    pumpMessages();
    EXPECT_EQ(panel->barBitmap().Width(), 1);
    Rendered narrow(panel->Handle(), 1, 100);
}

// ---- Image button

TEST_F(LibraryBoxes, ImageButtonsOfOneParentActAsARadioGroup)
{
    auto* group = add<KS_Panel>(nullptr, {0, 0, 390, 120});
    std::vector<KS_Button*> buttons;
    for (int i = 0; i < 3; ++i)
        buttons.push_back(add<KS_Button>(group, {10 + i * 120, 10, 100, 90}));
    // Checked like the first button but placed on the form itself, to show that a group ends at
    // its parent.
    auto* elsewhere = add<KS_Button>(nullptr, {10, 150, 100, 90});
    elsewhere->set_checked(true);
    buttons[0]->set_checked(true);
    form->Handle();

    click(buttons[1], 50, 50);
    EXPECT_FALSE(buttons[0]->Checked());
    EXPECT_TRUE(buttons[1]->Checked());
    EXPECT_FALSE(buttons[2]->Checked());
    EXPECT_TRUE(elsewhere->Checked()) << "another parent";
    click(buttons[1], 50, 50);
    EXPECT_TRUE(buttons[1]->Checked()) << "pressing again keeps it checked";
    click(buttons[2], 50, 50);
    EXPECT_FALSE(buttons[1]->Checked());
    EXPECT_TRUE(buttons[2]->Checked());
}

TEST_F(LibraryBoxes, ImageButtonStateAndMouseEvents)
{
    auto* button = add<KS_Button>(nullptr, {10, 10, 100, 90});
    std::vector<std::string> events;
    button->OnMouseEnter = [&](vcl::TComponent*) { events.push_back("enter"); };
    button->OnMouseLeave = [&](vcl::TComponent*) { events.push_back("leave"); };
    struct Case {
        bool checked, enabled, inside;
        int state;
    };
    // The states run 1 for plain, 2 for mouse inside and 4 for disabled, with 4 more when checked:
    // checked and inside is 2 + 4 = 6, checked and disabled 4 + 4 = 8. A disabled button ignores
    // the mouse's place, so both its rows agree.
    const Case cases[] = {
        {true, true, true, 6}, {true, true, false, 5}, {true, false, false, 8}, {true, false, true, 8},
        {false, true, true, 2}, {false, true, false, 1}, {false, false, false, 4}, {false, false, true, 4},
    };
    for (const Case& c : cases) {
        button->set_checked(c.checked);
        button->set_enabled(c.enabled);
        // The enter and leave messages are performed directly, so the real cursor's position plays
        // no part.
        button->Perform(c.inside ? vcl::CM_MOUSEENTER : vcl::CM_MOUSELEAVE);
        EXPECT_EQ(button->mouseInside(), c.inside ? 1 : 0);
        EXPECT_EQ(button->get_btn_state(), c.state)
            << "checked " << c.checked << " enabled " << c.enabled << " inside " << c.inside;
    }
    // One event per message, eight cases in all. Repeats count too: cases two and three both send
    // a leave, and the disabled button still reports.
    EXPECT_EQ(events.size(), 8u);
    EXPECT_EQ(events.front(), "enter");
    EXPECT_EQ(events[1], "leave");
    EXPECT_EQ(button->ImageAlign, at_CENTER);
}

TEST_F(LibraryBoxes, ImageButtonDrawsImageIconCheckAndCaptionAsItsStateAllows)
{
    vcl::TImageList images(form.get());
    addSquare(images, 0xFF0000); // red: the central image
    vcl::TImageList icons(form.get());
    addSquare(icons, 0x00FF00); // green: the corner icon
    addSquare(icons, 0x0000FF); // blue: the check image
    struct Case {
        bool enabled;
        BUTTON_TYPE type;
        bool image, check;
    };
    // The plain central image needs an enabled button, and the check image needs the radio type as
    // well as the checked state. The corner icon and the caption are expected in all three cases.
    const Case cases[] = {
        {true, bt_RADIO_BUTTON, true, true},
        {false, bt_RADIO_BUTTON, false, true},
        {true, bt_BUTTON, true, false},
    };
    for (const Case& c : cases) {
        auto* button = add<KS_Button>(nullptr, {0, 0, 120, 100});
        button->set_img_list(&images);
        button->set_icon_list(&icons);
        button->set_img_i(0);
        button->set_icon_i(0);
        // The check image comes from the icon list too: index 0 is the corner icon, index 1 the
        // check.
        button->set_check_i(1);
        button->Type = c.type;
        button->set_checked(true);
        button->set_enabled(c.enabled);
        button->Font().setColor(vcl::clBlack);
        button->setCaption(L"Wy");
        Rendered image(button->Handle(), 120, 100);
        const int which = static_cast<int>(&c - cases);
        // Colours as TColor: red 0x0000FF, green 0x00FF00, blue 0xFF0000.
        EXPECT_EQ(anyPixel(image, {52, 42, 68, 58}, 0x0000FF), c.image) << which << ": central image";
        // The icon stands 15 pixels from the left and the bottom edges: its rows end at 100 - 15 =
        // 85.
        EXPECT_TRUE(anyPixel(image, {15, 69, 31, 85}, 0x00FF00)) << which << ": corner icon";
        EXPECT_EQ(anyPixel(image, {10, 10, 26, 26}, 0xFF0000), c.check) << which << ": check image";
        EXPECT_TRUE(anyPixel(image, {40, 2, 80, 2 + textSize(button->Font(), L"Wy").cy}, 0x000000))
            << which << ": caption";
        delete button;
    }
}

TEST_F(LibraryBoxes, ImageButtonForgetsFreedLists)
{
    auto* images = new vcl::TImageList(form.get());
    auto* icons = new vcl::TImageList(form.get());
    auto* button = add<KS_Button>(nullptr, {0, 0, 120, 100});
    button->set_img_list(images);
    button->set_icon_list(icons);
    button->set_img_i(0);
    button->set_icon_i(0);
    // Both indices stay at 0 after the lists are gone, so painting has to go by the cleared
    // pointers and not by the indices.
    delete images;
    delete icons;
    EXPECT_EQ(button->ImageList(), nullptr);
    EXPECT_EQ(button->IconList(), nullptr);
    Rendered image(button->Handle(), 120, 100);
}

// ---- Group boxes

TEST_F(LibraryBoxes, CheckGroupFillsColumnsTopToBottom)
{
    auto* group = add<KS_check_group>(nullptr, {0, 0, 372, 200});
    for (int i = 0; i < 7; ++i)
        group->CheckBoxes().add().setCaption(L"Item " + std::to_wstring(i));
    group->setColumnCount(3);
    const int a = group->itemHeight();
    ASSERT_GT(a, 7);
    EXPECT_EQ(a, textSize(group->Font(), L"Wy").cy + 7);
    // 372 / 3 - 12 = 112. This is both a box's width and the step between columns, so neighbours
    // touch: item 4 sits in column 1, row 1, at left 112 + 12 = 124.
    const int w = 372 / 3 - 12;
    const int top = a / 2 + 8;
    // Seven items in three columns round up to three rows, and the last column holds just item 6.
    EXPECT_EQ(group->CheckBoxes().layoutRows, 3);
    for (int i = 0; i < 7; ++i) {
        vcl::TCheckBox* box = group->CheckBoxes()[static_cast<size_t>(i)].checkBox();
        // An assertion that stops the test, because the next lines dereference the box.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Left(), (i / 3) * w + 12) << i;
        EXPECT_EQ(box->Top(), (i % 3) * a + top) << i;
        EXPECT_EQ(box->Width(), w) << i;
        EXPECT_EQ(box->Caption(), L"Item " + std::to_wstring(i));
    }
    // The expected layout divides by the column count, so 0 must leave the earlier 3 and its rows
    // in place.
    group->setColumnCount(0);
    EXPECT_EQ(group->getColumnCount(), 3) << "refused";
    EXPECT_EQ(group->CheckBoxes().layoutRows, 3);
    EXPECT_FALSE(group->AcceptsControls());
}

TEST_F(LibraryBoxes, HidingACheckItemMovesTheRestUpAndShrinksAnAutoSizeGroup)
{
    auto* group = add<KS_check_group>(nullptr, {0, 0, 200, 300});
    group->setAutoSize(true);
    for (int i = 0; i < 3; ++i)
        group->CheckBoxes().add().setCaption(L"Item " + std::to_wstring(i));
    const int a = group->itemHeight();
    const int top = a / 2 + 8;
    // Rows, top offset and a bottom margin of 12. With a row height of 20 the top is 18 and the
    // height 60 + 18 + 12 = 90; hiding one item makes it 70.
    EXPECT_EQ(group->Height(), 3 * a + top + 12);
    group->CheckBoxes()[1].setVisible(false);
    // The item keeps index 2 but moves to row 1, since hidden items take no row.
    EXPECT_EQ(group->CheckBoxes()[2].checkBox()->Top(), a + top);
    EXPECT_FALSE(group->CheckBoxes()[1].checkBox()->Visible());
    EXPECT_EQ(group->Height(), 2 * a + top + 12);
}

TEST_F(LibraryBoxes, ACheckBoxClickSetsItsItemWithOrWithoutAHandler)
{
    auto* group = add<KS_check_group>(nullptr, {0, 0, 200, 100});
    group->CheckBoxes().add().setCaption(L"First");
    group->CheckBoxes().add().setCaption(L"Second");
    form->Handle();
    // SendMessage returns only after the click is handled, so the item can be checked at once
    // without pumping. No handler is set yet, and the item must still change.
    SendMessageW(group->CheckBoxes()[0].checkBox()->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(group->getChecked(0));
    std::vector<std::wstring> told;
    group->OnCheckBoxClick = [&](vcl::TComponent* sender, CheckBoxItem& item) {
        EXPECT_EQ(sender, group);
        told.push_back(item.Caption());
    };
    SendMessageW(group->CheckBoxes()[1].checkBox()->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(group->getChecked(1));
    // Only the second click came after the handler was set, and it must be reported exactly once,
    // with the group as sender and not the check box.
    EXPECT_EQ(told, std::vector<std::wstring>{L"Second"});
    // The other direction: setting the item from code must reach the native check box.
    group->setChecked(0, false);
    EXPECT_EQ(SendMessageW(group->CheckBoxes()[0].checkBox()->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(LibraryBoxes, LabelGroupCutsLongTitlesAndPlacesTextsAfterThem)
{
    auto* group = add<KS_label_group>(nullptr, {0, 0, 360, 200});
    group->setAutoSize(true);
    // This reference is used again after the second add, so the collection must not move its items
    // as it grows.
    LabelItem& shortItem = group->Labels().add();
    shortItem.setTitle(L"Size");
    shortItem.setText(L"12 MB");
    // Titles are measured in bold, so the expected width needs a bold copy of the group's font.
    vcl::TFont bold;
    bold.Assign(group->Font());
    bold.setStyle(vcl::fsBold);
    EXPECT_EQ(group->Labels().titleWidth, textSize(bold, L"Size").cx + 2);

    LabelItem& longItem = group->Labels().add();
    longItem.setTitle(L"A title much longer than the column may be");
    longItem.setText(L"text");
    const int a = group->itemHeight();
    EXPECT_EQ(a, textSize(group->Font(), L"Wy").cy + 4);
    EXPECT_EQ(group->Labels().titleWidth, 120);
    EXPECT_EQ(longItem.titleLabel()->Width(), 120);
    EXPECT_EQ(longItem.textLabel()->Left(), 120 + 24);
    // The text starts at 120 + 24 = 144 and is 360 - 120 - 36 = 204 wide, so it ends at 348, 12
    // short of the right edge.
    EXPECT_EQ(longItem.textLabel()->Width(), 360 - 120 - 36);
    EXPECT_EQ(longItem.titleLabel()->Top(), a + a / 2 + 8);
    EXPECT_EQ(longItem.titleLabel()->Color(), KS_label_group::titleColor);
    EXPECT_EQ(longItem.textLabel()->Color(), KS_label_group::textColor);
    EXPECT_EQ(group->Height(), 2 * a + a / 2 + 8 + 12);

    // All items share one title column. The long title still fills it to the new limit, so the
    // short item's text moves to 60 + 24 = 84 as well.
    group->setMaxTitleWidth(60);
    EXPECT_EQ(shortItem.textLabel()->Left(), 60 + 24);
    shortItem.setVisible(false);
    EXPECT_EQ(longItem.titleLabel()->Top(), a / 2 + 8);
    EXPECT_EQ(group->Height(), a + a / 2 + 8 + 12);
    EXPECT_FALSE(group->AcceptsControls());
}

TEST_F(LibraryBoxes, GroupBoxFrameAndCaptionOnlyWithShowBorder)
{
    auto* group = add<KS_GroupBox>(nullptr, {0, 0, 160, 80});
    group->setColor(0xFFFFFF);
    group->setColors(0, 0x000080);
    group->setColors(1, 0x00FF00);
    group->Font().setColor(vcl::clBlack);
    group->setCaption(L"WWW");
    const int h = textSize(group->Font(), L"0").cy;
    // The top line runs through the middle of the caption's height: for a height of 13 it lies in
    // row 13 / 2 - 1 = 5.
    const int line = h / 2 - 1;
    {
        Rendered image(group->Handle(), 160, 80);
        // The frame is a double line, colour 0 outside and colour 1 inside at the left; at the
        // right edge the outer line has colour 1.
        EXPECT_EQ(image.colour(0, 40), 0x000080u) << "outer left line";
        EXPECT_EQ(image.colour(1, 40), 0x00FF00u) << "inner left line";
        EXPECT_EQ(image.colour(159, 40), 0x00FF00u) << "outer right line";
        // Column 100 lies to the right of the short caption, which starts at about column 8.
        EXPECT_EQ(image.colour(100, line), 0x000080u) << "top line beside the caption";
        EXPECT_TRUE(anyPixel(image, {8, 0, 40, h}, 0x000000)) << "caption";
        EXPECT_FALSE(anyPixel(image, {8, line, 9, line + 1}, 0x000080)) << "the caption interrupts the line";
    }
    // Without the border the caption must go too, so neither the line colour nor the text's black
    // may appear anywhere.
    group->setShowBorder(false);
    Rendered image(group->Handle(), 160, 80);
    EXPECT_FALSE(anyPixel(image, {0, 0, 160, 80}, 0x000080));
    EXPECT_FALSE(anyPixel(image, {0, 0, 160, 80}, 0x000000));
}

// ---- Sum panel

namespace {

// Counts WM_PAINT messages apart from Paint calls, because a suspended panel may receive the
// message without painting. Both overrides pass on to the base, so the panel behaves as usual.
struct CountingSum : KS_sum_panel {
    using KS_sum_panel::KS_sum_panel;
    int painted = 0;
    int paintMessages = 0;
    void Paint() override
    {
        ++painted;
        KS_sum_panel::Paint();
    }
    void WndProc(vcl::TMessage& m) override
    {
        if (m.Msg == WM_PAINT)
            ++paintMessages;
        KS_sum_panel::WndProc(m);
    }
};

} // namespace

TEST_F(LibraryBoxes, SumPanelWidthFollowsItsCaptionAndMinWidth)
{
    struct Case {
        std::wstring caption;
        int minWidth, borderWidth;
    };
    // The first row lets MinWidth win over a short text, the second leaves the text alone to
    // decide, and the last leaves just the two padding spaces.
    const Case cases[] = {{L"1", 80, 2}, {L"1", 0, 2}, {L"Total: 1 234 567,89", 80, 3}, {L"", 0, 0}};
    for (const Case& c : cases) {
        auto* panel = add<KS_sum_panel>(nullptr, {0, 0, 10, 30});
        panel->MinWidth = c.minWidth;
        panel->setBorderWidth(c.borderWidth);
        panel->Font().setName(L"Tahoma");
        // The caption goes in last, so its measurement already sees the minimum, the border and
        // the font set above.
        panel->set_caption(c.caption);
        const int w = textSize(panel->Font(), c.caption + L"  ").cx;
        EXPECT_EQ(panel->Width(), std::max(c.minWidth, w + 2 * c.borderWidth));
        delete panel;
    }
    auto* panel = add<KS_sum_panel>(nullptr, {0, 0, 10, 30});
    panel->set_caption(L"1");
    const int narrow = panel->Width();
    vcl::TFont big;
    // A negative height asks for a character height of 30 pixels, not counting the internal
    // leading.
    big.setHeight(-30);
    panel->set_font(big);
    EXPECT_GT(panel->Width(), narrow) << "a new font measures again";
}

TEST_F(LibraryBoxes, SumPanelPaintsOnceAtTheOutermostEndUpdate)
{
    auto* panel = add<CountingSum>(nullptr, {0, 0, 100, 30});
    HWND w = panel->Handle();
    // Works off the first paint, so that the counters see only what the updates cause.
    UpdateWindow(w);
    panel->painted = 0;
    panel->BeginUpdate();
    panel->BeginUpdate();
    panel->set_caption(L"12");
    UpdateWindow(w);
    panel->EndUpdate();
    UpdateWindow(w);
    EXPECT_EQ(panel->painted, 0);
    EXPECT_EQ(panel->UpdateCount(), 1);
    // WM_PAINT may have arrived while painting was suspended; the count restarts so that only the
    // outermost end is measured.
    panel->paintMessages = 0;
    panel->EndUpdate();
    UpdateWindow(w);
    EXPECT_GT(panel->painted, 0);
    EXPECT_EQ(panel->paintMessages, 1) << "one paint at the outermost end";
    // One end too many. If the count fell to -1, the next BeginUpdate would bring it to 0 and
    // suspend nothing.
    panel->EndUpdate();
    EXPECT_EQ(panel->UpdateCount(), 0) << "never below 0";
    panel->BeginUpdate();
    EXPECT_EQ(panel->UpdateCount(), 1);
    panel->EndUpdate();
}

TEST_F(LibraryBoxes, SumPanelSuspendedSeesNoStormOfPaintMessages)
{
    auto* panel = add<CountingSum>(nullptr, {0, 0, 100, 30});
    HWND w = panel->Handle();
    UpdateWindow(w);
    panel->BeginUpdate();
    // Windows keeps producing WM_PAINT while the update region isn't empty, so a suspended panel
    // has to validate the region even though it draws nothing.
    InvalidateRect(w, nullptr, TRUE);
    panel->paintMessages = 0;
    panel->painted = 0;
    // One message at a time: a storm would never let a full pump end.
    for (int round = 0; round < 200; ++round) {
        MSG msg;
        // PeekMessage returns at once when the queue is empty, so the 200 rounds end whether or
        // not messages keep coming.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    EXPECT_LE(panel->paintMessages, 1);
    EXPECT_EQ(panel->painted, 0);
    panel->EndUpdate();
}

TEST_F(LibraryBoxes, SumPanelColoursAreTakenWithoutARepaintAndDrawnNextTime)
{
    auto* panel = add<KS_sum_panel>(nullptr, {0, 0, 100, 30});
    HWND w = panel->Handle();
    UpdateWindow(w);
    KS_Colors colours;
    for (int i : {KS_Colors::SelGradientHi, KS_Colors::SelGradientMid, KS_Colors::SelGradientLo})
        colours.setColor(i, 0x00FFFF);
    panel->set_colors(colours);
    // GetUpdateRect gives zero when nothing is waiting to be painted, so this shows that
    // set_colors invalidated nothing.
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    // Comes after the update check, which a repaint caused by the bevel would upset. Without a
    // bevel, rows 2 and 27 show the bare gradient.
    panel->setBevelOuter(vcl::bvNone);
    Rendered image(panel->Handle(), 100, 30);
    EXPECT_EQ(image.colour(50, 2), 0x00FFFFu);
    EXPECT_EQ(image.colour(50, 27), 0x00FFFFu);
}

TEST_F(LibraryBoxes, SumPanelTextSizeGrowsWhenTheCaptionWrapsAtItsWidth)
{
    auto* panel = add<KS_sum_panel>(nullptr, {0, 0, 10, 30});
    panel->setBevelWidth(2);
    panel->set_caption(L"Total");
    const int oneLine = panel->GetPanelTextSize();
    EXPECT_GE(oneLine, textSize(panel->Font(), L"Total").cy + 2 * 2);
    panel->set_caption(L"Total of every value in the column");
    // The width is set after the caption because set_caption fits the panel to its text and would
    // undo the 60.
    panel->setWidth(60);
    // Half a line of slack: a second line must add clearly more than rounding could, without
    // fixing the exact line spacing.
    EXPECT_GT(panel->GetPanelTextSize(), oneLine + textSize(panel->Font(), L"Wy").cy / 2) << "wrapped";
}

TEST_F(LibraryBoxes, CaptionPanelChildrenAlignBelowTheBarInsideItsFrame)
{
    auto* panel = add<KS_CaptionPanel>(nullptr, {0, 0, 200, 150});
    auto* body = add<KS_Panel>(panel, {0, 0, 10, 10});
    body->setAlign(vcl::alClient);
    panel->Handle();
    // The client area leaves one pixel of frame at the left, right and bottom, and at the top the
    // frame plus the 22 rows of the bar: 1, 23, 199, 149.
    EXPECT_EQ(body->BoundsRect().left, 1);
    EXPECT_EQ(body->BoundsRect().top, 23);
    EXPECT_EQ(body->BoundsRect().right, 199);
    EXPECT_EQ(body->BoundsRect().bottom, 149);
    // The aligned child must follow at once, without messages being pumped in between.
    panel->set_caption_height(30);
    EXPECT_EQ(body->BoundsRect().top, 31);
    EXPECT_EQ(panel->barBitmap().Height(), 30);
    EXPECT_EQ(panel->barBitmap().Width(), 198);
}

TEST_F(LibraryBoxes, ImageButtonPlacesItsImageByImageAlign)
{
    vcl::TImageList images(form.get());
    addSquare(images, 0xFF0000);
    struct Case {
        ALIGN_TYPE align;
        int top; // the image's first row
    };
    // The tops come to 0, 42 and 79: the bottom placement keeps a gap of 5 pixels, the top one
    // none.
    const Case cases[] = {{at_TOP, 0}, {at_CENTER, (100 - 16) / 2}, {at_BOTTOM, 100 - 16 - 5}};
    for (const Case& c : cases) {
        auto* button = add<KS_Button>(nullptr, {0, 0, 120, 100});
        button->set_img_list(&images);
        button->set_img_i(0);
        button->ImageAlign = c.align;
        Rendered image(button->Handle(), 120, 100);
        // Column 60 crosses the centred image, which covers columns 52 to 67. If no red is found,
        // first stays -1 and matches none of the cases.
        int first = -1;
        for (int y = 0; y < 100 && first < 0; ++y)
            if (image.colour(60, y) == 0x0000FF)
                first = y;
        EXPECT_EQ(first, c.top) << "align " << c.align;
        delete button;
    }
}
