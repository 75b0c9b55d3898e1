// One issue of the model: its texts, dates and lists, its comments, its
// viewpoints and an optional 3-D label, with its XML for every file format.
// Also the date texts of the issue model's XML.
#pragma once

#include "base/Guid.h"
#include "model/Bimsnippet.h"
#include "model/Bitmap.h"
#include "model/Documentreference.h"
#include "model/Fileformat.h"
#include "model/Line.h"
#include "model/Read_options.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Comment;
class CommentFile;
class Topic;
class Viewpoint;

// A topic's GUID. The one who holds the topic in a look-up by GUID is told of
// every assignment, so that its index never goes stale.
class TopicGuid : public ::Guid {
public:
    class Holder {
    public:
        virtual ~Holder() = default;
        virtual void guidChanged(Topic* topic, const ::Guid& before) = 0;
    };

    explicit TopicGuid(Topic* topic) : m_topic(topic) {}
    TopicGuid(const TopicGuid&) = delete;
    TopicGuid& operator=(const TopicGuid& guid) { return *this = static_cast<const ::Guid&>(guid); }
    TopicGuid& operator=(const ::Guid& guid);
    void clear() { *this = ::Guid(); }
    // Held by one holder at a time; one that is gone is told nothing.
    void setHolder(std::weak_ptr<Holder> holder) { m_holder = std::move(holder); }

private:
    Topic* m_topic;
    std::weak_ptr<Holder> m_holder;
};

// The stored value as "yyyy-mm-ddThh:nn:ss.zzzZ", unchanged: it is UTC already.
std::wstring dateToXmlText(vcl::TDateTime date);

// With `iso8601`: ISO 8601 (an offset moves the time to UTC); when
// that fails, the part before the first '.' with "Z" (its failure raises
// vcl::ConvertError), or the current time when there is no '.'. Without the
// switch: the user's regional format, else the current time.
vcl::TDateTime xmlTextToDate(const std::wstring& text, bool iso8601);

// The date of the text into `field`; a text that is no date leaves the
// field as it was and counts as unread in `options`.
void readDateField(const std::wstring& text, vcl::TDateTime& field, ReadOptions& options);
// The boolean of the attribute; `absent` when there is none, and also when
// its text is no boolean, which counts as unread in `options`.
bool readBoolField(const std::optional<std::wstring>& text, bool absent, ReadOptions& options);

// A 3-D text label attached to a model element.
class Tooltip {
public:
    Tooltip() = default;
    // Reads the element; raises like readXml.
    Tooltip(xml::Node node, const ReadOptions& options);

    void writeXml(xml::Node node) const;
    // Raises xml::Error when "IfcGuid" is missing, or, with
    // tooltipNumbersAsText, when a coordinate is missing.
    void readXml(xml::Node node, const ReadOptions& options);

    double X = 0, Y = 0, Z = 0;
    std::wstring IfcGuid;
    std::wstring Text;
    bool Bottom = false;
    bool shown = true; // not stored
};

class Topic {
public:
    Topic();
    // Reads the element; afterwards locked is false and originPluginId 0.
    Topic(xml::Node node, FileFormat format, ReadOptions& options);
    virtual ~Topic();

    Topic(const Topic&) = delete;
    Topic& operator=(const Topic&) = delete;

    // `node` is the Topic element, made by the caller.
    virtual void writeXml(xml::Node node, FileFormat format);
    // Reads into a topic whose lists are empty (labels and related topics are
    // appended). A missing "Guid" or a date that no conversion accepts raises;
    // a malformed "Index" or an unreadable "Tooltip" is left out, the rest is read.
    virtual void readXml(xml::Node node, FileFormat format, ReadOptions& options);
    // Null when the index is not below the comment count.
    virtual Comment* commentAt(size_t index) const;

    void writeComponents(xml::Node node) const;
    void readComponents(xml::Node node);

    Comment* currentComment() const { return m_currentComment; }
    void setCurrentComment(Comment* comment) { m_currentComment = comment; }
    vcl::MemoryStream* currentCommentOriginalSnapshot() const;
    vcl::MemoryStream* firstCommentOriginalSnapshot() const;
    // The main viewpoint's picture, else the one the document holding the
    // topic keeps for it.
    vcl::MemoryStream* snapshot() const;
    // The document that holds the topic; null while none does.
    CommentFile* document() const { return m_document; }

    Viewpoint* viewpoint() const { return m_mainViewpoint; }
    // Two GUIDs that differ only in letter case name one viewpoint.
    using ViewpointMap = std::map<::Guid, std::unique_ptr<Viewpoint>>;
    const ViewpointMap& viewpoints() const { return m_viewpoints; }
    Viewpoint* viewpointByGuid(const ::Guid& guid) const;

