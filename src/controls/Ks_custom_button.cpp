/*
 * Paints a tool-bar button in layers, sizes it to its content and opens its popup menu. Painting
 * goes from a shared background painter to the image and then the caption, and the geometry
 * methods split the client area among image square, caption and drop-down strip. Setters that
 * change what is shown call AdjustSize, which acts only under AutoSize, and then ask for a
 * repaint. A left press goes either to openMenu or to the ordinary speed button handling. The
 * image list and the menu template are referenced, not owned; Notification drops them when they
 * are destroyed.
 */
#include "controls/Ks_custom_button.h"

#include "platform/vcl/Controls.h"

KS_custom_button::Painter KS_custom_button::m_draw_normal;
KS_custom_button::Painter KS_custom_button::m_draw_hover;
KS_custom_button::Painter KS_custom_button::m_draw_down;

namespace {

// An empty painter is skipped, so a button works before one is installed and after it is taken
// out; it then just has no background.
void paintWith(const KS_custom_button::Painter& painter, KS_custom_button& button, vcl::TCanvas& canvas)
{
    if (painter)
        painter(button, canvas);
}

// The caption's width in the button's font, measured on a screen-like context.
int captionWidth(const vcl::TFont& font, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The inner scope ends the canvas while its context still exists; DeleteDC must come after it.
    int width = 0;
    {
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        width = canvas.TextWidth(text);
    }
    DeleteDC(dc);
    return width;
}

} // namespace

KS_custom_button::KS_custom_button(vcl::TComponent* owner) : vcl::TSpeedButton(owner) {}

void KS_custom_button::setImageList(vcl::TImageList* list)
{
    setReference(m_imageList, list);
    AdjustSize();
    invalidate();
}

// The index goes through setImageIndex, so an action that brings the first image also widens the
// button.
void KS_custom_button::ActionChange(const vcl::TAction& action)
{
    vcl::TSpeedButton::ActionChange(action);
    setImageIndex(action.ImageIndex());
}

void KS_custom_button::setImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    // The width depends on whether there is an image, not on which one: going from 3 to 5 only
    // repaints, going from -1 to 5 measures again.
    const bool gainsOrLoses = m_imageIndex == -1 || index == -1;
    m_imageIndex = index;
    if (gainsOrLoses)
        AdjustSize();
    invalidate();
}

void KS_custom_button::setMenuItem(vcl::TMenuItem* item) { setReference(m_menuItem, item); }

void KS_custom_button::setSeparator(bool value)
{
    if (value == m_separator)
        return;
    m_separator = value;
    // The same 8 that AdjustSize uses for a separator, but set here even when AutoSize is off.
    if (value)
        setWidth(8);
    else
        AdjustSize();
}

void KS_custom_button::setShowCaption(bool value)
{
    if (value == m_showCaption)
        return;
    m_showCaption = value;
    if (AutoSize())
        AdjustSize();
    invalidate();
}

void KS_custom_button::set_selected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    invalidate();
}

void KS_custom_button::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TSpeedButton::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    if (component == m_imageList)
        m_imageList = nullptr;
    if (component == m_menuItem)
        m_menuItem = nullptr;
}

// An index without a list, or a list with index -1, counts as no image unless the glyph is filled.
// The list wins when both are present, in AdjustSize as in drawImage.
bool KS_custom_button::hasAnyImage() const
{
    return (m_imageList && m_imageIndex >= 0) || !Glyph.Empty();
}

void KS_custom_button::cutDropDown(RECT& r) const
{
    if (!hasDropDown())
        return;
    if (Vertical)
        r.bottom -= DropDownWidth;
    else
        r.right -= DropDownWidth;
}

// Beside a caption the image gets a square at the left with the client height as its side; alone
// it gets the whole area less the strip. With a client area of 100 by 22, a caption and a strip of
// 10 at the right, the image takes x 0 to 22 and getCaptionRect gives 22 to 90.
RECT KS_custom_button::getImageRect() const
{
    RECT r = ClientRect();
    if (canDrawCaption())
        r.right = r.bottom;
    else
        cutDropDown(r);
    return r;
}

