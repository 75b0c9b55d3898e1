#include "framework/Boundary.h"

#include <windows.h>

namespace {

void debugOutput(const std::wstring& where, const std::wstring& what)
{
    OutputDebugStringW((L"remarkon: " + where + L": " + (what.empty() ? L"unknown error" : what) + L"\n").c_str());
}

ErrorReporter g_reporter = debugOutput;

std::wstring widen(const char* text)
{
    if (!text || !*text)
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring(text, text + strlen(text));
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

} // namespace

void setErrorReporter(ErrorReporter reporter) { g_reporter = reporter ? reporter : debugOutput; }

void reportError(const wchar_t* where, const std::exception* error)
{
    try {
        g_reporter(where ? where : L"", error ? widen(error->what()) : std::wstring());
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
