/*
 * Checks how text with simple markup tags is measured, laid out and drawn. Layout and colour cases
 * use a fake device with fixed character sizes: the test draws on it, then reads back the recorded
 * words with their rectangles, styles and colours, so expected positions can be worked out by
 * hand. One test puts text right before an unreadable page to catch reads past its end. The last
 * two draw on real bitmaps and look at pixels, live GDI objects and very long cell texts.
 */
#include "controls/Drawhtml.h"

#include "Gdi_count.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A device where every character is 6 pixels wide (7 in bold) and every
// line 10 high; it records what is drawn and how.
class FakeDevice : public TextDevice {
public:
    // One drawing call with the device state at that moment; style, colours and mode are copied
    // because later tags change them on the device.
    struct Drawn {
        std::wstring text;
        RECT rect;
        UINT format;
        int style;
        COLORREF colour;
        int mode;
        COLORREF background;
    };
    std::vector<Drawn> drawn;
    int style = 0;
    COLORREF colour = 0x111111;
    COLORREF background = 0;
    int mode = TRANSPARENT;
    int saves = 0, restores = 0;

    // Only the bold bit, 1, changes the width: two characters take 12 pixels plain and 14 in bold,
    // while italic, superscript and the others stay at 6 each.
    SIZE measure(const wchar_t*, int count) override { return SIZE{count * ((style & 1) ? 7 : 6), 10}; }
    int drawText(const wchar_t* text, int count, RECT& rect, UINT format) override
    {
        // Measuring moves the right and bottom edges and records nothing, so an empty list proves
        // that a DT_CALCRECT call drew nothing.
        if (format & DT_CALCRECT) {
            rect.right = rect.left + measure(text, count).cx;
            rect.bottom = rect.top + 10;
        } else {
            // The string is built from an explicit length, so count must be the real number of
            // characters; the -1 that DrawText accepts for terminated text cannot be used here.
            drawn.push_back({std::wstring(text, count), rect, format, style, colour, mode, background});
        }
        return 10;
    }
    void selectStyle(int s) override { style = s; }
    COLORREF textColor() override { return colour; }
    void setTextColor(COLORREF c) override { colour = c; }
    void setBackgroundColor(COLORREF c) override { background = c; }
    int setBackgroundMode(int m) override
    {
        const int old = mode;
        mode = m;
        return old;
    }
    // This position and the resolution below take the place of the rectangle when DrawHTML gets a
    // null one: left becomes 5 and right 200.
    POINT currentPosition() override { return POINT{5, 7}; }
    int horizontalResolution() override { return 200; }
    void saveState() override { ++saves; }
    // Only the style goes back. Colour and mode stay as the last call set them, so what a test
    // reads after a closing tag was set by the drawing code itself.
    void restoreState() override
    {
        ++restores;
        style = 0;
    }

    // Joins the records in drawing order with a bar between them, which makes the word boundaries
    // visible in a comparison or a failure message.
    std::wstring words() const
    {
        std::wstring all;
        for (const auto& d : drawn)
            all += (all.empty() ? L"" : L"|") + d.text;
        return all;
    }
};

struct Placed {
    const wchar_t* text;
    int left, top;
};

// One rendering of a markup text on the fake device at (0, 0)-(width, 100).
FakeDevice render(const wchar_t* text, UINT format = 0, int width = 100, int count = -1)
{
    // A new device for each call, so no colour, style or record from one text reaches the next.
    FakeDevice device;
    RECT r{0, 0, width, 100};
    DrawHTML(device, text, count, &r, format);
    return device;
}

} // namespace

