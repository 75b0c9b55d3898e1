// The small button at the right edge of the library's edits: a drop-down
// arrow or a push button with a picture, drawn with the system's visual
// styles when they can be had and with classic frame controls otherwise.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Image_list.h"

#include <uxtheme.h>

enum EDIT_BUTTON_type : int { EBT_COMBO = 0, EBT_IMAGE = 1 };

// The theme library's entry points the buttons draw with.
struct KS_theme_functions {
    HTHEME(WINAPI* OpenThemeData)(HWND, LPCWSTR) = nullptr;
    HRESULT(WINAPI* CloseThemeData)(HTHEME) = nullptr;
    HRESULT(WINAPI* DrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
};

class KS_edit_button : public vcl::TGraphicControl {
public:
    // Finds the theme library's entry points; false when it has none. Tests
    // put their own in place before the first button is made.
    using ThemeLoader = bool (*)(KS_theme_functions& functions, HMODULE& library);
    static ThemeLoader themeLoader;

    explicit KS_edit_button(vcl::TComponent* owner);
    ~KS_edit_button() override;

    EDIT_BUTTON_type Type() const { return m_type; }
    void set_type(EDIT_BUTTON_type type);
    vcl::TImageList* Images() const { return m_images; }
    void set_images(vcl::TImageList* images);
    int ImageIndex() const { return m_imageIndex; }
    void set_image_index(int index);
    // Both theme handles are open.
    static bool get_visual_styles_enabled();
    bool IsVisualStylesEnabled() const { return get_visual_styles_enabled(); }

    // Held down (a pressed face) apart from the mouse.
    bool Down = false;
    bool Flat = false;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    void drawThemedButton(bool pressed);
    void setComboHint();

    EDIT_BUTTON_type m_type = EBT_COMBO;
    vcl::TImageList* m_images = nullptr;
    int m_imageIndex = 0;
    bool m_pressed = false;
    bool m_hot = false;
};
