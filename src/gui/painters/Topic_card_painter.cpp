/*
 * Draws one topic, or a notice where there is none, into a grid cell, and works out how high such
 * a cell must be. paint() keeps the canvas and cell data in the painter, has layout() turn the
 * card switches into part rectangles, then draws background, picture and texts from them, so
 * layout() must come before the parts are drawn. An empty rectangle tells the drawing steps that a
 * part is absent. Pictures not already held at their drawn size go through a cache shared by the
 * painters. cardHeightFor() and layout() read the same switches and must count the same lines.
 */
#include "gui/painters/Topic_card_painter.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_standard_grid.h"
#include "controls/Shown_text.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>
#include <list>

namespace {

// The comment count: its icon, a gap and one digit fit the narrowest; each
// further digit widens it.
constexpr int kCountWidth = 29;
constexpr int kCountDigitWidth = 8;
constexpr int kCountIconGap = 2;
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(41, 127, 185);

RECT movedDown(RECT r, int by)
{
    OffsetRect(&r, 0, by);
    return r;
}

// Card pictures decoded and scaled to their drawn size, the most recent
// first. A picture is known by its serial, so a freed one whose address comes
// back is never mistaken for it; a page of cards stays ready while it is
// scrolled and repainted, and small, whatever the size of the source.
class DecodedPictures {
public:
    // Finds the bitmap for this picture, source part and drawn size, or makes and stores it. The
    // cache keeps ownership and a later call may free the bitmap, so use the pointer at once. Null
    // when none can be made; that isn't remembered, so the next paint tries again.
    vcl::TBitmap* of(const png::PngImage& image, SIZE source, SIZE drawn)
    {
        const Key key{image.serial(), source.cx, source.cy, drawn.cx, drawn.cy};
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->key == key) {
                // Splicing relinks the entry without copying it and keeps the list in order of
                // last use, on which dropping the back entry relies.
                m_entries.splice(m_entries.begin(), m_entries, it);
                return m_entries.front().bitmap.get();
            }
        auto bitmap = scaled(image, source, drawn);
        if (!bitmap)
            return nullptr;
        // Put in front before the size check, so the entry dropped is the least recently used and
        // not the one about to be returned.
        m_entries.push_front(Entry{key, std::move(bitmap)});
        if (m_entries.size() > kKept)
            m_entries.pop_back();
        return m_entries.front().bitmap.get();
    }

private:
    static constexpr size_t kKept = 64;
    struct Key {
        uint64_t serial;
        LONG sw, sh, dw, dh;
        bool operator==(const Key& o) const
        {
            return serial == o.serial && sw == o.sw && sh == o.sh && dw == o.dw && dh == o.dh;
        }
    };
    struct Entry {
        Key key;
        std::unique_ptr<vcl::TBitmap> bitmap;
    };

    // Makes a bitmap of the drawn size from the top left source.cx × source.cy of the picture,
    // with premultiplied pixels as the blending needs. Null when there are no pixels or a bitmap
    // comes out empty.
    static std::unique_ptr<vcl::TBitmap> scaled(const png::PngImage& image, SIZE source, SIZE drawn)
    {
        const std::vector<uint32_t> pixels = image.premultipliedPixels();
        if (pixels.empty())
            return nullptr;
        // A picture decoded at the size it is drawn (as the list's are) is
        // copied as it is: stretching is what costs.
        if (source.cx == drawn.cx && source.cy == drawn.cy && image.width() == drawn.cx &&
            image.height() == drawn.cy) {
            auto same = std::make_unique<vcl::TBitmap>(drawn.cx, drawn.cy);
            if (same->Empty())
                return nullptr;
            for (int y = 0; y < drawn.cy; ++y)
                std::copy_n(pixels.data() + static_cast<size_t>(y) * drawn.cx, drawn.cx, same->ScanLine(y));
            same->AlphaFormat = vcl::afPremultiplied;
            return same;
        }
        vcl::TBitmap full(image.width(), image.height());
        auto small = std::make_unique<vcl::TBitmap>(drawn.cx, drawn.cy);
        if (full.Empty() || small->Empty())
            return nullptr;
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(pixels.data() + static_cast<size_t>(y) * image.width(), image.width(), full.ScanLine(y));
        // The blend lays the picture over what the target holds, so the target must start as
        // transparent black: picture + 0 × (1 − alpha) leaves colour and alpha as they are.
        // Leftover pixels would show through the transparent parts.
        for (int y = 0; y < drawn.cy; ++y)
            std::fill_n(small->ScanLine(y), drawn.cx, 0u);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        HDC target = small->Canvas().Handle();
        SetStretchBltMode(target, HALFTONE);
        GdiAlphaBlend(target, 0, 0, drawn.cx, drawn.cy, full.Canvas().Handle(), 0, 0, source.cx, source.cy, blend);
        small->AlphaFormat = vcl::afPremultiplied;
        return small;
    }

