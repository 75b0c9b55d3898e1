// Texts drawn at the cost of what shows: a text read from a file may be
// megabytes long, and a cell, a card line or a hint shows a few hundred
// characters of it. These lay out only what can reach the rectangle; the
// whole text stays in the model and its editor.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace vcl {
class TCanvas;
}

// The text on one line, each line break (CR LF, CR or LF) a blank, cut
// after `limit` characters (never inside a surrogate pair).
std::wstring oneLine(const std::wstring& text, size_t limit = std::wstring::npos);

// The start of the text, at most `limit` characters (never ending inside a
// surrogate pair), with an ellipsis after it when text was left out.
std::wstring shownStart(const std::wstring& text, size_t limit);

// The most characters of one person's text that a hint or a message quotes;
// an ellipsis stands for the rest.
constexpr size_t kQuotedCharacters = 1024;

// The width and height of all screens together (0 where not known), as
// the system told them at most a second ago: asking it costs a round trip
// on some platforms, and a paint asks for every cell.
SIZE screensSize();

// The most characters a rectangle as large as all screens together can
// show in any font: a cell's text cut after these shows as the whole text.
size_t screenfulOfCharacters();

// The most characters a single line `width` pixels wide may hold in the
// context's font: as many as its narrowest characters would take.
size_t charactersPerLine(HDC dc, int width);
size_t charactersPerLine(vcl::TCanvas& canvas, int width);

// Word-wrapped text in a rectangle: the lines that fit whole, the last one
// ending with an ellipsis when text is left over. A text short enough to
// fit is drawn by the platform's wrapping (`format`, which holds
// DT_WORDBREAK), as an edit control wraps it; a longer one is laid out one
// shown line at a time. Gives the height drawn.
int drawWrapped(HDC dc, const std::wstring& text, const RECT& rect, UINT format);
void drawWrapped(vcl::TCanvas& canvas, const std::wstring& text, const RECT& rect, UINT format);

// Whether the text wrapped at `width` surely takes more than `height`
// pixels: no line holds more than a line's worth of its narrowest characters.
bool surelyTaller(HDC dc, const std::wstring& text, int width, int height);

// The height the wrapped text needs at `width`, at most `most` pixels:
// measured by the platform's wrapping unless the text surely takes more.
int wrappedHeight(HDC dc, const std::wstring& text, int width, int most, UINT format);
int wrappedHeight(vcl::TCanvas& canvas, const std::wstring& text, int width, int most, UINT format);
