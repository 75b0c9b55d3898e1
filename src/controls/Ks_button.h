// A large picture button: a graded face, a central image, a small icon in
// the lower-left corner and a caption along the top. Pressing one checks it
// and unchecks every other such button of the same parent, like a radio
// group.
#pragma once

#include "controls/Cmpt_common.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Image_list.h"

enum BUTTON_TYPE : int { bt_BUTTON = 0, bt_RADIO_BUTTON = 1 };
enum ALIGN_TYPE : int { at_TOP = 0, at_CENTER = 1, at_BOTTOM = 2 };

class KS_Button : public vcl::TPanel {
public:
    explicit KS_Button(vcl::TComponent* owner = nullptr);

    // 1 while the mouse is over the button, else 0.
    int mouseInside() const { return m_mouseInside; }
    // The caption's font (not the platform's).
    vcl::TFont& Font() { return m_font; }
    // Any change repaints.
    KS_Colors& Colors() { return m_colors; }

    bool Checked() const { return m_checked; }
    // Checking unchecks the parent's other KS_Buttons; paints at once.
    void set_checked(bool value);
    // Whether the check image is drawn (bt_RADIO_BUTTON) or never (bt_BUTTON).
    BUTTON_TYPE Type = bt_BUTTON;
    ALIGN_TYPE ImageAlign = at_CENTER;

    vcl::TImageList* ImageList() const { return m_imageList; }
    vcl::TImageList* IconList() const { return m_iconList; }
    // No repaint; the list's end clears the reference.
    void set_img_list(vcl::TImageList* list);
    void set_icon_list(vcl::TImageList* list);
    int ImageIndex() const { return m_imageIndex; }
    int ImageCheckIndex() const { return m_imageCheckIndex; }
    int IconIndex() const { return m_iconIndex; }
    // Store and repaint, changed or not.
    void set_img_i(int index);
    void set_check_i(int index);
    void set_icon_i(int index);
    void set_enabled(bool value);

    // The themed check-box state that matches the button: 1 to 8 as
    // unchecked/checked, normal/hot/disabled.
    int get_btn_state() const;

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    void paintNow();

    int m_mouseInside = 0;
    vcl::TFont m_font;
    KS_Colors m_colors;
    bool m_checked = false;
    vcl::TImageList* m_imageList = nullptr;
    vcl::TImageList* m_iconList = nullptr;
    int m_imageIndex = -1;
    int m_imageCheckIndex = -1;
    int m_iconIndex = -1;
};
