/*
 * Shows a popup menu and its sub-menus as a stack of windows, m_levels, the menu first and the
 * deepest sub-menu last. Layout measures a level's rows before its window is made, paint draws
 * them, and handle turns window messages into mouse and key steps. The first window holds the
 * focus and the mouse capture for the stack, so mouse points are looked up across levels in screen
 * coordinates and keys go to the deepest one. Closing the menu deletes the window object, so code
 * that has run a handler tests an AliveToken watch before it touches members again.
 */
#include "platform/dx/Dx_popup_window.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Component_place.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Module_instance.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

const wchar_t kMenuClass[] = L"RemarkonPackMenu";
const int kGutter = 26;   // image and check mark column
const int kArrow = 18;    // sub-menu arrow column
const int kGroupGap = 7;  // room of a group line
const int kMinWidth = 120;

// The open menus, for the hook that watches their forms.
std::vector<TdxBarPopupWindow*>& openMenus()
{
    static std::vector<TdxBarPopupWindow*> menus;
    return menus;
}

// Where a named item of an open menu shows: the deepest menu that has it.
bool openItemPlace(const std::wstring& name, vcl::ComponentPlace& place)
{
    // The menu opened last is asked first. The rectangle is in client coordinates of the window
    // returned with it.
    for (auto it = openMenus().rbegin(); it != openMenus().rend(); ++it)
        if ((*it)->itemPlace(name, place.window, place.rect))
            return true;
    return false;
}

struct Palette {
    COLORREF background, text, disabledText, hot, check, frame, header, editBack;
};

COLORREF blend(COLORREF a, COLORREF b)
{
    // Averages each channel on its own: black and RGB(240, 240, 240) give RGB(120, 120, 120).
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// The weights add up to 1000, so the limit stands for a grey of 128. RGB(200, 100, 50) gives 59800
// + 58700 + 5700 = 124200 and counts as dark.
bool isDark(COLORREF c) { return GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 < 128000; }

Palette paletteOf(const TdxCustomRibbonSkin* skin)
{
    Palette p{};
    if (!skin) {
        p.background = GetSysColor(COLOR_MENU);
        p.text = GetSysColor(COLOR_MENUTEXT);
        p.hot = GetSysColor(COLOR_HIGHLIGHT);
        p.check = GetSysColor(COLOR_BTNFACE);
        p.frame = GetSysColor(COLOR_BTNSHADOW);
        p.header = GetSysColor(COLOR_BTNFACE);
    } else {
        p.background = skin->stateColor(1);
        p.hot = skin->stateColor(2);
        p.check = skin->stateColor(4);
        p.frame = skin->stateColor(0);
        p.header = skin->stateColor(3);
        // A skin supplies fills but no text colour, so black or near-white is picked to stand out
        // from the background.
        p.text = isDark(p.background) ? RGB(240, 240, 240) : RGB(0, 0, 0);
    }
    p.disabledText = blend(p.text, p.background);
    p.editBack = isDark(p.background) ? RGB(40, 40, 40) : RGB(255, 255, 255);
    return p;
}

bool isHeader(const TdxBarItem* item)
{
    const auto* separator = dynamic_cast<const TdxBarSeparator*>(item);
    return separator && separator->ShowCaption;
}

// Rows that can be painted hot, reached by keyboard or mnemonic, and activated. The mouse can
// still set a level's hot row to one that fails this, so paint and activate test it again.
bool selectable(const TdxBarItem* item)
{
    return item->Enabled && !dynamic_cast<const TdxBarSeparator*>(item) && !dynamic_cast<const TdxBarStatic*>(item);
}

const TdxBarButton* checkButton(const TdxBarItem* item)
{
    const auto* button = dynamic_cast<const TdxBarButton*>(item);
    return button && button->ButtonStyle == bsChecked ? button : nullptr;
}

vcl::TForm* formOf(vcl::TComponent* component)
{
    // Starts with the component itself, so a form passed in is its own answer; null when the
    // owners run out without one.
    for (vcl::TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<vcl::TForm*>(c))
            return form;
    return nullptr;
}

wchar_t upper(wchar_t ch)
{
    // CharUpperW takes a single character in place of a pointer when the high part of the value is
    // zero, and returns the converted character the same way.
    return static_cast<wchar_t>(
        reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ch)))));
}

// The character a caption marks with '&' ("&&" is a plain '&'), upper case;
// 0 when it marks none.
wchar_t mnemonicOf(const std::wstring& caption)
{
    // Stops one short of the end, so a trailing '&' marks nothing. In "R&&D &Save" the pair at 1
    // is stepped over and the '&' at 5 gives 'S'.
    for (size_t i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == L'&') {
            if (caption[i + 1] != L'&')
                return upper(caption[i + 1]);
            ++i;
        }
    return 0;
}

// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative.
bool held(int key) { return GetKeyState(key) < 0; }

