/*
 * Carries the colour choice from the dialog to the caller and the custom colours between the
 * dialog and the disk. The constructor builds the dialog, sets the file path and loads the list;
 * choose runs the dialog and saves after an OK, and the destructor saves once more. Two free
 * functions convert between the dialog's wide lines and the bytes of the file, so loading and
 * saving deal only with the file itself.
 */
#include "gui/dialogs/Gui_color.h"

#include "plugin/Plugin.h"
#include "platform/Replacing_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

std::string customColorsFileText(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines) {
        // Every character is ASCII: slot names and hex digits.
        for (wchar_t c : line)
            text += static_cast<char>(c < 0x80 ? c : '?');
        text += "\r\n";
    }
    return text;
}

std::vector<std::wstring> customColorsFromFileText(const std::string& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The line end closing the last line starts no further one: "A=1\r\nB=2\r\n" gives two lines,
    // and so does the text without its final CR LF. An empty line in the middle is kept.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(line.begin(), line.end());
        start = end + 1;
    }
    return lines;
}

Tfrm_color::Tfrm_color(Plugin* owningPlugin) : vcl::TForm(nullptr), plugin(owningPlugin)
{
    Name = L"frm_color";
    dlg = new dx::TdxColorDialog(this);
    dlg->Options.ColorPicker.ShowHSLEditors = false;
    dlg->Options.ColorPicker.ShowRGBHexEditor = false;
    dlg->DialogPosition = dx::dpScreenCenter;
    // loadCustomColors reads m_path and fills dlg, so both must be set before it is called.
    m_path = plugin->dataFolder() + L"CustomColors.dat";
    loadCustomColors();
}

Tfrm_color::~Tfrm_color() { saveCustomColors(); }

void Tfrm_color::loadCustomColors()
{
    dlg->CustomColors.clear();
    try {
        std::ifstream in(std::filesystem::path(m_path), std::ios::binary);
        if (!in)
            return;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dlg->CustomColors = customColorsFromFileText(text);
    } catch (...) {
        dlg->CustomColors.clear();
    }
}

bool Tfrm_color::saveCustomColors()
{
    try {
        std::error_code ignored;
        // A failure here needs no check of its own: without the folder the open below fails and
        // the method returns false.
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
        const std::string text = customColorsFileText(dlg->CustomColors);
        ReplacingFile replacing(m_path);
        FILE* file = _wfopen(replacing.temporaryPath().c_str(), L"wb");
        if (!file)
            return false;
        const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose writes out what is still buffered, so a full disk may show only in its result.
        // The old file is replaced only when both results are good.
        const bool closed = fclose(file) == 0;
        if (!written || !closed) {
            replacing.discard();
            return false;
        }
        return replacing.commit();
    } catch (...) {
        return false;
    }
}

bool Tfrm_color::choose(HWND owner, uint32_t& color)
{
    // The plugin's unload inside the dialog's loop frees this form and its
    // dialog; the choice is then dropped and neither is touched again.
    const AliveToken::Watch alive = aliveWatch();
    // The order matters: alive is read after Execute returns, and dlg below is reached only if the
    // form still exists. On Cancel the caller's color stays as it was.
    if (!dlg->Execute(owner) || !alive)
        return false;
    color = dlg->Color;
    // Kept at once: a host that ends without unloading the plugin would lose them.
    saveCustomColors();
    return true;
}
