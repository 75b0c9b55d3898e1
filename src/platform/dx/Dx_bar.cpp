/*
 * Implements a colour combo, a track bar and a docked tool bar that draws and hit-tests its own
 * items. Item positions are not stored: layout() works them out anew from the links, captions and
 * widths, and painting, clicking and hovering all ask it, so what is drawn and what is hit agree.
 * A left press acts at once on a colour combo or drop-down button, while another button is kept in
 * m_pressed and clicked on release over it. Handlers may destroy the bar, so the mouse methods ask
 * an alive watch before they touch it after a button's handler.
 */
#include "platform/dx/Dx_bar.h"

#include "platform/vcl/Actions.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Hint_window.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>

namespace {

// Pixels. cellWidth reserves room with these and paintCell draws with them. The 4 pixels between
// picture and caption are written out in both methods and must be changed in both.
constexpr int kPadding = 6;
constexpr int kImageSide = 20;
constexpr int kArrowPart = 12;
constexpr int kGap = 2;

struct NamedColour {
    vcl::TColor colour;
    const wchar_t* name;
};

const NamedColour kPalette[] = {
    {vcl::clRed, L"Red"},         {RGB(255, 128, 0), L"Orange"}, {RGB(255, 220, 0), L"Yellow"},
    {vcl::clGreen, L"Green"},     {RGB(0, 160, 255), L"Sky"},    {RGB(0, 0, 255), L"Blue"},
    {RGB(128, 0, 160), L"Purple"}, {vcl::clBlack, L"Black"},     {vcl::clGray, L"Grey"},
    {RGB(255, 255, 255), L"White"},
};

int textWidth(vcl::TFont& font, const std::wstring& text)
{
    if (text.empty())
        return 0;
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font.Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

void fill(vcl::TCanvas& canvas, const RECT& r, COLORREF colour)
{
    canvas.Brush.setColor(static_cast<vcl::TColor>(colour));
    canvas.FillRect(r);
}

void frame(vcl::TCanvas& canvas, const RECT& r, COLORREF colour)
{
    canvas.Brush.setColor(static_cast<vcl::TColor>(colour));
    canvas.FrameRect(r);
}

void arrowDown(vcl::TCanvas& canvas, int cx, int cy, COLORREF colour)
{
    // Four rows, each one pixel high, of 7, 5, 3 and 1 pixels: the right edge of a RECT is not
    // filled.
    for (int i = 0; i < 4; ++i)
        fill(canvas, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, colour);
}

} // namespace

bool barManagerShortCut(TdxBarManager& manager, WORD key, vcl::TShiftState shift)
{
    const vcl::TShortCut cut = vcl::ShortCut(key, shift);
    // Without this test a key that gives no shortcut would match an item whose ShortCut is 0.
    if (cut == 0)
        return false;
    // The first visible and enabled match takes the key. A hidden or disabled item is passed over,
    // so a later one with the same shortcut can still get it.
    for (TdxBarItem* item : std::vector<TdxBarItem*>(manager.Items()))
        if (item->ShortCut == cut && item->Visible && item->Enabled) {
            item->Click();
            return true;
        }
    return false;
}

// ---- The colour combo

TdxBarColorCombo::TdxBarColorCombo(vcl::TComponent* owner)
    : TdxBarItem(owner), m_list(new TdxBarCustomPopupMenu(this))
{
    for (const NamedColour& entry : kPalette) {
        auto* choice = new TdxBarButton(this);
        choice->Caption = entry.name;
        const vcl::TColor colour = entry.colour;
        choice->OnClick = [this, colour](vcl::TComponent*) {
            // The colour is set first, so OnCloseUp finds the new one. OnCloseUp also runs when
            // the current colour is picked again; OnChange does not.
            setColor(colour);
            if (OnCloseUp) {
                // A copy is called, so the running function stays valid if the handler assigns
                // OnCloseUp anew.
                const vcl::TNotifyEvent handler = OnCloseUp;
                handler(this);
            }
        };
        m_list->ItemLinks.Add(choice);
    }
}

void TdxBarColorCombo::setColor(vcl::TColor colour)
{
    if (colour == m_color)
        return;
    // Stored before OnChange runs: a handler that sets the same colour again returns at the top
    // instead of calling itself without end.
    m_color = colour;
    if (OnChange) {
        const vcl::TNotifyEvent handler = OnChange;
        handler(this);
    }
}

void TdxBarColorCombo::DropDown(int x, int y) { m_list->Popup(x, y); }

// ---- The track bar

TcxTrackBar::TcxTrackBar(vcl::TComponent* owner) : vcl::TCustomControl(owner) { setBounds(0, 0, 150, 24); }

void TcxTrackBar::setPosition(int position)
{
    // std::clamp needs its bounds in order; with Max below Min the position becomes Min.
    position = std::clamp(position, Properties.Min, std::max(Properties.Min, Properties.Max));
    if (position == m_position)
        return;
    m_position = position;
    if (HandleAllocated())
        invalidate();
    if (Properties.OnChange) {
        const vcl::TNotifyEvent handler = Properties.OnChange;
        handler(this);
    }
}

int TcxTrackBar::positionAt(int x) const
{
    // At least 1, since a control narrower than its padding would otherwise divide by zero or a
    // negative span.
    const int span = std::max(1, Width() - 2 * kPadding);
    const int range = Properties.Max - Properties.Min;
    // Adding half the span rounds to the nearest position. At width 150 the span is 138; with Min
    // 0 and Max 100, x = 76 gives (70 * 100 + 69) / 138 = 51, where plain division would give 50.
    // An x beyond either end counts as that end.
    return Properties.Min + (std::clamp(x - kPadding, 0, span) * range + span / 2) / span;
}

void TcxTrackBar::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    fill(canvas, ClientRect(), GetSysColor(COLOR_BTNFACE));
    const int mid = Height() / 2;
    fill(canvas, RECT{kPadding, mid - 1, Width() - kPadding, mid + 1}, GetSysColor(COLOR_BTNSHADOW));
    const int range = std::max(1, Properties.Max - Properties.Min);
    // The way back from positionAt: in the same example position 51 puts the thumb at 6 + 51 * 138
    // / 100 = 76.
    const int x = kPadding + (m_position - Properties.Min) * (Width() - 2 * kPadding) / range;
    fill(canvas, RECT{x - 3, mid - 7, x + 4, mid + 7}, Enabled() ? RGB(0, 120, 215) : GetSysColor(COLOR_GRAYTEXT));
}

