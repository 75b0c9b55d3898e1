// Start and end of the component pack: GDI+ lives between the two. The pack's
// own texts (its dialogs' captions and buttons) can be replaced one by one.
#pragma once

#include <string>

namespace dx {

// Idempotent: the load path may call it more than once.
void initialize();
void finalize();
bool initialized();

// Replaces one of the pack's texts, named by its English original ("&Cancel").
void setResourceString(const std::wstring& original, const std::wstring& text);
// The text in use for an original: the replacement when one was set, else the original.
std::wstring resourceString(const std::wstring& original);

} // namespace dx
