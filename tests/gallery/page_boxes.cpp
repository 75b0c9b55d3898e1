// The page "boxes": two caption panels (the second collapsed), three image
// buttons of one parent (the middle one checked), a group box, a check group
// and a label group, and a sum panel.
#include "Gallery.h"

#include "controls/Ks_button.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_check_group.h"
#include "controls/Ks_label_group.h"
#include "controls/Ks_sum_panel.h"

#include <cmath>
#include <vector>

namespace {

// Creates a control that the form owns and `parent` shows, so no caller deletes it. `bounds` is
// left, top, width and height, not edges: in {350, 10, 310, 60} the third number is smaller than
// the first.
template <class T>
T* place(vcl::TForm& form, vcl::TWinControl* parent, RECT bounds)
{
    auto* control = new T(&form);
    control->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->setParent(parent);
    return control;
}

// A round picture of `size` pixels in one colour, premultiplied.
int addDisc(vcl::TImageList& list, int size, uint32_t rgb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, 0);
    // One pixel less than half the size keeps a clear rim: 16 gives a radius of 7, 48 gives 23.
    // Distances are taken from pixel centres, hence the 0.5. Alpha is either 0 or 255, so the
    // colour needs no scaling to be premultiplied.
    const double r = size / 2.0 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
            if (d <= r)
                pixels[static_cast<size_t>(y) * size + x] = 0xFF000000u | rgb;
        }
    return list.addPremultiplied(pixels.data(), size, size);
}

void captionPanels(vcl::TForm& form, vcl::TImageList* images)
{
    auto* open = place<KS_CaptionPanel>(form, &form, {10, 10, 320, 120});
    open->setCaption(L"Expanded panel");
    open->setImages(images);
    // The pairs cross over: 0 goes with 1 and 1 with 0, because buildBoxes adds the disc for the
    // expanded state first and the one for the collapsed state second.
    open->set_images(0, 1);
    open->set_images(1, 0);
    open->QuickRepaint = false;
    open->setColor(vcl::clWhite);
    auto* note = place<KS_Panel>(form, open, {12, 34, 290, 70});
    note->setBevelOuter(vcl::bvLowered);
    note->setColor(0xF0F0F0);
    note->setCaption(L"A click on the bar collapses the panel");

    auto* closed = place<KS_CaptionPanel>(form, &form, {10, 140, 320, 120});
    closed->setCaption(L"Collapsed panel");
    closed->setImages(images);
    closed->set_images(0, 1);
    closed->set_images(1, 0);
    closed->QuickRepaint = false;
    place<KS_Panel>(form, closed, {12, 34, 290, 70});
    // Collapsed last, after the bounds are set and the inner panel is placed.
    closed->set_expanded(false);
}

void imageButtons(vcl::TForm& form, vcl::TImageList* images, vcl::TImageList* icons)
{
    auto* row = place<KS_Panel>(form, &form, {10, 270, 320, 110});
    row->setBevelOuter(vcl::bvNone);
    const wchar_t* captions[] = {L"Plan", L"Section", L"Model"};
    for (int i = 0; i < 3; ++i) {
        // A step of 105 for a width of 100 leaves gaps of 5; the third button ends at 310, inside
        // the row's 320.
        auto* button = place<KS_Button>(form, row, {i * 105, 0, 100, 105});
        button->setCaption(captions[i]);
        button->set_img_list(images);
        button->set_icon_list(icons);
        // Takes discs 2, 3 and 4 of the large list, so that list needs at least five pictures.
        button->set_img_i(2 + i);
        button->set_icon_i(0);
        button->set_check_i(1);
        button->Type = bt_RADIO_BUTTON;
        button->Font().setStyle(vcl::fsBold);
    }
    // The cast and the index hold only while the row contains nothing but these buttons, in the
    // order they were placed.
    static_cast<KS_Button*>(row->Controls()[1])->set_checked(true);
}

void groups(vcl::TForm& form)
{
    auto* plain = place<KS_GroupBox>(form, &form, {350, 10, 310, 60});
    plain->setCaption(L"Group box");
    plain->setColor(vcl::clWhite);

    auto* checks = place<KS_check_group>(form, &form, {350, 80, 310, 100});
    checks->setCaption(L"Check group");
    checks->setAutoSize(true);
    const wchar_t* names[] = {L"Walls", L"Doors", L"Windows", L"Slabs", L"Roofs", L"Stairs", L"Columns"};
    for (const wchar_t* name : names)
        checks->CheckBoxes().add().setCaption(name);
    checks->setColumnCount(3);
    // Indexes follow the order of `names`: 0 is Walls, 4 is Roofs and 6, disabled below, is
    // Columns. The boxes must be added before they are addressed.
    checks->setChecked(0, true);
    checks->setChecked(4, true);
    checks->CheckBoxes()[6].setEnabled(false);

    auto* labels = place<KS_label_group>(form, &form, {350, 200, 310, 100});
    labels->setCaption(L"Label group");
    labels->setAutoSize(true);
    const wchar_t* pairs[][2] = {{L"File", L"house.ifc"}, {L"Objects", L"1 204"},
                                 {L"A title longer than its column", L"cut at 120 pixels"}};
    for (const auto& pair : pairs) {
        LabelItem& item = labels->Labels().add();
        item.setTitle(pair[0]);
        item.setText(pair[1]);
    }
}

void sumPanel(vcl::TForm& form)
{
    auto* sum = place<KS_sum_panel>(form, &form, {350, 340, 80, 28});
    // Larger than the width of 80 given to place.
    sum->MinWidth = 120;
    sum->Font().setStyle(vcl::fsBold);
    sum->set_caption(L"Total: 1 204");
}

void buildBoxes(vcl::TForm& form)
{
    form.setColor(0xF4F4F4);
    auto* images = new vcl::TImageList(&form);
    images->Width = 48;
    images->Height = 48;
    auto* small = new vcl::TImageList(&form);
    // Pictures are addressed by position, so the order of these calls matters: a disc inserted
    // earlier in a list shifts the indexes used by captionPanels and imageButtons.
    addDisc(*small, 16, 0x2E8B57); // expanded
    addDisc(*small, 16, 0xB22222); // collapsed
    addDisc(*images, 48, 0x4682B4);
    addDisc(*images, 48, 0xDAA520);
    addDisc(*images, 48, 0x3CB371);
    addDisc(*images, 48, 0x4682B4);
    addDisc(*images, 48, 0xCD5C5C);
    auto* icons = new vcl::TImageList(&form);
    addDisc(*icons, 16, 0x696969); // corner icon
    addDisc(*icons, 16, 0x1E90FF); // check image
    captionPanels(form, small);
    imageButtons(form, images, icons);
    groups(form);
    sumPanel(form);
}

// Constructing this object adds the page to the registry before wmain looks it up. The registry is
// a function-local static, so the order in which the page files initialise does not matter.
gallery::PageRegistration boxesPage("boxes", &buildBoxes);

} // namespace
