// The pages "edit-checklist" and "date-time-picker": the labels of a topic
// chosen in the check-list dialog (one of them no longer on the label list),
// and the date-time dialog over a due date, in the host's English texts.
#include "Gallery.h"

#include "Host.h"

#include "framework/Plugin_base.h"
#include "gui/Gui_adding_link.h"
#include "gui/Gui_date_time_picker.h"
#include "gui/Gui_edit_checklist.h"
#include "platform/dx/Dx_check_list_box.h"
#include "plugin/Plugin.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

void loadEnglishTexts()
{
    std::ifstream in("remarkon_data/lang.en", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string text = line.substr(eq + 1);
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
        host::state().texts[line.substr(0, eq)] = wide;
    }
}

// The plugin of another page when one made it, else one of these pages'
// own, kept to the end of the process.
Plugin& pagePlugin()
{
    if (auto* loaded = dynamic_cast<Plugin*>(g_plugin))
        return *loaded;
    auto* plugin = new Plugin(GetModuleHandleW(nullptr));
    g_plugin = plugin;
    loadEnglishTexts();
    plugin->on_plugin_load(7, 0, nullptr);
    return *plugin;
}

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