    // The old main viewpoint released, the new one added with a reference and
    // made the main one (null clears it); the preview is dropped.
    Viewpoint* setViewpoint(Viewpoint* viewpoint);
    // Takes the viewpoint into the map unless its GUID is there already (then
    // the caller keeps it). With addReference its count rises either way.
    // True when it was taken.
    bool addViewpoint(Viewpoint* viewpoint, bool addReference);
    // Lowers the count of a viewpoint with two or more links; otherwise takes
    // it out of the map, renumbers the later ones and deletes it (true). No
    // main viewpoint or comment link is left pointing at a deleted viewpoint.
    bool removeViewpoint(Viewpoint* viewpoint);

    // The main viewpoint's lists, else the topic's own; callers may fill them.
    std::vector<Line>& lines();
    std::vector<Bitmap>& bitmaps();

    void setReplacingView(bool flag) { m_replacingView = flag; }
    bool replacingView() const { return m_replacingView; }

    void sortCommentsByDate();
    // Each label after a double quote and two blanks, labels two blanks apart.
    std::wstring labelsText() const;

    bool locked = false;
    bool modified = false;
    std::unique_ptr<Tooltip> tooltip;
    TopicGuid Guid{this};
    std::wstring TopicStatus;
    std::wstring Title;
    std::wstring TopicType;
    std::wstring Stage;
    std::wstring Priority;
    int32_t Index = -1;
    std::vector<std::wstring> Labels;
    std::wstring ReferenceLink;
    vcl::TDateTime CreationDate = 0;
    std::wstring CreationAuthor;
    vcl::TDateTime ModifiedDate = 0;
    std::wstring ModifiedAuthor;
    vcl::TDateTime DueDate = 0;
    std::wstring AssignedTo;
    std::wstring Description;
    std::unique_ptr<BimSnippet> bimSnippet;
    std::vector<DocumentReference> DocumentReferences;
    // relatedTopicText of each topic found, or the GUID alone; kept by the
    // container.
    std::vector<std::wstring> relatedTopicTexts;
    std::vector<::Guid> RelatedTopics;
    uint64_t originPluginId = 0;
    std::unique_ptr<png::PngImage> previewImage;
    std::vector<std::unique_ptr<Comment>> comments;
    std::vector<uint64_t> Components;
    // Filled by the BCF reader; not owning.
    std::map<::Guid, Comment*> commentsByGuid;

    // What an own container's comments.xml lists of the topic's viewpoints,
    // for its reader to restore them from their entries; empty otherwise.
    // The comments' links stand in their ViewpointGuid.
    struct ListedViewpoint {
        ::Guid guid;
        std::optional<int32_t> index;
        bool bimcollabView = false;
        // Of a perspective camera, whole: a visualization file reads back
        // only 45 to 90 degrees.
        std::optional<int32_t> fieldOfView;
    };
    std::vector<ListedViewpoint> listedViewpoints;
    ::Guid listedMainViewpoint; // empty: no main viewpoint

private:
    friend class CommentFile; // keeps m_document

    void writeMarkup(xml::Node node, FileFormat format);
    void readTooltip(xml::Node node, const ReadOptions& options);
    void readIndex(xml::Node node);
    void writeViewpointList(xml::Node node) const;
    void readViewpointList(xml::Node node);

    Comment* m_currentComment = nullptr;
    CommentFile* m_document = nullptr;
    ViewpointMap m_viewpoints;
    Viewpoint* m_mainViewpoint = nullptr;
    std::vector<Line> m_lines;
    std::vector<Bitmap> m_bitmaps;
    bool m_replacingView = false;
};

// The Description of each reference, in order.
std::vector<std::wstring> documentDescriptions(const std::vector<DocumentReference>& references);

// The reference's ReferencedDocument as written beside the base file; the
// internal name read back from it. Topics and comments share these.
void writeDocumentReferences(xml::Node parent, std::vector<DocumentReference>& references, FileFormat format,
                             const std::wstring& baseFile);
void readDocumentReferences(xml::Node parent, std::vector<DocumentReference>& references, FileFormat format,
                            const std::wstring& topicGuid, ReadOptions& options);
// "Lines" and "Bitmaps" of a "Viewpoint" element of the own container.
void writeViewLists(xml::Node viewpoint, const std::vector<Line>& lines, const std::vector<Bitmap>& bitmaps);
void readViewLists(xml::Node viewpoint, std::vector<Line>& lines, std::vector<Bitmap>& bitmaps);
