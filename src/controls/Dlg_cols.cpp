/*
 * Lets the user show, hide and reorder the columns of a grid in a modal dialog.
 * executeColumnDialog makes the dialog, has load_cols_to_list fill it from columnChooserEntries,
 * and runs it. Toggles and moves in the list go straight to the grid through the list's callbacks,
 * while the align box is read once the loop has ended. List entries carry grid positions, not
 * column ids, so a callback asks the grid which column stands at a position now.
 */
#include "controls/Dlg_cols.h"

#include "base/Ks_localization.h"
#include "controls/Control_building.h"
#include "controls/Shown_text.h"
#include "platform/Icons.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Ui_service.h"
#include "platform/vcl/Work_area.h"

#include <algorithm>

namespace {

// The chooser's three glyphs: default (a dot), up and down (triangles).
void addGlyphs(vcl::TImageList& images) { addIcons(images, {"dot", "up", "down"}); }

} // namespace

// ---- Entries

std::vector<ColumnChooserEntry> columnChooserEntries(KS_column_grid& grid)
{
    std::vector<ColumnChooserEntry> entries;
    if (!grid.columnModelActive())
        return entries;
    // This is the align column the grid was defined with, so that column stays locked even while
    // aligning is switched off.
    const int alignId = grid.initGrid().alignColId;
    for (int position = 0; position < grid.ColCount(); ++position) {
        const int id = grid.get_col_id(position);
        const KS_column* column = grid.Columns().item(id);
        // Skipped columns leave gaps: if position 1 is not offered, the second entry carries
        // position 2. List index and grid position must therefore not be mixed up.
        if (!column || !column->Visible())
            continue;
        ColumnChooserEntry entry;
        entry.position = position;
        entry.text = oneLine(column->Caption);
        if (position == 0 && entry.text.empty())
            entry.text = getLibraryText(7);
        entry.state = grid.getColHidden(id) ? 0 : 1;
        if (id == alignId || id == 0 || column->Disabled || column->Align)
            entry.state += KS_column_chooser_list::Locked;
        entries.push_back(entry);
    }
    return entries;
}

int columnChooserClientHeight(int headerHeight, int itemHeight, int entries, int fixedHeight, int available)
{
    // One item height is added as spare room. With a header of 20, items of 17, 5 entries and 70
    // fixed, 20 + 17 * 6 + 70 gives 192; an available height of 150 cuts that to 150, and a
    // negative one gives 0.
    const int wanted = headerHeight + itemHeight * (entries + 1) + fixedHeight;
    return std::max(0, std::min(wanted, available));
}

// ---- The dialog

