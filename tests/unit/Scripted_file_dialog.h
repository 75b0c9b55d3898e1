// A file-dialog service for tests: records every request (save, open, folder)
// and answers from one script of chosen paths; an empty path, or none left, cancels. Installed for
// the life of the object.
#pragma once

#include "platform/vcl/File_dialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedFileDialog : public ui::FileDialogService {
public:
    ScriptedFileDialog() : m_previous(ui::setFileDialogService(this)) {}
    ~ScriptedFileDialog() override { ui::setFileDialogService(m_previous); }

    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    using ui::FileDialogService::saveFile;

    std::deque<std::wstring> choices;
    // The filter entries the "user" selects in save dialogs, in order; without
    // one the entry the dialog opened with stays selected.
    std::deque<int> filterIndices;
    std::vector<ui::SaveDialogRequest> requests;
    std::vector<ui::OpenDialogRequest> openRequests;
    std::vector<ui::FolderDialogRequest> folderRequests;
    // The states the "user" leaves the open-after-save box in, in order;
    // without one the box keeps the state it was shown with.
    std::deque<bool> openAfterSaveAnswers;
    // Runs while the dialog is "open"; may throw as a failing dialog would.
    std::function<void()> whileShown;

    bool saveFile(const ui::SaveDialogRequest& request, std::wstring& chosen, int& filterIndex) override
    {
        requests.push_back(request);
        if (!filterIndices.empty()) {
            filterIndex = filterIndices.front();
            filterIndices.pop_front();
        }
        return answer(chosen);
    }

    bool saveFile(const ui::SaveDialogRequest& request, std::wstring& chosen, int& filterIndex,
                  bool& openAfterSave) override
    {
        openAfterSave = request.openAfterSave;
        if (!openAfterSaveAnswers.empty()) {
            openAfterSave = openAfterSaveAnswers.front();
            openAfterSaveAnswers.pop_front();
        }
        return saveFile(request, chosen, filterIndex);
    }

    bool openFile(const ui::OpenDialogRequest& request, std::wstring& chosen) override
    {
        openRequests.push_back(request);
        return answer(chosen);
    }

    bool pickFolder(const ui::FolderDialogRequest& request, std::wstring& chosen) override
    {
        folderRequests.push_back(request);
        return answer(chosen);
    }

private:
    bool answer(std::wstring& chosen)
    {
        if (whileShown)
            whileShown();
        if (choices.empty())
            return false;
        chosen = choices.front();
        choices.pop_front();
        return !chosen.empty();
    }

    ui::FileDialogService* m_previous;
};
