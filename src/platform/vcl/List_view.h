// The system's list view in report style, read-only, whole rows selected,
// double-buffered, with fixed or auto-sized columns and a state image per
// item. The items are kept here and put into the window whenever it is made.
#pragma once

#include "platform/vcl/Controls.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TListView;

struct TListItem {
    std::wstring Caption;
    std::wstring SubItem;
    // From 0; -1 shows no state image.
    int StateIndex = -1;
    intptr_t Data = 0;
};

struct TListColumn {
    std::wstring Caption;
    int Width = 50;
    // Takes the width that the other columns leave.
    bool AutoSize = false;
};

using TLVSelectItemEvent = std::function<void(TListView* sender, int item, bool selected)>;
// The text colour of one item as it is drawn.
using TLVCustomDrawItemEvent = std::function<void(TListView* sender, int item, COLORREF& textColour)>;

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* owner = nullptr);
    ~TListView() override;

    enum HitPart { hpNowhere, hpStateIcon, hpLabel };

    std::vector<TListColumn> Columns;
    TLVSelectItemEvent OnSelectItem;
    TLVCustomDrawItemEvent OnCustomDrawItem;

    // A copy of the list (13 x 13 images for checks); the view owns it.
    void setStateImages(HIMAGELIST images);

    int addItem(const TListItem& item);
    void clearItems();
    int itemCount() const { return static_cast<int>(m_items.size()); }
    // Null outside the list.
    const TListItem* item(int index) const;
    void setItem(int index, const TListItem& item);

    // -1 when none.
    int Selected() const { return m_selected; }
    void setSelected(int index);
    // Client coordinates; empty without a window or outside the list.
    RECT itemRect(int index) const;
    int headerHeight() const;
    // The item at the point and what of it is there; -1 for none.
    int hitTest(int x, int y, HitPart& part) const;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    void fill();
    void putItem(int index, bool insert);
    void fitAutoColumn();
    void customDraw(TMessage& message);

    std::vector<TListItem> m_items;
    HIMAGELIST m_stateImages = nullptr;
    int m_selected = -1;
};

} // namespace vcl
