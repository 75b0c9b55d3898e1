// The pictures of the topics window's three image lists: simple drawings of
// our own at the indexes the window and its menus use.
#include "gui/Gui_topics.h"

#include "platform/vcl/Image_list.h"

#include <cmath>
#include <vector>

namespace {

// Draws small pictures in code and gathers them into image lists with sides of 16, 20 and 32
// pixels. Each Shape names a drawing that draw() makes on a Picture, with coordinates given as
// fractions of the side, so one shape can be drawn at different sizes. fill() adds the pictures in
// the order of its list, and a picture's position there is the index that buttons pass.
// createImageLists() must run before a button or the bar manager is given one of the lists.
enum class Shape { Dot, Cross, Page, Down, Up, Eye, Swap, Plus, Minus, Gear, Lines, Note, UpDown, Funnel, FunnelOff, Sheet };

// Pixels 0xAARRGGBB, premultiplied, drawn in a square of side `n`.
class Picture {
public:
    // A pixel starts as 0, which is fully transparent, so what a shape leaves undrawn lets the
    // background through.
    explicit Picture(int n) : n(n), pixels(static_cast<size_t>(n * n), 0) {}

    void put(int x, int y, uint32_t rgb)
    {
        // Pixels off the square are dropped. diagonal() needs this when n is below 5: n / 5 is
        // then 0, and i + 1 reaches n. The added alpha of FF makes the pixel opaque, so its colour
        // needs no premultiplying, and a later shape replaces an earlier one.
        if (x >= 0 && y >= 0 && x < n && y < n)
            pixels[static_cast<size_t>(y * n + x)] = 0xFF000000u | rgb;
    }
    void rect(double l, double t, double r, double b, uint32_t rgb)
    {
        // The left and top edges count, the right and bottom ones do not. With n = 20, 0.42 to
        // 0.58 is 8.4 to 11.6, so pixels 9, 10 and 11 are set.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (x >= l * n && x < r * n && y >= t * n && y < b * n)
                    put(x, y, rgb);
    }
    // Inside the circle of centre (cx, cy) and radius r, outside radius `hole`.
    void disc(double cx, double cy, double r, uint32_t rgb, double hole = -1)
    {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distances are measured from pixel centres, as fractions of the side. The default
                // hole of -1 lies below any distance, so a plain disc keeps its middle.
                const double d = std::hypot((x + 0.5) / n - cx, (y + 0.5) / n - cy);
                if (d <= r && d > hole)
                    put(x, y, rgb);
            }
    }
    // A triangle pointing down (or up) with its base from l to r.
    void triangle(double l, double r, double t, double b, bool down, uint32_t rgb)
    {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double fy = (y + 0.5) / n, fx = (x + 0.5) / n;
                if (fy < t || fy > b)
                    continue;
                // Depth is 0 at the base and 1 at the tip, and the half width shrinks with it. For
                // Down at n = 16, row 5 has fy 0.344, depth 0.109 and half width 0.267, which sets
                // pixels 4 to 11. b must be greater than t, as the height divides.
                const double depth = down ? (fy - t) / (b - t) : (b - fy) / (b - t);
                const double half = (r - l) / 2 * (1 - depth);
                if (std::fabs(fx - (l + r) / 2) <= half)
                    put(x, y, rgb);
            }
    }
    void diagonal(uint32_t rgb)
    {
        // Two strokes, each two pixels wide, mirror each other. At n = 16 the margin n / 5 is 3,
        // so i runs from 3 to 12.
        for (int i = n / 5; i < n - n / 5; ++i) {
            put(i, i, rgb);
            put(i + 1, i, rgb);
            put(n - 1 - i, i, rgb);
            put(n - 2 - i, i, rgb);
        }
    }

    int n;
    std::vector<uint32_t> pixels;
};

// Plain RGB without alpha, which put() adds.
constexpr uint32_t kBlue = 0x2B6CB0, kGreen = 0x2F855A, kRed = 0xC53030, kGrey = 0x4A5568, kPaper = 0xF7FAFC,
                   kAmber = 0xD69E2E;

