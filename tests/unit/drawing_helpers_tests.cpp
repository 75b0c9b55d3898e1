/*
 * Paints the drawing helpers on small bitmaps and compares exact pixels, and checks the colour,
 * text and key helpers by their results. The bitmaps start out filled with a sentinel colour, so a
 * pixel that was missed, or painted outside its rectangle, shows up. Expected values are worked
 * out in the tests themselves, for instance the band limits of a gradient by a rounding function
 * of their own. The system's button colour, which one test has to change, is put back by a scope
 * object.
 */
#include "controls/Cmpt_common.h"

#include "base/Smp_tree.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Its three bytes differ, so a mix-up of red and blue when reading back would show as well.
const uint32_t sentinel = 0x123456;

// A bitmap filled with the sentinel colour. Colours read back are COLORREF
// values (red in the low byte), the DIB's byte order turned around.
struct Surface {
    vcl::TBitmap bitmap;
    // The bitmap is initialised before the body runs, so dc() can already be used here to fill it.
    Surface(int width, int height) : bitmap(width, height)
    {
        fillSolidRectDC(dc(), RECT{0, 0, width, height}, static_cast<vcl::TColor>(sentinel));
    }
    HDC dc() { return bitmap.Canvas().Handle(); }
    uint32_t at(int x, int y)
    {
        // The position must lie inside the bitmap. Red and blue change places and green stays: the
        // stored pixel 0x563412 is returned as 0x123456.
        const uint32_t p = bitmap.ScanLine(y)[x];
        return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
    }
};

// Round half to even of n / d for non-negative n and positive d.
int roundedRatio(int n, int d)
{
    // 35 / 14 is 2.5 and stays at the even 2, while 21 / 14 is 1.5 and goes up to 2. Comparing 2 *
    // r with d finds the half without floating point.
    const int q = n / d, r = n % d;
    return 2 * r > d || (2 * r == d && (q & 1)) ? q + 1 : q;
}

// Sets the button-face colour for a scope.
class FaceColour {
public:
    // The colour belongs to the whole desktop, not to this process, so the old value is read in
    // the initialiser, before set() replaces it.
    explicit FaceColour(COLORREF colour) : m_saved(GetSysColor(COLOR_BTNFACE)) { set(colour); }
    ~FaceColour() { set(m_saved); }

private:
    static void set(COLORREF colour)
    {
        // SetSysColors takes arrays of elements and colours; with a count of 1 the addresses of
        // two single values will do.
        const int element = COLOR_BTNFACE;
        SetSysColors(1, &element, &colour);
    }
    COLORREF m_saved;
};

// Sources for Assign that must not be copied: a type unrelated to the colour set here, and below
// one derived from it that adds nothing.
class OtherPersistent : public vcl::TPersistent {};
class DerivedColours : public KS_Colors {};

} // namespace

