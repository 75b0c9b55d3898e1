// The library's list box: focus colours, Enter to the next control, column
// widths, a text-and-colour query per item and column, and a virtual mode in
// which the list keeps only a count and asks its owner for each text. It
// reports changes of its first visible item.
#pragma once

#include "platform/vcl/List_box.h"

#include <functional>
#include <string>
#include <vector>

using TGetDataEvent =
    std::function<void(vcl::TWinControl* sender, int index, int col, std::wstring& data, vcl::TColor* color)>;
using TTopIndexChanged = std::function<void(vcl::TWinControl* sender, int oldIndex, int newIndex)>;

class KS_list_box : public vcl::TListBox {
public:
    enum ColorIndex : int { NormFrgr = 0, NormBkgr = 1, ActvFrgr = 2, ActvBkgr = 3 };

    explicit KS_list_box(vcl::TComponent* owner = nullptr);

    TGetDataEvent OnGetData;
    TTopIndexChanged OnTopIndexChanged;

    bool Virtual() const { return m_virtual; }
    // A change makes the window anew.
    void set_virtual(bool value);
    int get_count() const;
    // The number of items of a virtual list, handed to its window.
    void set_count(int count);
    int col_count() const { return static_cast<int>(m_colWidths.size()); }
    // New columns are 50 pixels wide.
    void set_col_count(int count);
    void set_col_widths(int index, int width);
    // 0 for a column that does not exist.
    int get_col_widths(int index) const;
    // The text of an item's column, from OnGetData in virtual mode (which may
    // change `color`), else the item itself; valid until the next query.
    const std::wstring& GetString(int index, int col, vcl::TColor* color = nullptr);
    vcl::TColor color(int index) const { return m_colors[index]; }
    void set_color(int index, vcl::TColor colour);
    void select_next();
    // The focus state's colours, each set only when it differs; then a repaint.
    void Update();

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(wchar_t& key) override;
    // A virtual list keeps its count.
    void ResetContent() override;
    void restoreItems() override;
    void DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState state) override;

private:
    void checkTopIndex();
    void textQuery(vcl::TMessage& message);

    bool m_virtual = false;
    int m_count = 0;
    std::vector<int> m_colWidths{50};
    std::wstring m_data;
    vcl::TColor m_colors[4] = {vcl::clWindowText, vcl::clWindow, vcl::clWindowText, vcl::clWindow};
    // The first visible item at the last check, and whether its event runs;
    // each list keeps its own.
    int m_lastTopIndex = 0;
    bool m_inTopIndexEvent = false;
};
