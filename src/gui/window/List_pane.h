// The topics window's list pane: the topics as cards in a grid, their count,
// the search box and what it searches in, the sort and show menus, the
// cards' pictures, adding and removing topics, and which topic is current.
#pragma once

#include "gui/painters/Card_pictures.h"
#include "gui/painters/Topic_card_painter.h"
#include "gui/window/Filter.h"
#include "model/Topic_picture.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KS_Panel;
class KS_common_grid;
class KS_custom_button;
class ModalSteps;
class PictureDecoder;
class Plugin;
class Topic;
class ListMenus;
class TdxBarButton;
class TdxBarItem;
class TdxBarManager;
class TdxRibbon;
enum class SortColumn : int32_t;
enum class SortType : int32_t;
struct CommandAvailability;
struct GridCellData;

namespace png {
class PngImage;
}

namespace vcl {
class TCanvas;
class TCustomEdit;
class TImageList;
class Window;
} // namespace vcl

class ListPane {
public:
    // What the pane needs of the window around it.
    class Host {
    public:
        virtual Plugin& plugin() = 0;
        virtual void commitPendingEdit() = 0;
        // Whether an editor of the details or the comments is open.
        virtual bool editOpen() = 0;
        // The editors hidden before the rows change under them.
        virtual void hideEditors() = 0;
        // The current topic was set, to another one or the same again: the
        // other panes show it.
        virtual void showCurrentTopic(bool selectLastComment) = 0;
        virtual void showTopicPicture() = 0;
        virtual void clearPicture() = 0;
        // The window's way to run a modal step (Modal_step.h).
        virtual ModalSteps& modalSteps() = 0;
        // Whether new views are made for the sibling tool.
        virtual bool viewsForSibling() = 0;
        virtual void updateCommands() = 0;
        // The picture-only switch changed: the window is laid out again.
        virtual void imagesOnlyChanged() = 0;

    protected:
        ~Host() = default;
    };

    // Makes the pane on the left of `window`, which owns its controls and is
    // the parent of its dialogs. `smallImages` holds the clear-filter cross
    // and the cards' comment bubble, `buttonImages` the pictures of the other
    // buttons.
    ListPane(vcl::Window& window, Host& host, vcl::TImageList* smallImages, vcl::TImageList* buttonImages);
    ~ListPane();
    ListPane(const ListPane&) = delete;
    ListPane& operator=(const ListPane&) = delete;

    // The show, sort and search-in menus and the list's own menu, in the
    // window's bar manager.
    void createMenus(TdxBarManager* manager);
    // The list's menu: the window's `items`, then removing the topic.
    void linkListMenu(const std::vector<TdxBarItem*>& items);
    // The menus open from their buttons and the list, styled by `ribbon`.
    void attachPopups(TdxRibbon* ribbon);
    void setTexts();
    // The grid's columns; then its events and the pane's commands.
    void initGrid();
    void connect();

    // The pane's panel and the parts of it the window lays out and colours.
    KS_Panel* panel() const { return panelTopics; }
    KS_Panel* captionPanel() const { return panelTopicsText; }
    KS_Panel* searchPanel() const { return panelSearch; }
    KS_Panel* buttonBar() const { return panelTopicButtons; }
    KS_common_grid* grid() const { return gridTopics; }

    // ---- The list
    // The topic whose details and comments are shown; null for none.
    Topic* current() const { return currentTopic; }
    // The topics that pass the filter, in the list's order.
    const std::vector<Topic*>& topics() const { return filter.topics; }
    // Entry `row` of the filtered list (-1: the grid's current row); null outside it.
    Topic* topicAt(int row) const;
    // Sorts and filters the document's topics again and shows them; the
    // current topic stays current, with its current comment, while it passes. `onlyTheSearch`: nothing
    // but the search changed since the last refresh, so a list sorted by this
    // pane keeps its order without being checked again.
    void refresh(bool selectLastComment, bool onlyTheSearch = false);
    // Makes the topic current and its card the grid's row; false when it is
    // not in the list.
    bool select(Topic* topic);
    // The document is about to go: no row, no current topic, no picture
    // left of it.
    void forget();
    // Cards with pictures are as tall as the list is wide.
    void updateCardHeight();
    void enableCommands(const CommandAvailability& available);

    // ---- The search and the order, as the settings keep them
    const SearchFields& searchIn() const { return filter.searchIn; }
    SortColumn sortedBy() const;
    SortType sortDirection() const;
    // Before the first refresh, which sorts and searches by them.
    void restore(const SearchFields& searchIn, SortColumn sortBy, SortType direction);

    // ---- Picture-only mode: the buttons without captions, the search box
    // without its clear button and the pane `width` pixels wide.
    void applyImagesOnly(bool imagesOnly, int width);

