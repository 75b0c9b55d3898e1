/*
 * Paints a bevelled panel and runs a second one that folds up to its caption bar. In both, setters
 * store a value and invalidate, and Paint works out the whole picture from the stored values, so
 * no drawing state has to be kept in step. The caption panel draws its bar into a bitmap first,
 * and that bitmap has to be resized whenever the client width or the caption height changes.
 * Collapsing and expanding go through set_expanded, whether they start from a click, from the
 * program or from Loaded. It records the height, the AutoSize setting and the hidden children that
 * the next expansion needs.
 */
#include "controls/Ks_captionpanel.h"

#include "controls/Cmpt_common.h"
#include "controls/Sizeform.h"

#include <algorithm>

KS_Panel::KS_Panel(vcl::TComponent* owner) : vcl::TPanel(owner) {}

void KS_Panel::set_colors(int index, vcl::TColor colour)
{
    if (index == 0)
        m_colorBorderLo = colour;
    else if (index == 1)
        m_colorBorderHi = colour;
    else
        return;
    invalidate();
}

void KS_Panel::set_grad(int index, vcl::TColor colour)
{
    if (index == 0)
        m_colorGradientLo = colour;
    else if (index == 1)
        m_colorGradientHi = colour;
    else
        return;
    invalidate();
}

void KS_Panel::set_transparent(bool value)
{
    m_transparent = value;
    invalidate();
}

// Every pixel is painted once by Paint; there is nothing to erase.
void KS_Panel::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND)
        return;
    vcl::TPanel::WndProc(message);
}

void KS_Panel::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    // Lowered puts the Lo colour on the top and left edges, raised puts Hi there; with bvNone
    // nothing is drawn. Frame3D also shrinks r by the width drawn, so the outer bevel, the border
    // and the inner bevel nest in the order of the calls, and the fill below gets what is left.
    auto bevel = [&](vcl::TBevelCut cut) {
        if (cut == vcl::bvLowered)
            vcl::Frame3D(canvas, r, m_colorBorderLo, m_colorBorderHi, BevelWidth());
        else if (cut == vcl::bvRaised)
            vcl::Frame3D(canvas, r, m_colorBorderHi, m_colorBorderLo, BevelWidth());
    };
    bevel(BevelOuter());
    vcl::Frame3D(canvas, r, Color(), Color(), BorderWidth());
    bevel(BevelInner());
    // Transparency counts only without bevels; a panel with either bevel is filled even when
    // m_transparent is set. This way out also skips the caption.
    if (BevelInner() == vcl::bvNone && BevelOuter() == vcl::bvNone && m_transparent) {
        paintParentBackground(*this, canvas.Handle());
        return;
    }
    // Zero in both colours means no gradient. As zero is also black, one black end works with any
    // other colour at the opposite end, but black to black gives the plain fill.
    if (m_colorGradientLo != 0 || m_colorGradientHi != 0)
        drawVertGradient(canvas.Handle(), r, m_colorGradientHi, m_colorGradientLo);
    else
        fillSolidRect(canvas, r, Color());
    const std::wstring caption = Caption();
    if (caption.empty())
        return;
    // The caption stands on the colour the fill left as the background.
    canvas.Font.Assign(Font());
    // Centres one text row by hand, since DT_VCENTER acts only together with DT_SINGLELINE. With r
    // from 0 to 40 and a text height of 13, the row runs from 13 to 26.
    const int h = canvas.TextHeight(L"W");
    r.top = (r.top + r.bottom - h) / 2;
    r.bottom = r.top + h;
    const UINT align = Alignment() == vcl::taLeftJustify    ? DT_LEFT
                       : Alignment() == vcl::taRightJustify ? DT_RIGHT
                                                            : DT_CENTER;
    HDC dc = canvas.Handle();
    SetBkMode(dc, OPAQUE);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, align | DT_VCENTER | DT_EXPANDTABS);
}

// Has the parent draw itself into the child's device context through the messages it handles
// anyway. Without a parent, or while either window has no handle, the context is left untouched.
void paintParentBackground(vcl::TWinControl& control, HDC dc)
{
    vcl::TWinControl* parent = control.Parent();
    if (!parent || !parent->HandleAllocated() || !control.HandleAllocated())
        return;
    POINT origin{0, 0};
    MapWindowPoints(control.Handle(), parent->Handle(), &origin, 1);
    const int saved = SaveDC(dc);
    // Moves the origin so that the parent's own coordinates fit the child: for a control at (30,
    // 40) in its parent, the parent's point (30, 40) lands on the context's (0, 0). RestoreDC
    // undoes this along with whatever the parent selected while painting.
    OffsetWindowOrgEx(dc, origin.x, origin.y, nullptr);
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); // graphic children included
    RestoreDC(dc, saved);
}