// Owned by its grid: a grid freed inside the dialog's loop (its window going
// as the plugin unloads) frees the dialog first, which ends the loop.
Tdlg_cols::Tdlg_cols(KS_column_grid* grid) : TSizeForm(grid), m_grid(grid)
{
    Name = L"dlg_cols";
    setCaption(getLibraryText(2));
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poMainFormCenter;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    setBounds(0, 0, 360, 360);
    MinClientWidth = 240;
    MinClientHeight = 212;
    addGlyphs(images_cols);

    pnl_down = sidePanel(this, this, nullptr, vcl::alBottom, 33);
    pnl_down->setBorderWidth(4);
    pnl_down_buttons = sidePanel(this, pnl_down, nullptr, vcl::alRight, 124);
    btn_ok = new vcl::TButton(this);
    btn_ok->setCaption(getLibraryText(0));
    btn_ok->Default = true;
    // Enter and Escape both press this button. The changes are already in the grid and
    // executeColumnDialog does not look at the modal result, so no way of closing undoes them.
    btn_ok->Cancel = true;
    btn_ok->ModalResult = vcl::mrOk;
    btn_ok->setBounds(30, 0, 90, 25);
    btn_ok->setParent(pnl_down_buttons);
    pnl_hline = sidePanel(this, this, nullptr, vcl::alBottom, 2);
    pnl_hline->setBevelOuter(vcl::bvLowered);
    pnl_top = sidePanel(this, this, nullptr, vcl::alRight, 32);
    pnl_vline = sidePanel(this, this, nullptr, vcl::alRight, 2);
    pnl_vline->setBevelOuter(vcl::bvLowered);
    bar_left = sidePanel(this, pnl_top, nullptr, vcl::alTop, 96);
    bar_left->setBorderWidth(2);
    bar_left->setShowHint(true);
    // The image numbers follow the order in addGlyphs: 0 is the dot, 1 up and 2 down. Changing
    // that order means changing this table.
    const struct {
        KS_custom_button** button;
        int image;
        KS_BUTTON_POS position;
        int hint;
    } buttons[] = {{&btn_move_up, 1, BP_LEFT, 10}, {&btn_move_down, 2, BP_CENTER, 11}, {&btn_default, 0, BP_RIGHT, 12}};
    int top = 0;
    for (const auto& b : buttons) {
        auto* button = new KS_custom_button(this);
        button->setBounds(0, top, 28, 28);
        // Each button starts below the one before it, so the top alignment stacks them in table
        // order.
        top += 28;
        button->setAlign(vcl::alTop);
        button->setImageList(&images_cols);
        button->setImageIndex(b.image);
        button->Position = b.position;
        button->Vertical = true;
        button->setHint(getLibraryText(b.hint));
        button->setParent(bar_left);
        *b.button = button;
    }
    btn_move_up->OnClick = [this](vcl::TComponent*) { move_up_click(); };
    btn_move_down->OnClick = [this](vcl::TComponent*) { move_down_click(); };
    btn_default->OnClick = [this](vcl::TComponent*) { btn_default_click(); };

    pnl_main = sidePanel(this, this, nullptr, vcl::alClient, 0);
    pnl_main->setBorderWidth(4);
    pnl_check = sidePanel(this, pnl_main, nullptr, vcl::alBottom, 26);
    btn_dolicz = new vcl::TCheckBox(this);
    btn_dolicz->setBounds(0, 6, 200, 17);
    btn_dolicz->setParent(pnl_check);
    list = new KS_column_chooser_list(this);
    list->Columns = {vcl::TListColumn{L"", 25, false}, vcl::TListColumn{getLibraryText(1), 100, true}};
    list->showStateImages(nullptr);
    list->setAlign(vcl::alClient);
    list->setParent(pnl_main);
    // The entries stand for the grid's positions: what a position shows
    // moves, the position stays.
    setActiveControl(list);
    list->DataMoves = false;
    list->GreyLocked = true;
    // The id is looked up at the moment of the toggle, since earlier moves may have put another
    // column at this position. The grid is called only when its hidden flag differs from the
    // check.
    list->OnToggled = [this](int item) {
        const vcl::TListItem& entry = *list->item(item);
        const int id = m_grid->get_col_id(static_cast<int>(entry.Data));
        const bool hide = entry.StateIndex == 0;
        if (m_grid->getColHidden(id) != hide)
            m_grid->setColHidden(id, hide);
    };
    // Both list indexes are turned into grid positions through Data. With entries for positions 0
    // and 2, moving the second entry up exchanges grid positions 0 and 2, not 0 and 1.
    list->OnMoved = [this](int from, int to) {
        m_grid->ExchangeColumns(static_cast<int>(list->item(to)->Data), static_cast<int>(list->item(from)->Data),
                                true);
    };
}

Tdlg_cols::~Tdlg_cols() = default;

