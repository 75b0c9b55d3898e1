// The library's combo edit: a memo with a drop-down list of suggestions in a
// borderless top-most window. Typed text is completed from the first item
// that starts with it; the walking keys move the list while the focus stays
// in the edit; Enter or a click takes an item.
#pragma once

#include "controls/Ks_list_box.h"
#include "controls/Ks_multi_edit.h"

#include <functional>
#include <memory>
#include <string>

class KS_combo_edit;

// The window the list drops down in: top-most, without a frame, never
// active (an activation hands the focus back to the edit).
class KS_drop_down_window : public vcl::TCustomControl {
public:
    // Posted to the edit when the window was activated.
    static constexpr UINT MessageActivated = 2011;

    explicit KS_drop_down_window(KS_combo_edit* edit);

    vcl::TWinControl* hosted = nullptr;
    virtual void Show();
    void Hide();

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    KS_combo_edit* m_edit;
};

class KS_combo_edit : public KS_multi_edit {
public:
    static constexpr int DefaultDropDownCount = 14;
    static constexpr int DefaultMinDropWidth = 250;

    explicit KS_combo_edit(vcl::TComponent* owner = nullptr);
    ~KS_combo_edit() override;

    int DropDownCount = DefaultDropDownCount;
    int MinDropWidth = DefaultMinDropWidth;
    bool AutoDropDown = false;
    bool AutoComplete = true;
    bool ExitAfterCloseUp = false;
    vcl::TNotifyEvent OnDropDown;
    vcl::TNotifyEvent OnDropUp;
    int lastMouseX = -1;
    int lastMouseY = -1;

    KS_list_box* listBox() const { return m_list; }
    KS_drop_down_window* dropDownWindow() const { return m_window; }
    bool droppedDown() const { return m_droppedDown; }
    void setDroppedDown(bool open);
    void buttonOnClick(vcl::TComponent* sender);
    int findItem(const std::wstring& text);
    bool SelectItem(const std::wstring& text);
    void setDropDownPosition();
    // The height of a list item: its column-0 text wrapped within the room
    // left by the other columns, plus 6.
    int measureItem(int index);

    // True while the completion replaces the text.
    static bool inAutoComplete;

protected:
    void WndProc(vcl::TMessage& message) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void Change() override;

private:
    void drawItem(int index, const RECT& rect, vcl::TOwnerDrawState state);
    void listMouseDown(int x, int y);
    void listMouseMove(int x, int y);
    void takeFocusAfterChoice();

    bool m_droppedDown = false;
    WORD lastKey = 0;
    int m_dropWidth = 0;
    KS_drop_down_window* m_window = nullptr;
    KS_list_box* m_list = nullptr;
    struct PenDeleter {
        void operator()(HPEN pen) const { DeleteObject(pen); }
    };
    std::unique_ptr<std::remove_pointer_t<HPEN>, PenDeleter> m_separatorPen;
};
