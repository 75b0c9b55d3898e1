// The list of a column chooser: one entry per column, with a state image
// that says whether the column is shown (0 hidden, 1 shown, plus `Locked`
// for a column that must stay as it is). The user toggles an entry by a
// press and a release on one state image, or by Space on the selected
// entry; the arrows select, and Enter and Esc go on to the dialog's buttons.
// Entries trade places with a neighbour; the first entry never moves.
#pragma once

#include "platform/vcl/Image_list.h"
#include "platform/vcl/List_view.h"

#include <functional>
#include <string>

class KS_column_chooser_list : public vcl::TListView {
public:
    static constexpr int Locked = 2;
    // The grey of locked entries when `GreyLocked` is on.
    static constexpr COLORREF LockedText = 0x808080;

    explicit KS_column_chooser_list(vcl::TComponent* owner = nullptr);

    // After the user toggled an entry; its state image shows the new state.
    std::function<void(int item)> OnToggled;
    // After an entry moved from `from` to its neighbour `to`, now selected.
    std::function<void(int from, int to)> OnMoved;
    // On, an entry's Data travels with it; off, Data stays with the row
    // (rows that stand for fixed places) while text and state move.
    bool DataMoves = true;
    bool GreyLocked = false;

    // The entry whose state image the left button went down on; -1 for none.
    int pressedItem = -1;

    // The state images: the pictures of `images` on white, or, without any,
    // drawn check boxes (unchecked, checked, and both greyed for locked).
    void showStateImages(vcl::TImageList* images);

    bool isLocked(int item) const;
    // The shown state flipped; false (nothing done) for a locked entry or none.
    bool toggle(int item);
    bool canMoveUp(int item) const { return item >= 2 && item < itemCount(); }
    bool canMoveDown(int item) const { return item >= 1 && item < itemCount() - 1; }
    // The selected entry one place up (step -1) or down (+1) where it may go.
    bool moveSelected(int step);
    // The text colour of an entry as drawn.
    void drawColour(int item, COLORREF& textColour) const;

    // The press and the release of a state-image toggle.
    void press(vcl::TMouseButton button, int x, int y);
    void release(vcl::TMouseButton button, int x, int y);

protected:
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
};