TEST(DrawingHelpers, ColourArithmetic)
{
    // The helpers turn a system colour into its RGB value, so the expected result is read from the
    // system at run time.
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    // Channels are handled one by one. Lightening adds a percentage of the distance to 255: 10 by
    // 10 percent is 10 + 24.5, cut to 34 or 0x22. Mixing takes the mean and adds the delta: 0x20
    // and 0x40 give 0x30, and 5 more is 0x35.
    const struct {
        const char* what;
        vcl::TColor result, expected;
    } cases[] = {
        {"shift up", shiftColor(0x0000FF, 10), 0x0A0AFF},
        {"shift down clamps at 0", shiftColor(0x102030, -0x20), 0x000010},
        {"shift up clamps at 255", shiftColor(0xF0F5FA, 20), 0xFFFFFF},
        {"shift of a system colour", shiftColor(vcl::clBtnFace, 0), static_cast<vcl::TColor>(face)},
        {"lighten black by half", lightenColor(0x000000, 50), 0x7F7F7F},
        {"lighten truncates", lightenColor(0x0A1403, 10), 0x222B1C},
        {"mix with delta", mixColors(0x204060, 0x406080, 5), 0x355575},
        {"mix clamps", mixColors(0xFFFFFF, 0xFEFEFE, 10), 0xFFFFFF},
        {"mix halves down", mixColors(0x000001, 0x000000, 0), 0x000000},
        {"mix of system colours", mixColors(vcl::clBtnFace, vcl::clBtnFace, 0), static_cast<vcl::TColor>(face)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what << std::hex << " got " << c.result;

    // The shift depends on how light the face colour is: 0x10 + 70 is 0x56 for the dark one, 0xF0
    // - 40 is 0xC8 for the light one, and 0x80 becomes 0x92 and 0x6E in between.
    const struct {
        COLORREF face;
        vcl::TColor top, bottom;
    } headers[] = {
        {0x101810, 0x565E56, 0x101810}, // very dark: 70 up, unchanged
        {0xF0E2F8, 0xF0E2F8, 0xC8BAD0}, // very light: unchanged, 40 down
        {0x808080, 0x929292, 0x6E6E6E}, // otherwise: 18 up and down
    };
    KS_Colors colours;
    for (const auto& h : headers) {
        // Lasts for one pass of the loop. The colour set still has its defaults, so the header
        // colours come from the system colour changed here.
        FaceColour scope(h.face);
        vcl::TColor top = 0, bottom = 0;
        getHeaderGradientColors(colours, top, bottom);
        EXPECT_EQ(top, h.top) << std::hex << h.face;
        EXPECT_EQ(bottom, h.bottom) << std::hex << h.face;
    }
    // Only the upper colour is set, yet the lower one is then expected to be the plain face colour
    // too, without the shift seen above.
    colours.setColor(KS_Colors::GradientHi, 0x112233);
    vcl::TColor top = 0, bottom = 0;
    getHeaderGradientColors(colours, top, bottom);
    EXPECT_EQ(top, 0x112233) << "set colours are taken as they are";
    EXPECT_EQ(bottom, static_cast<vcl::TColor>(GetSysColor(COLOR_BTNFACE)));
}

TEST(DrawingHelpers, GradientPaintsEveryRowOnceInItsBandColour)
{
    for (const int height : {5, 14, 100}) {
        // The rectangle leaves two columns free on each side and three rows above and below, where
        // the sentinel must survive.
        Surface s(12, height + 6);
        // Red rises by 16 per band from 0 to 0xE0 (fourteen bands of 16).
        drawVertGradient(s.dc(), RECT{2, 3, 10, 3 + height}, 0x000000, 0x0000E0);
        for (int y = 0; y < height + 6; ++y) {
            const bool inside = y >= 3 && y < 3 + height;
            int band = -1;
            // Band e covers the rows from e * height / 14 up to the next such limit, both rounded.
            // With height 5 many bands are empty: rows 0 to 4 fall into bands 1, 4, 7, 9 and 12.
            for (int e = 0; e < 14 && inside; ++e)
                if (y - 3 >= roundedRatio(e * height, 14) && y - 3 < roundedRatio((e + 1) * height, 14))
                    band = e;
            for (int x = 0; x < 12; ++x) {
                const bool painted = inside && x >= 2 && x < 10;
                // The last band is 13, so the strongest red is 16 * 13 = 0xD0; the end colour 0xE0
                // itself is not reached.
                const uint32_t expected = painted ? static_cast<uint32_t>(16 * band) : sentinel;
                ASSERT_EQ(s.at(x, y), expected) << "height " << height << " at " << x << "," << y;
            }
        }
    }

    Surface equal(4, 4);
    drawVertGradient(equal.dc(), RECT{0, 0, 4, 4}, 0x00FF00, 0x00FF00);
    EXPECT_EQ(equal.at(0, 3), 0x00FF00u) << "equal colours fill";

    // The split of the glass gradient is the middle truncated towards zero:
    // (-30 + 27) / 2 is -1, so rows -1 and 0 are the first band of the lower
    // part, in the middle colour (rounding down would start it at -2).
    Surface glass(4, 28);
    vcl::TCanvas canvas(glass.dc());
    drawGlassGradient(canvas, RECT{0, -30, 4, 27}, 0x000000, 0x00FF00, 0x0000E0);
    EXPECT_EQ(glass.at(1, 0), 0x00FF00u);
    EXPECT_NE(glass.at(1, 2), 0x00FF00u);
    // Row 27 is the exclusive bottom of the rectangle; the bitmap is one row taller than the
    // visible part to show that it stays untouched.
    EXPECT_EQ(glass.at(1, 27), sentinel);
    Surface upper(4, 40);
    vcl::TCanvas upperCanvas(upper.dc());
    drawGlassGradient(upperCanvas, RECT{0, 0, 4, 40}, 0x000000, 0x00FF00, 0x0000E0);
    EXPECT_EQ(upper.at(1, 0), 0x000000u) << "the upper part starts at the top colour";
    // The change at the split is abrupt: row 19 has no green at all, and row 20 is the full middle
    // colour.
    EXPECT_EQ(upper.at(1, 19) & 0x00FF00, 0u) << "no green above the split at 20";
    EXPECT_EQ(upper.at(1, 20), 0x00FF00u);
}

TEST(DrawingHelpers, ExpandSignsAndBevelsHaveExactPixels)
{
    Surface s(20, 9);
    // The flag tells whether the node is expanded: false draws a plus, true a minus. Column 9
    // between the signs and column 19 must keep the sentinel, as right edges are exclusive.
    drawExpandSign(s.dc(), RECT{0, 0, 9, 9}, false);
    drawExpandSign(s.dc(), RECT{10, 0, 19, 9}, true);
    const char* art[] = {
        "CCCCCCCCC.CCCCCCCCC.", //
        "CWWWWWWWC.CWWWWWWWC.", //
        "CWWWDWWWC.CWWWWWWWC.", //
        "CWWWDWWWC.CWWWWWWWC.", //
        "CWDDDDDWC.CWDDDDDWC.", //
        "CWWWDWWWC.CWWWWWWWC.", //
        "CWWWDWWWC.CWWWWWWWC.", //
        "CWWWWWWWC.CWWWWWWWC.", //
        "CCCCCCCCC.CCCCCCCCC.", //
    };
    for (int y = 0; y < 9; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x) {
            const uint32_t c = s.at(x, y);
            // Any colour not expected becomes a question mark, so it cannot match the art and its
            // place shows in the failure message.
            row += c == 0xC0C0C0 ? 'C' : c == 0xFFFFFF ? 'W' : c == 0x808080 ? 'D' : c == sentinel ? '.' : '?';
        }
        EXPECT_EQ(row, art[y]) << "row " << y;
    }

    KS_Colors colours;
    colours.setColor(KS_Colors::HeaderBorderHi, 0x0000FF);
    colours.setColor(KS_Colors::HeaderBorderLo, 0x00FF00);
    colours.setColor(KS_Colors::LineColor, 0xFF0000);
    const struct {
        bool raised;
        const char* rows[5];
    } bevels[] = {
        {true, {"......", ".HHHL.", ".H..L.", ".LLLL.", "......"}},
        {false, {"......", "....l.", "....l.", ".lllll", "......"}},
    };
    for (const auto& b : bevels) {
        Surface bevel(6, 5);
        drawBevelFrame(bevel.dc(), RECT{1, 1, 5, 4}, colours, b.raised);
        for (int y = 0; y < 5; ++y) {
            std::string row;
            for (int x = 0; x < 6; ++x) {
                const uint32_t c = bevel.at(x, y);
                row += c == 0x0000FF ? 'H' : c == 0x00FF00 ? 'L' : c == 0xFF0000 ? 'l' : c == sentinel ? '.' : '?';
            }
            EXPECT_EQ(row, b.rows[y]) << (b.raised ? "raised" : "flat") << " row " << y;
        }
    }
}

TEST(DrawingHelpers, TreeIndentAndLines)
{
    Smp_Node root, middle, child, last;
    root.appendChild(&middle);
    root.appendChild(&last);
    middle.appendChild(&child);
    middle.setExpanded(true);
    // The nodes are on the stack: take them out again before they go.
    struct Unlink {
        Smp_Node* nodes[3];
        ~Unlink()
        {
            for (Smp_Node* n : nodes)
                n->unlink();
        }
    } unlink{{&child, &middle, &last}};

    EXPECT_EQ(treeIndent(&last, 1, true), 0) << "a leaf at the base depth";
    // For the same leaf the last argument makes a difference of 6 pixels, 26 against 20.
    EXPECT_EQ(treeIndent(&last, 0, true), 26);
    EXPECT_EQ(treeIndent(&last, 0, false), 20);
    EXPECT_EQ(treeIndent(&root, 0, true), 16) << "a parent at the base depth keeps room for its sign";
    // The sign of this node covers x from 13 to 21: 20 is on it, 8 is to its left and 26 to its
    // right.
    EXPECT_TRUE(isOnExpandSign(&middle, 0, 20));
    EXPECT_FALSE(isOnExpandSign(&middle, 0, 8));
    EXPECT_FALSE(isOnExpandSign(&middle, 0, 26));

    // Three rows of a tree under a hidden root: the middle child (expanded),
    // its child, and the last child. Each row is 20 pixels high.
    Surface s(60, 60);
    fillSolidRectDC(s.dc(), RECT{0, 0, 60, 60}, vcl::clWhite);
    SIZE wy{};
    GetTextExtentPoint32W(s.dc(), L"Wy", 2, &wy);
    // The sign and the horizontal lines are centred on the text: half its height, plus 2. It is
    // measured in the same context, as it depends on the font there.
    const int mid = wy.cy / 2 + 2;
    // The line under the sign starts at mid + 5 and must still begin inside the row. The largest
    // mid allowed is 14, which leaves that line a single pixel, at 19.
    ASSERT_LT(mid + 5, 20) << "the test's rows are too low for this font";
    const Smp_Node* rows[] = {&middle, &child, &last};
    // Each call gets the node of its row and the one in the row below; the last row has none and
    // passes null.
    for (int r = 0; r < 3; ++r)
        drawTreeLines(s.dc(), rows[r], r < 2 ? rows[r + 1] : nullptr, false, 0, true, &root, 0, 20 * r, 60,
                      20 * r + 20);
    drawTreeLines(s.dc(), &root, &middle, false, 0, true, &root, 0, 60, 60, 80); // off the bitmap, hidden

    struct Segment {
        int x1, y1, x2, y2; // inclusive
    };
    const int m0 = mid, m1 = 20 + mid, m2 = 40 + mid;
    const std::vector<Segment> segments = {
        // middle child at x = 20: its stub right of the sign, the link to
        // the parent's line, the parent's line on down, the line to its child
        {22, m0, 27, m0}, {8, m0, 11, m0}, {7, 0, 7, 19}, {17, m0 + 5, 17, 19},
        // its child at x = 30: a stub, the line up (last child), the
        // grandparent's line on the left (the middle child is not last)
        {18, m1, 36, m1}, {17, 20, 17, m1}, {7, 20, 7, 39},
        // last child at x = 20: a stub and the line up to its top only
        {8, m2, 26, m2}, {7, 40, 7, m2},
    };
    // Right and bottom are exclusive, as PtInRect takes them, so this is the 9 by 9 sign with its
    // middle row at m0.
    const RECT sign{13, m0 - 4, 22, m0 + 5};
    // This pass finds pixels that should not be there; the one after it finds lines that are
    // missing. Neither would notice the other's failure.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t c = s.at(x, y);
            if (c == 0xFFFFFF)
                continue;
            const POINT p{x, y};
            if (PtInRect(&sign, p))
                continue;
            bool inside = false;
            for (const auto& seg : segments)
                inside = inside || (x >= seg.x1 && x <= seg.x2 && y >= seg.y1 && y <= seg.y2);
            EXPECT_TRUE(inside) << "stray pixel at " << x << "," << y;
            EXPECT_EQ(c, 0xC0C0C0u) << "the light tree-line colour at " << x << "," << y;
        }
    for (const auto& seg : segments) {
        // The exact dot pattern is left open. In a segment of 4 pixels, one to three must be
        // painted; one of 1 or 2 pixels may be full, since a dotted line cannot be told from a
        // solid one there.
        int painted = 0, length = 0;
        for (int y = seg.y1; y <= seg.y2; ++y)
            for (int x = seg.x1; x <= seg.x2; ++x, ++length)
                painted += s.at(x, y) == 0xC0C0C0;
        EXPECT_GE(painted, length / 3) << "segment at " << seg.x1 << "," << seg.y1 << " is dotted, not missing";
        EXPECT_LT(painted, length > 2 ? length : length + 1) << "segment at " << seg.x1 << "," << seg.y1 << " is dotted";
    }
    // Column 2 of the middle row is part of the stroke. The next check is two rows up in the
    // centre column, where a plus would have its upright, so white there means a minus.
    EXPECT_EQ(s.at(sign.left + 2, m0), 0x808080u) << "the minus sign of the expanded node";
    EXPECT_EQ(s.at(sign.left + 4, m0 - 2), 0xFFFFFFu);
}

