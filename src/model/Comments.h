// Comments of a topic, and the topic container: the topics of one model or
// opened file with their pictures and view states, the seven value lists with
// their defaults, the project texts of a BCF file and two working folders.
#pragma once

#include "model/Topic.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class ImportReport;

class Comment {
public:
    Comment() = default;
    Comment(xml::Node node, FileFormat format, ReadOptions& options);
    ~Comment();

    Comment(const Comment&) = delete;
    Comment& operator=(const Comment&) = delete;

    // `node` is the Comment element, made by the caller; `topic` the comment's topic.
    void writeXml(xml::Node node, const Topic& topic, FileFormat format);
    // Raises only for a date that no conversion accepts.
    void readXml(xml::Node node, FileFormat format, ReadOptions& options);

    Viewpoint* viewpoint() const { return m_viewpoint; }
    // Links a viewpoint of the comment's topic: the old one released there,
    // the new one added with a reference.
    Viewpoint* setViewpoint(Viewpoint* viewpoint, Topic& topic);
    // Forgets the link without touching counts: for the topic when it deletes
    // the viewpoint.
    void dropViewpointLink() { m_viewpoint = nullptr; }

    vcl::MemoryStream* originalSnapshot() const;
    vcl::MemoryStream* snapshot() const;
    vcl::MemoryStream* snapshotOrOriginal() const;
    // An edited picture: at the first edit the current picture becomes the
    // unedited one, later edits replace the current one. False, and the
    // stream dropped, without a viewpoint or when the stream is already one
    // of the viewpoint's own.
    bool setSnapshot(std::unique_ptr<vcl::MemoryStream> stream);
    // Replaces the unedited picture. False, as above.
    bool setOriginalSnapshot(std::unique_ptr<vcl::MemoryStream> stream);

    // The linked viewpoint's lists, else the comment's own.
    std::vector<Line>& lines();
    std::vector<Bitmap>& bitmaps();

    bool locked = false;
    ::Guid Guid;
    vcl::TDateTime Date = 0;
    std::wstring Author;
    std::wstring Text; // the comment itself
    std::wstring VerbalStatus;
    std::wstring Status;
    ::Guid TopicGuid;
    ::Guid ReplyToComment;
    // The viewpoint a BCF file names for the comment, for its reader to link.
    ::Guid ViewpointGuid;
    vcl::TDateTime ModifiedDate = 0;
    std::wstring ModifiedAuthor;
    // The host's view state for this comment. Never changed in place: the same
    // bytes may be its topic's too.
    std::shared_ptr<const std::vector<uint8_t>> viewStateBytes;
    std::vector<DocumentReference> DocumentReferences;

private:
    Viewpoint* m_viewpoint = nullptr;
    std::vector<Line> m_lines;
    std::vector<Bitmap> m_bitmaps;
};

enum class SortColumn : int32_t {
    None = 0,
    Title,
    Description,
    Type,
    Author,
    Status,
    Date,
    Priority,
    Stage,
    Labels,
    AssignedTo,
    DueDate,
    ModifiedAuthor,
    ModifiedDate,
    BimSnippetReference,
    BimSnippetType,
    DocumentReferences,
    RelatedTopics,
};

enum class SortType : int32_t { None = 0, Ascending = 1, Descending = 2 };

// The value list names of comments.xml, by list index.
extern const wchar_t* const valueListElementNames[7];

// One value list element under the document element: its "Default" when not
// empty and a "Value" per value. Reading takes the first element of the name
// (none leaves list and default as they are) and skips empty values.
void writeValueList(xml::Document& document, const std::wstring& name, const std::vector<std::wstring>& list,
                    const std::wstring& defaultValue);
void readValueList(const xml::Document& document, const std::wstring& name, std::vector<std::wstring>& list,
                   std::wstring& defaultValue);

// How a topic is offered and shown as related to another: "Title (GUID)".
// A title longer than kLongestRelatedTitle is cut there and ends in an
// ellipsis: a topic named as related many times costs each naming a line,
// not its whole title. The GUID after the last "(" is whole either way.
constexpr size_t kLongestRelatedTitle = 200;
std::wstring relatedTopicText(const Topic& related);

class CommentFile {
public:
    CommentFile();
    virtual ~CommentFile();

    CommentFile(const CommentFile&) = delete;
    CommentFile& operator=(const CommentFile&) = delete;