// Positions follow from the fixed sizes. In the first row b starts at 6 and is 7 wide in bold, so
// c is at 13. The second paragraph starts at 15, a line and a half down. The wrapped text needs 18
// + 6 + 18 = 42 pixels, more than the 40 it has.
TEST(DrawHtml, LaysWordsOutByTheirTagsAndWhiteSpace)
{
    // The unknown tag and its w are drawn as six characters, 36 pixels, so after a space v is at
    // 42. In the upper-case row a is 7 wide and the space 6, as it has the style of the word after
    // it: b is at 13.
    const struct {
        const char* what;
        const wchar_t* text;
        UINT format;
        int width;
        std::vector<Placed> words;
    } cases[] = {
        {"spaces come only from the source", L"a<b>b</b>c", 0, 100, {{L"a", 0, 0}, {L"b", 6, 0}, {L"c", 13, 0}}},
        {"a break", L"one<br>two", 0, 100, {{L"one", 0, 0}, {L"two", 0, 10}}},
        {"no break on a single line", L"one<br>two", DT_SINGLELINE, 100, {{L"one", 0, 0}, {L"two", 18, 0}}},
        {"paragraphs, none at the start", L"<p>a <p> b", 0, 100, {{L"a", 0, 0}, {L"b", 0, 15}}},
        {"white space after a block tag is dropped", L"a<br>  b", 0, 100, {{L"a", 0, 0}, {L"b", 0, 10}}},
        {"word wrap at a space", L"aaa bbb", DT_WORDBREAK, 40, {{L"aaa", 0, 0}, {L"bbb", 0, 10}}},
        {"no wrap without word breaks", L"aaa bbb", 0, 40, {{L"aaa", 0, 0}, {L"bbb", 24, 0}}},
        {"unknown tags: opening drawn, closing dropped", L"<xyz>w</xyz> v", 0, 100, {{L"<xyz>w", 0, 0}, {L"v", 42, 0}}},
        {"a tag name that begins with u is u", L"<underline>x</u>", 0, 100, {{L"x", 0, 0}}},
        {"a listed name not closed by > is text", L"<b x>y", 0, 100, {{L"<b", 0, 0}, {L"x>y", 18, 0}}},
        {"upper-case tags", L"<B>a</B> <EM>b</EM>", 0, 100, {{L"a", 0, 0}, {L"b", 13, 0}}},
    };
    for (const auto& c : cases) {
        const FakeDevice device = render(c.text, c.format, c.width);
        // The counts must agree before the loop uses one index for both vectors; ASSERT leaves the
        // test if they do not.
        ASSERT_EQ(device.drawn.size(), c.words.size()) << c.what << ": " << std::string(device.words().begin(), device.words().end());
        for (size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(device.drawn[i].text, c.words[i].text) << c.what;
            EXPECT_EQ(device.drawn[i].rect.left, c.words[i].left) << c.what << " word " << i;
            EXPECT_EQ(device.drawn[i].rect.top, c.words[i].top) << c.what << " word " << i;
        }
        // One save and one restore for a call, whatever the tags, keep the caller's device state
        // in balance.
        EXPECT_EQ(device.saves, 1) << c.what;
        EXPECT_EQ(device.restores, 1) << c.what;
    }

    // The bold and italic tags overlap instead of nesting: closing bold must leave italic on for
    // c.
    const FakeDevice styled = render(L"<b>a<i>b</b>c</i><sup>d</sup><sub>e</sub><u>f g</u>", DT_CENTER | DT_VCENTER);
    ASSERT_EQ(styled.drawn.size(), 8u) << std::string(styled.words().begin(), styled.words().end());
    // Styles are bits: 1 bold, 2 italic, 4 underline, 8 superscript, 16 subscript. The b lies in
    // two tags and gets 1 + 2 = 3. Seven letters and one underlined gap make the eight records.
    const int styles[] = {1, 3, 2, 8, 16, 4, 4, 4};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(styled.drawn[i].style, styles[i]) << "word " << i;
    EXPECT_EQ(styled.drawn[0].format & (DT_CENTER | DT_VCENTER), 0u) << "markup is always left-aligned";
    EXPECT_TRUE(styled.drawn[0].format & DT_NOPREFIX);
    // A quarter of the line height 10 is cut to 2, hence a top of -2 here and a bottom of 12 for
    // the subscript.
    EXPECT_EQ(styled.drawn[3].rect.top, -2) << "superscript raised by a quarter line";
    EXPECT_EQ(styled.drawn[4].rect.bottom, 12) << "subscript lowered by a quarter line";
    EXPECT_EQ(styled.drawn[4].format & (DT_SINGLELINE | DT_BOTTOM), UINT(DT_SINGLELINE | DT_BOTTOM));
    // The gap is recorded after g although it lies to its left, so it is entry 7 and g is entry 6.
    EXPECT_EQ(styled.drawn[7].text, L" ") << "an underlined gap before an underlined word";
    EXPECT_EQ(styled.drawn[7].rect.left, styled.drawn[6].rect.left - 6);
}

