// The one plugin object: the ribbon, the model's topics and every flow.
#pragma once

#include "base/Guid.h"
#include "framework/Ks_plugin_base.h"
#include "model/Bitmap.h"
#include "model/Comments.h"
#include "model/Fileformat.h"
#include "model/Line.h"
#include "platform/Alive_token.h"
#include "platform/vcl/Hint_window.h"
#include "storage/Kept_entries.h"
#include "storage/Own_container.h"
#include "storage/Storage_host.h"
#include "storage/Vlf.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace xml {
class Node;
}

class ArchiveTopics;
class DefaultConfig;
class DocumentEntries;
class FileVLFReader;
class ImportReport;
class FileVLFWriter;
class KS_Panel;
class KS_standard_grid;
struct ProjectInfo;

// The current user: stamped on what the user makes; what others made is
// locked unless the user may edit everything.
struct User {
    std::wstring name = L"unknown"; // never empty
    bool editEverything = false;    // from the user dialog only, never stored
};

// Hints of the plugin's forms are drawn without the system's drop shadow.
class THintWindowNoShadow : public vcl::THintWindow {
public:
    UINT classStyle() const override { return vcl::THintWindow::classStyle() & ~UINT(CS_DROPSHADOW); }
};

// Ribbon button ids; 0 for a button that was not made.
struct RibbonButtons {
    int32_t topics = 0;
    int32_t newTopic = 0;
    int32_t user = 0;
    int32_t importExport = 0;
    int32_t load = 0;
    int32_t save = 0;
    // The issue-server buttons.
    int32_t loadBimcollab = 0;
    int32_t saveBimcollab = 0;
    int32_t updateBimcollab = 0;
    int32_t setColor = 0;
    int32_t custom = 0;
    int32_t original = 0;
    int32_t lastSelection = 0;
    int32_t defaultState = 0;
    int32_t replaceDefaultState = 0;
};

// The lines and bitmaps drawn into the 3-D view on every host draw.
struct ViewMarkup {
    std::vector<Line> lines;
    std::vector<Bitmap> bitmaps;
};

// The view the default-state button goes back to.
struct DefaultView {
    std::vector<uint8_t> viewState;
    ViewMarkup markup;
};

// The entries of the loaded project's container when it did not read (every
// sub-file of ours), else those kept beside a container before (under
// kUnreadContainerFolder), held on disk until the save. A project save
// writes a container that did not read back unchanged while no topic is
// open; once there are topics it writes them and keeps the old entries beside
// them under that folder. Cleared by the next model or project load.
struct KeptProject {
    KeptEntries entries;
    bool unread = false;
    // The entries could not be held: the names of those the load found, and
    // until they are held, no save writes over them.
    bool lost = false;
    std::optional<std::vector<std::wstring>> names;
};

class Plugin : public vcl_ks::PluginBase, public StorageHost {
public:
    explicit Plugin(HINSTANCE instance);
    ~Plugin() override;

