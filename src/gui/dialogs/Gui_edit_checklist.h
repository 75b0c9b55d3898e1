// The dialog in which the user picks several texts out of a list by check
// boxes: a topic's labels, or its related topics. It only works on texts.
#pragma once

#include "platform/vcl/Controls.h"

#include <set>
#include <string>
#include <vector>

class KS_Panel;
class Plugin;
class TcxCheckListBox;

namespace vcl {
class TButton;
}

class Tfrm_edit_checklist : public vcl::TForm {
public:
    // Lists every offered text, checked when it is chosen, then the chosen
    // texts that are not offered (any more), checked. Texts compare exactly.
    Tfrm_edit_checklist(vcl::TComponent* owner, std::vector<std::wstring>& selectedItems,
                        const std::vector<std::wstring>& allItems, Plugin* plugin);

    KS_Panel* panelMain = nullptr;
    TcxCheckListBox* checkList = nullptr;
    KS_Panel* panelLine = nullptr;
    KS_Panel* panelBottom = nullptr;
    KS_Panel* panelButtons = nullptr;
    vcl::TButton* buttonOk = nullptr;
    vcl::TButton* buttonCancel = nullptr;

    const std::vector<std::wstring>& allItems;
    std::vector<std::wstring>& selectedItems;
    // The chosen texts as the dialog opened, and the offered ones.
    std::set<std::wstring> selectedSet;
    std::set<std::wstring> allSet;
    Plugin* plugin = nullptr;

    void FormShow();
    // The texts of the checked items in list order.
    std::vector<std::wstring> checkedItems() const;

protected:
    void DoShow() override;

private:
    void createComponents();
    void fillList();
    void setTexts();
};

// Lets the user choose among `allItems` in the modal dialog, captioned for
// labels or for related topics. True when it was closed with OK, whether or
// not anything changed. When a text was checked or unchecked,
// `selectedItems` becomes the checked texts in list order; otherwise it stays
// exactly as it was, so the caller learns of a change by comparing it with a
// copy. The caller stores the choice and tells the host of the change.
bool editChecklist(vcl::TComponent* owner, Plugin* plugin, const std::vector<std::wstring>& allItems,
                   std::vector<std::wstring>& selectedItems, bool relatedTopicsMode);
