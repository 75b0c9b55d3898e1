/*
 * Routes modal boxes and shell calls through one pointer, which starts at the static system object
 * and is never set to null. A replacement is not owned here, so it must live until another takes
 * its place.
 */
#include "platform/vcl/Ui_service.h"

#include "platform/vcl/Controls.h"

#include <shellapi.h>

namespace ui {

int UiService::showModal(vcl::TForm& form) { return form.runModalLoop(); }

namespace {

class SystemUi : public UiService {
public:
    int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override
    {
        return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    }

    intptr_t shellOpen(HWND owner, const std::wstring& path) override
    {
        // ShellExecuteW returns a number dressed as an HINSTANCE, hence the cast.
        return reinterpret_cast<intptr_t>(
            ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    }
};

SystemUi g_system;
UiService* g_current = &g_system;

} // namespace

UiService& uiService() { return *g_current; }

UiService* setUiService(UiService* replacement)
{
    UiService* previous = g_current;
    g_current = replacement ? replacement : &g_system;
    return previous;
}

} // namespace ui
