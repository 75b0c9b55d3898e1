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

// Draws one row of the comments grid: the wide cell with the comment's text
// and its footer (who wrote and changed it, and when), and the narrow cell
// with an icon. Made for one cell; the canvas's origin is the cell's corner.
struct CommentPainter {
    // Set by the topics window; a null list draws nothing.
    static int FontSize;
    static vcl::TImageList* footerImages;
    static int footerImageIndex;
    static vcl::TImageList* commentImages;
    static int commentImageIndex;
    static vcl::TImageList* documentImages;
    static int documentImageIndex;

    explicit CommentPainter(Comment* comment) : comment(comment) {}

    void paint(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    void paintIcon(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    // Where the comment's text lies in the cell; the in-place editor goes there.
    RECT textRect(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell);
    // The height a row needs for the comment's text in a grid `width` wide.
    int rowHeight(vcl::TCanvas& canvas, int width);

    Comment* comment = nullptr; // not owned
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
