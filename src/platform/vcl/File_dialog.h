// The system's file dialogs (save, open, pick a folder) behind one
// replaceable service, so a test can choose in the user's place and see what
// was asked.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
    // The folder the dialog opens in; empty leaves it to the system.
    std::wstring initialFolder;
    // With a caption, a check box below the dialog ("open after saving"),
    // checked at first when `openAfterSave` is set.
    std::wstring openAfterSaveCaption;
    bool openAfterSave = false;
};

struct OpenDialogRequest {
    HWND owner = nullptr;
    // Pairs of description and pattern separated by '|', as for saving.
    std::wstring filter;
};

struct FolderDialogRequest {
    HWND owner = nullptr;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;

    // Shows the modal dialog; true with the chosen path when the user
    // confirmed, false when the dialog was cancelled or could not be shown.
    // The system's dialog asks before an existing file is chosen.
    // `filterIndex` answers the filter entry selected when the user confirmed.
    virtual bool saveFile(const SaveDialogRequest& request, std::wstring& chosen, int& filterIndex) = 0;
    // The same; `openAfterSave` answers the state of the request's check box
    // when the user confirmed (the request's state where none is shown).
    virtual bool saveFile(const SaveDialogRequest& request, std::wstring& chosen, int& filterIndex,
                          bool& openAfterSave)
    {
        openAfterSave = request.openAfterSave;
        return saveFile(request, chosen, filterIndex);
    }
    bool saveFile(const SaveDialogRequest& request, std::wstring& chosen)
    {
        int filterIndex = request.filterIndex;
        return saveFile(request, chosen, filterIndex);
    }

    // Shows the modal open dialog for one existing file; true with its path
    // when the user confirmed.
    virtual bool openFile(const OpenDialogRequest& request, std::wstring& chosen) = 0;

    // Shows the modal dialog that picks one existing folder; true with its
    // path when the user confirmed.
    virtual bool pickFolder(const FolderDialogRequest& request, std::wstring& chosen) = 0;
};

// The child dialog template below the system's save dialog: one automatic
// check box, control id 1, whose text and state the hook below keeps.
std::vector<WORD> openAfterSaveTemplate();
// What the hook shows and answers; lCustData of the dialog's OPENFILENAMEW.
struct OpenAfterSaveBox {
    std::wstring caption;
    bool checked = false;
};
// The hook of that child dialog: the caption and state are put in when it is
// shown, and every command reads the state back.
UINT_PTR CALLBACK openAfterSaveHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The service in use: the system's unless a replacement was installed.
FileDialogService& fileDialogService();

// Installs a replacement (null brings the system's back) and answers the one
// it replaces.
FileDialogService* setFileDialogService(FileDialogService* replacement);

} // namespace ui