TEST(DrawHtml, ColoursNestThroughTheSharedStack)
{
    const FakeDevice red = render(L"<font color=#FF0000>red</font> plain <font color='#00ff7'>g</font>");
    ASSERT_EQ(red.drawn.size(), 3u);
    EXPECT_EQ(red.drawn[0].colour, 0x0000FFu) << "RRGGBB read into a COLORREF";
    EXPECT_EQ(red.drawn[1].colour, 0x111111u) << "the closing tag restores";
    // The digits are read in pairs: 00, ff, then 7 with the quote as 0, which makes 0x70. Blue is
    // the high byte of a COLORREF, so the result is 0x70FF00.
    EXPECT_EQ(red.drawn[2].colour, 0x70FF00u) << "quotes skipped; the closing quote is no digit and counts 0";
    EXPECT_EQ(render(L"<font  color=#FF0000>x").drawn[0].colour, 0x111111u) << "two spaces: no colour";
    EXPECT_EQ(render(L"<font>x</font>y").drawn[1].colour, 0x111111u);

    // Thirteen nested colours: the twelfth saved one is the last kept.
    std::wstring nested;
    // Colour i has i as its blue value, so it reads back as i << 16 and shows which level a word
    // was drawn in.
    for (int i = 1; i <= 13; ++i)
        nested += L"<font color=#0000" + std::wstring(i < 16 ? L"0" : L"") + L"0123456789ABCDEF"[i] + L">" +
                  std::to_wstring(i) + L" ";
    for (int i = 13; i >= 1; --i)
        nested += L"</font>c" + std::to_wstring(i) + L" ";
    // Twenty-six words: thirteen while the colours nest, then one after each closing tag.
    const FakeDevice deep = render(nested.c_str(), 0, 2000);
    ASSERT_EQ(deep.drawn.size(), 26u);
    EXPECT_EQ(deep.drawn[12].colour, COLORREF(13) << 16) << "the thirteenth colour is set";
    // The twelve slots hold the start colour and colours 1 to 11; there was no room for 12 when 13
    // was set. The first closing tag therefore brings back 11, and the twelfth, just before entry
    // 24, the start colour.
    EXPECT_EQ(deep.drawn[13].colour, COLORREF(11) << 16) << "its predecessor was not saved";
    EXPECT_EQ(deep.drawn[24].colour, 0x111111u) << "twelve pops reach the start colour";
    EXPECT_EQ(deep.drawn[25].colour, 0x111111u) << "an extra pop takes the first slot";

    // One closing tag too many, then a closing tag that was never opened: both must leave the
    // start colour in place.
    const FakeDevice unbalanced = render(L"<font color=#0000AA>a</font></font>b</hl>c");
    EXPECT_EQ(unbalanced.drawn[1].colour, 0x111111u);
    EXPECT_EQ(unbalanced.drawn[2].colour, 0x111111u);

    // These tags change the text colour, the background colour and the mode. The closing tag has
    // to undo the mode too, or the w at the end would be drawn opaque.
    const FakeDevice marked = render(L"<hl>x</hl> <sl>y</sl> <mk>z</mk> w");
    const COLORREF backgrounds[] = {0x78D838, 0xC40FFF, 0xFFC000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marked.drawn[i].mode, OPAQUE) << i;
        EXPECT_EQ(marked.drawn[i].background, backgrounds[i]) << i;
        EXPECT_EQ(marked.drawn[i].colour, 0xFFFFFFu) << i;
    }
    EXPECT_EQ(marked.drawn[3].mode, TRANSPARENT);
    EXPECT_EQ(marked.drawn[3].colour, 0x111111u);
}

