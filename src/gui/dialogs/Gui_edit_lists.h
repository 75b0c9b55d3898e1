// The value list editor: one of the open document's value lists (status,
// type, stage, priority, labels, snippet type) edited on a copy, with its
// default, written back only on OK.
#pragma once

#include "platform/vcl/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

class ModalSteps;
class Plugin;
class KS_Panel;
class KS_common_grid;
class KS_custom_button;
class KS_line_edit;
class KS_standard_grid;
struct GridCellData;
struct GridSelectCell;

namespace vcl {
class TAction;
class TActionList;
class TButton;
class TImageList;
class TMenuItem;
class TPopupMenu;
} // namespace vcl

// The edited list and its default, without the window. The default is a
// position, but every change carries it by name: the first item exactly
// equal to the name taken before the change is the default after it.
struct ValueList {
    enum class Rename { Done, Empty, NotUnique };

    std::vector<std::wstring> items;
    int defaultIndex = -1; // -1: none

    // The default's text; an empty text (and no default) when the position is
    // out of the list.
    std::wstring defaultName();
    // The first position holding exactly `name`; -1 when none does.
    int findDefault(const std::wstring& name) const;
    // Inserts `base`, or `base` + " " + k with the smallest free k, after
    // `current` (appended to an empty list); answers its position.
    int add(int current, const std::wstring& base);
    // Removes the item while it is not the last one left.
    bool remove(int position);
    // Swaps the item with its neighbour; false at the end of the list.
    bool moveUp(int position);
    bool moveDown(int position);
    // Replaces the item by `text` trimmed; refused when that is empty or
    // equals another item ignoring case.
    Rename rename(int position, const std::wstring& text);
    // The item becomes the default, or the list loses it when it was.
    void toggleDefault(int position);
};

// Whether OK must be reported to the host: any difference in the items, their
// order included, or in the default's position.
bool valueListChanged(const std::vector<std::wstring>& before, int defaultBefore, const ValueList& after);

class Tfrm_edit_lists : public vcl::TForm {
public:
    Tfrm_edit_lists(vcl::TComponent* owner, uint8_t listIndex, Plugin* plugin);
    ~Tfrm_edit_lists() override;

    KS_Panel* panelMain = nullptr;
    KS_common_grid* grid = nullptr;
    KS_Panel* panelLeft = nullptr;
    KS_custom_button* buttonUp = nullptr;
    KS_custom_button* buttonDown = nullptr;
    KS_custom_button* buttonSeparator = nullptr;
    KS_custom_button* buttonDefault = nullptr;
    KS_Panel* panelLine = nullptr;
    KS_Panel* panelBottom = nullptr;
    KS_custom_button* buttonAdd = nullptr;
    KS_custom_button* buttonRemove = nullptr;
    KS_Panel* panelButtons = nullptr;
    vcl::TButton* buttonOk = nullptr;
    vcl::TButton* buttonCancel = nullptr;
    KS_line_edit* editor = nullptr;
    vcl::TImageList* images = nullptr;
    vcl::TActionList* actionList = nullptr;
    vcl::TAction* actionAdd = nullptr;
    vcl::TAction* actionRemove = nullptr;
    vcl::TAction* actionMoveUp = nullptr;
    vcl::TAction* actionMoveDown = nullptr;
    vcl::TAction* actionSetAsDefault = nullptr;
    vcl::TAction* actionResetDefault = nullptr;
    vcl::TPopupMenu* popup = nullptr;
    vcl::TMenuItem* itemSetAsDefault = nullptr;
    vcl::TMenuItem* itemResetDefault = nullptr;

    uint8_t listIndex = 0;
    ValueList list;
    std::wstring itemText;
    std::wstring noDataText;
    Plugin* plugin = nullptr;

    void FormShow();
    void gridCellOnData(GridCellData& cell);
    void gridOnSelectCell(GridSelectCell& select);
    void gridCheckboxOnClick(const GridCellData& cell);
    void editorOnEnter();
    void editorOnExit(bool& allow);
    void actionAddOnExectute();
    void actionRemoveOnExecute();
    void actionMoveUpOnExecute();
    void actionMoveDownOnExecute();
    void actionSetAsDefaultOnExecute();
    void actionResetDefaultOnExecute();

    void refreshGrid();
    void updateActions(int row);
    // The position of the grid's current row in the list.
    int currentPosition() const;
    void selectPosition(int position);

protected:
    void DoShow() override;

private:
    void createComponents();
    void defineGrid();
    void setTexts();
};

// Edits list `listIndex` of the open document in the modal dialog, a step of
// `steps`. After OK the document's list and default are replaced, and a
// change is reported to the host and stored with the recent extensions.
void editValueList(vcl::TComponent* owner, Plugin* plugin, ModalSteps& steps, uint8_t listIndex);
