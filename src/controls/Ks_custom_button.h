// The library's tool-bar button: an image from an image list (or the glyph)
// and a caption, an optional drop-down part that opens the button's popup
// menu, or a thin separator. Its background is left to three painters that
// every button of the process shares; whoever installs one takes it out
// again before it goes.
#pragma once

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Menus.h"

#include <functional>

enum KS_BUTTON_POS : uint8_t { BP_NONE = 0, BP_LEFT = 1, BP_CENTER = 2, BP_RIGHT = 3 };

class KS_custom_button : public vcl::TSpeedButton {
public:
    using Painter = std::function<void(KS_custom_button& button, vcl::TCanvas& canvas)>;

    // Pressed, hot (mouse over or Selected) and every other background.
    static Painter m_draw_normal;
    static Painter m_draw_hover;
    static Painter m_draw_down;

    explicit KS_custom_button(vcl::TComponent* owner = nullptr);

    // The mouse is over the drop-down strip; painters draw the arrow hot.
    bool dropDownHot = false;
    // The strip lies along the bottom edge instead of the right one.
    bool Vertical = false;
    bool DownWhenDisabled = true;
    int DropDownWidth = 10;
    // A left press anywhere opens the menu.
    bool WholeBtnDropDown = false;
    KS_BUTTON_POS Position = BP_NONE;

    vcl::TImageList* ImageList() const { return m_imageList; }
    void setImageList(vcl::TImageList* list);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    // A template whose sub-items fill the popup menu at each opening.
    vcl::TMenuItem* MenuItem() const { return m_menuItem; }
    void setMenuItem(vcl::TMenuItem* item);
    bool Separator() const { return m_separator; }
    void setSeparator(bool value);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool value);
    bool Selected() const { return m_selected; }
    void set_selected(bool value);

    // The drop-down part exists while a popup menu is set.
    bool hasDropDown() const { return PopupMenu() != nullptr; }
    bool canDrawCaption() const { return m_showCaption && !Caption().empty(); }
    bool hasAnyImage() const;
    RECT getImageRect() const;
    RECT getCaptionRect() const;

    void AdjustSize() override;

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void ActionChange(const vcl::TAction& action) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;

private:
    void cutDropDown(RECT& r) const;
    void drawBackground(vcl::TCanvas& canvas);
    void drawImage(vcl::TCanvas& canvas);
    void drawCaption(vcl::TCanvas& canvas);
    void openMenu(vcl::TShiftState shift, int x, int y);
    void copyTemplateItems();
    bool inDropDown(int x, int y) const;

    vcl::TImageList* m_imageList = nullptr;
    vcl::TMenuItem* m_menuItem = nullptr;
    int m_imageIndex = -1;
    bool m_separator = false;
    bool m_showCaption = true;
    bool m_selected = false;
};