TEST(DrawingHelpers, ColourSetDefaultsAndNotifications)
{
    KS_Colors colours;
    // Defaults with 0xFF in the top byte name a system colour by its index. They are returned in
    // that form and not as RGB, so they can follow a change of the system's colours.
    EXPECT_EQ(colours.color(KS_Colors::BorderHi), static_cast<vcl::TColor>(0xFF000014));
    EXPECT_EQ(colours.color(KS_Colors::GradientHi), static_cast<vcl::TColor>(0xFF00000F));
    EXPECT_EQ(colours.color(KS_Colors::FocusGradientMid), 0x42AEFE);
    EXPECT_EQ(colours.color(KS_Colors::ErrorColor), 0x0000FF);
    EXPECT_EQ(colours.color(KS_Colors::Background), vcl::clBtnFace);

    int calls = 0;
    // Captures by reference, so the listener can check that the sender is this very object and not
    // a copy.
    colours.OnChange = [&](KS_Colors& sender) {
        EXPECT_EQ(&sender, &colours);
        ++calls;
    };
    colours.setColor(KS_Colors::LineColor, colours.color(KS_Colors::LineColor));
    EXPECT_EQ(calls, 1) << "an unchanged value still tells";

    KS_Colors source;
    int sourceCalls = 0;
    source.OnChange = [&](KS_Colors&) { ++sourceCalls; };
    source.setColor(KS_Colors::Background, 0x010203);
    // Setting the background has already called the source's listener; the count starts again so
    // that only Assign is watched.
    sourceCalls = 0;
    colours.Assign(&source);
    // Had the source's listener been copied along, this count would have stayed at 1 and the
    // notice gone to the source's counter.
    EXPECT_EQ(calls, 2) << "one notice for the whole copy";
    EXPECT_EQ(colours.color(KS_Colors::Background), 0x010203);
    EXPECT_EQ(sourceCalls, 0);
    ASSERT_TRUE(colours.OnChange) << "the listener is not copied";

    DerivedColours derived;
    derived.setColor(KS_Colors::Background, 0x0A0B0C);
    OtherPersistent other;
    colours.Assign(&derived);
    colours.Assign(&other);
    colours.Assign(nullptr);
    // Two notices so far and one for each of the three calls above, even though none of them
    // copied a colour.
    EXPECT_EQ(calls, 5) << "every Assign tells";
    EXPECT_EQ(colours.color(KS_Colors::Background), 0x010203) << "only exactly a colour set is copied";
}

