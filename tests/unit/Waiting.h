// Waiting for what a test needs, not for a time: the thread's messages are
// pumped until a condition holds. The cap is there only so that a deadlock
// cannot hold the run; however busy the machine, nothing a test waits for
// takes that long, and a wait that reaches it fails and says what it waited for.
#pragma once

// The benchmark program shares the modal steps and with them these waits,
// without GoogleTest: there a wait that gives up says so on stderr.
#if __has_include(<gtest/gtest.h>)
#include <gtest/gtest.h>
#define REMARKON_WAIT_FAILED(text) ADD_FAILURE() << (text)
#else
#include <cstdio>
#define REMARKON_WAIT_FAILED(text) std::fprintf(stderr, "%s\n", (text).c_str())
#endif

#include <windows.h>

#include <string>

namespace testing_waits {

constexpr DWORD kDeadlockCap = 60000; // milliseconds

// A moment `cap` from now, on a clock that does not wrap.
class Deadline {
public:
    explicit Deadline(DWORD cap = kDeadlockCap) : m_cap(cap), m_end(GetTickCount64() + cap) {}
    bool passed() const { return GetTickCount64() >= m_end; }
    // The failure of a wait for `what` that reached this deadline.
    void fail(const std::string& what) const
    {
        REMARKON_WAIT_FAILED("gave up after " + std::to_string(m_cap / 1000) + " s waiting for " + what);
    }

private:
    DWORD m_cap;
    ULONGLONG m_end;
};

inline void pumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps the thread's messages until `holds()` answers true, sleeping only
// while none are waiting. False, and a failure naming `what`, when the cap
// passes first. `holds` is asked before anything is pumped.
template <class Condition>
bool pumpUntil(const std::string& what, Condition holds, DWORD cap = kDeadlockCap)
{
    const Deadline deadline(cap);
    while (!holds()) {
        if (deadline.passed()) {
            deadline.fail(what);
            return false;
        }
        pumpPending();
        if (holds())
            return true;
        // Woken by a message, or after a moment for what another thread changes.
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

} // namespace testing_waits