// What the menu hangs from: a control of the given size whose bottom-left
// corner is the point (the width's sign does not matter), or, with no owner
// height (a grid's context menu), the point alone.
RECT ownerRect(const TdxPopupPlacement& placement)
{
    // The point (100, 300) with an owner 80 wide and 20 high gives left 100, top 280, right 180,
    // bottom 300.
    RECT owner{placement.x, placement.y, placement.x, placement.y};
    if (placement.ownerHeight > 0) {
        owner.top -= placement.ownerHeight;
        owner.right += std::abs(placement.ownerWidth);
    }
    return owner;
}

} // namespace

// Hears of the end of the items shown and of the menu's manager.
class TdxBarPopupWindow::Watch : public vcl::TComponent {
public:
    explicit Watch(TdxBarPopupWindow& window) : m_window(window) {}
    ~Watch() override { m_closing = true; }
    bool m_closing = false;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override
    {
        vcl::TComponent::Notification(component, operation);
        // One notice closes the whole menu. Closing a level does not withdraw its registrations,
        // so an item of a sub-menu closed earlier counts too. During teardown m_closing stops a
        // second close.
        if (operation == vcl::opRemove && !m_closing)
            m_window.itemGone();
    }

private:
    TdxBarPopupWindow& m_window;
};

TdxBarPopupWindow::TdxBarPopupWindow(TdxBarCustomPopupMenu& menu, const TdxPopupPlacement& placement)
    : m_menu(menu), m_watch(vcl::create<Watch>(*this))
{
    // Runs once, for the first menu; a class that is already registered counts as success.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DROPSHADOW;
        wc.lpfnWndProc = &TdxBarPopupWindow::windowProc;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hInstance = vcl::moduleInstance();
        wc.lpszClassName = kMenuClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered)
        return;
    // The owner control decides the form when there is one, otherwise the menu's own chain of
    // owners does. The hook needs that form's window to know when to close this menu.
    vcl::TForm* form = formOf(placement.ownerControl ? static_cast<vcl::TComponent*>(placement.ownerControl) : &menu);
    if (form && form->HandleAllocated())
        m_ownerForm = form->Handle();
    const POINT anchor{placement.x, placement.y};
    m_monitor = vcl::workAreaAt(anchor);

    // Joins the list before the first level opens; the destructor takes it out again, also when
    // openLevel fails and the object stays without windows.
    openMenus().push_back(this);
    vcl::setOpenMenuItemPlaceFinder(&openItemPlace);
    // Limited to this thread. The hook sees a sent message before the form's window procedure
    // does, so the menu closes ahead of the form's own handling.
    m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &TdxBarPopupWindow::hookProc, nullptr, GetCurrentThreadId());
    if (!openLevel(menu.ItemLinks, anchor, nullptr))
        return;
    // The first level was made hidden at the anchor, as its size is known only after layout; now
    // it is placed and then shown.
    Level& root = m_levels.front();
    const int width = root.bounds.right - root.bounds.left, height = root.bounds.bottom - root.bounds.top;
    const POINT at = vcl::popupPosition(SIZE{width, height}, ownerRect(placement), m_monitor);
    // Sub-menus take their left and right edges from bounds, so it has to follow the window's
    // move.
    root.bounds = RECT{at.x, at.y, at.x + width, at.y + height};
    SetWindowPos(root.window, HWND_TOPMOST, root.bounds.left, root.bounds.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(root.window, SW_SHOW);
    SetForegroundWindow(root.window);
    SetFocus(root.window);
    // With the capture, clicks on the thread's other windows arrive here and can close the menu.
    // Moves over a sub-menu come to this window too, and hitTest finds the level.
    SetCapture(root.window);
}

TdxBarPopupWindow::~TdxBarPopupWindow()
{
    // Watches and item notices are switched off first, then the menu leaves the list and the hook
    // goes. The windows are destroyed last, when the messages this sends can no longer start
    // another close.
    m_alive.end();
    m_watch->m_closing = true;
    auto& menus = openMenus();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    closeAll();
}

std::vector<HWND> TdxBarPopupWindow::windows() const
{
    std::vector<HWND> result;
    for (const Level& level : m_levels)
        result.push_back(level.window);
    return result;
}

