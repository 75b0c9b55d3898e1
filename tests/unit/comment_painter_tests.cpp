// The comments grid's cell painter: its layout, the modified line's cut, the
// row height measured on a canvas, and what one paint puts where.
#include "Topic_fixture.h"

#include "controls/Grid_cell_data.h"
#include "gui/painters/Comment_painter.h"
#include "model/Comments.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Image_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// gtest would print a RECT as raw bytes, so a failed comparison adds this (left, top, right,
// bottom) form to its message.
std::string text(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// A list of one image of a single opaque colour.
std::unique_ptr<vcl::TImageList> solidList(int size, uint32_t argb)
{
    auto list = std::make_unique<vcl::TImageList>();
    list->Width = size;
    list->Height = size;
    // The callers pass colours with alpha 0xFF, for which the premultiplied value equals the plain
    // one, so the array can go to addPremultiplied as it is.
    const std::vector<uint32_t> pixels(static_cast<size_t>(size * size), argb);
    list->addPremultiplied(pixels.data(), size, size);
    return list;
}

// A comment style with three recognisable icon lists.
struct PainterImages {
    // Each list gets a colour of its own, so a single sampled pixel tells which list an icon came
    // from.
    PainterImages()
        : footer(solidList(16, 0xFF00C000)), comment(solidList(32, 0xFFC00000)), document(solidList(32, 0xFF0000C0))
    {
        // The style receives plain pointers while the unique_ptr members keep the lists alive, so
        // a copy of the style must not be used after this object is gone.
        style.footerImages = footer.get();
        style.footerImageIndex = 0;
        style.commentImages = comment.get();
        style.commentImageIndex = 0;
        style.documentImages = document.get();
        style.documentImageIndex = 0;
    }

    std::unique_ptr<vcl::TImageList> footer, comment, document;
    CommentStyle style;
};

// The style of a grid without icon lists.
const CommentStyle kPlain;

// Handed to the painter through the cell's textElem.background. It differs from the black that the
// tests fill the bitmap with, so a pixel the painter missed counts as ink instead of passing for
// background.
constexpr COLORREF kBackground = RGB(250, 250, 240);

// The columns of row band [top, bottom) that hold a pixel other than the
// background, within [left, right).
std::vector<int> inkColumns(vcl::TBitmap& bitmap, int left, int right, int top, int bottom)
{
    // Columns are visited from left to right and each is added at most once, so front() is the
    // leftmost inked column and back() the rightmost. A band without ink gives an empty vector,
    // which callers must rule out before using either.
    std::vector<int> columns;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y)
            if (bitmap.Canvas().Pixel(x, y) != kBackground) {
                columns.push_back(x);
                break;
            }
    return columns;
}

int lineHeightOf(vcl::TCanvas& canvas)
{
    // Sets the size and style on the canvas itself and leaves them there. The expected heights
    // depend on measuring with the painter's own font size in the plain style.
    canvas.Font.setSize(kPlain.FontSize);
    canvas.Font.setStyle(0);
    return canvas.TextHeight(L"Mg");
}

} // namespace

TEST(CommentPainter, LaysOutTextFooterAndIconFromTheCellAndTheLineHeight)
{
    struct Case {
        int width, height, h;
        RECT text, footer;
        POINT icon;
    };
    // For a cell of 400 by 80 with a line height of 13, the footer ends 12 above the bottom at 68
    // and starts at 68 - 13 = 55. The text ends 6 above that at 49 and keeps 12 pixels at each
    // side. The footer line stops at 400 - 24 = 376, and the icon stands at 400 - 18 = 382, level
    // with the footer's top.
    const Case cases[] = {
        {400, 80, 13, {12, 12, 388, 49}, {12, 55, 376, 68}, {382, 55}},
        {653, 120, 16, {12, 12, 641, 86}, {12, 92, 629, 108}, {635, 92}},
    };
    for (const Case& c : cases) {
        const CommentLayout layout = commentLayout(c.width, c.height, c.h);
        EXPECT_TRUE(sameRect(layout.text, c.text)) << c.width << ": " << text(layout.text);
        EXPECT_TRUE(sameRect(layout.footer, c.footer)) << c.width << ": " << text(layout.footer);
        EXPECT_EQ(layout.footerIcon.x, c.icon.x);
        EXPECT_EQ(layout.footerIcon.y, c.icon.y);
    }
}

