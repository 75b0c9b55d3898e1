/*
 * Passes caught errors to the function in g_reporter and swallows whatever that function throws.
 * guarded() is noexcept and reports from inside its catch handlers, so an exception leaving
 * reportError there would end the process.
 */
#include "framework/Boundary.h"

#include "framework/Helpfunctions.h"

#include <windows.h>

namespace {

void debugOutput(const std::wstring& where, const std::wstring& what)
{
    OutputDebugStringW((L"remarkon: " + where + L": " + (what.empty() ? L"unknown error" : what) + L"\n").c_str());
}

ErrorReporter g_reporter = debugOutput;

} // namespace

// Mapping null to debugOutput keeps g_reporter non-null, which is why both report functions call
// it without a check.
void setErrorReporter(ErrorReporter reporter) { g_reporter = reporter ? reporter : debugOutput; }

void reportError(const wchar_t* where, const std::exception* error)
{
    try {
        // The conversion to wide text sits inside the try as well, because building the strings
        // can itself throw, for instance when memory is out.
        g_reporter(where ? where : L"", error ? utf8ToWide(error->what()) : std::wstring());
    } catch (...) {
        // A reporter that fails has nowhere left to report to.
    }
}

void reportMessage(const std::wstring& where, const std::wstring& what)
{
    try {
        g_reporter(where, what);
    } catch (...) {
    }
}