void TcxTrackBar::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    if (button != vcl::mbLeft)
        return;
    m_dragging = true;
    setPosition(positionAt(x));
}

void TcxTrackBar::MouseMove(vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseMove(shift, x, y);
    // A move without the left button ends the drag, so a release that happened outside the control
    // does not leave the thumb following the mouse.
    if (m_dragging && (shift & vcl::ssLeft))
        setPosition(positionAt(x));
    else
        m_dragging = false;
}

// ---- The docked tool bar

TdxBarDockControl::TdxBarDockControl(vcl::TComponent* owner, TdxBarManager* manager)
    : vcl::TCustomControl(owner), m_manager(manager)
{
    setAlign(vcl::alTop);
    setHeight(46);
    DoubleBuffered = true;
    setShowHint(true);
    // Makes the manager report its end to Notification, which clears m_manager.
    if (manager)
        manager->FreeNotification(this);
}

void TdxBarDockControl::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TCustomControl::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    // The removed component may be linked, listed on the right, pressed, hovered or the manager
    // itself. Each reference is dropped here, or a later layout or mouse event would follow a
    // dangling pointer.
    ItemLinks.removeItem(component);
    m_right.erase(component);
    if (component == m_pressed)
        m_pressed = nullptr;
    if (component == m_hovered)
        setHovered(nullptr, true);
    if (component == m_manager)
        m_manager = nullptr;
}

int TdxBarDockControl::cellWidth(TdxBarItem* item)
{
    const int caption = textWidth(Font(), item->Caption);
    if (auto* combo = dynamic_cast<TdxBarColorCombo*>(item))
        return combo->Width;
    if (auto* label = dynamic_cast<TdxBarStatic*>(item))
        return label->Width > 0 ? label->Width : caption + 2 * kPadding;
    if (auto* container = dynamic_cast<TdxBarControlContainerItem*>(item))
        return container->Control ? container->Control->Width() : 0;
    // A drop-down button with a picture and a caption 40 pixels wide takes 12 + 20 + 4 + 40 + 12 =
    // 88 pixels.
    int width = 2 * kPadding + (item->ImageIndex >= 0 ? kImageSide : 0);
    if (caption > 0)
        width += (item->ImageIndex >= 0 ? 4 : 0) + caption;
    if (dynamic_cast<TdxBarDropDownButton*>(item))
        width += kArrowPart;
    return width;
}