    std::list<Entry> m_entries;
};

// One cache, made at first use and kept until the program ends. It has no lock, so cards are to be
// painted from one thread.
DecodedPictures& decodedPictures()
{
    static DecodedPictures pictures;
    return pictures;
}

// Pixels already at their drawn size, blended through one bitmap kept for
// every card: a bitmap made per card costs far more than the copy.
void drawPixels(vcl::TCanvas& canvas, const uint32_t* pixels, int x, int y, int width, int height)
{
    static vcl::TBitmap scratch;
    // Grows in either direction and doesn't shrink: after 100 × 50, a request for 80 × 120 makes
    // it 100 × 120. Only the top left width × height is filled and blended, so what an earlier
    // card left beyond that isn't drawn.
    if (scratch.Width() < width || scratch.Height() < height)
        scratch.setSize(std::max(scratch.Width(), width), std::max(scratch.Height(), height));
    if (scratch.Empty())
        return;
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels + static_cast<size_t>(row) * width, width, scratch.ScanLine(row));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(canvas.Handle(), x, y, width, height, scratch.Canvas().Handle(), 0, 0, width, height, blend);
}

} // namespace

COLORREF CardOptions::secondaryTextColour() const { return grayBackground ? RGB(0, 0, 0) : kGrey; }

// The four share one line, so one of them costs as much height as all four. cardHeightFor() and
// layout() both ask here and so agree on that line.
bool CardOptions::statusLineShown() const
{
    return switches.ShowStatus || switches.ShowType || switches.ShowStage || switches.ShowPriority;
}

// The −1 is what lowers whole products by one: a height of 100 gives 14499 / 100 = 144, while 50
// gives 7249 / 100 = 72. A height of 0 or less gives −1 / 100 = 0, as the division truncates
// toward zero.
int pictureWidthFor(int height) { return (145 * std::max(height, 0) - 1) / 100; }

int minCardHeightFor(int listWidth) { return (35 * std::max(listWidth, 0) - 1) / 100; }

TopicPainter::TopicPainter(const CardOptions& options, Topic* topic, png::PngImage* picture)
    : options(options), topic(topic), picture(picture)
{
}

// The title takes textHeight + 12 and each further line textHeight + 6. With a text height of 13,
// description and date shown, that is 25 + 19 + 19 = 63; if there are pictures, a list 400 wide
// raises it to 139. Cards of images alone have a fixed height.
int TopicPainter::cardHeightFor(const CardOptions& options, int textHeight, int listWidth, bool anyPicture)
{
    const CardSwitches& shown = options.switches;
    if (shown.ShowOnlyImages)
        return 100;
    int height = textHeight + 12;
    const bool lines[] = {shown.ShowDescription, shown.ShowAuthor, shown.ShowDate, options.statusLineShown(),
                          shown.ShowLabels};
    for (bool line : lines)
        if (line)
            height += textHeight + 6;
    if (anyPicture)
        height = std::max(height, minCardHeightFor(listWidth));
    return height;
}