// The return value depends on the format. Measuring gives the height of all lines plus 2, so two
// lines give 22; drawing gives the offset of the last line's top, so three lines give 20.
TEST(DrawHtml, MeasuresCentresAndHonoursTheCount)
{
    FakeDevice device;
    RECT r{10, 20, 100, 100};
    EXPECT_EQ(DrawHTML(device, L"ab <b>cd</b>", -1, &r, DT_CALCRECT), 12) << "a measured line is its height + 2";
    EXPECT_TRUE(device.drawn.empty());
    // From the left edge at 10, ab takes 12, the space 7 because the next word is bold, and cd 14:
    // the right edge becomes 43.
    EXPECT_EQ(r.right, 10 + 12 + 7 + 14) << "the space takes the width of the next word's style";
    EXPECT_EQ(r.bottom, 30);
    RECT two{0, 0, 100, 100};
    EXPECT_EQ(DrawHTML(device, L"a<br>b", -1, &two, DT_CALCRECT), 22);
    RECT drawn{0, 0, 100, 100};
    EXPECT_EQ(DrawHTML(device, L"a<br>b<br>c", -1, &drawn, 0), 20) << "drawing gives the last line's offset";
    EXPECT_EQ(DrawHTML(device, L"x", -1, nullptr, 0), 0);
    // The device keeps its records over all these calls, so the last entry belongs to the latest
    // one that drew.
    EXPECT_EQ(device.drawn.back().rect.left, 5) << "without a rectangle: the current position";
    EXPECT_EQ(device.drawn.back().rect.right, 200) << "and the device's width";
    EXPECT_EQ(DrawHTML(device, nullptr, -1, &drawn, 0), 0);

    // A centred block: measured, then laid out left-aligned inside it.
    FakeDevice centred;
    RECT cell{0, 0, 100, 20};
    // The literal is split because a and b are hex digits and would be read into the escape. The
    // leading marker character selects markup. The block is 12 + 6 + 12 = 30 wide, so it starts at
    // (100 - 30) / 2 = 35, and cd follows 18 further on at 53.
    drawTextOrHtml(UTF_Text(L"\x0163" L"ab cd"), centred, cell, DT_CENTER);
    ASSERT_EQ(centred.drawn.size(), 2u);
    EXPECT_EQ(centred.drawn[0].rect.left, 35);
    EXPECT_EQ(centred.drawn[1].rect.left, 53);
    EXPECT_EQ(centred.drawn[0].format & DT_CENTER, 0u);
    FakeDevice plain;
    RECT plainCell{0, 0, 100, 20};
    // Without the marker the tags are ordinary characters, and centring is left to the device's
    // own drawText.
    drawTextOrHtml(UTF_Text(L"a<b>b"), plain, plainCell, DT_CENTER);
    ASSERT_EQ(plain.drawn.size(), 1u) << "no marker: plain text in one call";
    EXPECT_EQ(plain.drawn[0].text, L"a<b>b");
    EXPECT_EQ(plain.drawn[0].format, UINT(DT_CENTER | DT_NOPREFIX));

    // The marker is taken off the stored text, so later drawing never sees it; an empty string
    // counts as plain.
    const UTF_Text marked(L"\x0163x");
    EXPECT_TRUE(marked.html);
    EXPECT_EQ(marked.text, L"x");
    EXPECT_FALSE(UTF_Text(L"").html);

    // A count shorter than the string is the end everywhere.
    EXPECT_EQ(render(L"ab<b>cd", 0, 100, 4).words(), L"ab|<b");
    // Sixteen characters end after the first two colour digits; the cut tag adds no word of its
    // own.
    EXPECT_EQ(render(L"x<font color=#FF0000>y", 0, 100, 16).drawn.size(), 1u);
    // The opening tag is 20 characters long, so 21 takes in the y and leaves out the closing tag.
    const FakeDevice cut = render(L"<font color=#FF0000>y</font>", 0, 100, 21);
    EXPECT_EQ(cut.words(), L"y");
    EXPECT_EQ(cut.drawn[0].colour, 0x0000FFu);
    const FakeDevice shortColour = render(L"<font color=#12>y", 0, 100, -1);
    EXPECT_EQ(shortColour.drawn[0].colour, 0x000012u) << "'>y' and the end count as zero digits";

    // Cell text: padding, margins and vertical centring of wrapped text.
    FakeDevice cellDevice;
    // The margins of 2 above and below leave 36 of the 40 pixels. One line of 10 leaves 26, half
    // of which is 13, so the text starts at 2 + 13. The result is the line plus both margins, 14.
    EXPECT_EQ(drawTextInCell(cellDevice, 8, 0x00FF00, DT_VCENTER | DT_WORDBREAK, L"abc", RECT{0, 0, 100, 40}), 14);
    ASSERT_EQ(cellDevice.drawn.size(), 1u);
    EXPECT_EQ(cellDevice.drawn[0].rect.left, 4);
    EXPECT_EQ(cellDevice.drawn[0].rect.top, 2 + 13);
    EXPECT_EQ(cellDevice.drawn[0].colour, 0x00FF00u);
    EXPECT_EQ(cellDevice.drawn[0].mode, TRANSPARENT);
    EXPECT_EQ(cellDevice.mode, TRANSPARENT) << "the mode before is back";
    EXPECT_TRUE(cellDevice.drawn[0].format & DT_EDITCONTROL);
}