TEST(DrawingHelpers, Cp1250ToUtf8)
{
    // The Windows conversion through UTF-16 gives the expected bytes, so no table is needed here.
    // The 18 letters take two bytes each and the plain ending three, 39 in all.
    const char letters[] = "\x8C\x8F\x9C\x9F\xA3\xA5\xAF\xB3\xB9\xBF\xC6\xCA\xD1\xD3\xE6\xEA\xF1\xF3 ok";
    wchar_t wide[64] = {};
    MultiByteToWideChar(1250, 0, letters, -1, wide, 64);
    char expected[128] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, expected, sizeof expected, nullptr, nullptr);

    char out[128];
    std::memset(out, 'X', sizeof out);
    // The result is the number of bytes written without the terminator.
    EXPECT_EQ(cp1250ToUtf8(letters, out, sizeof out), std::strlen(expected));
    EXPECT_STREQ(out, expected);

    // A pair lead byte keeps its partner; one just before the end takes no
    // terminator with it and reads nothing beyond.
    const char pairs[] = "a\xC2\xA0" "b\xCE\x91\xC2";
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(cp1250ToUtf8(pairs, out, sizeof out), 7u);
    // A length of 8 takes the terminator into the comparison.
    EXPECT_EQ(std::string(out, 8), std::string("a\xC2\xA0" "b\xCE\x91\xC2", 8));
    EXPECT_EQ(out[8], 'X') << "nothing written after the terminator";

    // An exactly full destination, then one byte short: never past its end,
    // always terminated, no half letter.
    const char word[] = "\xB3\xF3" "d\xBA";
    // The first two letters become two bytes each, while d and the last byte count one each: six,
    // and a seventh for the terminator.
    const size_t needed = 2 + 2 + 1 + 1;
    char exact[needed + 2];
    std::memset(exact, 'X', sizeof exact);
    EXPECT_EQ(cp1250ToUtf8(word, exact, needed + 1), needed);
    EXPECT_EQ(exact[needed], '\0');
    EXPECT_EQ(exact[needed + 1], 'X');
    std::memset(exact, 'X', sizeof exact);
    // With 4 bytes the first letter fills two. The second would fill the other two and leave no
    // place for the terminator, so the output ends after the first.
    EXPECT_EQ(cp1250ToUtf8(word, exact, 4), 2u) << "the second letter does not fit whole";
    EXPECT_EQ(std::string(exact, 3), std::string("\xC5\x82", 3));
    EXPECT_EQ(exact[4], 'X');
    // With a size of 0 there is no room even for a terminator.
    EXPECT_EQ(cp1250ToUtf8(word, exact, 0), 0u);
}

