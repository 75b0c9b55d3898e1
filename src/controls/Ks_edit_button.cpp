/*
 * Draws a small button for an edit field, as a combo arrow or with an image, in the system theme
 * when there is one and in the classic look otherwise. The buttons share one theme holder that
 * counts them: the constructor acquires it, the destructor gives it back, and the handles live in
 * between. Mouse methods only keep the pressed and hot flags and ask for a repaint; Paint turns
 * the flags into a look.
 */
#include "controls/Ks_edit_button.h"

#include "base/Ks_localization.h"

namespace {

// One holder for the whole class: the library and both theme handles are
// opened with the first live button and released with the last one,
// whichever it is.
struct ThemeHolder {
    int count = 0;
    HMODULE library = nullptr;
    KS_theme_functions functions;
    HTHEME button = nullptr;
    HTHEME combo = nullptr;

    void acquire()
    {
        // Counted even when loading fails, so the destructors stay balanced. A failed load is
        // therefore not tried again until the last button is gone and a new one comes.
        if (count++ > 0)
            return;
        // The three functions are checked here, not in the loader. If one is absent, release frees
        // the library the loader may already have opened, and the buttons use the classic look.
        if (!KS_edit_button::themeLoader || !KS_edit_button::themeLoader(functions, library) ||
            !functions.OpenThemeData || !functions.CloseThemeData || !functions.DrawThemeBackground) {
            release();
            return;
        }
        // OpenThemeData gives null while visual styles are off, which also leads to the classic
        // look.
        combo = functions.OpenThemeData(vcl::Application.Handle, L"combobox");
        button = functions.OpenThemeData(vcl::Application.Handle, L"button");
    }

    void releaseOne()
    {
        if (count > 0 && --count == 0)
            release();
    }

    void release()
    {
        // The handles are closed first, because CloseThemeData lives in the library freed below.
        // The function table is emptied at the end so that no pointer into the unloaded library
        // remains.
        if (functions.CloseThemeData) {
            if (combo)
                functions.CloseThemeData(combo);
            if (button)
                functions.CloseThemeData(button);
        }
        combo = nullptr;
        button = nullptr;
        if (library)
            FreeLibrary(library);
        library = nullptr;
        functions = KS_theme_functions{};
    }
};

ThemeHolder g_theme;

// Hands the library out as soon as it is loaded, so the holder owns it and frees it.
// GetProcAddress may leave a null entry; acquire tests for that.
bool loadSystemTheme(KS_theme_functions& functions, HMODULE& library)
{
    library = LoadLibraryW(L"UXTHEME.DLL");
    if (!library)
        return false;
    functions.OpenThemeData =
        reinterpret_cast<decltype(functions.OpenThemeData)>(GetProcAddress(library, "OpenThemeData"));
    functions.CloseThemeData =
        reinterpret_cast<decltype(functions.CloseThemeData)>(GetProcAddress(library, "CloseThemeData"));
    functions.DrawThemeBackground =
        reinterpret_cast<decltype(functions.DrawThemeBackground)>(GetProcAddress(library, "DrawThemeBackground"));
    return true;
}

} // namespace

// Read only when the count rises from zero, so another loader must be set before the first button
// is created.
KS_edit_button::ThemeLoader KS_edit_button::themeLoader = &loadSystemTheme;

KS_edit_button::KS_edit_button(vcl::TComponent* owner) : vcl::TGraphicControl(owner)
{
    g_theme.acquire();
    m_bounds = RECT{0, 0, GetSystemMetrics(SM_CXVSCROLL), 21};
    // An owner that is a window control also becomes the parent; with another owner or null the
    // caller has to set one.
    if (auto* parent = dynamic_cast<vcl::TWinControl*>(owner))
        setParent(parent);
    setComboHint();
}

KS_edit_button::~KS_edit_button() { g_theme.releaseOne(); }

// Both handles are needed: with just one, the two button types would be drawn in different styles.
bool KS_edit_button::get_visual_styles_enabled() { return g_theme.combo && g_theme.button; }

void KS_edit_button::setComboHint() { setHint(getLibraryText(49) + L" (F4)"); }

void KS_edit_button::set_type(EDIT_BUTTON_type type)
{
    m_type = type;
    if (type == EBT_COMBO)
        setComboHint();
    invalidate();
}

void KS_edit_button::set_images(vcl::TImageList* images)
{
    setReference(m_images, images);
    invalidate();
}

void KS_edit_button::set_image_index(int index)
{
    m_imageIndex = index;
    Repaint();
}

void KS_edit_button::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TGraphicControl::Notification(component, operation);
    // Without this, Paint would draw from a destroyed image list.
    if (operation == vcl::opRemove && component == m_images)
        m_images = nullptr;
}

void KS_edit_button::Paint()
{
    // Down lets the owner show the button pressed without a mouse press.
    const bool pressed = m_pressed || Down;
    if (Flat) {
        Canvas().Brush.setColor(vcl::clBtnFace);
        Canvas().FillRect(ClientRect());
    } else {
        drawThemedButton(pressed);
    }
    if (m_type == EBT_IMAGE && m_images) {
        // A pressed image moves one pixel right and down: 11 wide in a button of 17 it starts at
        // 3, pressed at 4.
        const int shift = pressed ? 1 : 0;
        m_images->Draw(Canvas(), shift + (Width() - m_images->Width) / 2,
                       shift + (Height() - m_images->Height) / 2, m_imageIndex, Enabled());
    }
}

void KS_edit_button::drawThemedButton(bool pressed)
{
    RECT r{0, 0, Width(), Height()};
    HDC dc = Canvas().Handle();
    if (get_visual_styles_enabled()) {
        // Pressed wins over hot, and the disabled state below replaces both.
        int state = pressed ? 3 : m_hot ? 2 : 1;
        if (!Enabled())
            state = 4;
        if (m_type == EBT_COMBO) {
            g_theme.functions.DrawThemeBackground(g_theme.combo, dc, 1, state, &r, nullptr);
        } else {
            // One pixel larger at the left, top and bottom, so the push button's outer edge falls
            // outside the control there: 17 by 21 is drawn from -1, -1 to 17, 22.
            RECT grown{r.left - 1, r.top - 1, r.right, r.bottom + 1};
            g_theme.functions.DrawThemeBackground(g_theme.button, dc, 1, state, &grown, nullptr);
        }
        return;
    }
    // The classic look starts as a combo arrow and becomes a push button for the image type. It
    // has no hot state, so m_hot makes no difference here.
    UINT type = DFC_SCROLL;
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (m_type == EBT_IMAGE) {
        type = DFC_BUTTON;
        state = DFCS_BUTTONPUSH;
    }
    if (pressed)
        state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled())
        state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &r, type, state);
}

void KS_edit_button::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (button == vcl::mbLeft && Enabled()) {
        // Set before the base class runs, so its mouse handlers already find the button pressed.
        m_pressed = true;
        invalidate();
    }
    vcl::TGraphicControl::MouseDown(button, shift, x, y);
}

void KS_edit_button::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Asks for m_pressed rather than Enabled(), so a button disabled during the press still comes
    // up again.
    if (button == vcl::mbLeft && m_pressed) {
        m_pressed = false;
        invalidate();
    }
    vcl::TGraphicControl::MouseUp(button, shift, x, y);
}

void KS_edit_button::MouseEnter()
{
    m_hot = true;
    invalidate();
    vcl::TGraphicControl::MouseEnter();
}

void KS_edit_button::MouseLeave()
{
    m_hot = false;
    invalidate();
    vcl::TGraphicControl::MouseLeave();
}