    virtual Topic* newTopic() = 0;
    // False, and nothing deleted, for a topic the container does not hold.
    virtual bool deleteTopic(Topic* topic) = 0;
    virtual int32_t topicCount() const = 0;
    virtual Topic* topicAt(size_t index) const = 0;
    // Takes the topic out of the container without deleting it; null when
    // the container does not hold it.
    std::unique_ptr<Topic> takeTopic(Topic* topic);
    // Puts `topic` in the place of `old`, which is deleted; at the end when
    // the container does not hold `old`.
    void replaceTopic(Topic* old, std::unique_ptr<Topic> topic);
    // As replaceTopic for each pair in turn, in one walk over the list: for
    // many topics at once. Each old topic goes with its picture and view state.
    void replaceTopics(std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> replacements);
    // Moves the topics of `other` in front of this document's own, each with
    // its picture, view state and the files of its internal documents, and
    // the topics `other` kept unread after those of this one. A topic whose
    // GUID this document holds already stays behind, told in `report`.
    void takeTopicsInFront(CommentFile& other, ImportReport& report);
    // The first in list order.
    virtual Topic* topicByGuid(const ::Guid& guid) const = 0;
    virtual Comment* newComment(Topic* topic) = 0;
    // False, and nothing deleted, for a comment the topic does not hold.
    virtual bool deleteComment(Topic* topic, Comment* comment) = 0;
    virtual vcl::MemoryStream* snapshotStream(const Topic* topic) const = 0;
    // The topic's cached preview, made at that height on first use; null
    // without a snapshot or when it does not decode.
    virtual png::PngImage* snapshotBitmap(Topic* topic, int height) = 0;
    // Takes the stream (null removes the stored one) and drops the preview.
    virtual void setSnapshot(Topic* topic, std::unique_ptr<vcl::MemoryStream> stream) = 0;
    virtual void snapshotWritten(vcl::MemoryStream* stream) = 0;
    virtual void removeSnapshot(const ::Guid& guid) = 0;
    virtual const std::vector<uint8_t>* viewStateBytes(const Topic* topic) const = 0;
    // The same bytes, to be shared by a comment that has the very same view.
    virtual std::shared_ptr<const std::vector<uint8_t>> sharedViewStateBytes(const Topic* topic) const = 0;
    virtual void setViewStateBytes(Topic* topic, std::shared_ptr<const std::vector<uint8_t>> bytes) = 0;
    virtual void spareHook() = 0;
    // Reorders by the column and numbers every Index by position; None
    // leaves everything as it is.
    virtual void sortTopics(SortColumn column, SortType order) = 0;

    void removeTopicsOfOrigin(uint64_t pluginId);
    bool containsTopic(const Topic* topic) const;
    // The first reference, topics first and then their comments, with exactly
    // that internal name and a GUID outside the set.
    DocumentReference* findInternalDocument(const std::wstring& internalName,
                                            const std::set<::Guid>& excludedGuids);
    static DocumentReference* findInternalDocumentInList(std::vector<DocumentReference>& references,
                                                         const std::wstring& internalName,
                                                         const std::set<::Guid>& excludedGuids);
    void sortTopicsByIndex();

    // The value lists and the topics under the document element of comments.xml.
    void writeCommentsBody(xml::Document& document);
    // A topic that cannot be read is left out and goes to the report; the
    // others load. Its element is kept as it was and written back by
    // writeCommentsBody, so that saving does not delete it. A topic that had
    // to lose fields goes to the report by name. Read as `options` say; the
    // fields lost are counted afresh.
    void readCommentsBody(const xml::Document& document, ReadOptions options, ImportReport& report);
    // Each topic's related-topic texts from its GUIDs (relatedTopicText of
    // the topic found, else the GUID alone), and back.
    void updateRelatedTopicTexts();
    void updateRelatedTopicGuids();
    // Keeps a "Topic" element that did not read (see unreadTopics).
    void keepUnreadTopic(const xml::Node& topic);

    // Lists in the order status, type, stage, priority, label, snippet type,
    // user id type, each with one default.
    std::array<std::vector<std::wstring>, 7> valueLists;
    std::array<std::wstring, 7> defaults;

