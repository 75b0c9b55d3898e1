/*
 * Measures and draws cell text, either plain or with a small set of tags, through a TextDevice.
 * drawTextInCell shortens and insets the text and centres it vertically, drawTextOrHtml picks the
 * plain or the markup path, and DrawHTML runs a Layout, which takes tokens from a Reader and
 * places them word by word. The same path serves measuring, where DT_CALCRECT keeps anything from
 * being drawn. Layouts share one colour stack that each run empties at its start, so one layout
 * must not run inside another.
 */
#include "controls/Drawhtml.h"

#include "controls/Shown_text.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

UTF_Text::UTF_Text(const std::wstring& source)
{
    // A leading U+0163 marks the text as markup and is not part of what is shown; a text without
    // it is taken literally, tags included.
    html = !source.empty() && source[0] == L'\x0163';
    text = html ? source.substr(1) : source;
}

// ---- The device-context adapter

DcTextDevice::~DcTextDevice()
{
    // The state goes back before the fonts are deleted, because GDI does not delete a font that is
    // still selected into a device context.
    if (m_saved)
        restoreState();
    freeFonts();
}

SIZE DcTextDevice::measure(const wchar_t* text, int count)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(m_dc, text, count, &size);
    return size;
}

int DcTextDevice::drawText(const wchar_t* text, int count, RECT& rect, UINT format)
{
    return DrawTextW(m_dc, text, count, &rect, format);
}