std::vector<TdxBarDockControl::Cell> TdxBarDockControl::layout()
{
    std::vector<Cell> cells;
    const int top = 4, bottom = Height() - 4;
    int left = kGap;
    int right = Width() - kGap;
    for (int i = 0; i < ItemLinks.Count(); ++i) {
        TdxBarItem* item = ItemLinks.Items(i)->Item;
        if (!item || !item->Visible)
            continue;
        const int width = cellWidth(item);
        // Right-hand items are placed from the right edge inwards, so the first one linked is the
        // outermost. In a bar 400 wide, one of width 30 spans 368 to 398 and the next ends at 366.
        // On the left, widths 30 and 50 start at 2 and 34.
        if (m_right.count(item)) {
            cells.push_back(Cell{item, RECT{right - width, top, right, bottom}});
            right -= width + kGap;
        } else {
            cells.push_back(Cell{item, RECT{left, top, left + width, bottom}});
            left += width + kGap;
        }
    }
    return cells;
}

RECT TdxBarDockControl::itemRect(const TdxBarItem* item)
{
    for (const Cell& cell : layout())
        if (cell.item == item)
            return cell.rect;
    // A hidden or unlinked item has no cell and gets an empty rectangle.
    return RECT{};
}

TdxBarItem* TdxBarDockControl::itemAt(int x, int y)
{
    const POINT p{x, y};
    for (const Cell& cell : layout())
        if (PtInRect(&cell.rect, p))
            return cell.item;
    return nullptr;
}

void TdxBarDockControl::paintCell(const Cell& cell)
{
    vcl::TCanvas& canvas = Canvas();
    TdxBarItem* item = cell.item;
    RECT r = cell.rect;
    const bool enabled = item->Enabled && Enabled();
    const COLORREF textColour = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);

    // A hosted control draws itself; painting the bar only moves it to its cell, so a changed
    // layout reaches it with the next paint.
    if (auto* container = dynamic_cast<TdxBarControlContainerItem*>(item)) {
        if (container->Control)
            container->Control->setBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        return;
    }
    if (auto* combo = dynamic_cast<TdxBarColorCombo*>(item)) {
        frame(canvas, RECT{r.left, r.top + 8, r.right, r.bottom - 8}, GetSysColor(COLOR_BTNSHADOW));
        fill(canvas, RECT{r.left + 3, r.top + 11, r.right - kArrowPart, r.bottom - 11},
             vcl::colorToRgb(combo->Color()));
        arrowDown(canvas, r.right - kArrowPart / 2, (r.top + r.bottom) / 2, textColour);
        return;
    }
    auto* button = dynamic_cast<TdxBarButton*>(item);
    // A disabled button shows neither state, and the pressed colour wins over that of a button
    // that is down.
    if (button && enabled && (button->Down() || item == m_pressed)) {
        fill(canvas, r, item == m_pressed ? RGB(153, 204, 255) : RGB(204, 228, 247));
        frame(canvas, r, RGB(0, 120, 215));
    }
    int x = r.left + kPadding;
    if (item->ImageIndex >= 0) {
        if (vcl::TImageList* images = m_manager ? m_manager->Images() : nullptr)
            images->Draw(canvas, x, (r.top + r.bottom - kImageSide) / 2, item->ImageIndex, enabled);
        // The room is taken even when there is no image list to draw from, as cellWidth has
        // counted it.
        x += kImageSide + 4;
    }
    if (!item->Caption.empty()) {
        canvas.Font.Assign(Font());
        canvas.Font.setColor(static_cast<vcl::TColor>(textColour));
        // A clear brush keeps the text from painting a box over the highlight; the solid style is
        // put back for later fills.
        canvas.Brush.setStyle(vcl::bsClear);
        RECT text{x, r.top, r.right, r.bottom};
        const UINT align = dynamic_cast<TdxBarStatic*>(item) ? DT_CENTER : DT_LEFT;
        canvas.DrawText(item->Caption, text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        canvas.Brush.setStyle(vcl::bsSolid);
    }
    if (dynamic_cast<TdxBarDropDownButton*>(item))
        arrowDown(canvas, r.right - kArrowPart / 2 - 1, (r.top + r.bottom) / 2, textColour);
}

