// The topics window's views tool bar: going to the current topic's or
// comment's view, replacing it by the host's current view, annotating its
// snapshot, and the topic's 3-D label with its menu. The three view commands
// work on one target (viewTargetOf, Gui_topics_availability.h).
#pragma once

#include "gui/window/Modal_step.h"

#include <windows.h>

#include <optional>
#include <vector>

class KS_Panel;
class KS_custom_button;
class Comment;
class Plugin;
class Topic;
class TdxBarButton;
class TdxBarEdit;
class TdxBarItem;
class TdxBarManager;
class TdxBarSubItem;
class TdxRibbon;
class TdxRibbonPopupMenu;
struct CommandAvailability;

namespace vcl {
class TCheckBox;
class TImageList;
class TWinControl;
class Window;
} // namespace vcl

class ViewsPane {
public:
    // What the pane needs of the window around it.
    class Host {
    public:
        virtual Plugin& plugin() = 0;
        // The topic the commands work on; null for none.
        virtual Topic* shownTopic() = 0;
        virtual void commitPendingEdit() = 0;
        virtual void refreshTopics(bool selectLastComment) = 0;
        virtual void showTopicPicture() = 0;
        virtual void updateCommands() = 0;
        // The window's way to run a modal step (Modal_step.h).
        virtual ModalSteps& modalSteps() = 0;
        // A comment's view was replaced: its row's comment is current again
        // and shows its new picture.
        virtual void commentViewReplaced() = 0;

    protected:
        ~Host() = default;
    };

    // Makes the tool bar at the bottom of `parent`; the controls belong to
    // `window`, which is also the parent of the pane's dialogs.
    ViewsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* buttonImages);
    ViewsPane(const ViewsPane&) = delete;
    ViewsPane& operator=(const ViewsPane&) = delete;

    // The label's menu and the view items of the list's menu, in the
    // window's bar manager; the commands connected.
    void createMenus(TdxBarManager* manager);

    // Whether new views are made for the sibling tool.
    bool forSibling() const;
    // The sibling tool's box is shown only where the tool is.
    void showSiblingBox(bool shown);
    void enableCommands(const CommandAvailability& available);

    // Captions and hints from the window's text table.
    void setTexts();
    // The label's menu opens from its button, styled by `ribbon`.
    void attachPopups(TdxRibbon* ribbon);
    // The bar the window lays out and colours.
    KS_Panel* toolbar() const { return panelToolbar; }
    // The pane's items of the list's menu.
    std::vector<TdxBarItem*> listMenuItems() const;

private:
    Topic* currentTopic() const;
    void connectViewCommands();
    void buttonGotoViewOnClick();
    void buttonReplaceViewOnClick();
    void buttonEditSnapshotClick();
    void buttonSetPositionOnClick();
    void buttonRemoveTooltipOnClick();
    void buttonOriantationTopOnClick();
    void editCustomTitleOnCurChange();
    void buttonShowAllTooltipsClick();
    void buttonHideAllTooltipsClick();
    // The label menu's items follow the shown topic's label as it opens.
    void popupTooltipOnPopup();
    void subItemCustomTextOnPopup();
    // The topic the label's items change, found again; null when it is gone
    // or the user may not change it (the person is told once).
    Topic* labelTopic();
    // The label of `topic` changed: the host redraws it.
    void labelChanged(Topic* topic);

    vcl::Window& window;
    Host& host;
    Plugin* plugin;
    KS_Panel* panelToolbar = nullptr;
    KS_custom_button* buttonGotoView = nullptr;
    KS_custom_button* buttonReplaceView = nullptr;
    KS_custom_button* buttonTooltip = nullptr;
    KS_custom_button* buttonEditSnapshot = nullptr;
    vcl::TCheckBox* bimcollabView = nullptr;
    TdxRibbonPopupMenu* popupTooltip = nullptr;
    TdxBarButton* buttonSetPosition = nullptr;
    TdxBarButton* buttonBottom = nullptr;
    TdxBarSubItem* subItemCustomText = nullptr;
    TdxBarEdit* editCustomTitle = nullptr;
    TdxBarButton* buttonRemoveTooltip = nullptr;
    TdxBarButton* buttonShowAllTooltips = nullptr;
    TdxBarButton* buttonHideAllTooltips = nullptr;
    TdxBarButton* buttonMenuGotoView = nullptr;
    TdxBarButton* buttonMenuReplaceView = nullptr;
    TdxBarSubItem* buttonMenuTooltip = nullptr;
    // The target of the label's items while their menu is open.
    std::optional<ModalSteps::Held> labelStep;
};