// Measures on the canvas of a 1 × 1 bitmap, so no cell has to be drawn first. The height for
// images alone doesn't depend on the text, so nothing is measured then.
int TopicPainter::cardHeight(const CardOptions& options, int listWidth, bool anyPicture)
{
    int textHeight = 0;
    if (!options.switches.ShowOnlyImages) {
        vcl::TBitmap scratch(1, 1);
        vcl::TCanvas& canvas = scratch.Canvas();
        canvas.Font.setSize(options.FontSize);
        textHeight = canvas.TextHeight(L"Mg");
    }
    return cardHeightFor(options, textHeight, listWidth, anyPicture);
}

// Clears the parts first, so one that is switched off has an empty rectangle even when the same
// painter lays out a second cell.
void TopicPainter::layout(const RECT& cell, const TextWidth& textWidth)
{
    const CardSwitches& shown = options.switches;
    cellRect = cell;
    rectPicture = rectTitle = rectDescription = rectAuthor = rectDate = rectCommentCount = RECT{};
    rectStatus = rectType = rectStage = rectPriority = rectLabels = RECT{};
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    if (shown.ShowOnlyImages) {
        const int pw = pictureWidthFor(h);
        const int cx = (cell.left + cell.right) / 2;
        const int cy = (cell.top + cell.bottom) / 2;
        // The halves are rounded apart so that an odd size loses no pixel: a width of 145 puts 72
        // left of the centre and 73 right of it.
        rectPicture = RECT{cx - pw / 2, cy - h / 2, cx + (pw + 1) / 2, cy + (h + 1) / 2};
        return;
    }
    rectPicture = RECT{0, 0, pictureWidthFor(h), h};
    if (!picture && !pictureComing)
        rectPicture.right = 25;
    const int pitch = 2 * options.FontSize;
    rectTitle = RECT{rectPicture.right + 6, 3, w - 3, 3 + pitch};
    // Counts the lines placed so far, so a hidden line leaves no gap. At font size 8 the pitch is
    // 16: the title spans 3 to 19 and the next line shown 19 to 35.
    int n = 1;
    if (shown.ShowDescription)
        rectDescription = movedDown(rectTitle, n++ * pitch);
    if (shown.ShowAuthor)
        rectAuthor = movedDown(rectTitle, n++ * pitch);
    if (shown.ShowDate)
        rectDate = movedDown(rectTitle, n++ * pitch);
    if (options.statusLineShown())
        layoutStatusLine(movedDown(rectTitle, n++ * pitch), textWidth);
    if (shown.ShowLabels)
        rectLabels = movedDown(rectTitle, n++ * pitch);
}

// Reserves the count at the right end first, then places the texts from the left up to it. As the
// count gets its rectangle here, it shows only on cards that have a status line.
void TopicPainter::layoutStatusLine(const RECT& line, const TextWidth& textWidth)
{
    const CardSwitches& shown = options.switches;
    int limit = line.right;
    if (topic && !topic->comments.empty()) {
        const int digits = static_cast<int>(std::to_wstring(topic->comments.size()).size());
        // 12 comments have 2 digits, which makes 29 + 8 = 37.
        const int width = kCountWidth + (digits - 1) * kCountDigitWidth;
        rectCommentCount = RECT{line.right - width, line.top, line.right, line.bottom};
        limit = line.right - width;
    }
    int x = line.left;
    const struct {
        bool shown;
        const std::wstring* text;
        RECT* rect;
    } parts[] = {
        {shown.ShowType, topic ? &topic->TopicType : nullptr, &rectType},
        {shown.ShowStatus, topic ? &topic->TopicStatus : nullptr, &rectStatus},
        {shown.ShowPriority, topic ? &topic->Priority : nullptr, &rectPriority},
        {shown.ShowStage, topic ? &topic->Stage : nullptr, &rectStage},
    };
    // The table's order is the order on screen. Each part begins where the one before ended; a
    // part that reaches the limit is cut there, and those after it get an empty rectangle and
    // aren't drawn.
    for (const auto& part : parts) {
        if (!part.shown || !part.text || part.text->empty())
            continue;
        *part.rect = RECT{x, line.top, std::min(x + textWidth(*part.text) + 6, limit), line.bottom};
        x = part.rect->right;
    }
}

