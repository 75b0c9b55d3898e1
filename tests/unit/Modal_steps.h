// Steps run one by one from inside a modal loop, each from a thread timer,
// so a test can act while a form is shown modally:
//   runInLoop({[&] { SendMessageW(ok->Handle(), BM_CLICK, 0, 0); }});
//   form->ShowModal();
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <initializer_list>

namespace testing_controls {

inline std::deque<std::function<void()>>& pendingSteps()
{
    static std::deque<std::function<void()>> steps;
    return steps;
}

inline void CALLBACK runStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    auto& steps = pendingSteps();
    if (steps.empty())
        return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
    if (!steps.empty())
        SetTimer(nullptr, 0, 10, &runStep);
}

inline void runInLoop(std::initializer_list<std::function<void()>> steps)
{
    pendingSteps().assign(steps.begin(), steps.end());
    SetTimer(nullptr, 0, 10, &runStep);
}

} // namespace testing_controls
