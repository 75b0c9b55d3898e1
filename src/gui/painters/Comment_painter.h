// The comment cell painter.
#pragma once

#include <windows.h>

#include <string>

class Comment;
struct GridCellData;
namespace vcl {
class TCanvas;
class TImageList;
} // namespace vcl

// The font and icons of one comments grid's cells, set by the window that
// owns the grid; a null list draws nothing.
struct CommentStyle {
    int FontSize = 8;
    vcl::TImageList* footerImages = nullptr;
    int footerImageIndex = -1;
    vcl::TImageList* commentImages = nullptr;
    int commentImageIndex = -1;
    vcl::TImageList* documentImages = nullptr;
    int documentImageIndex = -1;
};

// Draws one row of the comments grid: the wide cell with the comment's text
// and its footer (who wrote and changed it, and when), and the narrow cell
// with an icon. Made for one cell; the canvas's origin is the cell's corner.
struct CommentPainter {
    // Neither is owned; the style outlives the painter.
    CommentPainter(const CommentStyle& style, Comment* comment) : style(style), comment(comment) {}

    void paint(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    void paintIcon(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    // Where the comment's text lies in the cell; the in-place editor goes there.
    RECT textRect(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    // The height a row needs for the comment's text in a grid `width` wide.
    int rowHeight(vcl::TCanvas& canvas, int width);

    const CommentStyle& style;
    Comment* comment = nullptr;
    vcl::TCanvas* canvas = nullptr;
    RECT cell{0, 0, 0, 0};
    GridCellData* data = nullptr;
    RECT text{0, 0, 0, 0};
    RECT footer{0, 0, 0, 0};
    POINT footerIcon{0, 0};

private:
    void prepare(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    void paintBackground();
};

// The rectangles of a comment cell W x H whose footer line is h high.
struct CommentLayout {
    RECT text;
    RECT footer;
    POINT footerIcon;
};
CommentLayout commentLayout(int width, int height, int lineHeight);

// The modified line as it fits a cell `width` wide, by an estimate of 12
// pixels per character: shortened with "..." or, when too little would be
// left, empty (not drawn). Never cut inside a surrogate pair.
std::wstring fitModifiedLine(const std::wstring& line, int width);