void TopicPainter::paint(vcl::TCanvas& target, const RECT& rect, GridCellData* cellData, bool hasPicture)
{
    canvas = &target;
    cell = cellData;
    // Dropped before layout(), which sizes the picture's room by this pointer.
    if (!hasPicture)
        picture = nullptr;
    if (!topic) {
        cellRect = rect;
        paintNoTopic();
        return;
    }
    const int width = rect.right - rect.left;
    layout(rect, [&target, width](const std::wstring& text) {
        return target.TextWidth(oneLine(text, charactersPerLine(target, width)));
    });
    paintBackground();
    paintPicture();
    if (!options.switches.ShowOnlyImages)
        paintTexts();
}

void TopicPainter::paintBackground()
{
    const int w = cellRect.right - cellRect.left;
    const int h = cellRect.bottom - cellRect.top;
    vcl::TColor fill = vcl::clWhite;
    vcl::TColor line = vcl::clSilver;
    // Without cell data the white and silver stay. Focus is tested before selection, so a cell
    // with both flags gets the focus colour.
    if (cell) {
        fill = cell->textElem.background;
        if (cell->grid) {
            const KS_Colors& colours = cell->grid->Colors;
            line = colours.color(KS_Colors::LineColor);
            if (cell->hasFlags(gcfFocused))
                fill = colours.color(KS_Colors::FocusGradientMid);
            else if (cell->hasFlags(gcfSelected))
                fill = colours.color(KS_Colors::SelGradientLo);
        }
    }
    canvas->Brush.setStyle(vcl::bsSolid);
    canvas->Brush.setColor(fill);
    canvas->FillRect(RECT{0, 0, w + 1, h});
    canvas->Pen.setColor(line);
    canvas->MoveTo(0, h);
    canvas->LineTo(w + 1, h);
}

