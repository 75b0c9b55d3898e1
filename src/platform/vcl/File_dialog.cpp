/*
 * Shows the system's save, open and folder dialogs, and lets a replacement service stand in for
 * them. Callers get the current service from fileDialogService, and each dialog method fills its
 * answers only after the user has confirmed. When a save request has a check box caption,
 * openAfterSaveTemplate builds a small child dialog in memory, and openAfterSaveHook carries the
 * box's state between that dialog and an OpenAfterSaveBox owned by saveFile. The system holds
 * plain pointers to both, so they have to outlive the modal call.
 */
#include "platform/vcl/File_dialog.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The dialog takes its filter as texts separated by NUL, ended by two.
std::wstring dialogFilter(const std::wstring& filter)
{
    // "Text|*.txt" becomes "Text", NUL, "*.txt", NUL, NUL. An empty filter would give just the
    // NULs, so the callers pass a null pointer instead.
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
        // Runs the full overload and drops the check box answer. The base class delegates the
        // other way round, from the full overload to this one; overriding both keeps them from
        // calling each other in a circle.
        bool openAfterSave = request.openAfterSave;
        return saveFile(request, chosen, filterIndex, openAfterSave);
    }

    bool saveFile(const SaveDialogRequest& request, std::wstring& chosen, int& filterIndex,
                  bool& openAfterSave) override
    {
        // One buffer serves as proposal and answer. It starts zeroed and the copy stops one short
        // of its end, so even a cut name stays terminated.
        std::vector<wchar_t> name(32768, L'\0');
        request.fileName.copy(name.data(), std::min(request.fileName.size(), name.size() - 1));
        const std::wstring filter = dialogFilter(request.filter);
        std::wstring extension = request.defaultExtension;
        // The dialog puts the '.' in itself, so ".xlsx" is handed over as "xlsx".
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
        dialog.lpstrInitialDir = request.initialFolder.empty() ? nullptr : request.initialFolder.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST |
                       OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
        const std::vector<WORD> box = openAfterSaveTemplate();
        // Without a caption no box is shown, and the request's own state comes back unchanged as
        // the answer.
        OpenAfterSaveBox state{request.openAfterSaveCaption, request.openAfterSave};
        if (!request.openAfterSaveCaption.empty()) {
            dialog.Flags |= OFN_ENABLETEMPLATEHANDLE | OFN_ENABLEHOOK;
            // With the template-handle flag, hInstance is read as the memory of the dialog
            // template, not as a module.
            dialog.hInstance = reinterpret_cast<HINSTANCE>(const_cast<WORD*>(box.data()));
            dialog.lpfnHook = &openAfterSaveHook;
            dialog.lCustData = reinterpret_cast<LPARAM>(&state);
        }
        if (!GetSaveFileNameW(&dialog))
            return false;
        chosen = name.data();
        filterIndex = static_cast<int>(dialog.nFilterIndex);
        openAfterSave = state.checked;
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

    bool pickFolder(const FolderDialogRequest& request, std::wstring& chosen) override
    {
        // Declared before the COM pointers so that it is destroyed after them: every Release comes
        // before CoUninitialize.
        const ComScope com;
        ComPointer<IFileOpenDialog> dialog;
        if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(&dialog.p))))
            return false;
        FILEOPENDIALOGOPTIONS options = 0;
        dialog.p->GetOptions(&options);
        // Added to the dialog's default options instead of replacing them; FOS_FORCEFILESYSTEM
        // keeps out items that have no file system path.
        dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                             FOS_NOCHANGEDIR);
        if (FAILED(dialog.p->Show(request.owner)))
            return false; // also when cancelled
        ComPointer<IShellItem> item;
        if (FAILED(dialog.p->GetResult(&item.p)))
            return false;
        wchar_t* path = nullptr;
        if (FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
            return false;
        chosen = path;
        // The shell allocated the path and the caller has to free it, once it has been copied.
        CoTaskMemFree(path);
        return !chosen.empty();
    }

