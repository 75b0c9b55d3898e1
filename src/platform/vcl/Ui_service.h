// The plugin's only way to put a modal box in front of the user or to hand a
// file to the shell. Everything goes through one replaceable service, so a
// test can answer in the user's place and see what would have been shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vcl {
class TForm;
}

namespace ui {

class UiService {
public:
    virtual ~UiService() = default;

    // As MessageBoxW: shows a modal box and answers the button pressed
    // (IDOK, IDYES, IDNO, ...).
    virtual int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) = 0;

    // As ShellExecuteW with the verb "open": answers its result, above 32
    // when the shell took the file.
    virtual intptr_t shellOpen(HWND owner, const std::wstring& path) = 0;

    // Shows the form modally and answers its ModalResult; the system's runs
    // the form's own modal loop.
    virtual int showModal(vcl::TForm& form);
};

// The service in use: the system's unless a replacement was installed.
UiService& uiService();

// Installs a replacement (null brings the system's back) and answers the one
// it replaces, so a scope can put it back.
UiService* setUiService(UiService* replacement);

} // namespace ui