// ---- KS_CaptionPanel

KS_CaptionPanel::KS_CaptionPanel(vcl::TComponent* owner) : vcl::TPanel(owner)
{
    setBevelOuter(vcl::bvNone);
    setBevelInner(vcl::bvNone);
    m_captionFont.OnChange = [this](vcl::TGraphicsObject&) { invalidate(); };
    m_colors.OnChange = [this](KS_Colors&) { invalidate(); };
    sizeBar();
}

// The bar bitmap keeps at least one pixel each way, so that it always has
// a canvas to draw on.
void KS_CaptionPanel::sizeBar() { m_bar.setSize(std::max(1, ClientWidth() - 2), std::max(1, m_captionHeight)); }

// The new height must be stored before the two calls that follow: sizeBar takes the bitmap's
// height from it, and Realign places the children by AdjustClientRect, which reserves room for the
// bar.
void KS_CaptionPanel::set_caption_height(int height)
{
    if (height == m_captionHeight)
        return;
    m_captionHeight = height;
    sizeBar();
    Realign();
    invalidate();
}

void KS_CaptionPanel::set_caption_color(vcl::TColor colour)
{
    if (colour == m_captionColor)
        return;
    m_captionColor = colour;
    invalidate();
}

void KS_CaptionPanel::set_images(int index, int image)
{
    if (index == 0)
        m_collapsedImage = image;
    else if (index == 1)
        m_expandedImage = image;
    invalidate();
}

void KS_CaptionPanel::setImages(vcl::TImageList* images)
{
    setReference(m_images, images);
    invalidate();
}

void KS_CaptionPanel::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TPanel::Notification(component, operation);
    // Drops the pointer when the image list goes away, so that drawBar does not read its size or
    // draw from it afterwards.
    if (operation == vcl::opRemove && component == m_images) {
        m_images = nullptr;
        invalidate();
    }
}

void KS_CaptionPanel::set_caption_font(const vcl::TFont& font)
{
    m_captionFont.Assign(font);
    invalidate();
}

void KS_CaptionPanel::set_colors(const KS_Colors& colours)
{
    // The listener is set aside during the copy and put back afterwards, so that taking over a
    // whole palette does not set off the repaint that a single change in Colors() does.
    auto listener = std::move(m_colors.OnChange);
    m_colors.Assign(&colours);
    m_colors.OnChange = std::move(listener);
}

// Asks the handler first and changes nothing on a veto. m_expanded is set last, so Expanded()
// still gives the old state inside OnCollapse and OnExpand.
void KS_CaptionPanel::set_expanded(bool value)
{
    if (m_loading) {
        m_expanded = value;
        return;
    }
    if (value == m_expanded)
        return;
    bool allow = true;
    if (!value) {
        if (OnCollapse)
            OnCollapse(this, allow);
        if (!allow)
            return;
        m_savedAutoSize = AutoSize();
        m_savedHeight = Height();
        // AutoSize is off while collapsed, or it could undo the height set next. A caption height
        // of 22 gives a collapsed height of 23, and m_minHeight then makes setBounds hold that as
        // the floor.
        setAutoSize(false);
        const int collapsed = m_captionHeight + 1;
        setHeight(collapsed);
        m_minHeight = collapsed;
        m_hiddenByCollapse.clear();
        for (vcl::TControl* child : Controls())
            if (child->Visible()) {
                // Only children visible now are noted, each with a watch that tells whether it
                // still exists when the panel expands.
                m_hiddenByCollapse.emplace_back(child, child->aliveWatch());
                child->Hide();
            }
    } else {
        if (OnExpand)
            OnExpand(this, allow);
        if (!allow)
            return;
        const auto hidden = std::exchange(m_hiddenByCollapse, {});
        // A child destroyed or moved to another parent in the meantime is passed over. The watch
        // must be tested first, as the pointer may be read only while the child lives.
        for (const auto& [child, alive] : hidden)
            if (alive && child->Parent() == this)
                child->Show();
        // The floor is lifted before the height is restored, since setBounds would raise a smaller
        // saved height to it. AutoSize comes back last, once the children are shown again.
        m_minHeight = 0;
        setHeight(m_savedHeight);
        setAutoSize(m_savedAutoSize);
    }
    m_expanded = value;
    invalidate();
}

