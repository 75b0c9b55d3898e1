#include "platform/vcl/File_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The dialog takes its filter as texts separated by NUL, ended by two.
std::wstring dialogFilter(const std::wstring& filter)
{
    std::wstring result = filter;
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

class SystemFileDialogs : public FileDialogService {
public:
    bool saveFile(const SaveDialogRequest& request, std::wstring& chosen, int& filterIndex) override
    {
        std::vector<wchar_t> name(32768, L'\0');
        request.fileName.copy(name.data(), std::min(request.fileName.size(), name.size() - 1));
        const std::wstring filter = dialogFilter(request.filter);
        std::wstring extension = request.defaultExtension;
        if (!extension.empty() && extension.front() == L'.')
            extension.erase(extension.begin());

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = request.owner;
        dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
        dialog.nFilterIndex = static_cast<DWORD>(std::max(request.filterIndex, 1));
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
        // The host's current folder stays as it was.
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST |
                       OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
        if (!GetSaveFileNameW(&dialog))
            return false;
        chosen = name.data();
        filterIndex = static_cast<int>(dialog.nFilterIndex);
        return true;
    }

    bool openFile(const OpenDialogRequest& request, std::wstring& chosen) override
    {
        std::vector<wchar_t> name(32768, L'\0');
        const std::wstring filter = dialogFilter(request.filter);

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = request.owner;
        dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST |
                       OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
        if (!GetOpenFileNameW(&dialog))
            return false;
        chosen = name.data();
        return true;
    }
};

SystemFileDialogs g_system;
FileDialogService* g_current = &g_system;

} // namespace

FileDialogService& fileDialogService() { return *g_current; }

FileDialogService* setFileDialogService(FileDialogService* replacement)
{
    FileDialogService* previous = g_current;
    g_current = replacement ? replacement : &g_system;
    return previous;
}

} // namespace ui
