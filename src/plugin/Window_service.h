// What the plugin asks of its own windows: the topics window and the colour
// form. The windows implement it, so that the plugin never reaches them
// itself; they serve it unless a replacement is installed.
#pragma once

#include <windows.h>

#include <cstdint>

class Plugin;
class Topic;

class WindowService {
public:
    virtual ~WindowService() = default;

    // The topics window (the exported _frm_topics).
    virtual bool topicsWindowExists() = 0;
    // Makes the window for the plugin, not shown yet; errors pass to the caller.
    virtual void createTopicsWindow(Plugin& plugin) = 0;
    // Deletes the window when it exists and forgets it.
    virtual void destroyTopicsWindow() = 0;
    virtual HWND topicsWindowHandle() = 0;
    // Re-sorts, re-filters and re-fills the topic list; with the flag the last
    // comment of the selected topic is selected afterwards.
    virtual void refreshTopics(bool selectLastComment) = 0;
    // False when the topic is not in the filtered list.
    virtual bool selectTopic(Topic* topic) = 0;
    virtual bool topicsWindowVisible() = 0;
    virtual bool topicsWindowMinimized() = 0;
    virtual void showTopicsWindow() = 0;
    virtual void restoreTopicsWindow() = 0;
    virtual void bringTopicsWindowToFront() = 0;
    virtual void applyHostColors() = 0;
    // The container is about to be replaced: the window lets go of its
    // topics, comments and pictures.
    virtual void forgetTopics() = 0;
    // Stores what an open editor of the window holds, into the topic or
    // comment it was opened on, and closes it; the host is told of the
    // change. Run before the document is saved, exported, closed or dropped.
    virtual void commitPendingEdit() {}
    // The open topics are about to change under an open editor of the
    // window (another plugin removes its topics, the issue server sends
    // topics back): the editor closes while they are all there, and the
    // next commit stores what it holds into what it was opened on, found
    // again, or tells the person why it cannot.
    virtual void holdPendingEdit() {}

    // The colour form (the exported _frm_color): deleted when it exists.
    virtual void destroyColorForm() = 0;
    // The dialogs of the ribbon's commands still open (the user dialog):
    // deleted, which ends their loops; their commands find them gone.
    virtual void destroyCommandDialogs() {}

    // Runs the colour form's colour dialog, making the form on first use;
    // true with the chosen VCL colour (red in the lowest byte) when the user
    // confirmed. Without the form nothing is shown and the choice is cancelled.
    virtual bool chooseColor(Plugin& plugin, uint32_t& color);
    // Runs the user dialog modally: it starts with `editEverything` and stores
    // the name mode and custom name in user.cfg on OK. Answers its modal
    // result (1 for OK) with the dialog's edit-everything state in
    // `editEverything`; without the dialog nothing is shown and it answers 0.
    virtual int showUserDialog(Plugin& plugin, bool& editEverything);
};

// The installed service; the plugin's own windows while none is installed.
WindowService& windowService();
// Installs a replacement (null brings the plugin's own windows back);
// answers the one it replaces, null for the plugin's own windows.
WindowService* setWindowService(WindowService* replacement);

// The plugin's own windows, made by the windows' unit.
WindowService& ownWindows();
