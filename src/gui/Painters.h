// The topic card painter: one card of the topics window's list drawn into one
// grid cell. The switches are the live values while the window runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class Topic;
struct GridCellData;
namespace dx {
class PngImage;
}
namespace vcl {
class TCanvas;
class TImageList;
} // namespace vcl

struct TopicPainter {
    static bool ShowOnlyImages;
    static bool ShowDescription;
    static bool ShowAuthor;
    static bool ShowDate;
    static bool ShowStatus;
    static bool ShowType;
    static bool ShowStage;
    static bool ShowPriority;
    static bool ShowLabels;
    static bool grayBackground;
    // Shown in the list when no topic passes the filter.
    static std::wstring noTopicsText;
    // Point size of every card text but the title.
    static int FontSize;
    // The comment count's speech bubble, set by the topics window; a null
    // list draws the number alone.
    static vcl::TImageList* countImages;
    static int countImageIndex;
    // Picture width per cell height, least card height per list width (see
    // pictureWidthFor and minCardHeightFor for the products).
    static constexpr double pictureWidthFactor = 1.45;
    static constexpr double minHeightFactor = 0.35;

    // The width of a text on one line, as the canvas measures it.
    using TextWidth = std::function<int(const std::wstring&)>;

    // Neither is owned; either may be null.
    TopicPainter(Topic* topic, dx::PngImage* picture);

    // The card into the cell (0, 0, W, H) of the canvas.
    void paint(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell, bool hasPicture);
    // The height of every card row for a list `listWidth` wide.
    static int cardHeight(int listWidth, bool anyPicture);
    // The same for a measured height of one text line.
    static int cardHeightFor(int textHeight, int listWidth, bool anyPicture);
    // The part rectangles for the cell; texts measured by `textWidth`.
    void layout(const RECT& cellRect, const TextWidth& textWidth);

    Topic* topic;
    dx::PngImage* picture;
    vcl::TCanvas* canvas = nullptr;
    RECT cellRect{};
    GridCellData* cell = nullptr;
    RECT rectPicture{}, rectTitle{}, rectDescription{}, rectAuthor{}, rectDate{}, rectCommentCount{};
    RECT rectStatus{}, rectType{}, rectStage{}, rectPriority{}, rectLabels{};

private:
    void layoutStatusLine(const RECT& line, const TextWidth& textWidth);
    void paintBackground();
    void paintNoTopic();
    void paintPicture();
    void paintTexts();
};

// trunc(n × 1.45) and trunc(n × 0.35) as the cards have them: the factors
// have no exact binary form, so a whole product comes out one lower.
int pictureWidthFor(int height);
int minCardHeightFor(int listWidth);

// ---- The topics window's button painters
// They paint every KS_custom_button of the plugin while installed; the
// button draws its own image and caption over them.
#include "platform/vcl/Colors.h"

#include <windows.h>

class KS_custom_button;
namespace vcl {
class TCanvas;
}

// Where the down arrow of a menu button goes: centred in the drop-down strip
// (DropDownWidth along the right edge, or the bottom edge when Vertical),
// 5 × 4 pixels.
RECT dropDownArrowRect(const RECT& client, int dropDownWidth, bool vertical);
// The arrow, hot while the mouse is over the drop-down part.
void paintDropDownArrow(KS_custom_button& button, vcl::TCanvas& canvas);
// Nothing but the arrow of a button that opens a menu.
void paintButtonNormal(KS_custom_button& button, vcl::TCanvas& canvas);
// The button filled with the hover (or pressed) colour, then the arrow.
void paintButtonHover(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor hoverColour);
void paintButtonDown(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor downColour);

// ---- The comment cell painter

#include <windows.h>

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
