// The comments grid's cells: the comment's text with its footer, and the icon.
#include "gui/painters/Comment_painter.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_standard_grid.h"
#include "controls/Shown_text.h"
#include "model/Comments.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>

namespace {

constexpr int kMargin = 12;
constexpr int kTextGap = 6;
constexpr int kIconX = 18;
constexpr int kIconY = 14;
constexpr vcl::TColor kFooterGrey = RGB(128, 128, 128);
// The tallest row where the screen's height is not known.
constexpr int kTallestRowWithoutScreen = 600;
// Word-wrapped as the in-place editor wraps the same text.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
constexpr UINT kFooterFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Called before each measurement, by prepare and by rowHeight, because the row's height and the
// painted layout agree only when both are measured in the same font.
void useCommentFont(vcl::TCanvas& canvas, const CommentStyle& style)
{
    canvas.Font.setSize(style.FontSize);
    canvas.Font.setStyle(0);
}

int lineHeight(vcl::TCanvas& canvas) { return canvas.TextHeight(L"Mg"); }

void drawImage(vcl::TCanvas& canvas, vcl::TImageList* list, int index, POINT at)
{
    if (list)
        list->Draw(canvas, at.x, at.y, index, true);
}

} // namespace

// Works up from the bottom margin, so the footer keeps its height and the text gets what is left.
// A cell 300 x 100 with a line of 13 has c = 88: the text is (12, 12, 288, 69), the footer (12,
// 75, 276, 88) and the icon is at (282, 75).
CommentLayout commentLayout(int width, int height, int h)
{
    const int c = height - kMargin;
    CommentLayout layout;
    layout.text = RECT{kMargin, kMargin, width - kMargin, c - h - kTextGap};
    layout.footer = RECT{kMargin, c - h, width - 2 * kMargin, c};
    layout.footerIcon = POINT{width - 18, c - h};
    return layout;
}

std::wstring fitModifiedLine(const std::wstring& line, int width)
{
    const int n = static_cast<int>(line.size());
    // Up to 36 pixels too many, three characters by the estimate, are let through uncut. With 40
    // characters in 400 pixels the excess is 80, k is 40 - 2 * 6 = 28, and 27 characters and the
    // dots remain. In 240 pixels k is 0 and the line is dropped.
    const int excess = 12 * n - width;
    if (excess <= 36)
        return line;
    const int k = n - 2 * (excess / 12);
    if (k <= 1)
        return std::wstring();
    size_t keep = std::min(static_cast<size_t>(k - 1), line.size());
    // Comments from other tools carry emoji: half a pair would draw as garbage.
    if (keep > 0 && IS_HIGH_SURROGATE(line[keep - 1]))
        --keep;
    return line.substr(0, keep) + L"...";
}

// Each public method that gets a cell starts here, as the others read the members set by it. The
// font comes before the layout because lineHeight measures with whatever font the canvas has. Only
// the cell's size enters the layout: its position is already in the canvas's origin.
void CommentPainter::prepare(vcl::TCanvas& c, const RECT& cellRect, GridCellData* cellData)
{
    canvas = &c;
    cell = cellRect;
    data = cellData;
    useCommentFont(c, style);
    const CommentLayout layout =
        commentLayout(cellRect.right - cellRect.left, cellRect.bottom - cellRect.top, lineHeight(c));
    text = layout.text;
    footer = layout.footer;
    footerIcon = layout.footerIcon;
}

// Focus wins over selection, and both win over the cell's own background. Without a grid the line
// takes the default colour; without cell data the background is white.
void CommentPainter::paintBackground()
{
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    vcl::TColor background = data ? data->textElem.background : vcl::clWhite;
    vcl::TColor line = KS_Colors::defaultColor(KS_Colors::LineColor);
    if (data && data->grid) {
        const KS_Colors& colours = data->grid->Colors;
        if (data->hasFlags(gcfFocused))
            background = colours.color(KS_Colors::FocusGradientMid);
        else if (data->hasFlags(gcfSelected))
            background = colours.color(KS_Colors::SelGradientLo);
        line = colours.color(KS_Colors::LineColor);
    }
    fillSolidRect(*canvas, RECT{0, 0, w + 1, h}, background);
    // Drawn at y = h, the bottom edge of the rectangle just filled.
    drawHorzLine(*canvas, 0, h, line, w + 1);
}

void CommentPainter::paint(vcl::TCanvas& c, const RECT& cellRect, GridCellData* cellData)
{
    prepare(c, cellRect, cellData);
    paintBackground();
    if (!comment)
        return;
    // With a clear brush the text leaves the focus or selection colour visible between its
    // letters.
    c.Brush.setStyle(vcl::bsClear);
    c.Font.setColor(vcl::clBlack);
    drawWrapped(c, comment->Text, text, kTextFormat);

    c.Font.setColor(kFooterGrey);
    // A copy, taken afresh for the second line, so that footer itself stays as prepare set it. The
    // two lines share this rectangle from opposite ends.
    RECT r = footer;
    c.DrawText(L"Created: " + comment->Author + L" - " + vcl::dateTimeText(comment->Date), r,
               kFooterFormat | DT_RIGHT);
    if (!comment->ModifiedAuthor.empty()) {
        const std::wstring modified = fitModifiedLine(
            L"Modified: " + comment->ModifiedAuthor + L" - " + vcl::dateTimeText(comment->ModifiedDate),
            cell.right - cell.left);
        r = footer;
        if (!modified.empty())
            c.DrawText(modified, r, kFooterFormat | DT_LEFT);
    }
    // Back to solid, so that the clear brush does not stay on the canvas for later drawing.
    c.Brush.setStyle(vcl::bsSolid);
    drawImage(c, style.footerImages, style.footerImageIndex, footerIcon);
}

// The document icon marks a comment with document references; a row without a comment gets the
// plain comment icon.
void CommentPainter::paintIcon(vcl::TCanvas& c, const RECT& cellRect, GridCellData* cellData)
{
    prepare(c, cellRect, cellData);
    paintBackground();
    if (comment && !comment->DocumentReferences.empty())
        drawImage(c, style.documentImages, style.documentImageIndex, POINT{kIconX, kIconY});
    else
        drawImage(c, style.commentImages, style.commentImageIndex, POINT{kIconX, kIconY});
}

// Goes through prepare as paint does, so the editor lies exactly over the painted text. It changes
// the canvas's font on the way.
RECT CommentPainter::textRect(vcl::TCanvas& c, const RECT& cellRect, GridCellData* cellData)
{
    prepare(c, cellRect, cellData);
    return text;
}

int CommentPainter::rowHeight(vcl::TCanvas& c, int width)
{
    useCommentFont(c, style);
    static const std::wstring kOneLine = L"Mg";
    // An empty comment, or none, is measured as one line, so that its row still has room for text.
    const std::wstring& measured = comment && !comment->Text.empty() ? comment->Text : kOneLine;
    // A row never needs to be taller than the screen: the rest of a long
    // text could not be seen in it.
    const int screen = screensSize().cy;
    const int most = screen > 0 ? screen : kTallestRowWithoutScreen;
    // The same width that commentLayout gives the text, so lines break here where they break in
    // paint.
    const int textHeight = wrappedHeight(c, measured, width - 2 * kMargin, most, kTextFormat);
    // The 30 is what commentLayout takes off besides the footer line: two margins of 12 and the
    // gap of 6. A line of 13 and a text of 39 make a row of 82, whose text rectangle runs from 12
    // to 51, again 39.
    return lineHeight(c) + textHeight + 30;
}