RECT KS_custom_button::getCaptionRect() const
{
    RECT r = ClientRect();
    // Starts where the image square of getImageRect ends; the two must change together.
    if (hasAnyImage())
        r.left = r.bottom;
    cutDropDown(r);
    return r;
}

// Changes the width only; the height is an input, since the image's margin grows with it. With
// height 22, a caption of 40 and an image 16 wide: 40 + 16 + (22 - 16) * 3 / 2 = 65, and a strip
// of 10 adds 12, giving 77. Without an image the caption gets 12 pixels of margin instead.
void KS_custom_button::AdjustSize()
{
    if (!AutoSize())
        return;
    const int h = ClientHeight();
    int width = 8;
    if (!m_separator) {
        width = canDrawCaption() ? captionWidth(Font(), Caption()) : 0;
        if (hasAnyImage()) {
            const int w = m_imageList && m_imageIndex >= 0 ? m_imageList->Width : Glyph.Width();
            width += w + (h - w) * 3 / 2;
        } else {
            width += 12;
        }
        if (hasDropDown() || WholeBtnDropDown)
            width += DropDownWidth + 2;
    }
    setBounds(Left(), Top(), width, h);
}

void KS_custom_button::WndProc(vcl::TMessage& message)
{
    // The base class goes first, so that the measuring below sees the message already handled.
    vcl::TSpeedButton::WndProc(message);
    if (message.Msg == vcl::CM_FONTCHANGED || message.Msg == vcl::CM_TEXTCHANGED)
        AdjustSize();
}

// ---- Painting

void KS_custom_button::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    drawBackground(canvas);
    if (!m_separator) {
        drawImage(canvas);
        drawCaption(canvas);
    }
    // A disabled button gets the normal painter here, after image and caption, so it paints over
    // them. The exception is a disabled button that is down with DownWhenDisabled: drawBackground
    // has already called the painter for it, and this condition keeps it from running twice.
    if (!Enabled() && !(Down() && DownWhenDisabled))
        paintWith(m_draw_normal, *this, canvas);
}

void KS_custom_button::drawBackground(vcl::TCanvas& canvas)
{
    // The order decides: pressed wins over hot, and both need an enabled button.
    if (State() == vcl::bsDown && Enabled())
        paintWith(m_draw_down, *this, canvas);
    else if ((MouseInControl() || m_selected) && Enabled())
        paintWith(m_draw_hover, *this, canvas);
    else if (Enabled() || (Down() && DownWhenDisabled))
        paintWith(m_draw_normal, *this, canvas);
}

void KS_custom_button::drawImage(vcl::TCanvas& canvas)
{
    if (!hasAnyImage())
        return;
    const RECT r = getImageRect();
    if (m_imageList && m_imageIndex >= 0) {
        // The offsets leave out r.left and r.top because getImageRect starts at 0, 0. The added 1
        // rounds an odd gap up: 16 in 21 leaves 5 and starts at 3.
        const int x = (r.right - r.left - m_imageList->Width + 1) / 2;
        const int y = (r.bottom - r.top - m_imageList->Height + 1) / 2;
        m_imageList->Draw(canvas, x, y, m_imageIndex, Enabled());
    } else {
        canvas.Draw((r.right - r.left + 1 - Glyph.Width()) / 2, (r.bottom - r.top + 1 - Glyph.Height()) / 2, Glyph);
    }
}

void KS_custom_button::drawCaption(vcl::TCanvas& canvas)
{
    if (!canDrawCaption())
        return;
    canvas.Font.Assign(Font());
    // The grey goes to the canvas's font alone; the button's own font keeps its colour for when it
    // is enabled again.
    if (!Enabled())
        canvas.Font.setColor(0x808080);
    // A clear brush keeps the text from covering the painted background.
    canvas.Brush.setStyle(vcl::bsClear);
    RECT r = getCaptionRect();
    canvas.DrawText(Caption(), r, DT_VCENTER | DT_SINGLELINE | (hasAnyImage() ? 0 : DT_CENTER));
}

// ---- Mouse