int DcTextDevice::drawWrapped(const std::wstring& text, RECT& rect, UINT format)
{
    if (!(format & DT_CALCRECT))
        return ::drawWrapped(m_dc, text, rect, format);
    // When surelyTaller says the text exceeds the screen height, that height is reported without
    // laying the text out. If the screen size is unknown, 1200 is used.
    const int screen = screensSize().cy;
    const int most = screen > 0 ? screen : 1200;
    if (surelyTaller(m_dc, text, rect.right - rect.left, most)) {
        rect.bottom = rect.top + most;
        return most;
    }
    return DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

void DcTextDevice::selectStyle(int style)
{
    // Reached without saveState, the font now in the context is taken as the one to derive from
    // and return to.
    if (!m_entryFont)
        m_entryFont = static_cast<HFONT>(GetCurrentObject(m_dc, OBJ_FONT));
    if (style == 0) {
        SelectObject(m_dc, m_entryFont);
        return;
    }
    // The style is a set of bits and also the index into the cache: bold 1, italic 2, underline 4,
    // superscript 8, subscript 16. Bold italic is thus slot 3, made once and kept until freeFonts.
    if (!m_fonts[style]) {
        LOGFONTW font{};
        GetObjectW(m_entryFont, sizeof font, &font);
        font.lfWeight = (style & 1) ? 700 : 400;
        font.lfItalic = (style & 2) ? 1 : 0;
        font.lfUnderline = (style & 4) ? 1 : 0;
        // Raised and lowered text is a little smaller: a height of -13 becomes -11.96 and is
        // rounded to -12.
        if (style & (8 | 16))
            font.lfHeight = static_cast<LONG>(std::nearbyint(font.lfHeight * 0.92));
        m_fonts[style] = CreateFontIndirectW(&font);
    }
    SelectObject(m_dc, m_fonts[style]);
}

POINT DcTextDevice::currentPosition()
{
    POINT p{0, 0};
    GetCurrentPositionEx(m_dc, &p);
    return p;
}

void DcTextDevice::saveState()
{
    m_entryFont = static_cast<HFONT>(GetCurrentObject(m_dc, OBJ_FONT));
    m_saved = SaveDC(m_dc);
}

void DcTextDevice::restoreState()
{
    if (m_saved)
        RestoreDC(m_dc, m_saved);
    // Clearing the level keeps the destructor from restoring a second time. The entry font is then
    // selected so that none of the cached fonts is in use when they are deleted.
    m_saved = 0;
    SelectObject(m_dc, m_entryFont);
    freeFonts();
}

void DcTextDevice::freeFonts()
{
    for (HFONT& font : m_fonts) {
        if (font)
            DeleteObject(font);
        font = nullptr;
    }
}

// ---- The markup layout

namespace {

enum Tag { tagNone, tagB, tagI, tagU, tagSup, tagSub, tagBr, tagP, tagFont, tagHl, tagSl, tagMk };

// An entry with `attributes` may carry further text in its opening tag; the others must end right
// after the name. With `block`, white space on either side of the tag is dropped.
struct TagName {
    const wchar_t* name;
    Tag tag;
    bool attributes;
    bool block;
};

// Looked up in this order; the first name that begins the text wins.
const TagName tagNames[] = {
    {L"mk", tagMk, false, false},     {L"u", tagU, false, false},   {L"sup", tagSup, false, false},
    {L"sub", tagSub, false, false},   {L"strong", tagB, false, false}, {L"sl", tagSl, false, false},
    {L"p", tagP, false, true},        {L"i", tagI, false, false},   {L"hl", tagHl, false, false},
    {L"font", tagFont, true, false},  {L"em", tagI, false, false},  {L"br", tagBr, false, true},
    {L"b", tagB, false, false},
};

bool isWhite(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\xA0'; }

// A highlight's background (COLORREF).
COLORREF highlightOf(Tag tag) { return tag == tagHl ? 0x78D838 : tag == tagSl ? 0xC40FFF : 0xFFC000; }

// The start points into the caller's text and is not zero-terminated, so it is used with the
// length and only while that text lives.
struct Token {
    enum Kind { End, Word, Tag } kind = End;
    const wchar_t* start = nullptr;
    int length = 0;
    ::Tag tag = tagNone;
    bool closing = false;
};

// Reads tokens from [pos, end); nothing outside is ever looked at.
class Reader {
public:
    Reader(const wchar_t* text, const wchar_t* end) : m_pos(text), m_end(end) {}

    bool pending = false; // white space seen before the next word

    Token next()
    {
        while (m_pos < m_end) {
            skipWhite(true);
            if (m_pos == m_end)
                break;
            if (*m_pos == L'<') {
                Token token;
                if (readTag(token))
                    return token;
                if (token.kind == Token::End)
                    continue; // an unlisted closing tag: dropped
            }
            return readWord();
        }
        return Token{};
    }

private:
    // Without `marks` the white space is passed over and leaves no trace, so it adds no gap before
    // the next word.
    void skipWhite(bool marks)
    {
        while (m_pos < m_end && isWhite(*m_pos)) {
            pending = pending || marks;
            ++m_pos;
        }
    }

    // A listed tag, or an unlisted closing one skipped (kind End); false
    // with kind Word when the text is not a tag and reads as a word.
    bool readTag(Token& token)
    {
        const wchar_t* start = m_pos;
        const wchar_t* p = m_pos + 1;
        token.closing = p < m_end && *p == L'/';
        if (token.closing)
            ++p;
        const wchar_t* nameStart = p;
        while (p < m_end && !isWhite(*p) && *p != L'<' && *p != L'>')
            ++p;
        const TagName* found = lookUp(nameStart, p);
        token.kind = Token::Word;
        if (!found) {
            // An unlisted opening tag stays visible: the caller reads it as a word from its angle
            // bracket on. An unlisted closing tag disappears.
            if (!token.closing)
                return false;
            while (p < m_end && *p != L'>' && *p != L'<')
                ++p;
            // An opening bracket ends the skipping but is not consumed, so the tag that starts
            // there is still read.
            m_pos = p < m_end && *p == L'>' ? p + 1 : p;
            token.kind = Token::End;
            return false;
        }
        if (found->attributes && !token.closing) {
            while (p < m_end && *p != L'>' && *p != L'<')
                ++p;
        } else if (p >= m_end || *p != L'>') {
            return false;
        }
        if (p < m_end && *p == L'>')
            ++p;
        token.kind = Token::Tag;
        token.tag = found->tag;
        token.start = start;
        token.length = static_cast<int>(p - start);
        m_pos = p;
        // A block tag forgets the white space before it and passes over what follows, so a new
        // line does not begin with a gap. Other tags keep the pending flag, and white space on
        // both sides of them counts as a single gap.
        const bool wasPending = pending;
        if (found->block)
            pending = false;
        if (found->block || wasPending)
            skipWhite(false);
        return true;
    }

    static const TagName* lookUp(const wchar_t* name, const wchar_t* nameEnd)
    {
        // Order matters where one name begins another: br must come before b, or a line break
        // would be read as bold. The text is lowered for the comparison, so BR matches too.
        for (const TagName& entry : tagNames) {
            const size_t length = std::wcslen(entry.name);
            if (static_cast<size_t>(nameEnd - name) < length)
                continue;
            bool match = true;
            for (size_t i = 0; i < length && match; ++i)
                match = std::towlower(name[i]) == entry.name[i];
            if (match)
                return &entry;
        }
        return nullptr;
    }

    Token readWord()
    {
        Token token;
        token.kind = Token::Word;
        token.start = m_pos;
        const wchar_t* p = m_pos + 1; // a word may begin with an unread "<"
        while (p < m_end && !isWhite(*p) && *p != L'<')
            ++p;
        token.length = static_cast<int>(p - m_pos);
        m_pos = p;
        return token;
    }

    const wchar_t* m_pos;
    const wchar_t* m_end;
};

// The text colours saved by font and highlight tags, for all layouts of the
// process (one GUI thread).
struct ColourStack {
    COLORREF slots[12] = {};
    int count = 0;

    // The colour in use is saved before it is replaced, so a closing tag brings back that of the
    // enclosing tag. On a full stack the colour changes without being saved.
    void push(TextDevice& device, COLORREF colour)
    {
        if (count < 12)
            slots[count++] = device.textColor();
        device.setTextColor(colour);
    }
    void pop(TextDevice& device) { device.setTextColor(count > 0 ? slots[--count] : slots[0]); }
};

ColourStack g_colours;

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    // Any other character counts as 0, so a malformed colour still gives a value.
    return 0;
}

// The colour of a font tag when it has one: "color=" six characters after
// its "<", then an optional quote and "#", then RRGGBB; digits beyond the
// end of the text count 0.
bool fontColour(const Token& tag, const wchar_t* end, COLORREF& colour)
{
    static const wchar_t attribute[] = L"color=";
    // The offset covers the bracket, the four letters of the name and one separating character.
    const wchar_t* p = tag.start + 6;
    if (end - p < 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (std::towlower(p[i]) != attribute[i])
            return false;
    p += 6;
    if (p < end && (*p == L'\'' || *p == L'"'))
        ++p;
    if (p < end && *p == L'#')
        ++p;
    int digits[6] = {};
    for (int i = 0; i < 6 && p + i < end; ++i)
        digits[i] = hexDigit(p[i]);
    // FF8000 gives the digits 15, 15, 8, 0, 0, 0 and so red 255, green 128 and blue 0.
    colour = RGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
    return true;
}

class Layout {
public:
    // The alignment flags are removed because each word is drawn in a box that runs from its own
    // position to the line's right end; centring there would shift every word separately.
    // DT_NOPREFIX keeps ampersands as text.
    Layout(TextDevice& device, const wchar_t* text, int count, RECT* rect, UINT format)
        : m_device(device), m_text(text), m_end(text + count), m_rect(rect),
          m_format((format & ~UINT(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_TABSTOP)) | DT_NOPREFIX)
    {
        if (rect) {
            m_origin = POINT{rect->left, rect->top};
            m_width = rect->right - rect->left;
        } else {
            // Without a rectangle the text starts at the device's current position and may run to
            // the device's right edge.
            m_origin = device.currentPosition();
            m_width = device.horizontalResolution() - m_origin.x;
        }
        m_width = std::max(m_width, 0);
    }

    int run()
    {
        m_device.saveState();
        // An accented capital and a letter with a descender give the height used for all lines. It
        // is measured in the entry font, before a tag can select another.
        static const wchar_t probe[] = L"\x0139y";
        m_lineHeight = m_device.measure(probe, 2).cy;
        // Tags left open by an earlier layout may have left colours on the shared stack.
        g_colours.count = 0;
        Reader reader(m_text, m_end);
        for (Token token = reader.next(); token.kind != Token::End; token = reader.next()) {
            if (token.kind == Token::Tag)
                handleTag(token);
            else
                handleWord(token, reader.pending);
        }
        // This also undoes the font, colours and background mode of tags that were never closed.
        m_device.restoreState();
        // The two modes return different things. For two lines of 16, measuring sets the bottom to
        // top + 32 and returns 34, while drawing returns 16, the offset of the last line.
        const bool measuring = (m_format & DT_CALCRECT) != 0;
        if (measuring && m_rect) {
            m_rect->right = m_rect->left + m_widest;
            m_rect->bottom = m_rect->top < 0 ? m_rect->top - (m_y + m_lineHeight) : m_rect->top + m_y + m_lineHeight;
            return m_rect->bottom - m_rect->top + 2;
        }
        return m_y;
    }

private:
    void handleTag(const Token& tag)
    {
        const bool singleLine = (m_format & DT_SINGLELINE) != 0;
        switch (tag.tag) {
        case tagB: setStyleBit(1, !tag.closing); break;
        case tagI: setStyleBit(2, !tag.closing); break;
        case tagU: setStyleBit(4, !tag.closing); break;
        case tagSup: setStyleBit(8, !tag.closing); break;
        case tagSub: setStyleBit(16, !tag.closing); break;
        case tagBr:
            if (!tag.closing && !singleLine) {
                m_y += m_lineHeight;
                m_x = 0;
            }
            break;
        case tagP:
            if (!tag.closing && !singleLine) {
                // A paragraph moves down one and a half lines, 24 for a height of 16, except when
                // its tag is the very first thing in the text.
                if (tag.start != m_text)
                    m_y += m_lineHeight * 3 / 2;
                m_x = 0;
            }
            break;
        case tagFont: {
            COLORREF colour = 0;
            if (tag.closing)
                g_colours.pop(m_device);
            else if (fontColour(tag, m_end, colour))
                g_colours.push(m_device, colour);
            break;
        }
        case tagHl:
        case tagSl:
        case tagMk:
            if (tag.closing) {
                m_device.setBackgroundMode(TRANSPARENT);
                g_colours.pop(m_device);
            } else {
                m_device.setBackgroundColor(highlightOf(tag.tag));
                // In opaque mode the text output itself fills the background behind each word; the
                // words are white until the closing tag.
                m_device.setBackgroundMode(OPAQUE);
                g_colours.push(m_device, 0xFFFFFF);
            }
            break;
        case tagNone: break;
        }
    }

    void setStyleBit(int bit, bool on) { m_style = on ? (m_style | bit) : (m_style & ~bit); }

    void handleWord(const Token& word, bool& pending)
    {
        // Tags only change m_style; the font is selected when a word needs it. m_selected starts
        // at -1, so the first word always sets the font and the width of a space.
        if (m_style != m_selected) {
            m_device.selectStyle(m_style);
            m_selected = m_style;
            m_spaceWidth = m_device.measure(L" ", 1).cx;
        }
        const int w = m_device.measure(word.start, word.length).cx;
        // A word wider than the line cannot be broken, so the line width grows and stays grown for
        // the rest of the text.
        if (w > m_width)
            m_width = w;
        if (pending)
            m_x += m_spaceWidth;
        // A break needs white space before the word, so a word with a tag in its middle stays
        // together. With a width of 100, m_x at 70, a space of 4 and a word of 30, 104 is too wide
        // and the word starts the next line at 0.
        if (m_x + w > m_width && pending) {
            if (m_format & DT_WORDBREAK) {
                m_y += m_lineHeight;
                m_x = 0;
            } else {
                m_width = m_x + w;
            }
        }
        if (!(m_format & DT_CALCRECT)) {
            RECT r = lineRect(m_x);
            UINT format = m_format;
            // Superscript rises by a quarter of the line, 4 for a height of 16. Subscript lowers
            // the box's bottom by as much and aligns to it, which DrawText does only together with
            // DT_SINGLELINE.
            if (m_style & 8)
                r.top -= m_lineHeight / 4;
            if (m_style & 16) {
                r.bottom += m_lineHeight / 4;
                format |= DT_SINGLELINE | DT_BOTTOM;
            }
            m_device.drawText(word.start, word.length, r, format);
            // Words are drawn without the space between them, so an underline would have gaps. The
            // space is drawn on its own here, but not after a wrap, where m_x is 0.
            if ((m_style & 4) && pending && m_x >= m_spaceWidth) {
                RECT gap = lineRect(m_x - m_spaceWidth);
                gap.right = m_origin.x + m_x;
                m_device.drawText(L" ", 1, gap, m_format);
            }
        }
        m_x += w;
        m_widest = std::max(m_widest, m_x);
        // This is the reader's own flag, passed by reference; left set, it would put a gap before
        // the next word even where the text has none.
        pending = false;
    }

    // The line's box from x on; upwards from a negative origin.
    RECT lineRect(int x) const
    {
        RECT r{m_origin.x + x, m_origin.y + m_y, m_origin.x + m_width, m_origin.y + m_y + m_lineHeight};
        // From an origin of -100 with lines of 16, the second line runs from -116 to -132.
        if (m_origin.y < 0) {
            r.top = m_origin.y - m_y;
            r.bottom = m_origin.y - m_y - m_lineHeight;
        }
        return r;
    }

    TextDevice& m_device;
    const wchar_t* m_text;
    const wchar_t* m_end;
    RECT* m_rect;
    UINT m_format;
    POINT m_origin{0, 0};
    int m_width = 0;
    int m_lineHeight = 0;
    int m_x = 0, m_y = 0, m_widest = 0;
    int m_style = 0;
    int m_selected = -1;
    int m_spaceWidth = 0;
};

} // namespace

int DrawHTML(TextDevice& device, const wchar_t* text, int count, RECT* rect, UINT format)
{
    if (!text)
        return 0;
    // A negative count means that the text is zero-terminated.
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));
    return Layout(device, text, count, rect, format).run();
}