private:
    // COM for the life of one dialog; a thread that has it already keeps it.
    struct ComScope {
        // A thread already in the same mode also reports success and needs its matching
        // CoUninitialize. A thread in another mode reports failure, and its COM is then left
        // alone.
        ComScope() : initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
        ~ComScope()
        {
            if (initialised)
                CoUninitialize();
        }
        ComScope(const ComScope&) = delete;
        ComScope& operator=(const ComScope&) = delete;
        bool initialised;
    };

    template <class Interface>
    struct ComPointer {
        ComPointer() = default;
        ~ComPointer()
        {
            if (p)
                p->Release();
        }
        ComPointer(const ComPointer&) = delete;
        ComPointer& operator=(const ComPointer&) = delete;
        Interface* p = nullptr;
    };
};

void append(std::vector<WORD>& out, const std::wstring& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void appendDword(std::vector<WORD>& out, DWORD value)
{
    // The low word goes first, the order in which a DWORD lies in memory.
    out.push_back(LOWORD(value));
    out.push_back(HIWORD(value));
}

SystemFileDialogs g_system;
// Never null: setFileDialogService puts g_system here when it is given null.
FileDialogService* g_current = &g_system;

} // namespace

// 200 x 15 dialog units, "MS Sans Serif" 8, the box at (67, 0) of 150 x 10.
std::vector<WORD> openAfterSaveTemplate()
{
    std::vector<WORD> t;
    // The fields follow the fixed layout of a dialog template, so their order cannot change.
    // DS_SETFONT is what makes the point size and the font name follow the title.
    appendDword(t, DS_3DLOOK | DS_CONTROL | DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS); // style
    appendDword(t, 0); // extended style
    t.push_back(1); // controls
    for (WORD v : {0, 0, 200, 15})
        t.push_back(v);
    t.push_back(0); // no menu
    t.push_back(0); // the standard class
    t.push_back(0); // no title
    t.push_back(8);
    append(t, L"MS Sans Serif");
    // The header takes 13 words and the font name with its NUL 14, so 27 here; one more word makes
    // 28, a whole number of DWORDs.
    if (t.size() % 2)
        t.push_back(0); // items start on a DWORD
    appendDword(t, BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    appendDword(t, 0);
    for (WORD v : {67, 0, 150, 10})
        t.push_back(v);
    t.push_back(1); // the control id
    // Says that the window class follows as a number and not as text.
    t.push_back(0xFFFF);
    t.push_back(0x0080); // a button
    // Only a first text: the hook puts the request's caption in its place when the dialog is
    // shown.
    append(t, L"Otw\u00F3rz w domy\u015Blnym programie");
    t.push_back(0); // no creation data
    return t;
}

UINT_PTR CALLBACK openAfterSaveHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* request = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        // This message alone brings the OPENFILENAMEW, so the pointer to the box is stored in the
        // window for the later ones.
        SetWindowLongPtrW(dialog, DWLP_USER, request ? request->lCustData : 0);
        return TRUE;
    }
    auto* box = reinterpret_cast<OpenAfterSaveBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no box yet.
    if (!box)
        return 0;
    if (message == WM_SHOWWINDOW) {
        SetDlgItemTextW(dialog, 1, box->caption.c_str());
        CheckDlgButton(dialog, 1, box->checked ? BST_CHECKED : BST_UNCHECKED);
    } else if (message == WM_COMMAND) {
        // Read back at each command, so the state is current by the time the save dialog closes
        // and the child window is gone.
        box->checked = IsDlgButtonChecked(dialog, 1) == BST_CHECKED;
    }
    return 0;
}

FileDialogService& fileDialogService() { return *g_current; }

FileDialogService* setFileDialogService(FileDialogService* replacement)
{
    FileDialogService* previous = g_current;
    // Only the pointer is kept, so a replacement must live until another one is installed. Passing
    // the returned service back in restores it.
    g_current = replacement ? replacement : &g_system;
    return previous;
}

} // namespace ui