Picture draw(Shape shape, int n)
{
    Picture p(n);
    switch (shape) {
    case Shape::Dot:
        p.disc(0.5, 0.5, 0.3, kGrey);
        break;
    case Shape::Cross:
        p.diagonal(kGrey);
        break;
    case Shape::Page:
    case Shape::Sheet:
        p.rect(0.2, 0.1, 0.8, 0.9, kGrey);
        // The smaller rectangle covers the grey one except for its rim. At n = 20 the outer one
        // spans 4 to 15 and the inner one 5 to 14, leaving an outline of one pixel.
        p.rect(0.25, 0.15, 0.75, 0.85, shape == Shape::Sheet ? kGreen : kPaper);
        p.rect(0.32, 0.3, 0.68, 0.36, shape == Shape::Sheet ? kPaper : kGrey);
        p.rect(0.32, 0.5, 0.68, 0.56, shape == Shape::Sheet ? kPaper : kGrey);
        break;
    case Shape::Down:
        p.triangle(0.2, 0.8, 0.3, 0.7, true, kGrey);
        break;
    case Shape::Up:
        p.triangle(0.2, 0.8, 0.3, 0.7, false, kGrey);
        break;
    case Shape::Eye:
        p.disc(0.5, 0.5, 0.4, kBlue, 0.3);
        p.disc(0.5, 0.5, 0.15, kBlue);
        break;
    case Shape::Swap:
        p.triangle(0.1, 0.5, 0.15, 0.5, false, kBlue);
        p.triangle(0.5, 0.9, 0.5, 0.85, true, kGreen);
        break;
    case Shape::Plus:
        p.rect(0.15, 0.42, 0.85, 0.58, kGreen);
        p.rect(0.42, 0.15, 0.58, 0.85, kGreen);
        break;
    case Shape::Minus:
        p.rect(0.15, 0.42, 0.85, 0.58, kRed);
        break;
    case Shape::Gear:
        p.disc(0.5, 0.5, 0.42, kGrey, 0.2);
        break;
    case Shape::Lines:
        for (double t : {0.2, 0.45, 0.7})
            p.rect(0.15, t, 0.85, t + 0.1, kGrey);
        break;
    case Shape::Note:
        p.rect(0.1, 0.15, 0.9, 0.7, kAmber);
        p.triangle(0.2, 0.45, 0.7, 0.9, true, kAmber);
        break;
    case Shape::UpDown:
        p.triangle(0.1, 0.5, 0.2, 0.5, false, kGrey);
        p.triangle(0.5, 0.9, 0.5, 0.8, true, kGrey);
        break;
    case Shape::Funnel:
    case Shape::FunnelOff:
        // The stem starts at 0.5, above the cone's tip at 0.6. The cone's half width there is
        // about 0.089, just over the stem's 0.08, so the two join without a step.
        p.triangle(0.1, 0.9, 0.15, 0.6, true, kBlue);
        p.rect(0.42, 0.5, 0.58, 0.9, kBlue);
        if (shape == Shape::FunnelOff)
            p.disc(0.78, 0.78, 0.18, kRed);
        break;
    }
    return p;
}

void fill(vcl::TImageList& list, std::initializer_list<Shape> shapes)
{
    for (Shape shape : shapes) {
        // The picture takes its side from the list's Width, so makeList() has to set that before
        // fill() runs.
        const Picture p = draw(shape, list.Width);
        list.addPremultiplied(p.pixels.data(), p.n, p.n);
    }
}

vcl::TImageList* makeList(vcl::TComponent* owner, const wchar_t* name, int side)
{
    auto* list = new vcl::TImageList(owner);
    list->Name = name;
    list->Width = side;
    list->Height = side;
    return list;
}

} // namespace

void Tfrm_topics::createImageLists()
{
    images = makeList(this, L"images", 16);
    // 0 clear filter, 1 comment footer, 7 and 8 the sort marks (descending, ascending).
    fill(*images, {Shape::Cross, Shape::Page, Shape::Dot, Shape::Dot, Shape::Dot, Shape::Dot, Shape::Dot, Shape::Down,
                   Shape::Up});
    // The Dots at 2 and 7 hold places. Taking one out, or inserting a shape before the end, would
    // shift the later indexes, such as the 9 and 10 that createListPane() passes.
    imagesNormal = makeList(this, L"imagesNormal", 20);
    // 0 go to view, 1 replace view, 3 add, 4 remove, 5 snapshot and settings,
    // 6 view settings, 8 tooltip, 9 sort, 10 and 11 the filter's two states,
    // 12 documents, 13 Excel export.
    fill(*imagesNormal, {Shape::Eye, Shape::Swap, Shape::Dot, Shape::Plus, Shape::Minus, Shape::Gear, Shape::Lines,
                         Shape::Dot, Shape::Note, Shape::UpDown, Shape::Funnel, Shape::FunnelOff, Shape::Page,
                         Shape::Sheet});
    imagesLarge = makeList(this, L"imagesLarge", 32);
    // 0 comment, 1 document.
    fill(*imagesLarge, {Shape::Note, Shape::Page});
}