bool KS_custom_button::inDropDown(int x, int y) const
{
    const int size = Vertical ? Height() : Width();
    const int pos = Vertical ? y : x;
    // Measured from the far edge, which counts as inside: at width 80 with a strip of 10, x from
    // 70 on is in the strip.
    return size - pos <= DropDownWidth;
}

void KS_custom_button::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // hasDropDown is tested first because openMenu uses PopupMenu() without a check of its own.
    if (button == vcl::mbLeft && hasDropDown() && (inDropDown(x, y) || WholeBtnDropDown))
        openMenu(shift, x, y);
    else
        vcl::TSpeedButton::MouseDown(button, shift, x, y);
}

// The button looks pressed while its menu is open; the press ends at a
// point outside, so it never counts as a click. An item's handler may free
// the button (or its form): nothing touches it after that.
void KS_custom_button::openMenu(vcl::TShiftState shift, int x, int y)
{
    // Taken before the menu opens: the button's rectangle in screen coordinates, which DropDown
    // gets as its owner area.
    const POINT topLeft = ClientToScreen(POINT{0, 0});
    const RECT owner{topLeft.x, topLeft.y, topLeft.x + Width(), topLeft.y + Height()};
    vcl::TSpeedButton::MouseDown(vcl::mbLeft, shift, x, y);
    if (m_menuItem)
        copyTemplateItems();
    if (Parent() && Parent()->HandleAllocated())
        SetCapture(Parent()->Handle());
    // Both values are saved before the hint is turned off. ParentShowHint goes back last, as in
    // the VCL setting ShowHint turns it off.
    const bool showHint = ShowHint();
    const bool parentShowHint = ParentShowHint();
    setShowHint(false);
    // Must be taken before DropDown, since the menu's handlers run inside that call. Afterwards
    // the watch is a local that can be asked even when the button is gone, on the normal path and
    // in the catch block alike.
    const AliveToken::Watch alive = aliveWatch();
    try {
        PopupMenu()->DropDown(owner);
    } catch (...) {
        if (alive) {
            setShowHint(showHint);
            setParentShowHint(parentShowHint);
        }
        throw;
    }
    if (!alive)
        return;
    setState(vcl::bsUp);
    invalidate();
    vcl::TSpeedButton::MouseUp(vcl::mbLeft, shift, -100, -100);
    setShowHint(showHint);
    setParentShowHint(parentShowHint);
}

// Rebuilds the popup menu from the template's direct children; deeper levels are not copied.
// Whatever the popup held before is cleared, so items added to it by hand do not survive an
// opening while a template is set. The template itself stays unchanged.
void KS_custom_button::copyTemplateItems()
{
    vcl::TMenuItem* items = PopupMenu()->Items();
    items->Clear();
    for (int i = 0; i < m_menuItem->Count(); ++i) {
        const vcl::TMenuItem* source = m_menuItem->Items(i);
        auto* item = new vcl::TMenuItem(items);
        item->setCaption(source->Caption());
        // The action is set ahead of the fields below, so that the template's own values are the
        // ones written last.
        item->setAction(source->Action());
        item->ShortCut = source->ShortCut;
        item->Checked = source->Checked;
        item->Default = source->Default;
        item->GroupIndex = source->GroupIndex;
        item->HelpContext = source->HelpContext;
        item->Enabled = source->Enabled;
        item->setHint(source->Hint());
        item->Tag = source->Tag;
        item->ImageIndex = source->ImageIndex;
        item->RadioItem = source->RadioItem;
        item->Visible = source->Visible;
        item->OnClick = source->OnClick;
        item->OnDrawItem = source->OnDrawItem;
        item->OnAdvancedDrawItem = source->OnAdvancedDrawItem;
        item->OnMeasureItem = source->OnMeasureItem;
        items->Add(item);
    }
}

void KS_custom_button::MouseMove(vcl::TShiftState shift, int x, int y)
{
    if (hasDropDown() && !WholeBtnDropDown) {
        const bool hot = inDropDown(x, y);
        // Repaints only when the pointer crosses the strip's edge, not on each move. With
        // WholeBtnDropDown the strip is not tracked separately.
        if (hot != dropDownHot) {
            dropDownHot = hot;
            Repaint();
        }
    }
    vcl::TSpeedButton::MouseMove(shift, x, y);
}
