// A file-dialog service for tests: records every request and answers from a
// script of chosen paths; an empty path, or none left, cancels. Installed for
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

    std::deque<std::wstring> choices;
    std::vector<ui::SaveDialogRequest> requests;
    // Runs while the dialog is "open"; may throw as a failing dialog would.
    std::function<void()> whileShown;

    bool saveFile(const ui::SaveDialogRequest& request, std::wstring& chosen) override
    {
        requests.push_back(request);
        if (whileShown)
            whileShown();
        if (choices.empty())
            return false;
        chosen = choices.front();
        choices.pop_front();
        return !chosen.empty();
    }

private:
    ui::FileDialogService* m_previous;
};
