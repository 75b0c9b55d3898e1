// The system's file-save dialog behind one replaceable service, so a test
// can choose the file in the user's place and see what was asked.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

struct SaveDialogRequest {
    HWND owner = nullptr;
    // Pairs of description and pattern separated by '|' ("Workbooks (*.xlsx)|*.xlsx").
    std::wstring filter;
    // Added to a chosen name that has none; with or without its leading '.'.
    std::wstring defaultExtension;
    // The name proposed in the dialog.
    std::wstring fileName;
    // The filter entry selected when the dialog opens, from 1.
    int filterIndex = 1;
};

struct OpenDialogRequest {
    HWND owner = nullptr;
    // Pairs of description and pattern separated by '|', as for saving.
    std::wstring filter;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;

    // Shows the modal dialog; true with the chosen path when the user
    // confirmed, false when the dialog was cancelled or could not be shown.
    // The system's dialog asks before an existing file is chosen.
    // `filterIndex` answers the filter entry selected when the user confirmed.
    virtual bool saveFile(const SaveDialogRequest& request, std::wstring& chosen, int& filterIndex) = 0;
    bool saveFile(const SaveDialogRequest& request, std::wstring& chosen)
    {
        int filterIndex = request.filterIndex;
        return saveFile(request, chosen, filterIndex);
    }

    // Shows the modal open dialog for one existing file; true with its path
    // when the user confirmed.
    virtual bool openFile(const OpenDialogRequest& request, std::wstring& chosen) = 0;
};

// The service in use: the system's unless a replacement was installed.
FileDialogService& fileDialogService();

// Installs a replacement (null brings the system's back) and answers the one
// it replaces.
FileDialogService* setFileDialogService(FileDialogService* replacement);

} // namespace ui
