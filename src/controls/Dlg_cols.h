// The column chooser of a column grid: the grid's offered columns in display
// order, each with a check that shows or hides it (locked for the columns
// the grid needs), two buttons that move the selected column, one that brings
// back the defined layout, and a box that switches the align column. Every
// change acts on the grid at once.
#pragma once

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_column_chooser_list.h"
#include "controls/Ks_column_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <string>
#include <vector>

// One list entry: the column position, its text and its state image
// (0 hidden, 1 shown, plus 2 when locked).
struct ColumnChooserEntry {
    int position = 0;
    std::wstring text;
    int state = 0;
};

// The entries of the columns the grid offers (Visible), in display order.
std::vector<ColumnChooserEntry> columnChooserEntries(KS_column_grid& grid);

// The client height that shows every entry, kept within `available`.
int columnChooserClientHeight(int headerHeight, int itemHeight, int entries, int fixedHeight, int available);

class Tdlg_cols : public TSizeForm {
public:
    explicit Tdlg_cols(KS_column_grid* grid);
    ~Tdlg_cols() override;

    KS_column_grid* grid() const { return m_grid; }

    KS_Panel* pnl_down;
    KS_Panel* pnl_down_buttons;
    KS_Panel* pnl_hline;
    KS_Panel* pnl_vline;
    KS_Panel* pnl_top;
    KS_Panel* bar_left;
    KS_Panel* pnl_main;
    KS_Panel* pnl_check;
    vcl::TButton* btn_ok;
    KS_custom_button* btn_move_up;
    KS_custom_button* btn_move_down;
    KS_custom_button* btn_default;
    vcl::TCheckBox* btn_dolicz;
    KS_column_chooser_list* list;
    vcl::TImageList images_cols;

    void list_custom_draw_item(int item, COLORREF& textColour);
    void btn_default_click();
    void move_up_click();
    void move_down_click();

protected:
    void DoShow() override;

private:
    KS_column_grid* m_grid;
};