void TdxBarDockControl::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    fill(canvas, ClientRect(), GetSysColor(COLOR_BTNFACE));
    fill(canvas, RECT{0, Height() - 1, Width(), Height()}, GetSysColor(COLOR_BTNSHADOW));
    for (const Cell& cell : layout())
        paintCell(cell);
}

void TdxBarDockControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    TdxBarItem* item = button == vcl::mbLeft ? itemAt(x, y) : nullptr;
    if (!item || !item->Enabled)
        return;
    // Worked out before any handler runs, so a menu opens below the place that was pressed even if
    // the handler changes the layout.
    const RECT r = itemRect(item);
    const POINT below = ClientToScreen(POINT{r.left, r.bottom});
    if (auto* combo = dynamic_cast<TdxBarColorCombo*>(item)) {
        combo->DropDown(below.x, below.y);
        return;
    }
    // Tested before the plain button, so that the menu opens on the press and the item never waits
    // in m_pressed.
    if (auto* dropDown = dynamic_cast<TdxBarDropDownButton*>(item)) {
        if (dropDown->ButtonStyle == bsChecked)
            dropDown->setDown(true);
        // Must be taken before the handler: if the bar is gone afterwards, neither it nor the item
        // is touched again.
        const AliveToken::Watch alive = aliveWatch();
        if (dropDown->OnClick) {
            const vcl::TNotifyEvent handler = dropDown->OnClick;
            handler(dropDown);
        }
        if (!alive)
            return;
        invalidate();
        if (dropDown->DropDownMenu)
            dropDown->DropDownMenu->Popup(below.x, below.y);
        return;
    }
    if (dynamic_cast<TdxBarButton*>(item)) {
        // Only remembered here; MouseUp does the click, so moving off the item before the release
        // cancels it.
        m_pressed = item;
        invalidate();
    }
}

// The bar's Hint is the hovered item's; the tip follows the mouse from item
// to item. While a button is held no tip starts, as on a pressed button.
void TdxBarDockControl::setHovered(TdxBarItem* item, bool tellHints)
{
    // Moves within one item end here, so they do not disturb its tip.
    if (item == m_hovered)
        return;
    m_hovered = item;
    setHint(item ? item->Hint : std::wstring());
    if (tellHints)
        vcl::HintManager::instance().hintChanged(this);
}

void TdxBarDockControl::MouseMove(vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseMove(shift, x, y);
    // The gaps between items belong to their neighbours, so that the tip
    // does not blink off between two of them.
    TdxBarItem* item = nullptr;
    const POINT p{x, y};
    for (const Cell& cell : layout()) {
        RECT r = cell.rect;
        // Cells at 2 to 32 and 34 to 64 grow to 1 to 33 and 33 to 65; as the right edge is
        // excluded, they meet without overlapping. itemAt does not widen them, so a click in a gap
        // hits nothing.
        InflateRect(&r, kGap / 2, 0);
        if (PtInRect(&r, p)) {
            item = cell.item;
            break;
        }
    }
    const bool held = (shift & (vcl::ssLeft | vcl::ssRight | vcl::ssMiddle)) != 0;
    setHovered(item, !held);
}

void TdxBarDockControl::MouseLeave()
{
    vcl::TCustomControl::MouseLeave();
    setHovered(nullptr, false);
}

void TdxBarDockControl::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    TdxBarItem* pressed = m_pressed;
    // Cleared before the click, so that events arriving while the handler runs find no pressed
    // item.
    m_pressed = nullptr;
    if (!pressed)
        return;
    const AliveToken::Watch alive = aliveWatch();
    // The address is looked up in the current layout before it is used, so an item that was hidden
    // or unlinked meanwhile is not clicked.
    if (itemAt(x, y) == pressed && pressed->Enabled)
        pressed->Click();
    if (alive)
        invalidate();
}