    // What storage asks of the plugin; StorageHost says what each one does.
    HostHandle hostHandle() const override { return handle; }
    HWND boxOwner() const override;
    HWND hostWindowHandle() const override { return hostWindow; }
    std::wstring userName() const override { return m_user.name; }
    HostId allObjects() const override { return allObjectsId; }
    const std::vector<uint64_t>& modelObjectIds() const override { return m_objectIdCache; }
    std::wstring loadedIfcFileName() override;
    void collectProjectInfo(std::vector<ProjectInfo>& list) override;
    void getViewState(std::vector<uint8_t>& bytes) override;
    void setViewState(const std::vector<uint8_t>& bytes) override;
    void makeTopicViewpointFromViewState(Topic* topic, bool bimcollabView,
                                         ModelObjects* objects = nullptr) override;
    void makeCommentViewpointFromViewState(Topic* topic, Comment* comment, bool bimcollabView,
                                           ModelObjects* objects = nullptr) override;
    void makeTopicViewState(Topic* topic) override;
    void makeCommentViewState(Comment* comment) override;
    int32_t containerVersion() const override { return m_containerVersion; }
    void replaceView(Topic* topic, bool bimcollabView, bool newSnapshot) override;
    bool writeDocumentFile(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName,
                           ImportReport& report) override;
    bool writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName,
                            ImportReport& report) override;
    std::wstring documentSourceOf(const DocumentReference& reference) const override;
    // The plugin's version as the host reports it: four numbers joined by
    // ".", then " BETA" for a beta build.
    std::wstring pluginVersionText() override;

    // The host's events.
    int32_t api_version_minor() override;
    viewer::PluginInfo* get_plugin_info(viewer::PluginInfo* info) override;
    void on_plugin_load(int32_t handle, uint8_t flag, HWND hostWindow) override;
    void on_plugin_unload() override;
    void on_gui_colors_change() override;
    void on_button_click(int32_t id) override;
    bool on_model_load_v2(uint8_t flag) override;
    void on_model_save_v2() override;
    // The host closes the model or itself: an open edit of the topics window
    // is stored first, and the host told of it, so its save question knows.
    void on_model_clear() override;
    void on_main_form_close() override;
    // A click in the view while a label is being placed anchors the current
    // topic's label there; other selection changes are not the plugin's.
    void on_selection_change() override;
    // The labels of the topics, then the lines and bitmaps of the applied view.
    void on_draw() override;
    // Offers the new-topic button in the 3-D view's menu when the model has objects.
    void on_context_menu() override;
    // Requests of other plugins, answered in the record; from the issue-server
    // plugin: its answer waits in the command file.
    void on_plugin_message(const wchar_t* senderDll, viewer::PluginMessage* message) override;

    // --- the open document and what the window shows of it ---

    // The open topics; null before the load and after the unload.
    VLCommentFile* document() const { return m_commentFile.get(); }
    // The number of topics of the open document.
    size_t topicCount() const;
    // Replaces the open topics by an empty document for `path`.
    void openCommentFile(const std::wstring& path);
    // The file the open topics were opened from; empty for new topics.
    const std::wstring& documentName() const { return m_documentName; }
    // The topic the view and the issue-server update are about; not owned.
    Topic* currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(Topic* topic) { m_currentTopic = topic; }
    // The topics imported from the issue server, which it can update.
    const std::set<::Guid>& trackedTopicGuids() const { return m_trackedTopicGuids; }
    // Whether the open topics changed since they were opened or saved.
    bool isModified() const { return m_modified; }
    // The modified mark; the host learns of it only while there are topics.
    void setDataModified(bool flag);
    // Locks every topic and comment of the open container that the user may
    // not change: what others wrote, every comment before a locked one, and a
    // topic with a locked comment; nothing when the user may edit everything.
    void updateEditLocks();

    // New topics and comments, each with the view captured from the host when
    // a model is loaded (bimcollabView: the capture flag of the viewpoint).
    Topic* newTopic(bool bimcollabView);
    Comment* newComment(Topic* topic, bool bimcollabView);
    // Null, and nothing changed, without a topic (or comment) or a model, or
    // for a topic of another document.
    Viewpoint* captureCommentViewpoint(Topic* topic, Comment* comment, bool bimcollabView);
    // The host's picture of the view as a PNG, the stream positioned at its
    // end; null without model objects, without a view or when rendering fails.
    std::unique_ptr<vcl::MemoryStream> renderSnapshot();
    // The host's current view state kept for the topic or comment; false,
    // and nothing changed, when the host has none.
    bool captureTopicViewState(Topic* topic);
    bool captureCommentViewState(Comment* comment);
    // What the 3-D view draws besides the model from its next draw on: the
    // markup of the view gone to, which new views capture.
    const ViewMarkup& viewMarkup() const { return m_viewMarkup; }
    void showMarkup(ViewMarkup markup) { m_viewMarkup = std::move(markup); }
    // The view the default-state button goes back to, and taking the current
    // view as that view.
    const DefaultView& defaultView() const { return m_defaultView; }
    void restoreDefaultState();
    void replaceDefaultState();
    // The objects selected before the last colouring, and taking the host's
    // current selection as them.
    const std::vector<uint64_t>& lastSelection() const { return m_lastSelectionIds; }
    void rememberSelection();

    // Shows the view of the topic (or of its current comment) and makes it
    // the current topic.
    void gotoTopicView(Topic* topic);
    void gotoCommentView(Topic* topic);
    // The next click in the view places the topic's label.
    void beginTooltipPlacement(Topic* topic);
    // Whether the next click in the view places the current topic's label.
    bool placingTooltip() const { return m_tooltipPlacing; }
    void topicChanged(Topic* topic, bool go);
    void removeTooltip(Topic* topic);
    // The topic's label record; its texts are the plugin's own, so each call
    // overwrites the texts of the record before.
    void tooltipLabel(Topic* topic, viewer::Label& record);

    // --- the ribbon ---

    const RibbonButtons& buttons() const { return m_buttons; }
    // Enables the colour and default-state buttons when `disable` is false
    // and the model has objects, else disables them; then the topics button.
    void updateButtons(bool disable);
    // The topics button reads its text and the number of topics.
    void updateTopicsButton();
    void enableSaveButtons(bool enable);
    void enableUpdateButton(bool enable);
    // The issue-server buttons exist only for the 64-bit plugin beside a
    // running issue-server plugin.
    bool isX64PluginPath();
    bool isSiblingPresent();

    // --- the user, the settings and the host's colours ---

    void setUserName(const std::wstring& name);
    User currentUser() const { return m_user; }
    // The default value lists, read from default.cfg on first use (the data
    // folder is not known at DLL attach) and written back with the plugin's end.
    DefaultConfig& defaultConfig();
    std::wstring userConfigPath();
    std::wstring defaultConfigPath();
    bool isGrayBackground();
    bool isWhiteBackground();
    void applyHostColorsToGrid(KS_standard_grid& grid);
    void applyHostColorsToPanel(KS_Panel& panel);

    // --- files ---

    // BCF archives: the formats the open document can be saved in, all when
    // every viewpoint fits the loaded model, else only its own.
    std::vector<FileFormat> saveFormats();
    // BCF archives. Virtual so that tests can stand in for the archive code.
    // The import replaces the open topics only when the archive reads and
    // `confirmReplace` (when given) agrees; true when it did.
    virtual bool importBcf(FileVLFReader& reader, bool track, const std::function<bool()>& confirmReplace = nullptr);
    virtual bool exportBcf(FileVLFWriter& writer);
    // The open and save commands' work on a container file of our own, whose
    // entry names start with "remarkon\". A save that fails leaves the
    // previous file as it was.
    bool saveContainerFile(const std::wstring& path);
    void openContainerFile(const std::wstring& path);
    // Why a container did not read as a whole (see storage/Own_container.h).
    using ContainerFault = ::ContainerFault;
    // Reads a container of our own into a document of its own, with a working
    // folder of its own that moves into place when the document is adopted;
    // null, with the fault, when it did not read as a whole. Problems go to
    // `report`.
    std::unique_ptr<VLCommentFile> readContainerDetached(VLFReader& reader, const std::wstring& path,
                                                         ImportReport& report, ContainerFault* fault = nullptr);
    // comments.xml of the open document.
    void writeCommentsXml(vcl::MemoryStream& stream);

    // --- the issue-server exchange ---

    // Where the two plugins leave their commands for each other.
    std::wstring commandFilePath();
    // Writes the command file with exactly these bytes and tells the
    // issue-server plugin; false, after a message, when it could not be written.
    bool sendCommandFile(const std::string& content);
    // Writes the open document as a BCF archive at `bcfPath`, then the command
    // file, then tells the issue-server plugin; stops at the first failure.
    void sendSiblingCommand(const std::wstring& bcfPath, const std::wstring& command, const std::wstring& argument);
    // A missing file is no error; any other failure is shown, and the caller goes on.
    void removeTemporaryFile(const std::wstring& path);
    // The value lists of the extension schema that is the archive's first
    // entry; false when nothing could be read.
    bool loadExtensionsFromBcf(const std::wstring& path);
    // The value lists last had from the issue server, kept in the data folder.
    const std::wstring& recentExtensionsPath() const { return m_recentExtensionsPath; }
    void saveRecentExtensions();
    void loadRecentExtensions();
    // The lists go back to the defaults at the next load: the kept ones go.
    void forgetRecentExtensions();

