/*
 * Converts paths, numbers and C run-time error numbers to and from text, copies and hashes
 * strings, pauses a window's painting and steps through property records. The free functions
 * depend on their arguments alone, apart from errnoMessage, which gets its words from
 * translateText. Failure is mostly told by a neutral result, such as an empty path, 0.0 or a null
 * copy; throwIfFalse is the one that throws on purpose. The two classes do depend on order:
 * FastIterator has no current property until next() has returned true, and WinControlRedrawBlocker
 * undoes in its destructor what its constructor did.
 */
#include "framework/Helpfunctions.h"

#include "platform/vcl/Controls.h"

#include "framework/Ks_plugin_base.h"

#include <objbase.h>
#include <shlwapi.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// The root that lets the shell's path functions work on relative paths.
const wchar_t kScratchRoot[] = L"A:\\";
// Counts the three characters of kScratchRoot without its terminator; the two must change
// together, since absolutePath cuts this many characters off again.
const size_t kScratchRootLength = 3;

// A letter and a colon are enough and no backslash is needed, so "C:a.txt" has a drive while
// "a.txt" and "\a.txt" do not. The letters are compared as plain ASCII, independent of the locale.
bool hasDrive(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':'
        && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

} // namespace

std::wstring absolutePath(const std::wstring& path)
{
    const bool relative = !hasDrive(path);
    // The root counts towards the length limit below: with MAX_PATH at 260, a relative path may
    // have 256 characters (256 + 3 = 259, plus the terminator).
    const std::wstring input = relative ? kScratchRoot + path : path;
    // The system call writes at most MAX_PATH characters and takes no longer input.
    if (input.size() >= MAX_PATH)
        return std::wstring();
    wchar_t buffer[MAX_PATH] = {};
    if (!PathCanonicalizeW(buffer, input.c_str()))
        return std::wstring();
    std::wstring result = buffer;
    // Takes the borrowed root off again: "a\..\b.txt" went in as "A:\a\..\b.txt", came back as
    // "A:\b.txt" and leaves as "b.txt". The size test matters because substr throws when its start
    // lies beyond the end; a result of just "A:\" gives an empty text.
    if (relative)
        result = result.size() >= kScratchRootLength ? result.substr(kScratchRootLength) : std::wstring();
    return result;
}

std::wstring relativePath(const std::wstring& from, const std::wstring& to)
{
    // The root is lent only when both paths lack a drive. If just one has a drive, both go to the
    // system call as they are, so that the relative one is not placed on a drive it never named.
    const bool relative = !hasDrive(from) && !hasDrive(to);
    const std::wstring a = relative ? kScratchRoot + from : from;
    const std::wstring b = relative ? kScratchRoot + to : to;
    // Measured after the root was added, so that what the system call receives, terminator
    // included, fits in MAX_PATH characters.
    if (a.size() >= MAX_PATH || b.size() >= MAX_PATH)
        return std::wstring();
    // A deep `from` gives one "..\" per folder, more than MAX_PATH characters
    // in all; room for them, as not every version of the call refuses them.
    wchar_t buffer[4 * MAX_PATH] = {};
    if (!PathRelativePathToW(buffer, a.c_str(), FILE_ATTRIBUTE_NORMAL, b.c_str(), FILE_ATTRIBUTE_NORMAL))
        return std::wstring();
    return buffer;
}

std::wstring doubleToText(double value)
{
    // to_chars ignores the locale, which a printf in a host's process may not.
    char buffer[400];
    // The longest result is that of a negative number near 1.8e308: a sign, 309 digits, the point
    // and 6 decimals, 317 characters in all. The buffer holds that, so r.ec is not looked at.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // to_chars writes no terminator, so r.ptr marks the end of the text. Its output is plain
    // ASCII, and widening it character by character is enough.
    return std::wstring(buffer, r.ptr);
}

