// Steps run one by one from inside a modal loop, each from a thread timer,
// so a test can act while a form is shown modally:
//   runInLoop({[&] { SendMessageW(ok->Handle(), BM_CLICK, 0, 0); }});
//   form->ShowModal();
//   stopSteps();
#pragma once

#include "Waiting.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace testing_controls {

inline std::deque<std::function<void()>>& pendingSteps()
{
    static std::deque<std::function<void()>> steps;
    return steps;
}

// The thread timer that runs the next step; 0 when none is armed.
inline UINT_PTR& stepTimer()
{
    static UINT_PTR timer = 0;
    return timer;
}

inline void CALLBACK runStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (id != stepTimer())
        return; // stopped
    stepTimer() = 0;
    auto& steps = pendingSteps();
    if (steps.empty())
        return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
    if (!steps.empty() && !stepTimer())
        stepTimer() = SetTimer(nullptr, 0, 10, &runStep);
}

// Drops the steps not run yet and the timer armed for the next one, so that
// nothing of them runs in a later modal loop.
inline void stopSteps()
{
    pendingSteps().clear();
    if (stepTimer())
        KillTimer(nullptr, stepTimer());
    stepTimer() = 0;
}

inline void runInLoop(std::initializer_list<std::function<void()>> steps)
{
    stopSteps();
    pendingSteps().assign(steps.begin(), steps.end());
    stepTimer() = SetTimer(nullptr, 0, 10, &runStep);
}

// A step that looks again, a step at a time, until `holds()` answers true,
// so that the modal loop handles what earlier steps posted in between. Past
// the deadlock cap it fails, naming `what`, and calls `giveUp` (which closes
// what would hold the run).
class StepUntil {
public:
    StepUntil(std::string what, std::function<bool()> holds, std::function<void()> giveUp)
        : m_what(std::move(what)), m_holds(std::move(holds)), m_giveUp(std::move(giveUp))
    {
    }
    void operator()()
    {
        if (m_holds())
            return;
        if (!m_deadline)
            m_deadline = std::make_shared<testing_waits::Deadline>();
        if (!m_deadline->passed()) {
            pendingSteps().push_front(*this);
            return;
        }
        m_deadline->fail(m_what);
        m_giveUp();
    }

private:
    std::string m_what;
    std::function<bool()> m_holds;
    std::function<void()> m_giveUp;
    std::shared_ptr<testing_waits::Deadline> m_deadline; // from the first look
};

} // namespace testing_controls
