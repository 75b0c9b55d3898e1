// Soft line ends: "\r\r\n" put into the text of a multi-line system edit,
// which lays each one out as a line end of its own and gives it back with
// the text. The edit lays a line out whole on every change, so a long
// paragraph broken into short soft lines costs a short line per keystroke.
#pragma once

#include <cstddef>
#include <string>

namespace soft_breaks {

// The soft line end and its length.
constexpr const wchar_t* kEnd = L"\r\r\n";
constexpr size_t kEndLength = 3;

// Whether a soft line end starts at `i` of `shown`.
bool isSoftEndAt(const std::wstring& shown, size_t i);

// Whether soft ends put into `text` can be taken out again leaving it as it
// was: not when it holds a carriage return without a line feed after it
// (a "\r\r\n" of its own among them).
bool canHold(const std::wstring& text);
// `text` with soft ends that end its paragraphs' lines after their last
// space within `every` characters, or inside a word longer than that.
std::wstring inserted(const std::wstring& text, size_t every);
// `shown` without its soft ends.
std::wstring removed(std::wstring shown);
// Where `position` of `shown` falls in the text without soft ends; a
// position inside a soft end falls where it stands.
size_t toText(const std::wstring& shown, size_t position);
// Where `position` of the text without soft ends falls in `shown`: before
// a soft end that stands there.
size_t toShown(const std::wstring& shown, size_t position);

} // namespace soft_breaks