    // ---- The cards
    std::wstring topicHint(Topic* topic) const;
    void gridTopicsMouseMove(int x, int y);
    // The cards' pictures as they are drawn.
    CardPictures& pictures() { return cardPictures; }
    // What the cards show and with what; the show menu flips its switches.
    CardOptions& cards() { return cardOptions; }
    const CardOptions& cards() const { return cardOptions; }
    // Pictures too large to decode in a paint are decoded by `decoder`; the
    // cards are painted again as they come.
    void useDecoder(std::shared_ptr<PictureDecoder> decoder);
    // The picture `known` gives (a picture rule as far as its verdicts are
    // known, as knownPictureOfTopic), each stream it still needs a verdict
    // for decoded as a card with pictures decodes it: at once when small,
    // else away from the window. False while such a decode is under way:
    // once it came, the card height, the picture pane and the commands are
    // worked out again.
    using KnownPicture = std::function<bool(TopicPicture&, const vcl::MemoryStream*&)>;
    bool judgedPicture(const KnownPicture& known, TopicPicture& picture);
    // The switches of the show, sort and search-in menus as they open.
    void popupViewSettingsOnPopup();

private:
    void commitPendingEdit() { host.commitPendingEdit(); }
    void showCurrentTopic(bool selectLastComment) { host.showCurrentTopic(selectLastComment); }
    void showTopicPicture() { host.showTopicPicture(); }
    void updateCommands() { host.updateCommands(); }
    void setCurrentTopicFromRow(int row, bool selectLastComment);
    // After a refresh: the topic, when it is still listed, stays current
    // and is shown again; false when it is not listed.
    bool keepCurrent(Topic* topic);
    // The list's row moved to the topic, nothing else told; the row, or -1
    // when the topic is not listed.
    int moveRowTo(const Topic* topic);
    void updateTopicCount();
    void updateIssueServerButton();
    void gridTopicsOnSelectCell(int column, int row, bool& canSelect);
    void gridTopicsOnCellData(GridCellData& cell);
    void gridTopicsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                        bool& defaultDrawing);
    void gridTopicsOnClick();
    void gridTopicsOnDblClick();
    void buttonAddTopicClick();
    void buttonRemoveTopicClick();
    // Deletes the topic from the document and the list; another becomes current.
    void removeTopic(Topic* topic);
    void connectSearchAndMenus();
    void editSearchOnChange();
    void editSearchOnKeyDown(WORD& key, unsigned shift);
    void editSearchOnKeyPress(wchar_t& key);
    void buttonClearFilterOnClick();
    void buttonFilterOnClick();
    void buttonFilterSelectAllOnClick();
    void buttonHideClosedOnClick();
    void buttonSortByOnClick(TdxBarButton* sender);
    // Flips one card switch (picture-only lays the window out again).
    void buttonShowOnClick(TdxBarButton* sender);
    void readSearchInButtons(bool all, bool value);
    void updateSearchInButtons();
    void updateSortButtons();
    // Each card's picture at the size of its box: the picture of the topic
    // (pictureOfTopic), decoded once and kept in the card pictures, without
    // the rule decoding on this thread; `coming` while it is being decoded.
    png::PngImage* cardPicture(const Topic* topic, SIZE box, bool& coming);
    // judgedPicture at the cards' `box`; `held` keeps its decode asked
    // whatever the cards ahead.
    bool judged(const KnownPicture& known, SIZE box, bool held, TopicPicture& picture);
    // The box of a card's picture, in a list whose cards have pictures.
    SIZE pictureCardBox() const;
    // A verdict the window waited for came.
    void verdictCame();
    void decodeCardsAhead();

    vcl::Window& window;
    Host& host;
    Plugin* plugin;
    Filter filter;
    Topic* currentTopic = nullptr;
    // Set when the grid moved to another card, which asked for its newest
    // comment; the click that ends the move leaves that comment current.
    bool movedToCard = false;
    int sortColumn = 0;
    int sortOrder = 0;
    // The document, its topic count and the column and direction of the
    // last sort this pane asked for.
    struct LastSort {
        const void* file = nullptr;
        int32_t count = -1;
        int column = -1;
        int order = -1;
        bool operator==(const LastSort& o) const
        {
            return file == o.file && count == o.count && column == o.column && order == o.order;
        }
    };
    LastSort lastSort;
    void sortTopics();
    CardPictures cardPictures;
    CardOptions cardOptions;
    // Set while the card height, the pane or the commands wait for a verdict.
    bool awaitingVerdict = false;

    KS_Panel* panelTopics = nullptr;
    KS_Panel* panelTopicsText = nullptr;
    KS_Panel* panelSearch = nullptr;
    vcl::TCustomEdit* editSearch = nullptr;
    KS_custom_button* buttonFilter = nullptr;
    KS_custom_button* buttonClearFilter = nullptr;
    KS_common_grid* gridTopics = nullptr;
    KS_Panel* panelTopicButtons = nullptr;
    KS_custom_button* buttonAddTopic = nullptr;
    KS_custom_button* buttonRemoveTopic = nullptr;
    KS_custom_button* buttonSort = nullptr;
    KS_custom_button* buttonViewSettings = nullptr;

    std::unique_ptr<ListMenus> menus;
};
