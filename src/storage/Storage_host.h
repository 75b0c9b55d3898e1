// What the readers, writers and importers of storage ask of the plugin that
// runs them: the host they talk to, the loaded model and its view, the
// user's name and the owner of their boxes. The plugin implements it, so that
// storage never reaches the plugin itself.
#pragma once

#include "framework/Host_functions.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class Comment;
class DocumentReference;
class ImportReport;
class ModelObjects;
class Topic;
class VLFWriter;
struct ProjectInfo;

class StorageHost {
public:
    virtual HostHandle hostHandle() const = 0;
    // The owner of the boxes the storage code shows (the topics window).
    virtual HWND boxOwner() const = 0;
    // The host's main window.
    virtual HWND hostWindowHandle() const = 0;
    // The name stamped on what the user makes.
    virtual std::wstring userName() const = 0;
    virtual std::wstring pluginVersionText() = 0;

    // The loaded model: the object that holds all others, the objects known
    // to the plugin (empty without a model), the file and its projects.
    virtual HostId allObjects() const = 0;
    virtual const std::vector<uint64_t>& modelObjectIds() const = 0;
    virtual std::wstring loadedIfcFileName() = 0;
    // Appends one entry for each loaded model file the host lists (objects
    // of kind 1), with its "FileName" and "Time Stamp" properties.
    virtual void collectProjectInfo(std::vector<ProjectInfo>& list) = 0;

    // The host's view: its view-state bytes, and handing them back (nothing
    // for empty bytes or without a model).
    virtual void getViewState(std::vector<uint8_t>& bytes) = 0;
    virtual void setViewState(const std::vector<uint8_t>& bytes) = 0;
    // The current view becomes the view of the topic's current comment, else
    // of the topic, with a new picture when asked.
    virtual void replaceView(Topic* topic, bool bimcollabView, bool newSnapshot) = 0;
    // A main viewpoint for a topic kept as a picture and view state, in the
    // document that holds it; the default view is restored after. `objects`
    // as the caller asked for them, if it did.
    virtual void makeTopicViewpointFromViewState(Topic* topic, bool bimcollabView, ModelObjects* objects) = 0;
    // The same for a comment, from the comment's stored view-state bytes.
    virtual void makeCommentViewpointFromViewState(Topic* topic, Comment* comment, bool bimcollabView,
                                                   ModelObjects* objects) = 0;
    // View-state bytes made by applying the topic's or comment's viewpoint;
    // the host's view is left as the viewpoint made it.
    virtual void makeTopicViewState(Topic* topic) = 0;
    virtual void makeCommentViewState(Comment* comment) = 0;

    // The Version our own container is written with, and the highest one read.
    virtual int32_t containerVersion() const = 0;

    // Documents into an archive: a file on disk, and an internal document of
    // the open topics (from its file, which others may hold open, else from
    // the bytes kept for it); false, and a line of the report, when it is not
    // written. An empty entry name writes nothing, and a document that was
    // never extracted was told when it was read.
    virtual bool writeDocumentFile(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName,
                                   ImportReport& report) = 0;
    virtual bool writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference,
                                    const std::wstring& entryName, ImportReport& report) = 0;
    // What tells one document's bytes from another's when entries are named.
    virtual std::wstring documentSourceOf(const DocumentReference& reference) const = 0;

protected:
    ~StorageHost() = default;
};
