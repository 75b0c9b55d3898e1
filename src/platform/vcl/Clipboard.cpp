/*
 * Moves Unicode text to and from the system clipboard. Both directions open it through one retry
 * loop and close it with a scope object on every return path. Writing fills its memory block
 * before opening, so the clipboard is held only briefly.
 */
#include "platform/vcl/Clipboard.h"

#include <cstring>

namespace vcl {

namespace {

constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenPause = 20; // milliseconds between attempts

bool openClipboard(HWND owner)
{
    // A clipboard that stays busy blocks the caller for about 10 * 20 = 200 ms before this answers
    // false.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(kOpenPause);
    }
    return false;
}

struct ClipboardScope {
    ~ClipboardScope() { CloseClipboard(); }
};

} // namespace

bool setClipboardText(HWND owner, const std::wstring& text) noexcept
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    } else {
        GlobalFree(memory);
        return false;
    }
    if (!openClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    ClipboardScope scope;
    // Ownership passes only when SetClipboardData succeeds; until then the block must be freed
    // here.
    if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true; // the clipboard owns the memory now
}

std::wstring clipboardText(HWND owner)
{
    if (!openClipboard(owner))
        return std::wstring();
    ClipboardScope scope;
    // The handle stays the clipboard's: it is unlocked but not freed, and the text is copied
    // before the scope closes.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return std::wstring();
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text)
        return std::wstring();
    std::wstring result(text);
    GlobalUnlock(data);
    return result;
}

} // namespace vcl