namespace {

// A control that records the key messages it gets and whether Shift was
// down (by the thread's keyboard state) when each arrived.
class KeyRecorder : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    std::vector<std::pair<UINT, bool>> keys;
    std::vector<LPARAM> params;

protected:
    // Shift is read while the message is being handled, as the sender puts the keyboard state back
    // before it returns and a later look would miss it. The message is then passed on, so the
    // control behaves as usual.
    void WndProc(vcl::TMessage& message) override
    {
        const UINT m = message.Msg;
        if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
            // The high bit of GetKeyState tells that the key is down; the low bit is only its
            // toggle state.
            keys.emplace_back(m, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            params.push_back(message.LParam);
        }
        vcl::TWinControl::WndProc(message);
    }
};

} // namespace

TEST(DrawingHelpers, KeysArePostedWithTheirModifiersAndTheStateIsPutBack)
{
    KeyRecorder control;
    // Called for its effect: the window has to exist before keys can be posted to it.
    control.Handle();
    BYTE before[256];
    GetKeyboardState(before);

    postKeyWithShift(&control, 'A', vcl::ssShift);
    // The test runs no message loop of its own, so both messages must have been delivered by the
    // time the call returns.
    ASSERT_EQ(control.keys.size(), 2u);
    EXPECT_EQ(control.keys[0], std::make_pair(UINT(WM_KEYDOWN), true));
    EXPECT_EQ(control.keys[1], std::make_pair(UINT(WM_KEYUP), true));
    // On a key-up, bits 30 and 31 of the parameter are set: the key was down and is being
    // released. The cast drops the sign extension of a 64-bit LPARAM.
    EXPECT_EQ(static_cast<uint32_t>(control.params[1]) & 0xC0000000u, 0xC0000000u) << "a key-up";
    BYTE after[256];
    GetKeyboardState(after);
    // Only the bit for a pressed key is compared, not the toggle bit.
    EXPECT_EQ(after[VK_SHIFT] & 0x80, before[VK_SHIFT] & 0x80) << "the keyboard state is put back";

    control.keys.clear();
    control.params.clear();
    postKeyWithShift(&control, VK_F4, vcl::ssAlt);
    ASSERT_EQ(control.keys.size(), 2u);
    // With Alt held, Windows sends keys as system key messages, and bit 29 of the parameter marks
    // Alt.
    EXPECT_EQ(control.keys[0].first, UINT(WM_SYSKEYDOWN));
    EXPECT_EQ(control.keys[1].first, UINT(WM_SYSKEYUP));
    EXPECT_TRUE(control.params[0] & 0x20000000) << "the Alt bit";
    // A null control is accepted; the call only has to return.
    postKeyWithShift(nullptr, 'A', 0);

    // The virtual key code of a letter equals its capital, but the character is the one typed
    // without Shift.
    EXPECT_EQ(charFromVirtualKey('A'), L'a');
    EXPECT_EQ(charFromVirtualKey(VK_F5), 0) << "no character";
}