TEST(CommentPainter, CutsTheModifiedLineByTwelvePixelsACharacterAndNeverInsideAPair)
{
    const std::wstring hundred(100, L'x');
    // The cut for 100 characters at width 900 keeps 49, which would end on the first half of a
    // pair sitting at 48 and 49. The expected line therefore keeps only 48 characters before the
    // dots.
    std::wstring pairAtCut(100, L'y');
    pairAtCut[48] = 0xD83D; // an emoji whose halves sit at 48 and 49
    pairAtCut[49] = 0xDE00;
    struct Case {
        std::wstring line;
        int width;
        std::wstring expected;
    };
    // The expected lengths follow size - 2 * (excess / 12) - 1, where the excess is 12 * size -
    // width. For 100 characters at 900 the excess is 300, or 25 characters, so 100 - 50 - 1 = 49
    // stay. For 79 the excess is 48, so 79 - 8 - 1 = 70 stay. At width 300 the excess is 900 and
    // the result falls below 1, which gives an empty line.
    const Case cases[] = {
        {hundred, 900, std::wstring(49, L'x') + L"..."},
        {hundred, 300, L""},                              // k < 1: no line at all
        {std::wstring(10, L'z'), 900, std::wstring(10, L'z')}, // fits: unchanged
        {std::wstring(78, L'z'), 900, std::wstring(78, L'z')}, // excess 36 is not over the limit
        {std::wstring(79, L'z'), 900, std::wstring(70, L'z') + L"..."},
        {pairAtCut, 900, std::wstring(48, L'y') + L"..."},
        {std::wstring(80, L'z'), 12 * 80 - 13 * 12, std::wstring(53, L'z') + L"..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitModifiedLine(c.line, c.width), c.expected) << c.line.size() << " at " << c.width;
}

TEST(CommentPainter, RowHeightIsTheFooterLinePlusTheWrappedTextPlusThirty)
{
    vcl::TBitmap bitmap(10, 10);
    vcl::TCanvas& canvas = bitmap.Canvas();
    // Only text measurement matters here, so the bitmap can be far smaller than the widths passed
    // to rowHeight.
    const int h = lineHeightOf(canvas);
    ASSERT_GT(h, 0);

    Comment empty;
    // One h is the footer and one the text. The 30 is the layout's 12 above the text, 6 between
    // text and footer and 12 below the footer.
    EXPECT_EQ(CommentPainter(kPlain, &empty).rowHeight(canvas, 400), 2 * h + 30) << "an empty text counts as one line";
    Comment shortOne;
    shortOne.Text = L"Short";
    EXPECT_EQ(CommentPainter(kPlain, &shortOne).rowHeight(canvas, 400), 2 * h + 30);

    // A long text wraps within width - 24 pixels, as the editor wraps it.
    Comment longOne;
    for (int i = 0; i < 40; ++i)
        longOne.Text += L"words ";
    // DT_CALCRECT draws nothing and moves the bottom of the rectangle to fit the text. The flags
    // have to match the painter's own measuring, or the lines could break elsewhere and the two
    // heights would differ.
    RECT wrapped{0, 0, 300 - 24, 0};
    canvas.DrawText(longOne.Text, wrapped, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
    const int height = CommentPainter(kPlain, &longOne).rowHeight(canvas, 300);
    EXPECT_EQ(height, h + (wrapped.bottom - wrapped.top) + 30);
    // With the footer and the 30 taken off, this asks for more than three lines of text.
    EXPECT_GT(height, 2 * h + 30 + 2 * h) << "wrapped to several lines";
    EXPECT_LT(CommentPainter(kPlain, &longOne).rowHeight(canvas, 900), height);
}

TEST(CommentPainter, PaintsTextRightAlignedCreatedLineEditedLineAndTheIcons)
{
    PainterImages images;
    const int W = 400, H = 80;
    vcl::TBitmap bitmap(W + 1, H + 1);
    const int h = lineHeightOf(bitmap.Canvas());
    // The bottom of the footer, so the footer line covers c - h to c and the text ends at c - h -
    // 6, as in the layout test.
    const int c = H - 12;
    GridCellData cell;
    cell.textElem.background = kBackground;

    Comment comment;
    comment.Text = L"Wall needs another coat";
    comment.Author = L"anna";
    comment.Date = dateOf(2024, 3, 5, 10, 0, 0);

    // Filling with black first wipes the previous paint, so the second call cannot inherit ink
    // from the first. The comment is captured by reference and a new painter is made per call, so
    // edits made between calls show.
    auto paint = [&] {
        bitmap.Canvas().Brush.setColor(RGB(0, 0, 0));
        bitmap.Canvas().FillRect(RECT{0, 0, W + 1, H + 1});
        CommentPainter(images.style, &comment).paint(bitmap.Canvas(), RECT{0, 0, W, H}, &cell);
    };
    paint();
    // The text stands in its rectangle, in black.
    const std::vector<int> textInk = inkColumns(bitmap, 0, W, 12, c - h - 6);
    ASSERT_FALSE(textInk.empty());
    EXPECT_GE(textInk.front(), 12);
    // Never edited: only the created line, flush with the footer's right end.
    std::vector<int> footerInk = inkColumns(bitmap, 0, W - 24, c - h, c);
    ASSERT_FALSE(footerInk.empty());
    EXPECT_GT(footerInk.front(), 12 + 40) << "nothing on the left without an edit";
    // The last glyph may leave a few blank pixels at its right side, hence the allowance of 4.
    EXPECT_GE(footerInk.back(), W - 24 - 4);
    // The footer icon at (W - 18, c - h), in the list's colour.
    EXPECT_EQ(bitmap.Canvas().Pixel(W - 18 + 8, c - h + 8), RGB(0, 0xC0, 0));
    // A point above the text, black before the paint, so the painter must have filled the cell's
    // background itself.
    EXPECT_EQ(bitmap.Canvas().Pixel(W / 2, 5), kBackground);

    comment.ModifiedAuthor = L"bert";
    comment.ModifiedDate = dateOf(2024, 3, 6, 9, 0, 0);
    paint();
    footerInk = inkColumns(bitmap, 0, W - 24, c - h, c);
    ASSERT_FALSE(footerInk.empty());
    EXPECT_LE(footerInk.front(), 12 + 3) << "the modified line starts at the footer's left";

    // The icon cell: the comment icon, or only the documents icon with references.
    vcl::TBitmap icon(65, H + 1);
    // The icon is 32 pixels square with its corner at (18, 14), so adding 16 both ways samples its
    // middle.
    auto iconAt = [&] {
        CommentPainter(images.style, &comment).paintIcon(icon.Canvas(), RECT{0, 0, 64, H}, &cell);
        return icon.Canvas().Pixel(18 + 16, 14 + 16);
    };
    EXPECT_EQ(iconAt(), RGB(0xC0, 0, 0));
    comment.DocumentReferences = {externalReference(), internalReference()};
    EXPECT_EQ(iconAt(), RGB(0, 0, 0xC0));
    EXPECT_EQ(icon.Canvas().Pixel(5, 5), kBackground);
}

TEST(CommentPainter, DrawsNoIconWithoutImageLists)
{
    vcl::TBitmap icon(65, 81);
    GridCellData cell;
    cell.textElem.background = kBackground;
    Comment comment;
    CommentPainter(kPlain, &comment).paintIcon(icon.Canvas(), RECT{0, 0, 64, 80}, &cell);
    // An empty result means each pixel of the cell ended up in the cell's background colour, so
    // the painter still fills the cell when it has no icon to draw.
    EXPECT_TRUE(inkColumns(icon, 0, 64, 0, 80).empty());
}

// A comment megabytes long: its row stops at the screen's height, and its
// cell shows the lines that fit, the last ending with an ellipsis, exactly as
// those lines would show on their own; the text beyond them changes nothing.
TEST(CommentPainter, ALongTextShowsTheLinesThatFitAndItsRowStopsAtTheScreen)
{
    const int W = 400, H = 120;
    vcl::TBitmap bitmap(W + 1, H + 1);
    const int h = lineHeightOf(bitmap.Canvas());
    const CommentLayout layout = commentLayout(W, H, h);
    // Whole lines only. With h = 16 the text rectangle is 120 - 24 - 16 - 6 = 74 high and holds 4
    // lines, the remaining 10 pixels staying without one.
    const int lines = (layout.text.bottom - layout.text.top) / h;
    ASSERT_GE(lines, 2);
    GridCellData cell;
    cell.textElem.background = kBackground;
    // Paints a comment of the given text and returns the pixels of the text rectangle alone, so
    // the footer plays no part in the comparisons. The bitmap keeps the last paint after the call.
    auto textPixels = [&](const std::wstring& text) {
        Comment comment;
        comment.Text = text;
        bitmap.Canvas().Brush.setColor(RGB(0, 0, 0));
        bitmap.Canvas().FillRect(RECT{0, 0, W + 1, H + 1});
        CommentPainter(kPlain, &comment).paint(bitmap.Canvas(), RECT{0, 0, W, H}, &cell);
        std::vector<COLORREF> pixels;
        for (int y = layout.text.top; y < layout.text.bottom; ++y)
            for (int x = layout.text.left; x < layout.text.right; ++x)
                pixels.push_back(bitmap.Canvas().Pixel(x, y));
        return pixels;
    };
    // Appends whole pieces until the size is reached, so the result may run past it by part of a
    // piece. An empty piece would never end the loop.
    auto repeated = [](const std::wstring& piece, size_t size) {
        std::wstring text;
        while (text.size() < size)
            text += piece;
        return text;
    };
    const size_t megabyte = 1 << 20;
    const std::pair<const char*, const wchar_t*> breaks[] = {{"LF", L"\n"}, {"CR LF", L"\r\n"}, {"CR", L"\r"}};
    for (const auto& [name, breakText] : breaks) {
        SCOPED_TRACE(name);
        const std::wstring line = std::wstring(L"Crack at the window") + breakText;
        // The text as it should look when written out by hand: one full line for each line that
        // fits, with the ellipsis in place of the last line's break.
        std::wstring shown;
        for (int i = 0; i < lines; ++i)
            shown += i + 1 < lines ? line : L"Crack at the window\u2026";
        EXPECT_TRUE(textPixels(repeated(line, megabyte)) == textPixels(shown));
    }
    const std::wstring words = repeated(L"plaster ", megabyte);
    const std::vector<COLORREF> wordPixels = textPixels(words);
    EXPECT_TRUE(textPixels(words + words) == wordPixels) << "only the start shows";
    // Reads the bitmap as the textPixels call just before left it, so no other paint may come
    // between them.
    EXPECT_FALSE(inkColumns(bitmap, 0, W, layout.text.top + (lines - 1) * h, layout.text.top + lines * h).empty())
        << "the last line that fits is drawn";

    Comment long1, long2;
    long1.Text = words;
    long2.Text = words + words;
    // GetSystemMetrics returns 0 when it fails, and the expected height then uses 600.
    const int screen = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int height = CommentPainter(kPlain, &long1).rowHeight(bitmap.Canvas(), W);
    EXPECT_EQ(CommentPainter(kPlain, &long2).rowHeight(bitmap.Canvas(), W), height);
    // Only the text part is capped. The footer line and the 30 pixels of spacing come on top, so a
    // screen height of 1080 with h = 16 gives 1126.
    EXPECT_EQ(height, h + (screen > 0 ? screen : 600) + 30);
}
