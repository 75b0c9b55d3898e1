// The topic card painter: one card of the topics window's list drawn into one
// grid cell, as the list's card options say.
#pragma once

#include "gui/painters/Card_switches.h"

#include <windows.h>

#include <functional>
#include <string>

class Topic;
struct GridCellData;
namespace png {
class PngImage;
}
namespace vcl {
class TCanvas;
class TImageList;
} // namespace vcl

// What the cards of one list show and with what: its switches and the
// resources of the window that draws it. Each list has its own.
struct CardOptions {
    CardSwitches switches;
    // The host's controls are grey (RGB 193, 193, 193).
    bool grayBackground = false;
    // Shown in the list when no topic passes the filter.
    std::wstring noTopicsText;
    // Point size of every card text but the title.
    int FontSize = 8;
    // The comment count's speech bubble; a null list draws the number alone.
    vcl::TImageList* countImages = nullptr;
    int countImageIndex = -1;

    // The grey of the secondary texts (author, date, labels, modified), or
    // black on the host's grey background, where that grey would not read.
    COLORREF secondaryTextColour() const;
    // Whether any of type, status, priority and stage is shown.
    bool statusLineShown() const;
};

struct TopicPainter {
    // Picture width per cell height, least card height per list width (see
    // pictureWidthFor and minCardHeightFor for the products).
    static constexpr double pictureWidthFactor = 1.45;
    static constexpr double minHeightFactor = 0.35;

    // The width of a text on one line, as the canvas measures it.
    using TextWidth = std::function<int(const std::wstring&)>;

    // None is owned; the options outlive the painter, topic and picture may
    // be null.
    TopicPainter(const CardOptions& options, Topic* topic, png::PngImage* picture);

    // The card into the cell (0, 0, W, H) of the canvas.
    void paint(vcl::TCanvas& canvas, const RECT& cellRect, GridCellData* cell, bool hasPicture);
    // The height of every card row for a list `listWidth` wide.
    static int cardHeight(const CardOptions& options, int listWidth, bool anyPicture);
    // The same for a measured height of one text line.
    static int cardHeightFor(const CardOptions& options, int textHeight, int listWidth, bool anyPicture);
    // The part rectangles for the cell; texts measured by `textWidth`.
    void layout(const RECT& cellRect, const TextWidth& textWidth);

    const CardOptions& options;
    Topic* topic;
    png::PngImage* picture;
    // The picture is being decoded: its room is kept empty, so the texts do
    // not move when it comes.
    bool pictureComing = false;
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
