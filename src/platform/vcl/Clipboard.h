// Text on the system clipboard.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// Puts the text on the clipboard as Unicode text. Another program may hold
// the clipboard for a moment, so opening it is tried a few times; false when
// it could not be had or the memory was refused. Never throws.
bool setClipboardText(HWND owner, const std::wstring& text) noexcept;
// The clipboard's Unicode text; empty when there is none.
std::wstring clipboardText(HWND owner);

} // namespace vcl