std::wstring intToText(int32_t value) { return std::to_wstring(value); }

double textToDouble(const std::wstring& text)
{
    size_t i = 0;
    // Skips the space and the codes 9 to 13 (tab, line feed, vertical tab, form feed, carriage
    // return), the blanks of the C locale.
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    // The sign is taken off here because from_chars refuses a leading plus. Just one is taken: in
    // "+-5" the minus stays at the front of the digits, and the check after the loop answers 0.0.
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';

    // Only the characters a decimal number can hold; the first other one ends it.
    std::string digits;
    // This collects by character and not by grammar; from_chars then stops where the number really
    // ends. "1.5-3abc" collects "1.5-3" and reads 1.5, and "12e" reads 12.
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-'))
            break;
        // The cast loses nothing, as the test above lets only ASCII characters through.
        digits += static_cast<char>(c);
    }
    // A number begins with a digit or a point ("inf" and "nan" are not read).
    if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.'))
        return 0.0;

    double value = 0.0;
    const char* first = digits.data();
    const auto r = std::from_chars(first, first + digits.size(), value, std::chars_format::general);
    // Reached when the first character passed but no number follows, as for a lone ".".
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    // from_chars leaves value untouched in this case, but r.ptr still points behind the number it
    // recognised, so the exponent is looked for in that part alone. "1e400" becomes infinity and
    // "1e-400" becomes 0.
    if (r.ec == std::errc::result_out_of_range) {
        // As the C library does: too large gives infinity, too small gives 0.
        const std::string read(first, r.ptr);
        const auto e = read.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < read.size() && read[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    // Applied last, so it covers the out-of-range results too: "-1e400" gives minus infinity.
    return negative ? -value : value;
}

// The thrown int is not a std::exception. If it gets as far as guarded(), it lands in the
// catch-all handler and is reported without a text of its own.
void throwIfFalse(bool condition)
{
    if (!condition)
        throw 1;
}

namespace {

// Pairs an errno value with the key under which translateText finds its message.
struct ErrnoKey {
    int number;
    const char* key;
};

// Searched from the top with the first match winning, so the order is free as long as no number
// appears twice. Zero is not listed and gives the unknown-error text like other unlisted numbers.
const ErrnoKey kErrnoKeys[] = {
    {EPERM, "error.OperationNotPermitted"},
    {ENOENT, "error.NoSuchFileOrDirectory"},
    {ESRCH, "error.NoSuchProcess"},
    {EINTR, "error.InterruptedFunction"},
    {EIO, "error.IOError"},
    {ENXIO, "error.NoSuchDeviceOrAddress"},
    {E2BIG, "error.ArgumentListTooLong"},
    {ENOEXEC, "error.ExecFormatError"},
    {EBADF, "error.BadFileNumber"},
    {ECHILD, "error.NoSpawnedProcesses"},
    {EAGAIN, "error.NoMoreProcessesOrNotEnoughMemoryOrMaximumNestingLevelReached"},
    {ENOMEM, "error.NotEnoughMemory"},
    {EACCES, "error.PermissionDenied"},
    {EFAULT, "error.BadAddress"},
    {EBUSY, "error.DeviceOrResourceBusy"},
    {EEXIST, "error.FileExists"},
    {EXDEV, "error.CrossDeviceLink"},
    {ENODEV, "error.NoSuchDevice"},
    {ENOTDIR, "error.NotADirectory"},
    {EISDIR, "error.IsADirectory"},
    {EINVAL, "error.InvalidArgument"},
    {ENFILE, "error.TooManyFilesOpenInSystem"},
    {EMFILE, "error.TooManyOpenFiles"},
    {ENOTTY, "error.InappropriateIOControlOperation"},
    {EFBIG, "error.FileTooLarge"},
    {ENOSPC, "error.NoSpaceLeftOnDevice"},
    {ESPIPE, "error.InvalidSeek"},
    {EROFS, "error.ReadOnlyFileSystem"},
    {EMLINK, "error.TooManyLinks"},
    {EPIPE, "error.BrokenPipe"},
    {EDOM, "error.MathArgument"},
    {ERANGE, "error.ResultTooLarge"},
    {ENAMETOOLONG, "error.FilenameTooLong"},
    {ENOTEMPTY, "error.DirectoryNotEmpty"},
    {EILSEQ, "error.IllegalByteSequence"},
};

} // namespace

std::wstring errnoMessage(int number)
{
    for (const ErrnoKey& e : kErrnoKeys)
        if (e.number == number)
            return translateText(e.key);
    return translateText("message.UnknownError");
}

char* duplicateString(const char* text)
{
    if (!text)
        return nullptr;
    // The added one is for the terminator, which memcpy copies along with the text.
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

wchar_t* duplicateWideString(const wchar_t* text)
{
    if (!text)
        return nullptr;
    // malloc and memcpy count bytes, not characters: "ab" needs (2 + 1) * 2 = 6 bytes with the
    // two-byte wchar_t of Windows.
    const size_t size = (std::wcslen(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// The start value makes hashes chain: hashing "b" from the hash of "a" gives the hash of "ab". No
// separator goes in between, so "a" then "bc" equals "ab" then "c". An empty text answers the
// start value, just as null does.
uint64_t hashTextWithSeed(uint64_t start, const wchar_t* text)
{
    uint64_t h = start;
    if (!text)
        return h;
    for (; *text; ++text) {
        // Multiplying before the XOR makes this FNV-1; swapping the two steps would change the
        // hash of any non-empty text. The product wraps modulo 2^64, which is well defined for
        // unsigned numbers.
        h *= 16777619u;
        h ^= static_cast<uint16_t>(*text);
    }
    return h;
}

uint64_t hashText(const wchar_t* text) { return hashTextWithSeed(2166136261u, text); }

namespace utils {

WinControlRedrawBlocker::WinControlRedrawBlocker(HWND control)
    : m_control(control)
{
    // WM_SETREDRAW is a switch, not a counter: with two blockers on one window, the first to be
    // destroyed turns drawing back on for both.
    if (m_control)
        SendMessageW(m_control, WM_SETREDRAW, FALSE, 0);
}

WinControlRedrawBlocker::WinControlRedrawBlocker(vcl::TWinControl* control)
    : WinControlRedrawBlocker(control ? control->Handle() : HWND(nullptr))
{
}

WinControlRedrawBlocker::~WinControlRedrawBlocker()
{
    if (!m_control)
        return;
    // Drawing must be on again before the repaint is asked for. RDW_INVALIDATE then marks the
    // whole window, and RDW_UPDATENOW has it painted before the call returns.
    SendMessageW(m_control, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(m_control, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
}

} // namespace utils

namespace property {

// Set records only update the remembered name, and the loop goes on to the next property. For set
// "A", property "x", property "y", set "B", the calls give x in A, y in A, then false. A null list
// ends at once, whatever its count.
bool FastIterator::next()
{
    while (m_records && m_next < m_count) {
        const viewer::PropertySetData& record = m_records[m_next++];
        // Kind 1 opens a set and kind 0 is a property; other kinds are passed over. A set without
        // a name stores an empty text, so its properties do not appear under the previous set.
        if (record.kind == 1) {
            m_setName = record.name ? record.name : L"";
        } else if (record.kind == 0) {
            m_current = &record;
            return true;
        }
    }
    // Clearing the current record makes name() and value() answer empty texts after the end, while
    // setName() keeps the last set seen.
    m_current = nullptr;
    return false;
}

// Also empty before the first next(), when there is no current record.
std::wstring FastIterator::name() const { return m_current && m_current->name ? m_current->name : L""; }

std::wstring FastIterator::value() const { return m_current && m_current->value ? m_current->value : L""; }

} // namespace property