void KS_CaptionPanel::Loaded()
{
    vcl::TPanel::Loaded();
    m_loading = false;
    m_savedAutoSize = AutoSize();
    m_savedHeight = Height();
    const bool loaded = m_expanded;
    // Flips the flag so that set_expanded does not return early for an unchanged value and carries
    // out the stored state in full, handler included. m_loading must be off by then, or the call
    // would only store the value.
    m_expanded = !loaded;
    set_expanded(loaded);
}

void KS_CaptionPanel::setBounds(int left, int top, int width, int height)
{
    vcl::TPanel::setBounds(left, top, width, std::max(height, m_minHeight));
}

void KS_CaptionPanel::AdjustClientRect(RECT& rect) const
{
    rect.top += m_captionHeight + 1;
    rect.left += 1;
    rect.right -= 1;
    rect.bottom -= 1;
}

void KS_CaptionPanel::Click()
{
    // Click brings no coordinates, so the cursor position decides whether the bar or the body was
    // hit.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    if (ScreenToClient(cursor).y < m_captionHeight)
        set_expanded(!m_expanded);
    vcl::TPanel::Click();
}

void KS_CaptionPanel::drawBar()
{
    const int w = ClientWidth() - 2;
    const int h = m_captionHeight;
    vcl::TCanvas& canvas = m_bar.Canvas();
    canvas.Font.Assign(m_captionFont);
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setWidth(1);
    canvas.Pen.setColor(m_colors.color(KS_Colors::BorderHi));
    canvas.MoveTo(0, h - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(w, 0);
    canvas.Pen.setColor(m_colors.color(KS_Colors::BorderLo));
    // LineTo leaves out its end point. With h = 22 the dark line lies in row 20 and the light one
    // in row 21, which leaves rows 1 to 19 for the gradient and the text.
    canvas.MoveTo(w - 1, 0);
    canvas.LineTo(w - 1, h - 2);
    canvas.LineTo(0, h - 2);
    canvas.Pen.setColor(m_colors.color(KS_Colors::BorderHi));
    canvas.MoveTo(0, h - 1);
    canvas.LineTo(w, h - 1);
    drawGlassGradient(canvas, RECT{1, 1, w - 1, h - 2}, m_colors.color(KS_Colors::SelGradientHi),
                      m_colors.color(KS_Colors::SelGradientMid), m_colors.color(KS_Colors::SelGradientLo));

    // Room for the image and its margins: at a width of 16, d is 18 and the text starts at x = 19,
    // while the image covers 2 to 17.
    const int d = m_images ? m_images->Width + 2 : 2;
    RECT text{1 + d, 1, w - 1, h - 2};
    canvas.Brush.setStyle(vcl::bsClear);
    canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    canvas.Brush.setStyle(vcl::bsSolid);
    if (m_images)
        m_images->Draw(canvas, 2, h / 2 - m_images->Height / 2, m_expanded ? m_expandedImage : m_collapsedImage);
    // GDI may hold drawing calls back in a batch; this completes them before the bitmap is used.
    GdiFlush();
}

void KS_CaptionPanel::Paint()
{
    drawBar();
    vcl::TCanvas& canvas = Canvas();
    RECT r{0, 0, Width(), Height()};
    vcl::Frame3D(canvas, r, m_colors.color(KS_Colors::BorderLo), m_colors.color(KS_Colors::BorderHi), 1);
    canvas.Draw(1, 1, m_bar);
    // With QuickRepaint the body is left unfilled; when collapsed there is no body to fill.
    if (!QuickRepaint && m_expanded)
        fillSolidRect(canvas, RECT{1, m_captionHeight + 1, ClientWidth() - 1, ClientHeight() - 1}, Color());
}

void KS_CaptionPanel::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        // The inherited handling goes first, so that sizeBar reads the new client width.
        vcl::TPanel::WndProc(message);
        sizeBar();
        return;
    case WM_ERASEBKGND:
        message.Result = 1;
        // Draws the whole panel already in the erase step, except while a form is being moved or
        // sized.
        if (!TSizeForm::sizeMoveActive)
            PaintWindow(reinterpret_cast<HDC>(message.WParam));
        return;
    default:
        vcl::TPanel::WndProc(message);
    }
}
