/*
 * Fills a check list box from two text vectors, runs it as a modal form and hands the ticked texts
 * back through the vector the caller passed in. Control starts in editChecklist, which builds the
 * form; the constructor creates the controls, fills the list and then sets the captions, an order
 * the later two steps depend on. The form itself leaves the caller's vector alone. Only
 * editChecklist writes to it, after OK, by comparing checkedItems with the set taken when the form
 * was built.
 */
#include "gui/dialogs/Gui_edit_checklist.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Control_building.h"
#include "platform/dx/Dx_check_list_box.h"
#include "platform/vcl/Std_controls.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <memory>

namespace {

// The modal result ends the form's modal loop on a click, so these buttons need no click handler.
vcl::TButton* button(vcl::TWinControl* parent, vcl::TComponent* owner, const wchar_t* name, int left,
                     vcl::TModalResult result)
{
    auto* b = new vcl::TButton(owner);
    b->Name = name;
    b->ModalResult = result;
    b->setBounds(left, 0, 85, 27);
    b->setParent(parent);
    return b;
}

// Without a plugin, or when the translation comes back null, the caption is empty, since a wstring
// must not be built from a null pointer.
std::wstring hostText(Plugin* plugin, const char* key)
{
    const wchar_t* text = plugin ? plugin->translate(key) : nullptr;
    return text ? text : L"";
}

} // namespace

// The two vectors are held by reference, so they must outlive the form. The two sets are copies:
// selectedSet still tells the opening choice once the caller's vector has been replaced.
Tfrm_edit_checklist::Tfrm_edit_checklist(vcl::TComponent* owner, std::vector<std::wstring>& selected,
                                         const std::vector<std::wstring>& all, Plugin* owningPlugin)
    : vcl::TForm(owner), allItems(all), selectedItems(selected), selectedSet(selected.begin(), selected.end()),
      allSet(all.begin(), all.end()), plugin(owningPlugin)
{
    Name = L"frm_edit_checklist";
    Constraints.MinWidth = 200;
    Constraints.MinHeight = 200;
    createComponents();
    fillList();
    setTexts();
}

void Tfrm_edit_checklist::createComponents()
{
    Position = vcl::poOwnerFormCenter;
    BorderIcons = vcl::biSystemMenu;
    Font().setName(L"Tahoma");
    Font().setSize(8);

    panelBottom = sidePanel(this, this, L"panelBottom", vcl::alBottom, 37);
    panelBottom->setBorderWidth(5);
    panelBottom->Tag = 2;
    panelButtons = sidePanel(this, panelBottom, L"panelButtons", vcl::alRight, 185);
    panelButtons->Tag = -1;
    buttonOk = button(panelButtons, this, L"buttonOk", 10, vcl::mrOk);
    buttonOk->Default = true;
    buttonCancel = button(panelButtons, this, L"buttonCancel", 100, vcl::mrCancel);
    buttonCancel->Cancel = true;
    panelLine = sidePanel(this, this, L"panelLine", vcl::alBottom, 2);
    panelLine->setBevelOuter(vcl::bvLowered);

    panelMain = sidePanel(this, this, L"panelMain", vcl::alClient, 0);
    checkList = new TcxCheckListBox(this);
    checkList->Name = L"checkList";
    checkList->setAlignWithMargins(true);
    checkList->setMargins(vcl::TMargins{12, 12, 12, 12});
    checkList->setAlign(vcl::alClient);
    checkList->setParent(panelMain);

    setDialogClientSize(*this, 396, 305);
    setActiveControl(checkList);
}

void Tfrm_edit_checklist::fillList()
{
    // With A and B offered and B and C chosen, the list becomes A unchecked, B checked, C checked.
    for (const std::wstring& text : allItems)
        checkList->addItem(text, selectedSet.count(text) > 0);
    // Chosen texts no longer offered stay visible and chosen until unchecked.
    for (const std::wstring& text : selectedItems)
        if (!allSet.count(text))
            checkList->addItem(text, true);
    // Index 0 exists only when something was added; two empty vectors leave the list without a
    // current item.
    if (!checkList->Items().empty())
        checkList->setItemIndex(0);
}

void Tfrm_edit_checklist::setTexts()
{
    setCaption(hostText(plugin, "caption.edit_labels"));
    buttonOk->setCaption(hostText(plugin, "btn_ok"));
    buttonCancel->setCaption(hostText(plugin, "btn_cancel"));
}

// The host colours are applied before the inherited DoShow runs.
void Tfrm_edit_checklist::DoShow()
{
    FormShow();
    vcl::TForm::DoShow();
}

void Tfrm_edit_checklist::FormShow()
{
    if (!plugin)
        return;
    for (KS_Panel* p : {panelBottom, panelButtons, panelMain, panelLine})
        plugin->applyHostColorsToPanel(*p);
}

// Items and check marks are matched by index, so the result follows the list and not the order in
// which the user ticked.
std::vector<std::wstring> Tfrm_edit_checklist::checkedItems() const
{
    std::vector<std::wstring> checked;
    const std::vector<std::wstring>& texts = checkList->Items();
    for (size_t i = 0; i < texts.size(); ++i)
        if (checkList->Checked(static_cast<int>(i)))
            checked.push_back(texts[i]);
    return checked;
}

bool editChecklist(vcl::TComponent* owner, Plugin* plugin, const std::vector<std::wstring>& allItems,
                   std::vector<std::wstring>& selectedItems, bool relatedTopicsMode)
{
    // The owner frees the dialog with itself (the plugin unloading inside its
    // loop): then nothing of it is read.
    auto dialog = vcl::hold<Tfrm_edit_checklist>(owner, selectedItems, allItems, plugin);
    // The constructor has already set the labels caption, so this must come after it.
    if (relatedTopicsMode)
        dialog->setCaption(hostText(plugin, "caption.edit_related_topic"));
    // The operand order matters: `dialog` is tested only after the modal loop, because it can
    // become empty during it.
    if (dialog->ShowModal() != vcl::mrOk || !dialog)
        return false;
    std::vector<std::wstring> checked = dialog->checkedItems();
    // A text unchecked is as much a change as one checked. The caller tells
    // the host once it has stored the choice: a choice it drops is no change.
    if (std::set<std::wstring>(checked.begin(), checked.end()) == dialog->selectedSet)
        return true;
    // Reached only when the sets differ. If B, A was chosen and the list shows A, B, untouched
    // boxes give equal sets and the caller keeps its order B, A.
    selectedItems.swap(checked);
    return true;
}