protected:
    // The full path of the module that holds the plugin's code.
    virtual std::wstring ownModulePath() const;

private:
    // Tests set up and read, through this one class, the state that no
    // single command leaves: what a load, an import or a command left behind.
    friend class PluginTestAccess;

    // The ribbon.
    void createRibbon();
    void readUser();
    void setButtonTexts(int32_t id, const char* key, bool withHint);
    void setButtonImages(int32_t id, const char* imageKey);
    int32_t addMenuButton(int32_t parent, const char* key);
    void translateColorDialog();

    // The open document.
    // Makes `file` the open document in place of the open topics, as
    // openCommentFile does with an empty one; the window lets go of the old
    // topics first.
    void adoptCommentFile(std::unique_ptr<VLCommentFile> file);
    // An empty document for `path` with the default value lists, not yet open.
    std::unique_ptr<VLCommentFile> makeCommentFile(const std::wstring& path);
    // An empty document for `path`, as makeCommentFile makes it, whose
    // documents go into a working folder of its own until it is adopted.
    std::unique_ptr<VLCommentFile> makeDetachedCommentFile(const std::wstring& path);
    // The modified mark, told to the host whether or not topics are left
    // (the project file or document the host saves for them).
    void tellHostDataModified(bool flag);
    bool modelLoaded();

    // Views.
    Viewpoint* captureTopicViewpoint(Topic* topic, bool bimcollabView);
    // Tells the clash-detection plugin that the 3-D view has changed.
    void notifyClashPlugin();
    // Every viewpoint of the open topics, and every label, looks its host ids
    // up again on its next use: called whenever the host has loaded a model.
    void clearObjectIdCaches();

    // Our own container.
    // Writes every entry; false, after the box "message.SaveError", when a
    // step failed (what was written stays written).
    bool writeCommentsContainer(VLFWriter& writer);
    // Reads the entries into `document`, which the caller has just made
    // fresh; internal documents are extracted from `archivePath`, topic by
    // topic. Shows nothing: problems go to `report`, and a container that
    // does not read as a whole (a newer version, comments.xml cut short or
    // unreadable, any failure on the way) returns false with the fault. No
    // comments.xml at all reads as a container without topics.
    bool readCommentsContainer(VLFReader& reader, CommentFile& document, const std::wstring& archivePath,
                               ImportReport& report, ContainerFault& fault);
    // The error box of a fault, else the report's one box.
    void showReadOutcome(const ContainerFault& fault, const ImportReport& report, const std::wstring& path);

    // The host's project.
    // The project's topics in place of the open ones (after them when
    // `keep`); what there is to tell waits in `report` and `fault`.
    void loadProjectContainer(bool keep, ImportReport& report, ContainerFault& fault);
    // Copies the loaded project's sub-files into its hidden folder.
    void extractVlfFiles();

    // Runs `step` of a command (a dialog, a file dialog, a question, a
    // report), any of which lets the host's unload in: its result while the
    // plugin is still loaded after it, none once the plugin went, so that the
    // command does nothing more for it. A step that fails once the plugin went
    // gives none too: its failure is nobody's to handle or to tell.
    template <class Step>
    auto whileLoaded(Step&& step) -> std::optional<decltype(step())>
    {
        const AliveToken::Watch loaded = m_loadedSession->watch();
        try {
            auto result = step();
            if (!loaded)
                return std::nullopt;
            return result;
        } catch (...) {
            if (!loaded)
                return std::nullopt;
            throw;
        }
    }

    // Ribbon commands.
    void enableColorMenu();
    void colorSelection();
    void removeColorOfSelection();
    void forgetSelectionAfterColoring();
    void selectLastSelection();
    // False when the click must not end label placing.
    bool openDocumentCommand();
    bool saveDocumentCommand();
    // Writes the open topics into `name` in `format`; false, after a
    // message, when the file could not be written (the previous one stays).
    bool saveDocumentAs(const std::wstring& name, const FileFormat& format, HWND owner);
    // Reads the chosen file by its extension; false, after a message and with
    // the open topics kept, when the file cannot be read at all.
    bool readDocumentFile(const std::wstring& path, const std::wstring& modelPath);
    void userCommand();
    void loadFromIssueServer();
    void saveToIssueServer();
    void updateOnIssueServer();

    // Inter-plugin messages and the issue-server exchange.
    void readSiblingCommandFile();
    void importFromSibling(const std::wstring& path);
    void runPluginCommand(uint64_t senderId, viewer::PluginMessage& message);
    void refreshAfterPluginCommand();
    // Deletes the topics that the plugin with that id made.
    void removeTopicsOfPlugin(uint64_t pluginId);
    // One xs:simpleType of an extension schema into its value list; raises
    // for a type without a restriction or an enumeration without a value.
    void readExtensionRestrictions(const xml::Node& simpleType);
    // Reads again the markups of topics that are open, replacing each only
    // when its markup reads; then marks the data modified, relocks and
    // refreshes once.
    void reopenTopicsFromBcf(const std::wstring& path);
    // Every markup of the archive that reads, as a topic of `aside`, with the
    // open topic it replaces (null for one that was not open); the first
    // topic of a GUID is the one read. Problems go to `report`.
    std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> readTopicsAgain(ArchiveTopics& topics,
                                                                          VLCommentFile& aside,
                                                                          DocumentEntries& documents,
                                                                          ImportReport& report);
    // The documents the topics read extracted under `readFolder` go among
    // the open ones; what could not take its place goes to `report`.
    void placeDocumentsRead(std::vector<std::pair<Topic*, std::unique_ptr<Topic>>>& replacements,
                            const std::wstring& readFolder, ImportReport& report);
    // A document beside the open one, with a working folder of its own, that
    // markups are read into before their topics join the open ones.
    std::unique_ptr<VLCommentFile> makeReadingAside();
    // One markup read into a topic of `aside` and taken out of it, its
    // documents from `documents` (the record of the whole read), still in
    // the aside's folder; null when the markup does not read, which is told.
    std::unique_ptr<Topic> readTopicDetached(ArchiveTopics& topics, const std::wstring& entry,
                                             const std::wstring& guid, VLCommentFile& aside,
                                             DocumentEntries& documents);

    RibbonButtons m_buttons;
    std::unique_ptr<VLCommentFile> m_commentFile; // the open topics
    Topic* m_currentTopic = nullptr;            // not owned
    std::wstring m_documentName;
    bool m_modified = false;
    // Ends when the host unloads the plugin: a command whose file dialog or
    // question lets the unload in asks a watch taken before it afterwards.
    std::unique_ptr<AliveToken> m_loadedSession = std::make_unique<AliveToken>();
    std::set<::Guid> m_trackedTopicGuids;
    User m_user;
    std::unique_ptr<DefaultConfig> m_defaultConfig;
    std::wstring m_recentExtensionsPath;
    FileFormat m_defaultSaveFormat;
    std::wstring m_defaultExtension;

    // The loaded model or project.
    std::wstring m_modelPath;
    // Beside the loaded project: "~$" + the project's name without extension.
    std::wstring m_hiddenFolderPath;
    // The next model load is of the model an imported archive carried: its
    // topics stay open.
    bool m_keepDocumentOnNextLoad = false;
    std::vector<uint64_t> m_objectIdCache;
    KeptProject m_keptProject;
    // The Version comments.xml is written with, and the highest one read.
    int32_t m_containerVersion = 2;

    // The 3-D view.
    ViewMarkup m_viewMarkup;
    DefaultView m_defaultView;
    std::vector<uint64_t> m_lastSelectionIds;
    bool m_tooltipPlacing = false;
    viewer::Label m_labelRecord{}; // points to labelLine1 and labelLine2
    std::wstring m_labelLine1;
    std::wstring m_labelLine2;
    // The objects that labels hang on, by IFC GUID, as the loaded model
    // answered: the view draws the labels on every frame.
    std::unordered_map<std::wstring, HostId> m_labelAnchorIds;
};

// Drops a document that was read but is not wanted. A working folder that
// the open document uses too stays.
void discardCommentFile(Plugin& plugin, std::unique_ptr<VLCommentFile> file);

// Whether a module path is that of the 64-bit plugin: it holds
// "plugins_x64\remarkon.dll", in any letter case, with either separator.
bool isX64PluginPathText(const std::wstring& path);

// Shows the topics window, made on first use; selects `topic` when given.
void showTopicsWindow(Plugin& plugin, Topic* topic, bool refresh);

// The topics window's handle while the window exists, else null: the owner of
// the message boxes of the storage, exchange and model code.
HWND topicsWindowHandle();

// An error caught at the host boundary, shown to the user in an error box
// owned by the topics window, else the host's main window. The exports install
// it as the error reporter once the plugin is loaded.
void showBoundaryError(const std::wstring& where, const std::wstring& what);
