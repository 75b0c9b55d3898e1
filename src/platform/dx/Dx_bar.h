// The bar manager's tool bar docked at the top of a form (one whole row, not
// movable) and the items that only tool bars show: a drop-down button, a
// colour combo, and a container for a control such as the track bar.
#pragma once

#include "platform/dx/Dx_controls.h"

#include <memory>
#include <set>
#include <vector>

// Clicks the visible, enabled item of the manager that has the key as its
// shortcut; false when none has.
bool barManagerShortCut(TdxBarManager& manager, WORD key, vcl::TShiftState shift);

// A large button that opens its popup menu below itself when clicked, after
// its OnClick.
class TdxBarDropDownButton : public TdxBarLargeButton {
public:
    using TdxBarLargeButton::TdxBarLargeButton;
    TdxBarCustomPopupMenu* DropDownMenu = nullptr;
};

// A colour chosen from a list of named colours that drops down from the item.
class TdxBarColorCombo : public TdxBarItem {
public:
    explicit TdxBarColorCombo(vcl::TComponent* owner = nullptr);

    int Width = 48;
    vcl::TColor Color() const { return m_color; }
    // OnChange when the colour changes.
    void setColor(vcl::TColor colour);
    vcl::TNotifyEvent OnChange;
    // After a colour was chosen from the list.
    vcl::TNotifyEvent OnCloseUp;

    // Opens the list at the screen point.
    void DropDown(int x, int y);
    TdxBarCustomPopupMenu& list() { return *m_list; }

private:
    vcl::TColor m_color = vcl::clBlack;
    TdxBarCustomPopupMenu* m_list; // owned as a component
};

// A horizontal track bar between Min and Max.
class TcxTrackBar : public vcl::TCustomControl {
public:
    explicit TcxTrackBar(vcl::TComponent* owner = nullptr);

    struct {
        int Min = 0;
        int Max = 10;
        vcl::TNotifyEvent OnChange;
    } Properties;

    int Position() const { return m_position; }
    // Clamped to Min .. Max; OnChange when it changes.
    void setPosition(int position);

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;

private:
    int positionAt(int x) const;
    int m_position = 0;
    bool m_dragging = false;
};

// An item that shows a control in the tool bar; a hidden item keeps the
// control hidden.
class TdxBarControlContainerItem : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    vcl::TControl* Control = nullptr;
};

// The tool bar: its item links in a row, left to right, those marked for the
// right end packed there. A click on a button clicks its item; a drop-down
// button and the colour combo open their lists. The item under the mouse
// shows its Hint as a tip (ShowHint is on from the start). Call invalidate
// after changing items from code.
class TdxBarDockControl : public vcl::TCustomControl {
public:
    TdxBarDockControl(vcl::TComponent* owner, TdxBarManager* manager);

    TdxBarItemLinks ItemLinks{this};
    void setRightAligned(const TdxBarItem* item) { m_right.insert(item); }

    // Where the item shows (client coordinates); empty when it does not.
    RECT itemRect(const TdxBarItem* item);

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    struct Cell {
        TdxBarItem* item;
        RECT rect;
    };
    std::vector<Cell> layout();
    int cellWidth(TdxBarItem* item);
    TdxBarItem* itemAt(int x, int y);
    void setHovered(TdxBarItem* item, bool tellHints);
    void paintCell(const Cell& cell);

    TdxBarManager* m_manager;
    std::set<const vcl::TComponent*> m_right;
    TdxBarItem* m_pressed = nullptr;
    TdxBarItem* m_hovered = nullptr; // whose hint the bar shows
};