int DrawHTML(HDC dc, const wchar_t* text, int count, RECT* rect, UINT format)
{
    if (!dc || !text)
        return 0;
    DcTextDevice device(dc);
    return DrawHTML(device, text, count, rect, format);
}

// ---- Cell text

namespace {

// The system's wrapping measures the whole rest of the text for every line
// it breaks, so its cost grows with the square of the length; a cell shows
// far less than this anyway.
constexpr size_t kLongestDrawnText = 4096;

// The length drawn of a text: all of it, or the start that a cell can show,
// never ending inside a surrogate pair.
int drawnLength(const std::wstring& text)
{
    size_t length = std::min(text.size(), kLongestDrawnText);
    // If the 4096th character is the first half of a pair, 4095 are drawn.
    if (length < text.size() && length > 0 && IS_HIGH_SURROGATE(text[length - 1]))
        --length;
    return static_cast<int>(length);
}

} // namespace

int TextDevice::drawWrapped(const std::wstring& text, RECT& rect, UINT format)
{
    return drawText(text.c_str(), drawnLength(text), rect, format);
}

int drawTextOrHtml(const UTF_Text& text, TextDevice& device, RECT& rect, UINT format)
{
    const int length = drawnLength(text.text);
    // Wrapped plain text is passed on whole, since drawWrapped limits the work itself; the other
    // paths use the shortened length.
    if (!text.html && (format & DT_WORDBREAK))
        return device.drawWrapped(text.text, rect, format | DT_NOPREFIX);
    if (!text.html)
        return device.drawText(text.text.c_str(), length, rect, format | DT_NOPREFIX);
    // Layout ignores centring, so the text is measured in a very wide box first and the rectangle
    // is moved instead. A text 60 wide in a rectangle of 100 gives -20, which brings both sides in
    // by 20. The caller's rectangle is changed.
    if (format & DT_CENTER) {
        RECT measured{0, 0, 10000, 10000};
        DrawHTML(device, text.text.c_str(), length, &measured, (format & ~UINT(DT_CENTER)) | DT_CALCRECT);
        const int grow = ((measured.right - measured.left) - (rect.right - rect.left)) / 2;
        rect.left -= grow;
        rect.right += grow;
        format &= ~UINT(DT_CENTER);
    }
    return DrawHTML(device, text.text.c_str(), length, &rect, format);
}

