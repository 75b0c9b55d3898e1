// Small shared helpers: text encodings, paths, GUIDs, numbers, errors, hashes.
// They keep no state and show nothing. The text helpers that lower layers
// use too live in the platform layer.
#pragma once

#include "framework/Viewer_api.h"
#include "platform/Text_helpers.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

// "." and ".." resolved; a relative path stays relative. Empty when the
// system cannot canonicalise it.
std::wstring absolutePath(const std::wstring& path);

// The path of `to` seen from the folder of `from` (both taken as files), as
// the system forms it ("..\x", ".\Documents\a.pdf"). Two relative paths are
// related as if they shared a root. Empty when they cannot be related, as for
// paths on two drives.
std::wstring relativePath(const std::wstring& from, const std::wstring& to);

// Six decimals, a point as separator, whatever the locale: 1.5 -> "1.500000".
std::wstring doubleToText(double value);
std::wstring intToText(int32_t value);

// The longest decimal number at the start of the text after blanks, as the C
// library's "%lf" reads it; 0.0 when there is none.
double textToDouble(const std::wstring& text);

// Writers call this on every step; a failed step throws the int 1, which
// aborts the whole write at the caller's catch.
void throwIfFalse(bool condition);

// The user's text for a C run-time error number (errno); numbers without a
// text of their own give the text of "message.UnknownError".
std::wstring errnoMessage(int number);

// Copies on the C heap (release with free); null for null or when memory is out.
char* duplicateString(const char* text);
wchar_t* duplicateWideString(const wchar_t* text);

// A 64-bit FNV-1 style hash over the UTF-16 code units up to the terminator;
// hashText starts from 0x811C9DC5. A null text answers the start value.
uint64_t hashTextWithSeed(uint64_t start, const wchar_t* text);
uint64_t hashText(const wchar_t* text);

namespace property {

// How property values are shown as texts: "yes", "no" and six decimals.
struct ValueConverter {
    ValueConverter() = default;

    std::wstring trueText = L"yes";
    std::wstring falseText = L"no";
    int32_t precision = 6;
};

// Walks the properties of a flat list of property records (set records
// followed by their properties) and remembers the name of the set each
// property belongs to. The records must outlive the iterator.
class FastIterator {
public:
    FastIterator(const viewer::PropertySetData* records, size_t count) : m_records(records), m_count(count) {}

    // Moves to the next property; false when there is none.
    bool next();

    // The current property's name, value and set name; empty texts for a
    // null pointer of the host.
    std::wstring name() const;
    std::wstring value() const;
    const std::wstring& setName() const { return m_setName; }

private:
    const viewer::PropertySetData* m_records;
    size_t m_count;
    size_t m_next = 0;
    const viewer::PropertySetData* m_current = nullptr;
    std::wstring m_setName;
};

} // namespace property

namespace vcl {
class TWinControl;
}

namespace utils {

// Stops a window from redrawing for the life of the scope and repaints it,
// with its children, once at the end. Owns nothing; a null window does nothing.
class WinControlRedrawBlocker {
public:
    explicit WinControlRedrawBlocker(HWND control);
    // The control's window (made if it has none yet); null does nothing.
    explicit WinControlRedrawBlocker(vcl::TWinControl* control);
    explicit WinControlRedrawBlocker(std::nullptr_t) : m_control(nullptr) {}
    ~WinControlRedrawBlocker();

    WinControlRedrawBlocker(const WinControlRedrawBlocker&) = delete;
    WinControlRedrawBlocker& operator=(const WinControlRedrawBlocker&) = delete;

private:
    HWND m_control;
};

} // namespace utils

