// A UI service for tests: records every box and shell call instead of showing
// it, and answers from a script. Installed for the life of the object.
#pragma once

#include "platform/vcl/Ui_service.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

class ScriptedUi : public ui::UiService {
public:
    ScriptedUi() : m_previous(ui::setUiService(this)) {}
    ~ScriptedUi() override { ui::setUiService(m_previous); }

    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // The buttons the "user" presses, in order (IDYES, IDNO, ...). Without
    // one, an OK box answers IDOK and a question IDNO.
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    // Runs while a box is "open", as the host's events would.
    std::function<void()> whileShown;

    intptr_t shellResult = 42;
    std::vector<std::pair<HWND, std::wstring>> opened;

    int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override
    {
        boxes.push_back({owner, text, caption, flags});
        if (whileShown)
            whileShown();
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDNO;
    }

    intptr_t shellOpen(HWND owner, const std::wstring& path) override
    {
        opened.emplace_back(owner, path);
        return shellResult;
    }

private:
    ui::UiService* m_previous;
};
