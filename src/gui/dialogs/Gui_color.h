// The form that carries the colour dialog with which the user colours the
// host's objects. It keeps the dialog's custom colours in CustomColors.dat
// in the plugin's data folder: read when the form is made, written after
// each OK of the dialog and when the form goes.
#pragma once

#include "platform/dx/Dx_color_dialog.h"
#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

class Plugin;

// CustomColors.dat: name=value lines, ANSI, each ended by CR LF.
std::string customColorsFileText(const std::vector<std::wstring>& lines);
std::vector<std::wstring> customColorsFromFileText(const std::string& text);

class Tfrm_color : public vcl::TForm {
public:
    explicit Tfrm_color(Plugin* plugin);
    ~Tfrm_color() override;

    Plugin* plugin = nullptr;
    dx::TdxColorDialog* dlg = nullptr;

    const std::wstring& path() const { return m_path; }
    // Reads the file into the dialog's custom colours; a failure leaves none.
    void loadCustomColors();
    // Writes them by replacement, the folder made first; false on failure.
    bool saveCustomColors();
    // Runs the dialog over `owner`; true with its colour after OK, when the
    // custom colours are written at once.
    bool choose(HWND owner, uint32_t& color);

private:
    std::wstring m_path;
};
