// The application object: its message hook, to which the control library
// offers some key strokes before handling them itself (nothing installs one
// by default), and where errors caught at a window procedure, timer or hook
// are reported.
#pragma once

#include "platform/vcl/Messages.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

namespace vcl {

struct TApplication {
    // Set `handled` to take the message.
    std::function<void(MSG& message, bool& handled)> OnMessage;
    // Told of every error that a window procedure, timer or hook caught;
    // `error` is null when it was not a standard exception. Without a
    // handler the text goes to the debugger output.
    std::function<void(const wchar_t* where, const std::exception* error)> OnException;
};

extern TApplication Application;

// Reports the exception being handled; call only inside a catch block.
void handleException(const wchar_t* where) noexcept;

// Runs `work`, reporting anything it throws; nothing passes on.
template <class F>
void guardedCallback(const wchar_t* where, F&& work) noexcept
{
    try {
        work();
    } catch (...) {
        handleException(where);
    }
}

} // namespace vcl