bool TdxBarPopupWindow::itemRect(const TdxBarItem* item, RECT& screen) const
{
    // Deepest level first, since an item linked into several menus can show in more than one open
    // level.
    for (size_t i = m_levels.size(); i-- > 0;)
        for (const Row& row : m_levels[i].rows)
            if (row.item == item) {
                screen = row.rect;
                // Row rectangles are client coordinates; the RECT is mapped as its two corner
                // points.
                MapWindowPoints(m_levels[i].window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
                return true;
            }
    return false;
}

bool TdxBarPopupWindow::itemPlace(const std::wstring& name, HWND& window, RECT& rect) const
{
    for (size_t i = m_levels.size(); i-- > 0;)
        for (const Row& row : m_levels[i].rows)
            if (row.item && row.item->Name == name) {
                window = m_levels[i].window;
                // Stays in client coordinates, unlike in itemRect, because the window is returned
                // with it.
                rect = row.rect;
                return true;
            }
    return false;
}

// ---- Levels

bool TdxBarPopupWindow::openLevel(const TdxBarItemLinks& links, POINT at, const RECT* beside)
{
    // Built in a local that joins m_levels at the end, so a menu without visible items or a failed
    // window leaves the stack as it was.
    Level level;
    layout(level, links);
    if (level.rows.empty())
        return false;
    const int width = level.bounds.right, height = level.bounds.bottom;
    if (beside) { // a sub-menu: right of its row, else left of its menu
        // Overlaps the menu by two pixels. For a menu from 300 to 500, a sub-menu 150 wide and a
        // work area ending at 600, 498 + 150 is too far right, so it opens at 300 - 150 + 2 = 152.
        at.x = beside->right - 2;
        if (at.x + width > m_monitor.right)
            at.x = beside->left - width + 2;
        at.y = beside->top - 3;
    }
    if (beside) { // the menu level is placed by its opener
        // The maximum is taken last, so a sub-menu larger than the work area keeps its left and
        // top edges in view.
        at.x = std::max<int>(m_monitor.left, std::min<int>(at.x, m_monitor.right - width));
        at.y = std::max<int>(m_monitor.top, std::min<int>(at.y, m_monitor.bottom - height));
    }
    level.bounds = RECT{at.x, at.y, at.x + width, at.y + height};
    // The first window is owned by the form's top-level window and owns the sub-menu windows in
    // turn. WS_EX_NOACTIVATE keeps a sub-menu from taking the activation, and with it the
    // keyboard, from the first.
    HWND parentWindow = m_levels.empty() ? GetAncestor(m_ownerForm, GA_ROOT) : m_levels.front().window;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | (m_levels.empty() ? 0 : WS_EX_NOACTIVATE);
    level.window = CreateWindowExW(exStyle, kMenuClass, L"", WS_POPUP, at.x, at.y, width, height,
                                   parentWindow, nullptr, vcl::moduleInstance(), nullptr);
    if (!level.window)
        return false;
    // Messages sent during creation find no object and get the default handling. From here they
    // reach handle, which still passes them by until the level is in m_levels.
    SetWindowLongPtrW(level.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (const Row& row : level.rows)
        m_watch->FreeNotification(row.item);
    // This can move the levels in memory, so a Level reference taken before a call to openLevel
    // must not be used after it.
    m_levels.push_back(std::move(level));
    // Sub-menus show at once without activation; the first level waits for the constructor to
    // place it.
    if (m_levels.size() > 1)
        ShowWindow(m_levels.back().window, SW_SHOWNA);
    return true;
}

void TdxBarPopupWindow::closeLevelsAfter(size_t level)
{
    while (m_levels.size() > level + 1) {
        // Taken off the stack and detached before it is destroyed; otherwise its WM_DESTROY would
        // reach handle and close the whole menu.
        HWND window = m_levels.back().window;
        m_levels.pop_back();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

void TdxBarPopupWindow::closeAll()
{
    if (m_levels.empty())
        return;
    HWND root = m_levels.front().window;
    if (GetCapture() == root)
        ReleaseCapture();
    std::vector<Level> levels;
    // Emptying m_levels first means that code reached while the windows go finds no open level,
    // and a second call returns at once.
    levels.swap(m_levels);
    // Sub-menus go before the first window, which owns them and would take them with it.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        SetWindowLongPtrW(it->window, GWLP_USERDATA, 0);
        DestroyWindow(it->window);
    }
}

void TdxBarPopupWindow::layout(Level& level, const TdxBarItemLinks& links)
{
    // The window does not exist yet, so a one-pixel bitmap supplies the canvas to measure with.
    vcl::TBitmap measure(1, 1);
    vcl::TCanvas& canvas = measure.Canvas();
    const int textHeight = canvas.TextHeight(L"Ag");
    int width = kMinWidth, y = 2;
    for (int i = 0; i < links.Count(); ++i) {
        const TdxBarItemLink* link = links.Items(i);
        TdxBarItem* item = link->Item;
        if (!item || !item->Visible)
            continue;
        // Tests the rows placed so far rather than the link's index, so hidden leading items leave
        // no line above the first row shown.
        if (link->BeginGroup && !level.rows.empty())
            y += kGroupGap;
        RECT caption{0, 0, 0, 0};
        canvas.DrawText(item->Caption, caption, DT_SINGLELINE | DT_CALCRECT);
        // With a text height of 16 and a caption 100 wide, a plain row is 24 high and asks for 26
        // + 100 + 18 + 12 = 156. An edit with a Width of 100 asks for 108 more and is 26 high.
        int height = textHeight + 8, rowWidth = kGutter + (caption.right - caption.left) + kArrow + 12;
        if (isHeader(item))
            height = textHeight + 6;
        else if (auto* edit = dynamic_cast<TdxBarEdit*>(item)) {
            height = textHeight + 10;
            rowWidth += edit->Width + 8;
        }
        width = std::max(width, rowWidth);
        level.rows.push_back(Row{item, link->BeginGroup, RECT{0, y, 0, y + height}});
        y += height;
    }
    // Right edges wait until the widest row is known. A width of 156 puts the rows from 1 to 157
    // in a window 158 wide, which leaves one pixel of frame on each side.
    for (Row& row : level.rows)
        row.rect = RECT{1, row.rect.top, width + 1, row.rect.bottom};
    level.bounds = RECT{0, 0, width + 2, y + 3}; // with the frame
}

// ---- Painting

void TdxBarPopupWindow::paint(const Level& level, HDC dc)
{
    RECT client{};
    GetClientRect(level.window, &client);
    // Drawn off screen and copied in one go; with WM_ERASEBKGND answered by 1 the menu does not
    // flicker.
    vcl::TBitmap buffer(client.right, client.bottom);
    vcl::TCanvas& canvas = buffer.Canvas();
    HDC target = canvas.Handle();
    const Palette p = paletteOf(m_menu.skin());
    // Brings m_editing, the caret and the anchor in line with the hot row and the current text
    // before the fields are drawn.
    editing();
    vcl::fillOpaque(target, client, p.background);
    canvas.Brush.setColor(p.frame);
    canvas.FrameRect(client);
    vcl::TImageList* images = m_menu.BarManager() ? m_menu.BarManager()->Images() : nullptr;
    for (size_t i = 0; i < level.rows.size(); ++i) {
        const Row& row = level.rows[i];
        TdxBarItem* item = row.item;
        RECT r = row.rect;
        // With a gap of 7 the line covers the pixels from r.top - 4 to r.top - 3, the middle of
        // the gap.
        if (row.beginGroup && i > 0)
            vcl::fillOpaque(target, RECT{kGutter, r.top - kGroupGap / 2 - 1, r.right - 2, r.top - kGroupGap / 2}, p.frame);
        const bool hot = static_cast<int>(i) == level.hot && selectable(item);
        const bool header = isHeader(item);
        if (header)
            vcl::fillOpaque(target, r, p.header);
        else if (hot)
            vcl::fillOpaque(target, RECT{r.left + 1, r.top, r.right - 1, r.bottom}, p.hot);
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.Font.setStyle(header ? vcl::fsBold : 0);
        // The system's highlight fill needs its matching text colour; on a skin's hot fill the
        // normal text colour stays.
        canvas.Font.setColor(item->Enabled ? (hot && !m_menu.skin() ? GetSysColor(COLOR_HIGHLIGHTTEXT) : p.text)
                                           : p.disabledText);
        RECT text{header ? r.left + 6 : r.left + kGutter + 6, r.top, r.right - kArrow, r.bottom};
        canvas.DrawText(item->Caption, text, DT_SINGLELINE | DT_VCENTER);
        // While the button is down, the mark takes the place of its image: a dot for a button in a
        // group, a tick for one without.
        if (const TdxBarButton* button = checkButton(item); button && button->Down()) {
            RECT box{r.left + 3, r.top + 1, r.left + kGutter - 3, r.bottom - 1};
            vcl::fillOpaque(target, box, p.check);
            canvas.Brush.setStyle(vcl::bsSolid);
            canvas.Brush.setColor(p.frame);
            canvas.FrameRect(box);
            canvas.Pen.setColor(p.text);
            canvas.Brush.setColor(p.text);
            const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            if (button->GroupIndex != 0)
                canvas.Ellipse(RECT{cx - 3, cy - 3, cx + 4, cy + 4});
            else
                canvas.Polyline({{cx - 4, cy}, {cx - 1, cy + 3}, {cx + 5, cy - 3}});
        } else if (images && item->ImageIndex >= 0) {
            // Centred in the gutter: an image 16 wide in a row starting at 1 is drawn at 1 + (26 -
            // 16) / 2 = 6.
            images->Draw(canvas, r.left + (kGutter - images->Width) / 2, (r.top + r.bottom - images->Height) / 2,
                         item->ImageIndex, item->Enabled);
        }
        if (dynamic_cast<TdxBarSubItem*>(item)) {
            const int ax = r.right - kArrow / 2 - 2, ay = (r.top + r.bottom) / 2;
            canvas.Pen.setColor(p.text);
            canvas.Brush.setStyle(vcl::bsSolid);
            canvas.Brush.setColor(p.text);
            canvas.Polygon({{ax - 2, ay - 4}, {ax + 2, ay}, {ax - 2, ay + 4}});
        } else if (auto* edit = dynamic_cast<TdxBarEdit*>(item)) {
            // Uses the Width + 8 pixels that layout added for the field and ends 8 short of the
            // row's right edge.
            RECT field{r.right - edit->Width - 8, r.top + 2, r.right - 8, r.bottom - 2};
            vcl::fillOpaque(target, field, p.editBack);
            canvas.Brush.setStyle(vcl::bsSolid);
            canvas.Brush.setColor(hot ? p.hot : p.frame);
            canvas.FrameRect(field);
            canvas.Brush.setStyle(vcl::bsClear);
            canvas.Font.setColor(edit->Enabled ? (isDark(p.editBack) ? RGB(240, 240, 240) : RGB(0, 0, 0))
                                               : p.disabledText);
            RECT inner{field.left + 3, field.top, field.right - 3, field.bottom};
            const std::wstring& value = edit->Text();
            canvas.DrawText(value, inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            // The row is compared as well, because an edit linked twice into a level would
            // otherwise show the caret in both rows.
            if (edit == m_editing && static_cast<int>(i) == level.hot) {
                const size_t caret = std::min(m_caret, value.size());
                // The anchor is the fixed end of the selection and the caret the moving one, so
                // either can come first: anchor 5 and caret 2 select the characters 2 to 4.
                const size_t from = std::min({m_anchor, caret, value.size()});
                const size_t to = std::min(std::max(m_anchor, caret), value.size());
                // Positions beyond the field are held at its last pixel, as the text does not
                // scroll.
                auto xAt = [&](size_t n) {
                    return std::min<int>(inner.left + canvas.TextWidth(value.substr(0, n)), inner.right - 1);
                };
                if (from < to) {
                    RECT selected{xAt(from), field.top + 3, xAt(to), field.bottom - 3};
                    vcl::fillOpaque(target, selected, GetSysColor(COLOR_HIGHLIGHT));
                    canvas.Font.setColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
                    RECT part{selected.left, inner.top, inner.right, inner.bottom};
                    // The selected part is drawn a second time, over the highlight that has just
                    // covered it.
                    canvas.DrawText(value.substr(from, to - from), part, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
                }
                // One pixel past the preceding text, to keep clear of its last letter; at the
                // start there is no letter to clear.
                const int x = xAt(caret) + (caret == 0 ? 0 : 1);
                vcl::fillOpaque(target, RECT{x, field.top + 3, x + 1, field.bottom - 3},
                     isDark(p.editBack) ? RGB(240, 240, 240) : RGB(0, 0, 0));
            }
        }
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, target, 0, 0, SRCCOPY);
}

// ---- Input

int TdxBarPopupWindow::levelOf(HWND window) const
{
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (m_levels[i].window == window)
            return static_cast<int>(i);
    // Also the answer for a null window, which WM_ACTIVATE can pass when the other window belongs
    // to another application.
    return -1;
}

bool TdxBarPopupWindow::hitTest(POINT screen, size_t& level, int& row) const
{
    // A sub-menu overlaps its parent, so the deepest window under the point wins. A point on the
    // frame or in a group gap is a hit with row -1.
    for (size_t i = m_levels.size(); i-- > 0;) {
        POINT local = screen;
        ScreenToClient(m_levels[i].window, &local);
        RECT client{};
        GetClientRect(m_levels[i].window, &client);
        if (!PtInRect(&client, local))
            continue;
        level = i;
        row = -1;
        for (size_t r = 0; r < m_levels[i].rows.size(); ++r)
            if (PtInRect(&m_levels[i].rows[r].rect, local))
                row = static_cast<int>(r);
        return true;
    }
    return false;
}

void TdxBarPopupWindow::setHot(size_t level, int row)
{
    Level& l = m_levels[level];
    if (l.hot == row)
        return;
    l.hot = row;
    InvalidateRect(l.window, nullptr, FALSE);
}

void TdxBarPopupWindow::invalidateAll()
{
    for (const Level& level : m_levels)
        InvalidateRect(level.window, nullptr, FALSE);
}

void TdxBarPopupWindow::hover(POINT screen)
{
    size_t level = 0;
    int row = -1;
    // The frame, the gaps and places outside the menu leave the highlight and the open sub-menus
    // as they are.
    if (!hitTest(screen, level, row) || row < 0)
        return;
    // Read before setHot overwrites it: moving within the row whose sub-menu is open must not
    // close and reopen that sub-menu.
    const int before = m_levels[level].hot;
    setHot(level, row);
    if (before == row && m_levels.size() > level + 1)
        return;
    closeLevelsAfter(level);
    if (dynamic_cast<TdxBarSubItem*>(m_levels[level].rows[static_cast<size_t>(row)].item))
        activate(level, row, false);
}

void TdxBarPopupWindow::press(POINT screen)
{
    size_t level = 0;
    int row = -1;
    if (!hitTest(screen, level, row)) {
        m_menu.CloseUp(); // a click outside
        return;
    }
    m_pressed = true;
}

void TdxBarPopupWindow::release(POINT screen)
{
    size_t level = 0;
    int row = -1;
    // A release counts only after a press inside the menu, so letting go of the button that opened
    // the menu picks nothing. The row under the pointer at release is chosen, even if the press
    // was on another.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (pressed && hitTest(screen, level, row) && row >= 0)
        activate(level, row, false);
}

TdxBarEdit* TdxBarPopupWindow::hotEdit() const
{
    // Needs at least one open level. Keys belong to the deepest, so an edit that is hot further up
    // does not count.
    const Level& level = m_levels.back();
    if (level.hot < 0)
        return nullptr;
    auto* edit = dynamic_cast<TdxBarEdit*>(level.rows[static_cast<size_t>(level.hot)].item);
    return edit && edit->Enabled ? edit : nullptr;
}

void TdxBarPopupWindow::moveHot(int step)
{
    Level& level = m_levels.back();
    const int count = static_cast<int>(level.rows.size());
    int row = level.hot;
    // Goes round once at most, so a level without a selectable row keeps its highlight as it was.
    for (int tries = 0; tries < count; ++tries) {
        // Wraps at both ends: of 5 rows, down from 4 gives (4 + 1 + 5) % 5 = 0 and up from 0 gives
        // 4. With no hot row it starts at the end that the step leads away from.
        row = row < 0 ? (step > 0 ? 0 : count - 1) : (row + step + count) % count;
        if (selectable(level.rows[static_cast<size_t>(row)].item)) {
            setHot(m_levels.size() - 1, row);
            return;
        }
    }
}

TdxBarEdit* TdxBarPopupWindow::editing()
{
    TdxBarEdit* edit = hotEdit();
    // A newly hot field starts with the caret at the end of its text and nothing selected.
    if (edit != m_editing) {
        m_editing = edit;
        m_caret = m_anchor = edit ? edit->Text().size() : 0;
    } else if (edit) { // a handler may have changed the text
        m_caret = std::min(m_caret, edit->Text().size());
        m_anchor = std::min(m_anchor, edit->Text().size());
    }
    return edit;
}

void TdxBarPopupWindow::editChanged(const std::wstring& text)
{
    // OnChange may close the menu and so end this object; the watch is a local and can still be
    // read afterwards.
    const AliveToken::Watch alive = m_alive.watch();
    m_editing->setText(text);
    if (alive)
        invalidateAll();
}

void TdxBarPopupWindow::replaceSelection(const std::wstring& text)
{
    const std::wstring& value = m_editing->Text();
    const size_t from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    std::wstring inserted = text;
    // Counts what stays once the selection is gone, so typing over a selection works in a full
    // field: with MaxLength 10, ten characters and two of them selected, 8 stay and 2 fit.
    const size_t kept = value.size() - (to - from);
    if (m_editing->MaxLength > 0)
        inserted.resize(std::min(inserted.size(), static_cast<size_t>(std::max<int>(
                                                      0, m_editing->MaxLength - static_cast<int>(kept)))));
    if (inserted.empty() && from == to)
        return; // full: the keystroke is refused
    // Set before the change, because the object may be gone when editChanged returns.
    m_caret = m_anchor = from + inserted.size();
    editChanged(value.substr(0, from) + inserted + value.substr(to));
}

bool TdxBarPopupWindow::editKey(WPARAM key)
{
    TdxBarEdit* edit = editing();
    if (!edit)
        return false;
    const size_t size = edit->Text().size();
    const bool shift = held(VK_SHIFT);
    const size_t from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    auto moveTo = [&](size_t position) {
        m_caret = position;
        // With Shift the anchor stays, which stretches or shrinks the selection.
        if (!shift)
            m_anchor = position;
        invalidateAll();
    };
    switch (key) {
    case VK_LEFT:
        // Without Shift a selection collapses to the side of the arrow: with characters 2 to 4
        // selected, Left goes to 2 and Right to 5.
        moveTo(!shift && from < to ? from : m_caret > 0 ? m_caret - 1 : 0);
        return true;
    case VK_RIGHT:
        moveTo(!shift && from < to ? to : std::min(m_caret + 1, size));
        return true;
    case VK_HOME:
        moveTo(0);
        return true;
    case VK_END:
        moveTo(size);
        return true;
    case VK_DELETE:
        // Without a selection the next character is selected first, so Delete and Backspace share
        // the path through replaceSelection. At the end of the text nothing happens.
        if (from == to && to < size)
            m_anchor = m_caret + 1;
        if (m_anchor != m_caret)
            replaceSelection(L"");
        return true;
    case VK_BACK:
        if (from == to && from > 0)
            m_anchor = m_caret - 1;
        if (m_anchor != m_caret)
            replaceSelection(L"");
        return true;
    default:
        // Keys not taken here, such as Up, Down, Enter and Escape, go on to the menu, so the
        // keyboard can leave the field.
        return false;
    }
}

// Typed characters and the control characters of Ctrl+A, C, V and X.
void TdxBarPopupWindow::editCharacter(wchar_t ch)
{
    // Relies on the caller having run editing(): m_editing is set and both positions lie within
    // the text.
    const std::wstring& value = m_editing->Text();
    const size_t from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    HWND owner = m_levels.empty() ? nullptr : m_levels.front().window;
    switch (ch) {
    case 0x01: // Ctrl+A
        m_anchor = 0;
        m_caret = value.size();
        invalidateAll();
        return;
    case 0x03: // Ctrl+C
    case 0x18: // Ctrl+X
        // A cut removes the text only after the clipboard has taken it.
        if (from < to && vcl::setClipboardText(owner, value.substr(from, to - from)) && ch == 0x18)
            replaceSelection(L"");
        return;
    case 0x16: { // Ctrl+V: one line of the clipboard's text
        std::wstring pasted = vcl::clipboardText(owner);
        // Without a line break the search gives npos and the whole text stays; a text that begins
        // with a break pastes nothing.
        pasted = pasted.substr(0, pasted.find_first_of(L"\r\n"));
        if (!pasted.empty())
            replaceSelection(pasted);
        return;
    }
    default:
        // Backspace, Enter and Escape also arrive as control characters after their key message
        // has been dealt with, and are dropped here.
        if (ch >= L' ')
            replaceSelection(std::wstring(1, ch));
        return;
    }
}

bool TdxBarPopupWindow::mnemonic(wchar_t ch)
{
    const size_t deepest = m_levels.size() - 1;
    const Level& level = m_levels.back();
    const int count = static_cast<int>(level.rows.size());
    std::vector<int> matches;
    for (int i = 0; i < count; ++i) {
        const TdxBarItem* item = level.rows[static_cast<size_t>(i)].item;
        if (selectable(item) && mnemonicOf(item->Caption) == upper(ch))
            matches.push_back(i);
    }
    if (matches.empty())
        return false;
    // A letter with one match activates its row at once; a shared letter just moves the highlight
    // from match to match.
    if (matches.size() == 1) {
        activate(deepest, matches.front(), true);
        return true;
    }
    // With matches 1, 4 and 6, a hot row of 4 goes to 6, 6 wraps round to 1, and no hot row (-1)
    // gives 1.
    const auto next = std::upper_bound(matches.begin(), matches.end(), level.hot);
    setHot(deepest, next == matches.end() ? matches.front() : *next);
    return true;
}

void TdxBarPopupWindow::key(WPARAM key)
{
    // A hot field has first claim, so Left moves its caret instead of closing the sub-menu. An
    // edit may have ended this object, hence the immediate return.
    if (editKey(key))
        return;
    const size_t deepest = m_levels.size() - 1;
    const int hot = m_levels.back().hot;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        moveHot(key == VK_DOWN ? 1 : -1);
        break;
    case VK_RIGHT:
        if (hot >= 0 && dynamic_cast<TdxBarSubItem*>(m_levels.back().rows[static_cast<size_t>(hot)].item))
            activate(deepest, hot, true);
        break;
    case VK_LEFT:
        // Closes one level: with three open, deepest is 2 and levels 0 and 1 stay.
        if (deepest > 0)
            closeLevelsAfter(deepest - 1);
        break;
    case VK_ESCAPE:
        if (deepest > 0)
            closeLevelsAfter(deepest - 1);
        else
            m_menu.CloseUp();
        break;
    case VK_SPACE:
        if (hotEdit())
            break; // typed as a character
        [[fallthrough]];
    case VK_RETURN:
        if (hot >= 0)
            activate(deepest, hot, true);
        break;
    default:
        break;
    }
}

void TdxBarPopupWindow::character(wchar_t ch)
{
    // The call also sets m_editing, which editCharacter works on.
    if (editing())
        editCharacter(ch);
    else if (ch >= L' ')
        mnemonic(ch);
}

// Sub-menus open after their OnPopup; check buttons that keep the menu open
// toggle in it; anything else closes the whole menu before its click runs,
// so a handler may delete the menu, its manager or its form.
void TdxBarPopupWindow::activate(size_t level, int row, bool fromKeyboard)
{
    TdxBarItem* item = m_levels[level].rows[static_cast<size_t>(row)].item;
    if (!item->Enabled || !selectable(item))
        return;
    const AliveToken::Watch alive = m_alive.watch();
    if (auto* sub = dynamic_cast<TdxBarSubItem*>(item)) {
        // Opening it again would repeat OnPopup. The keyboard instead steps into the sub-menu when
        // nothing there is hot yet.
        if (m_levels.size() > level + 1 && m_levels[level].hot == row) { // already open
            if (fromKeyboard && m_levels.back().hot < 0)
                moveHot(1);
            return;
        }
        setHot(level, row);
        closeLevelsAfter(level);
        if (sub->OnPopup) {
            // Called through a copy, because the handler may delete the sub-item or assign OnPopup
            // anew while it runs.
            const vcl::TNotifyEvent handler = sub->OnPopup;
            handler(sub);
        }
        // The handler may have closed levels, moved the highlight or ended this object. The watch
        // is tested first, as the other tests read members.
        if (!alive || m_levels.size() <= level || m_levels[level].hot != row ||
            m_levels[level].rows[static_cast<size_t>(row)].item != sub)
            return;
        RECT beside = m_levels[level].rows[static_cast<size_t>(row)].rect;
        MapWindowPoints(m_levels[level].window, nullptr, reinterpret_cast<POINT*>(&beside), 2);
        // The row sets the height at which the sub-menu opens and the whole menu sets its sides.
        beside.left = m_levels[level].bounds.left;
        beside.right = m_levels[level].bounds.right;
        // When no level was added, the deepest is still this one and moveHot would shift its
        // highlight.
        if (openLevel(sub->ItemLinks, POINT{}, &beside) && fromKeyboard)
            moveHot(1);
        return;
    }
    setHot(level, row);
    // Making the field hot is enough: paint and the key methods find it through editing().
    if (dynamic_cast<TdxBarEdit*>(item))
        return;
    const TdxBarButton* button = checkButton(item);
    if (button && !button->CloseSubMenuOnClick) {
        item->Click();
        if (alive)
            invalidateAll();
        return;
    }
    // The item may go while the menu closes (a form's activation handler).
    struct ItemGuard : vcl::TComponent {
        TdxBarItem* item;
        explicit ItemGuard(TdxBarItem* i) : item(i) { FreeNotification(i); }
        ~ItemGuard() override
        {
            if (item)
                RemoveFreeNotification(item);
        }
        void Notification(vcl::TComponent* c, vcl::TOperation op) override
        {
            vcl::TComponent::Notification(c, op);
            // With the pointer cleared, the click is skipped and the destructor has no
            // registration to withdraw.
            if (op == vcl::opRemove && c == item)
                item = nullptr;
        }
    } kept(item);
    m_menu.CloseUp(); // deletes this window object
    // Works on the local guard alone, since the members, m_menu included, went with the object.
    if (kept.item)
        kept.item->Click();
}

void TdxBarPopupWindow::itemGone()
{
    // Rows may point at the item: the menu closes rather than show it.
    m_menu.CloseUp();
}

// ---- Messages

LRESULT CALLBACK TdxBarPopupWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until openLevel attaches the object, and again once a close has detached it.
    auto* self = reinterpret_cast<TdxBarPopupWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // An exception must not pass into the system's message dispatch. The object may be gone when
    // one is caught, so the catch block uses none of its members.
    try {
        return self->handle(window, message, wParam, lParam);
    } catch (...) {
        vcl::handleException(L"popup menu");
        return 0;
    }
}

LRESULT TdxBarPopupWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int level = levelOf(window);
    if (level < 0)
        return DefWindowProcW(window, message, wParam, lParam);
    auto screenPoint = [&] {
        // Under capture, points left of or above the window are negative, and these macros keep
        // the sign; LOWORD would turn -5 into 65531.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        return p;
    };
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(m_levels[static_cast<size_t>(level)], dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(m_levels[static_cast<size_t>(level)], reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // A click in a sub-menu leaves the activation, and so the keyboard, with the first window.
        return level > 0 ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_MOUSEMOVE:
        hover(screenPoint());
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        press(screenPoint());
        return 0;
    case WM_LBUTTONUP:
        release(screenPoint());
        return 0;
    case WM_KEYDOWN:
        key(wParam);
        return 0;
    case WM_CHAR:
        character(static_cast<wchar_t>(wParam));
        return 0;
    case WM_SYSCHAR: // Alt and a letter chooses by mnemonic even while editing
        mnemonic(static_cast<wchar_t>(wParam));
        return 0;
    case WM_ACTIVATEAPP:
        if (!wParam)
            m_menu.CloseUp();
        return 0;
    case WM_ACTIVATE:
        // lParam names the window that becomes active; moving to one of the menu's own levels is
        // no reason to close.
        if (LOWORD(wParam) == WA_INACTIVE && levelOf(reinterpret_cast<HWND>(lParam)) < 0)
            m_menu.CloseUp();
        return 0;
    case WM_DESTROY: // the system took it, with its owner
        // The menu's own closes detach the object before destroying a window, so they do not come
        // through here.
        m_menu.CloseUp();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Closes the menus whose form hides or goes.
LRESULT CALLBACK TdxBarPopupWindow::hookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        vcl::guardedCallback(L"popup menu hook", [lParam] {
            const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
            // WM_SHOWWINDOW with a wParam of 0 announces that the window is being hidden.
            const bool hides = (call->message == WM_SHOWWINDOW && !call->wParam) || call->message == WM_DESTROY;
            if (!hides)
                return;
            // A copy, because CloseUp takes menus out of the list while the loop runs.
            const std::vector<TdxBarPopupWindow*> menus = openMenus();
            for (TdxBarPopupWindow* menu : menus) {
                const auto& current = openMenus();
                // Closing one menu can end others, leaving dead pointers in the copy, so each is
                // looked up in the current list before it is used. IsChild covers a form placed
                // inside the window that hides.
                if (std::find(current.begin(), current.end(), menu) != current.end() && menu->m_ownerForm &&
                    (call->hwnd == menu->m_ownerForm || IsChild(call->hwnd, menu->m_ownerForm)))
                    menu->m_menu.CloseUp();
            }
        });
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
