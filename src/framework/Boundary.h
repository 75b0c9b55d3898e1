// Nothing may unwind into the host: every export and callback runs its work
// through guarded(), which catches, reports and answers a neutral value.
#pragma once

#include <exception>
#include <string>

// Where a caught error goes; the default writes to the debugger output. `what`
// is the error's own text, empty when it has none (not a std::exception).
using ErrorReporter = void (*)(const std::wstring& where, const std::wstring& what);
// Null brings the debugger output back.
void setErrorReporter(ErrorReporter reporter);
void reportError(const wchar_t* where, const std::exception* error);
void reportMessage(const std::wstring& where, const std::wstring& what);

template <class R, class F>
R guarded(const wchar_t* where, R fallback, F&& work) noexcept
{
    try {
        return work();
    } catch (const std::exception& e) {
        reportError(where, &e);
    } catch (...) {
        reportError(where, nullptr);
    }
    return fallback;
}

template <class F>
void guarded(const wchar_t* where, F&& work) noexcept
{
    try {
        work();
    } catch (const std::exception& e) {
        reportError(where, &e);
    } catch (...) {
        reportError(where, nullptr);
    }
}
