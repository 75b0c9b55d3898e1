// The pack's check list box: a list box whose items each carry a check box,
// toggled by a click on the box or by Space on the current item. The check
// states are kept with the items, so a window made anew shows them too.
#pragma once

#include "platform/vcl/List_box.h"

#include <string>
#include <vector>

class TcxCheckListBox : public vcl::TListBox {
public:
    explicit TcxCheckListBox(vcl::TComponent* owner = nullptr);

    // Appends an item; answers its index.
    int addItem(const std::wstring& text, bool checked);
    // False for an index out of the list.
    bool Checked(int index) const;
    void setChecked(int index, bool checked);

    // Runs after the user toggled an item's box (not after setChecked).
    std::function<void(TcxCheckListBox* sender, int index)> OnClickCheck;

    // Where the item's box is drawn and takes clicks, in client coordinates.
    RECT checkRect(int index);

protected:
    void Dispatch(vcl::TMessage& message) override;
    void ResetContent() override;
    void DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState state) override;
    void MeasureItem(int index, int& height) override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;

private:
    void toggle(int index);
    // A press on an item's box toggles it; true when it did.
    bool toggleAt(POINT point);

    std::vector<bool> m_checked;
};