int drawTextOrHtml(const UTF_Text& text, HDC dc, RECT& rect, UINT format)
{
    DcTextDevice device(dc);
    return drawTextOrHtml(text, device, rect, format);
}

int drawTextInCell(TextDevice& device, int padding, vcl::TColor colour, UINT format, const std::wstring& text,
                   const RECT& rect)
{
    // Only what can be drawn is copied: a cell may hold a text of megabytes.
    // Wrapped plain text is laid out a shown line at a time, so a screenful
    // of it costs no more than what the cell shows.
    const bool markup = !text.empty() && text[0] == L'\x0163';
    // The extra character is the marker in markup, which UTF_Text removes. In unwrapped plain text
    // it shows drawnLength that more follows, so a pair at the cut is noticed.
    const size_t limit = markup || !(format & DT_WORDBREAK) ? kLongestDrawnText + 1 : screenfulOfCharacters() + 1;
    const UTF_Text t(text.size() > limit ? text.substr(0, limit) : text);
    RECT r{rect.left + padding / 2, rect.top + 2, rect.right - padding / 2, rect.bottom - 2};
    const UINT f = format | DT_EDITCONTROL;
    int height = 0;
    if (format & DT_CALCRECT) {
        height = drawTextOrHtml(t, device, r, f);
    } else {
        // DrawText centres vertically only for a single line, so a wrapped text is measured on a
        // copy first. A text 16 high in a space of 40 is moved down by 12.
        if ((format & DT_VCENTER) && (format & DT_WORDBREAK)) {
            RECT measured = r;
            drawTextOrHtml(t, device, measured, format | DT_CALCRECT | DT_EDITCONTROL);
            // A text taller than the cell shows its start.
            const int shift = std::max(0, static_cast<int>((r.bottom - r.top) - (measured.bottom - measured.top)) / 2);
            r.top += shift;
            r.bottom -= shift;
        }
        device.setTextColor(vcl::colorToRgb(colour));
        // The background mode is put back after drawing; the text colour set above stays on the
        // device.
        const int oldMode = device.setBackgroundMode(TRANSPARENT);
        height = drawTextOrHtml(t, device, r, f);
        device.setBackgroundMode(oldMode);
    }
    // Adds back the 2 taken off at the top and at the bottom, so the result is a cell height.
    return height + 4;
}

int drawTextInCell(HDC dc, int padding, vcl::TColor colour, UINT format, const std::wstring& text, const RECT& rect)
{
    DcTextDevice device(dc);
    return drawTextInCell(device, padding, colour, format, text, rect);
}
