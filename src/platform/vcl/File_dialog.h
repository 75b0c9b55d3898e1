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
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;

    // Shows the modal dialog; true with the chosen path when the user
    // confirmed, false when the dialog was cancelled or could not be shown.
    // The system's dialog asks before an existing file is chosen.
    virtual bool saveFile(const SaveDialogRequest& request, std::wstring& chosen) = 0;
};

// The service in use: the system's unless a replacement was installed.
FileDialogService& fileDialogService();

// Installs a replacement (null brings the system's back) and answers the one
// it replaces.
FileDialogService* setFileDialogService(FileDialogService* replacement);

} // namespace ui
