// The pages "edit-checklist" and "date-time-picker": the labels of a topic
// chosen in the check-list dialog (one of them no longer on the label list),
// and the date-time dialog over a due date, in the host's English texts.
#include "Gallery.h"
#include "Gallery_plugin.h"

#include "controls/Control_building.h"
#include "framework/Plugin_base.h"
#include "gui/dialogs/Gui_date_time_picker.h"
#include "gui/dialogs/Gui_edit_checklist.h"
#include "platform/dx/Dx_check_list_box.h"
#include "plugin/Plugin.h"

#include <string>
#include <vector>

namespace {

using gallery::pagePlugin;

// The dialog keeps references to both lists.
const std::vector<std::wstring>& labelList()
{
    static const std::vector<std::wstring> labels{L"Architecture", L"Structure", L"MEP", L"Fire safety",
                                                  L"Acoustics", L"Landscape"};
    return labels;
}

std::vector<std::wstring>& topicLabels()
{
    static std::vector<std::wstring> labels{L"Structure", L"Fire safety", L"Old phase 1"};
    return labels;
}

vcl::TForm* makeChecklist() { return new Tfrm_edit_checklist(nullptr, topicLabels(), labelList(), &pagePlugin()); }

void showChecklist(vcl::TForm& form)
{
    auto& dialog = static_cast<Tfrm_edit_checklist&>(form);
    dialog.setText(pagePlugin().translate("caption.edit_labels"));
    setDialogClientSize(dialog, 396, 305);
    dialog.Show();
    dialog.checkList->setItemIndex(3);
    dialog.checkList->SetFocus();
}

vcl::TForm* makeDatePicker()
{
    vcl::TDateTime due = 0;
    vcl::tryEncodeDateTime({2025, 3, 14, 16, 30, 0, 0}, due);
    return vcl::create<TFormDateTimePicker>(&pagePlugin(), nullptr, due);
}

void showDatePicker(vcl::TForm& form)
{
    form.setText(pagePlugin().translate("form.DateTimePicker.caption"));
    setDialogClientSize(form, 273, 226);
    form.Show();
}

gallery::PageRegistration checklistPage("edit-checklist", &showChecklist, &makeChecklist);
gallery::PageRegistration datePage("date-time-picker", &showDatePicker, &makeDatePicker);

} // namespace