void TopicPainter::paintNoTopic()
{
    paintBackground();
    canvas->Font.setSize(options.FontSize);
    canvas->Font.setStyle(vcl::fsItalic);
    canvas->Brush.setStyle(vcl::bsClear);
    RECT r{0, 0, cellRect.right - cellRect.left, cellRect.bottom - cellRect.top};
    canvas->DrawText(options.noTopicsText, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    canvas->Brush.setStyle(vcl::bsSolid);
}

void TopicPainter::paintPicture()
{
    if (!picture || picture->width() <= 0 || picture->height() <= 0)
        return;
    const int rw = rectPicture.right - rectPicture.left;
    const int rh = rectPicture.bottom - rectPicture.top;
    if (rw <= 0 || rh <= 0)
        return;
    const double iw = picture->width(), ih = picture->height();
    // The larger ratio makes both sides fit. In a room of 144 × 100, a 1440 × 800 picture has the
    // ratios 10 and 8; s = 10 gives 144 × 80, drawn 10 below the top. A picture smaller than its
    // room has s below 1 and is enlarged.
    const double s = std::max(iw / rw, ih / rh);
    int dw = static_cast<int>(iw / s), dh = static_cast<int>(ih / s);
    int sw = picture->width(), sh = picture->height();
    // Rounding never lets the drawn picture overflow: the excess is cut
    // from the source's right or bottom.
    if (dw > rw) {
        sw = static_cast<int>(rw * s);
        dw = rw;
    }
    if (dh > rh) {
        sh = static_cast<int>(rh * s);
        dh = rh;
    }
    // A very narrow picture can shrink to nothing: 1 × 10000 in a height of 100 has s = 100 and so
    // a width of 0.
    if (dw <= 0 || dh <= 0)
        return;
    const int x = rectPicture.left + (rw - dw) / 2;
    const int y = rectPicture.top + (rh - dh) / 2;
    const uint32_t* pixels = picture->keptPixels();
    // The kept pixels are copied one to one, so this way is open only when nothing is scaled or
    // cut.
    if (pixels && sw == dw && sh == dh && dw == picture->width() && dh == picture->height()) {
        drawPixels(*canvas, pixels, x, y, dw, dh);
        return;
    }
    if (vcl::TBitmap* bitmap = decodedPictures().of(*picture, SIZE{sw, sh}, SIZE{dw, dh}))
        canvas->Draw(x, y, *bitmap);
}

void TopicPainter::paintTexts()
{
    const CardSwitches& shown = options.switches;
    const vcl::TColor cellText = cell ? cell->textColor() : vcl::clBlack;
    const vcl::TColor secondary = options.secondaryTextColour();
    canvas->Brush.setStyle(vcl::bsClear);
    auto text = [this](RECT r, const std::wstring& t, int size, vcl::TFontStyles style, vcl::TColor colour,
                       UINT align = DT_LEFT) {
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        canvas->Font.setSize(size);
        canvas->Font.setStyle(style);
        canvas->Font.setColor(colour);
        // One line of what fits: a text read from a file may be megabytes.
        const std::wstring line = oneLine(t, charactersPerLine(*canvas, r.right - r.left));
        canvas->DrawText(line, r, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    };
    text(rectTitle, topic->Title, 10, vcl::fsBold, cellText);
    if (shown.ShowDescription)
        text(rectDescription, topic->Description, options.FontSize, 0, cellText);
    if (shown.ShowAuthor)
        text(rectAuthor, topic->CreationAuthor, options.FontSize, 0, secondary);
    if (shown.ShowDate)
        text(rectDate, vcl::dateTimeText(topic->CreationDate), options.FontSize, vcl::fsItalic, secondary);
    if (shown.ShowStatus)
        text(rectStatus, topic->TopicStatus, options.FontSize, 0, kBlue);
    if (shown.ShowType)
        text(rectType, topic->TopicType, options.FontSize, 0, RGB(215, 120, 0));
    if (shown.ShowStage)
        text(rectStage, topic->Stage, options.FontSize, 0, RGB(0, 128, 0));
    if (shown.ShowPriority)
        text(rectPriority, topic->Priority, options.FontSize, 0, RGB(255, 0, 0));
    if (shown.ShowLabels)
        text(rectLabels, topic->labelsText(), options.FontSize, 0, secondary);
    if (!topic->comments.empty() && rectCommentCount.right > rectCommentCount.left) {
        // The number right-aligned, the speech bubble left of it: an image,
        // as a font without the emoji would draw it as a box.
        const std::wstring name = canvas->Font.Name();
        const std::wstring number = std::to_wstring(topic->comments.size());
        canvas->Font.setName(L"Arial Black");
        text(rectCommentCount, number, options.FontSize, vcl::fsBold, kBlue, DT_RIGHT);
        if (options.countImages) {
            // Measured after text() has set the number's size and style, so the width is that of
            // the number as drawn. With the right edge at 300, a number 9 wide and an icon 16
            // wide, x is 300 − 9 − 2 − 16 = 273. The icon doesn't start left of the count's
            // rectangle.
            const int x = std::max<int>(rectCommentCount.left,
                                        rectCommentCount.right - canvas->TextWidth(number) - kCountIconGap -
                                            options.countImages->Width);
            const int y = (rectCommentCount.top + rectCommentCount.bottom - options.countImages->Height) / 2;
            options.countImages->Draw(*canvas, x, y, options.countImageIndex);
        }
        // text() sets size, style and colour but not the font's name, so later texts would come
        // out in Arial Black without this.
        canvas->Font.setName(name);
    }
    canvas->Brush.setStyle(vcl::bsSolid);
}