namespace {

// Texts placed so that their last character ends a readable page and the
// next page cannot be read: any read past the end faults.
class GuardedText {
public:
    GuardedText()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        m_page = info.dwPageSize;
        // Both pages come from one allocation, so they are sure to be neighbours; only the second
        // is then closed to access.
        m_base = static_cast<char*>(VirtualAlloc(nullptr, 2 * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(m_base + m_page, m_page, PAGE_NOACCESS, &old);
    }
    // MEM_RELEASE frees the whole reservation and requires the base address with a size of 0.
    ~GuardedText() { VirtualFree(m_base, 0, MEM_RELEASE); }

    // The text at the end of the page, with or without its terminator.
    const wchar_t* place(const std::wstring& text, bool terminated)
    {
        // The text and its terminator must fit in one page. Each call writes over the same end of
        // the page, so an earlier pointer is no longer good for its old text.
        const size_t chars = text.size() + (terminated ? 1 : 0);
        // The cast comes before the subtraction, so it counts wide characters, not bytes. Three
        // characters without a terminator start 6 bytes before the second page, and a read of a
        // fourth one faults.
        auto* start = reinterpret_cast<wchar_t*>(m_base + m_page) - chars;
        std::memcpy(start, text.c_str(), chars * sizeof(wchar_t));
        return start;
    }

private:
    size_t m_page = 0;
    char* m_base = nullptr;
};

} // namespace

TEST(DrawHtml, ReadsNothingPastTheTextOrItsCount)
{
    GuardedText guard;
    // Each text stops where a parser is tempted to look ahead: inside a tag name, inside an
    // attribute, among the colour digits or after a space.
    const wchar_t* tails[] = {L"x<font col", L"x<font color=#12", L"x<font color=\"", L"x<font color=#",
                              L"<",          L"x</",               L"x<b",             L"a<hl",
                              L"</font",     L"w<sup",             L"<font color=#123456", L"y "};
    for (const wchar_t* tail : tails) {
        const std::wstring text = tail;
        for (const bool terminated : {false, true}) {
            const wchar_t* placed = guard.place(text, terminated);
            // Without a terminator the count is the only sign of the end; with one, -1 makes the
            // code find it, and nothing after it may be touched.
            const int count = terminated ? -1 : static_cast<int>(text.size());
            FakeDevice device;
            RECT r{0, 0, 100, 100};
            DrawHTML(device, placed, count, &r, 0);
            RECT m{0, 0, 100, 100};
            DrawHTML(device, placed, count, &m, DT_CALCRECT);
            FakeDevice cell;
            const std::wstring marked = L"\x0163" + text;
            // The cell call runs the same endings behind the marker, from an ordinary string and
            // not from the guarded page.
            drawTextInCell(cell, 4, 0, DT_CENTER, marked, RECT{0, 0, 100, 20});
        }
    }
    // A read of the closed page raises an access violation, so this line is reached only if there
    // was none.
    SUCCEED() << "no read past the end faulted";
}

TEST(DrawHtml, RealContextRedIsRedBoldIsWiderAndNothingLeaks)
{
    vcl::TBitmap bitmap(200, 30);
    vcl::TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.setColor(vcl::clWhite);
    canvas.FillRect(RECT{0, 0, 200, 30});
    canvas.Font.setName(L"Tahoma");
    canvas.Font.setHeight(-16);
    canvas.TextWidth(L"x"); // selects the font into the context
    HDC dc = canvas.Handle();
    // Known starting values: transparent mode keeps the white ground around the letters, and the
    // text colour 0 is what must be found again after drawing.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    RECT r{0, 0, 200, 30};
    DrawHTML(dc, L"<font color=#FF0000>MMMM</font>", -1, &r, 0);
    int red = 0, other = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            // Pixels hold red in bits 16 to 23, the reverse of a COLORREF. Smoothed letter edges
            // give mixed colours, so a few pixels that are not clearly red are allowed.
            const uint32_t p = bitmap.ScanLine(y)[x] & 0xFFFFFF;
            if (p == 0xFFFFFF)
                continue;
            const int rr = p >> 16 & 0xFF, gg = p >> 8 & 0xFF, bb = p & 0xFF;
            (rr > 160 && gg < 100 && bb < 100 ? red : other) += 1;
        }
    EXPECT_GT(red, 20) << "the word is drawn in red";
    EXPECT_LT(other, red / 4) << "and hardly in anything else";
    EXPECT_EQ(GetTextColor(dc), 0u) << "the context's colour is back";