    std::wstring ProjectId;
    std::wstring Name;
    std::wstring ExtensionSchema;
    std::wstring workingFolder;
    // Where workingFolder goes once the document is the open one (a document
    // read aside extracts into a folder of its own); empty when it is there.
    std::wstring finalWorkingFolder;
    // Moves the working folder to finalWorkingFolder, in place of whatever is
    // there, and the extracted documents' paths with it. A folder that cannot
    // be moved stays where it is, in use.
    void settleWorkingFolder();
    std::wstring previewedDocumentsFolder;
    FileFormat fileFormat;
    // The "Topic" elements of comments.xml that did not read, as read; null
    // when every topic read.
    std::unique_ptr<xml::Document> unreadTopics;
    // The entries of those topics (pictures, view states, views, documents),
    // name and bytes as read, so that a save writes them back beside them.
    std::vector<std::pair<std::wstring, std::string>> unreadTopicEntries;

protected:
    virtual std::vector<std::unique_ptr<Topic>>& topicList() = 0;
    // Every topic that enters the list is adopted, every one taken out
    // released, so that a topic reaches the document it is in.
    void adopt(Topic& topic) { topic.m_document = this; }
    static void release(Topic& topic) { topic.m_document = nullptr; }

private:
    // The working folder of `other`, with its documents' files, into one of
    // this document's folders; their paths follow. One that cannot be moved
    // stays where it is, no longer removed with `other`.
    void takeWorkingFolderOf(CommentFile& other);
};

class VLCommentFile : public CommentFile {
public:
    // `path` is the model or file the container belongs to; may be empty.
    // `dataFolder` is where the plugin keeps its working files; without one
    // the container makes no working folders.
    VLCommentFile(const std::wstring& path, const std::wstring& dataFolder);
    ~VLCommentFile() override;

    Topic* newTopic() override;
    bool deleteTopic(Topic* topic) override;
    int32_t topicCount() const override;
    Topic* topicAt(size_t index) const override;
    Topic* topicByGuid(const ::Guid& guid) const override;
    Comment* newComment(Topic* topic) override;
    bool deleteComment(Topic* topic, Comment* comment) override;
    vcl::MemoryStream* snapshotStream(const Topic* topic) const override;
    png::PngImage* snapshotBitmap(Topic* topic, int height) override;
    void setSnapshot(Topic* topic, std::unique_ptr<vcl::MemoryStream> stream) override;
    void snapshotWritten(vcl::MemoryStream*) override {}
    void removeSnapshot(const ::Guid& guid) override;
    const std::vector<uint8_t>* viewStateBytes(const Topic* topic) const override;
    std::shared_ptr<const std::vector<uint8_t>> sharedViewStateBytes(const Topic* topic) const override;
    void setViewStateBytes(Topic* topic, std::shared_ptr<const std::vector<uint8_t>> bytes) override;
    void spareHook() override {}
    void sortTopics(SortColumn column, SortType order) override;

protected:
    std::vector<std::unique_ptr<Topic>>& topicList() override;

private:
    // This process's folder under the data folder, which goes with its last
    // container; empty without a data folder.
    std::wstring m_processFolder;
    std::vector<std::unique_ptr<Topic>> m_topics;
    std::map<::Guid, std::unique_ptr<vcl::MemoryStream>> m_snapshots;
    std::map<::Guid, std::shared_ptr<const std::vector<uint8_t>>> m_viewStates;
    // Which topic holds a stored picture, by its address: the setter refuses
    // what is stored already without a walk over the map.
    std::unordered_map<const void*, ::Guid> m_snapshotOwners;
    // Topics by GUID, first in list order: told of every change of a held
    // topic's GUID, made again after anything else had the list in hand.
    class TopicIndex;
    std::shared_ptr<TopicIndex> m_index;
    void invalidateIndex();
    // The list as it was last found or put in order: its column, direction
    // and a fingerprint of every place's Index and key. A refresh that finds
    // the same skips the pairwise check, which costs a comparison per topic.
    struct SortedList {
        int32_t column = 0;
        int32_t order = 0;
        uint64_t fingerprint = 0;
    };
    SortedList m_sorted;
};

// The working folders of a container for a path, in the data folder: empty
// texts where no folder of its own can be named (no data folder, a path
// without a usable file name, an empty folder text from the host).
struct ContainerFolders {
    std::wstring working;
    std::wstring previewedDocuments;
};
ContainerFolders containerFolders(const std::wstring& dataFolder, const std::wstring& path,
                                  const std::wstring& previewedDocumentsText);