void Tdlg_cols::DoShow()
{
    TSizeForm::DoShow();
    btn_dolicz->setWidth(std::max(0, pnl_check->ClientWidth() - 4));
    const RECT first = list->itemRect(0);
    // An empty list has no first row to measure, so 17 stands in for the row height.
    const int itemHeight = first.bottom > first.top ? first.bottom - first.top : 17;
    // Everything above and below the list that takes height: with the sizes set in the
    // constructor, 33 + 2 * 4 + 26 + 2 = 69, before any scaling.
    const int fixed = pnl_down->Height() + 2 * pnl_main->BorderWidth() + pnl_check->Height() + pnl_hline->Height();
    const RECT work = vcl::workAreaOf(Handle());
    const int frame = Height() - ClientHeight();
    const int client =
        columnChooserClientHeight(list->headerHeight() + 4, itemHeight, list->itemCount(), fixed,
                                  (work.bottom - work.top) - frame);
    // The minimum is applied after the limit to the work area and may exceed it, so keepOnWorkArea
    // has to come after this call.
    setBounds(Left(), Top(), Width(), std::max(client, MinClientHeight) + frame);
    keepOnWorkArea(*this);
    if (list->itemCount() > 1)
        list->setSelected(1);
}

void Tdlg_cols::list_custom_draw_item(int item, COLORREF& textColour) { list->drawColour(item, textColour); }

void Tdlg_cols::move_up_click() { list->moveSelected(-1); }

void Tdlg_cols::move_down_click() { list->moveSelected(1); }

void Tdlg_cols::btn_default_click()
{
    m_grid->set_to_default();
    // The entries are copies of captions and states, so the list must be filled again once the
    // grid has its defaults back.
    m_grid->load_cols_to_list(this);
}

// ---- The grid's side

void KS_column_grid::load_cols_to_list(Tdlg_cols* dialog)
{
    dialog->list->clearItems();
    for (const ColumnChooserEntry& entry : columnChooserEntries(*this))
        dialog->list->addItem(vcl::TListItem{L"", entry.text, entry.state, entry.position});
    const int alignId = initGrid().alignColId;
    // Two values are compared with -1 here: the defined align column decides whether the box can
    // be used, the current one whether it is checked.
    dialog->btn_dolicz->setEnabled(alignId != -1);
    dialog->btn_dolicz->setChecked(getAlignColId() != -1);
    const KS_column* column = Columns().item(alignId);
    dialog->btn_dolicz->setCaption(alignId < 0 ? getLibraryText(9)
                                               : getLibraryText(8) + L" " + (column ? column->Caption : L""));
}

void KS_column_grid::executeColumnDialog()
{
    {
        // The watch is taken before the modal loop because the grid may be freed inside it.
        // Afterwards this local must be tested before any member of the grid is touched.
        const AliveToken::Watch alive = aliveWatch();
        auto dialog = vcl::hold<Tdlg_cols>(this);
        load_cols_to_list(dialog.get());
        dialog->setColor(Colors.color(KS_Colors::GradientLo));
        for (KS_Panel* p : {dialog->pnl_down, dialog->pnl_hline, dialog->pnl_vline, dialog->pnl_top, dialog->pnl_main}) {
            p->set_colors(1, Colors.color(KS_Colors::BorderHi));
            p->set_colors(0, Colors.color(KS_Colors::BorderLo));
        }
        ui::uiService().showModal(*dialog.get());
        if (!alive || !dialog)
            return; // the grid went inside the loop, and the dialog with it
        WriteColumnsToConfig();
        const int alignId = initGrid().alignColId;
        // A disabled box means that no align column is defined, and the current setting is then
        // left alone.
        if (dialog->btn_dolicz->Enabled()) {
            if (dialog->btn_dolicz->Checked()) {
                setAlignColId(alignId);
                // The width the column has at this moment becomes its minimum; the id is checked
                // first because it indexes Columns().
                if (validColId(alignId))
                    AlignColMinWidth = Columns()[alignId].Width;
            } else {
                setAlignColId(-1);
            }
        }
    }
    // The listener runs after the block has ended, when the local hold on the dialog is gone. It
    // is not called if the grid died in the loop.
    if (OnColumnDialogClose)
        OnColumnDialogClose(this);
}
