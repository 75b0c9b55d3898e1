// What a user does to the plugin's windows, done by the stand-in host's
// scripts: pick a window by its caption, press a control by its component
// Name (or a system control by its text), type, press keys, read what a box
// says and take a picture. Input is posted, so it works while the plugin
// runs a modal loop; a step that posts returns before the input is handled.
#pragma once

#include <windows.h>

#include <string>

namespace steps {

// The topmost visible window of this process with exactly that caption, or null.
HWND findWindow(const std::wstring& caption);
// The captions of this process's visible windows, topmost first, each in
// quotes: what a step that found no window could have picked.
std::wstring shownCaptions();

// Clicks the middle of the named control of the window's form, or else of a
// child window whose text (without '&' marks) is `name`; false when neither
// is shown.
bool press(HWND window, const std::wstring& name);

// Drags with the left button over the named control of the window's form,
// from one point of its client area to another, through a point halfway.
bool drag(HWND window, const std::wstring& name, POINT from, POINT to);

// Types one character into the control that has the focus now; false when
// none has it.
bool typeCharacter(wchar_t c);

// Presses a key with optional modifiers: "Enter", "Esc", "Tab", "Space",
// "Up", "F2", "A", "Ctrl+S", "Shift+Tab", "Alt+F4". False for a key it does
// not know. Modifiers are held until releaseKeys().
bool pressKey(const std::wstring& key);
void releaseKeys();

// The texts of the window's visible child windows in z-order, one a line:
// what a message box or dialog says.
std::wstring windowTexts(HWND window);

// The cells of the named grid of the window's form as a screen reader reads
// them, one row a line, the cells of a row separated by " | "; false when no
// such grid is shown or it answers no screen reader.
bool gridCells(HWND window, const std::wstring& name, std::wstring& rows);

// Writes the screen area of `window` as the user sees it, with every window
// of this process over it, to a PNG. With a display the screen is read;
// without one, each window is printed at its place, bottom first.
bool captureArea(HWND window, const std::wstring& path, bool fromScreen);
// The same for the window's area grown to take in every window of this
// process over it, such as the plugin's windows beside the host window.
bool captureWithWindowsOver(HWND window, const std::wstring& path, bool fromScreen);

} // namespace steps
