// The platform's list box over the system's LISTBOX window: items kept by the
// control (or only a count, for a list that asks for its texts), owner
// drawing, the selected and the first visible item, all kept when the window
// is made anew.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Std_controls.h"

#include <string>
#include <vector>

namespace vcl {

enum TListBoxStyle : int { lbStandard = 0, lbOwnerDrawFixed = 1, lbOwnerDrawVariable = 2 };

using TMeasureItemEvent = std::function<void(TWinControl* control, int index, int& height)>;

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner = nullptr);

    TListBoxStyle Style() const { return m_style; }
    void setStyle(TListBoxStyle value);
    bool Sorted() const { return m_sorted; }
    void setSorted(bool value);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle value);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);
    // The height of an owner-drawn item of fixed height.
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int value);

    const std::vector<std::wstring>& Items() const { return m_items; }
    void setItems(const std::vector<std::wstring>& items);
    void AddItem(const std::wstring& item);
    // Empties the items through ResetContent.
    void ClearItems();

    // The number of items the window holds (its own count once made).
    int ItemCount();
    int ItemIndex();
    void setItemIndex(int index);
    int TopIndex();
    void setTopIndex(int index);
    // The item under a client point; -1 when none.
    int ItemAtPos(POINT point);
    RECT ItemRect(int index);

    TCanvas& Canvas() { return m_canvas; }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    TNotifyEvent OnClick;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    // The items go; a descendant that keeps no items may refuse.
    virtual void ResetContent();
    // Paints one item on Canvas(), whose brush and font colour the state set.
    virtual void DrawItem(int index, const RECT& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    // Items handed to a new window; a list without strings keeps its count
    // itself.
    virtual void restoreItems();

private:
    void drawItemMessage(TMessage& message);

    TListBoxStyle m_style = lbStandard;
    bool m_sorted = false;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    int m_itemHeight = 16;
    std::vector<std::wstring> m_items;
    int m_itemIndex = -1;
    int m_topIndex = 0;
    TCanvas m_canvas;
};

} // namespace vcl