    RECT plain{0, 0, 1000, 100}, bold{0, 0, 1000, 100};
    DrawHTML(dc, L"Wide words", -1, &plain, DT_CALCRECT);
    DrawHTML(dc, L"<b>Wide words</b>", -1, &bold, DT_CALCRECT);
    EXPECT_GT(bold.right, plain.right);
    EXPECT_EQ(bold.bottom, plain.bottom);

    HGDIOBJ entryFont = GetCurrentObject(dc, OBJ_FONT);
    // Counted after the calls above have run. With a thousand repeats, even one object left behind
    // by each call would show clearly.
    const int before = liveGdiObjects();
    for (int i = 0; i < 1000; ++i) {
        RECT cell{0, 0, 200, 30};
        drawTextInCell(dc, 4, 0x00FF00, DT_CENTER | DT_VCENTER | DT_WORDBREAK,
                       L"\x0163<b>bold</b> <i>it</i> <sup>up</sup><sub>dn</sub> <u>u</u> <hl>h</hl>", cell);
    }
    EXPECT_EQ(liveGdiObjects(), before) << "style fonts are deleted at the end of each call";
    // GDI does not delete a font that is still selected into a context, so the entry font must be
    // selected again before the style fonts are deleted.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), entryFont);
}

// A wrapped plain text megabytes long in a cell four lines high: the cell
// shows those four lines, the last ending with an ellipsis, exactly as they
// show on their own, whatever the alignment; the text past them changes
// nothing, and its measure stops at the screen's height.
TEST(DrawHtml, ALongWrappedCellTextShowsTheLinesThatFitThenAnEllipsis)
{
    vcl::TBitmap bitmap(260, 100);
    vcl::TCanvas& canvas = bitmap.Canvas();
    canvas.Font.setName(L"Tahoma");
    canvas.Font.setHeight(-13);
    const int lineHeight = canvas.TextHeight(L"Mg");
    // Padding 4 and the 2-pixel margins leave four whole lines.
    const RECT cell{0, 0, 260, 4 * lineHeight + 4};
    // Draws on a freshly whitened bitmap and returns every pixel, so that two drawings can be
    // compared as a whole; the mask drops the top byte, which holds no colour.
    auto pixels = [&](const std::wstring& text, UINT format) {
        canvas.Brush.setColor(vcl::clWhite);
        canvas.FillRect(RECT{0, 0, 260, 100});
        drawTextInCell(canvas.fontHandle(), 4, vcl::clBlack, format, text, cell);
        std::vector<uint32_t> all;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 260; ++x)
                all.push_back(bitmap.ScanLine(y)[x] & 0xFFFFFF);
        return all;
    };
    auto repeated = [](const std::wstring& piece, size_t size) {
        std::wstring text;
        while (text.size() < size)
            text += piece;
        return text;
    };
    const size_t megabyte = 1 << 20;
    const std::wstring lines = repeated(L"Crack at the window\n", megabyte);
    // The piece is 20 characters long with its newline, so 3 * 20 gives exactly three lines, and
    // the fourth is added with the ellipsis. Another piece needs another number here.
    const std::wstring shown = repeated(L"Crack at the window\n", 3 * 20) + L"Crack at the window\u2026";
    const std::wstring words = repeated(L"plaster ", megabyte);
    const std::pair<const char*, UINT> formats[] = {
        {"left", DT_WORDBREAK}, {"centred vertically", DT_WORDBREAK | DT_VCENTER}, {"right", DT_WORDBREAK | DT_RIGHT}};
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> drawn = pixels(lines, format);
        EXPECT_TRUE(drawn == pixels(shown, format)) << "the lines that fit, then an ellipsis";
        // Two blank images would be equal as well, so at least one pixel must differ from white.
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0xFFFFFFu), static_cast<long>(drawn.size()));
        EXPECT_TRUE(pixels(words + words, format) == pixels(words, format)) << "only the start shows";
    }

    const int screen = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int measured = drawTextInCell(canvas.fontHandle(), 4, 0, DT_WORDBREAK | DT_CALCRECT, words, cell);
    // The height stops at that of the virtual screen, or at 1200 if the system reports none; the
    // margins above and below add 4.
    EXPECT_EQ(measured, (screen > 0 ? screen : 1200) + 4);
    EXPECT_EQ(drawTextInCell(canvas.fontHandle(), 4, 0, DT_WORDBREAK | DT_CALCRECT, words + words, cell), measured);
}
