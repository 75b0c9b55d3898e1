// One saved view of the model that belongs to a topic: camera, shown, hidden,
// selected and coloured components, clipping planes, markup lines and bitmaps,
// and the snapshot picture (with the unedited one once it was annotated).
//
// The topic owns its viewpoints and deletes them; the reference count tells
// how many links (the topic's main viewpoint, comments) a viewpoint has.
#pragma once

#include "base/Guid.h"
#include "framework/Host_functions.h"
#include "framework/Viewer_api.h"
#include "model/Bitmap.h"
#include "model/Fileformat.h"
#include "model/Line.h"
#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ModelObjects;

class Viewpoint {
public:
    // A new GUID and the file names made from it; takes the snapshot (may be null).
    Viewpoint(std::unique_ptr<vcl::MemoryStream> snapshot, ::HostHandle host, FileFormat format);
    // As above without a snapshot; the snapshot file name is still made.
    Viewpoint(::HostHandle host, FileFormat format);
    // The GUID as given; all three file names stay empty.
    Viewpoint(const std::wstring& guid, ::HostHandle host, FileFormat format);
    // A complete, independent copy with a new GUID, new file names, reference
    // count 0 and index 0.
    Viewpoint(const Viewpoint& source);
    Viewpoint& operator=(const Viewpoint&) = delete;
    ~Viewpoint();

    Viewpoint* addReference();
    void releaseReference();
    int32_t referenceCount() const { return ReferenceCount; }

    std::vector<Line>& lines() { return Lines; }
    const std::vector<Line>& lines() const { return Lines; }
    // An element-by-element copy of the list (nothing happens for the own list).
    void setLines(const std::vector<Line>& lines);

    std::vector<Bitmap>& bitmaps() { return Bitmaps; }
    const std::vector<Bitmap>& bitmaps() const { return Bitmaps; }
    // A deep copy of the list (skipped for the own list), then the references
    // updated as updateBitmapReferences does.
    void setBitmaps(const std::vector<Bitmap>& bitmaps, const std::wstring& folder, bool rename);

    // File names of the viewpoint's entries, made from its GUID.
    void generateViewpointFileName();         // "viewpoint_<Guid>.bcfv"
    void generateSnapshotFileName();          // "snapshot_<Guid>.png"
    void generateOriginalSnapshotFileName();  // "org_snapshot_<Guid>.png"
    // Every bitmap's reference becomes folder + "/" + a name: with rename
    // "bitmap_<Guid>-<n>" + the old name's extension, else the old file name.
    void updateBitmapReferences(const std::wstring& folder, bool rename);
    // Fills a markup's "Viewpoints" element: the GUID, the file names (the
    // fixed ones of a topic's main viewpoint with `main`), and the Index in
    // BCF 2.1. A viewpoint with both pictures gets an unedited-snapshot name
    // first when it has none.
    void writeViewpointEntry(xml::Node element, FileFormat format, bool main);

    // Capture: fills the view's state from the host's 3-D view (camera,
    // visibility with its exceptions, selection, colours, clipping planes).
    // Lines, bitmaps, snapshots, GUID and file names are left alone. With
    // `objects`, which objects have a representation is taken from them.
    void fillFromHost(bool bimcollabView, ModelObjects* objects = nullptr);
    void captureSelection(const std::vector<uint64_t>& ids, const std::vector<viewer::ObjectInfo2>& infos,
                          const std::vector<viewer::ObjectState>& states);
    void captureColoring(const std::vector<uint64_t>& ids, const std::vector<viewer::ObjectInfo2>& infos,
                         const std::vector<viewer::ObjectState>& states);
    void captureObjectStates(ModelObjects* objects = nullptr);
    // Chooses the shorter of VisibleIds and HiddenIds as the exceptions (the
    // visible ones on a tie, or always when preferVisibleList is set; the
    // hidden ones always in BIMcollab mode).
    void updateVisibilityExceptions(bool preferVisibleList);
    bool containsIfcSpace(const std::vector<uint64_t>& ids) const;
    bool containsIfcOpeningElement(const std::vector<uint64_t>& ids) const;
    // The host's answer to the second question: a count, 0 or less for none.
    int32_t captureClippingPlanes();
    void captureCamera();

    // Apply: makes the host's 3-D view show this view.
    void applyToHost();
    void applyViewSetup();
    void applyCamera();
    void applyVisibility();
    void applyColoring();
    void applySelection();
    void applyClippingPlanes();
    // Fills an empty id cache with one host id per GUID; a filled one stays.
    void resolveObjectIds(std::vector<uint64_t>& ids, const std::vector<std::wstring>& guids) const;
    // True when every component named by exception, selection or colour is
    // among the model's ids.
    bool matchesModel(const std::vector<uint64_t>& modelIds);
    // The same against ids sorted ascending: for many viewpoints against one model.
    bool matchesSortedModel(const std::vector<uint64_t>& sortedModelIds);
    // True when both lists are non-empty and every id is among the model's.
    static bool allIdsIn(const std::vector<uint64_t>& modelIds, const std::vector<uint64_t>& ids);
    // Forgets the host ids of exceptions and selection, so that the next use
    // resolves the GUIDs against the model then loaded.
    void clearObjectIdCaches();

    // The view's elements under the document element of a visualization file.
    void writeCamera(xml::Document& document) const;
    void readCamera(const xml::Document& document);
    void writeClippingPlanes(xml::Document& document) const;
    void readClippingPlanes(const xml::Document& document);
    void writeLines(xml::Document& document) const;
    void readLines(const xml::Document& document);
    void writeBitmaps(xml::Document& document, FileFormat format) const;
    void readBitmaps(const xml::Document& document, FileFormat format);

    // The visualization file (root "VisualizationInfo"): its components in
    // the dialect of the format, then camera, lines, clipping planes and
    // bitmaps. Writing with `normalise` may first recompute the visibility
    // from the loaded model (see normaliseVisibility), and the viewpoint
    // keeps what that recomputation gives. `objects`, when given, are the
    // model's objects the writer asked for once for all its viewpoints.
    xml::Document writeVisualization(FileFormat format, bool normalise, ModelObjects* objects = nullptr);
    // Fills the viewpoint from a parsed file. The GUID stays: it comes from
    // the markup. Formats other than the BCF codes read no components.
    void readVisualization(const xml::Document& document, FileFormat format);

    // One component of the BCF 2.0 components list, keyed by its IFC GUID.
    struct Component {
        bool selected = false;
        bool visible = false;
        uint32_t colour = 0xFFFFFFFFu;
        bool selectedSet = false;
        bool visibleSet = false;
        bool colourSet = false;
    };
    // By GUID, compared code unit by code unit.
    using ComponentMap = std::map<std::wstring, Component>;
    // The components that the BCF 2.0 writer lists, from selection,
    // exceptions and colours as they stand.
    ComponentMap componentMap20() const;

    // BCF 1.0: the selection only.
    void writeComponents10(xml::Node components) const;
    void readComponents10(const xml::Document& document);
    // BCF 2.0: one list of components with "Selected", "Visible" and "Color".
    void writeComponents20(xml::Node components, bool normalise);
    // `bimcollab`: the issue service's variant, where the listed components
    // are the visible ones and an empty list hides the whole model.
    void readComponents20(const xml::Document& document, bool bimcollab);
    // BCF 2.1: view setup hints, selection, visibility and colouring.
    void writeViewSetupHints(xml::Node components) const;
    void readViewSetupHints(const xml::Document& document);
    void writeSelection(xml::Node components) const;
    void readSelection(const xml::Document& document);
    void writeVisibility(xml::Node components, bool normalise, ModelObjects* objects = nullptr);
    void readVisibility(const xml::Document& document);
    void writeColoring(xml::Node components) const;
    void readColoring(const xml::Document& document);

    // Recomputes the exceptions from the loaded model when the viewpoint
    // selects or colours something: the default visibility and exceptions
    // that updateVisibilityExceptions would choose from the visible and
    // hidden ids rebuildVisibilityIds gives, made without those lists (a
    // captured viewpoint goes through updateVisibilityExceptions itself).
    // Its time and memory go with the exceptions read and written; the
    // model's objects are asked for once per ModelObjects given. The view
    // setup flags stay. A viewpoint that was not captured is left as it is
    // when the loaded model does not hold every component it names (no
    // model, another model), since a rebuild from that model would replace
    // its visibility with the wrong one.
    void normaliseVisibility(bool preferVisibleList, ModelObjects* objects = nullptr);
    // True when every GUID of exceptions, selection and colours names an
    // object of the loaded model, which has objects; for a captured viewpoint
    // (format none), when every id of its capture is still one of them.
    bool modelHoldsComponents(ModelObjects* objects = nullptr) const;
    // HiddenIds and VisibleIds from DefaultVisibility and the exceptions,
    // over the represented objects of the loaded model. A captured viewpoint
    // (format none) keeps the lists of its capture.
    void rebuildVisibilityIds(ModelObjects* objects = nullptr);

    // Eight upper-case hexadecimal digits: alpha, red, green, blue.
    static std::wstring colourToText(uint32_t colour);
    // Eight or seven characters: alpha, red, green, blue; six or fewer: red,
    // green, blue with opaque alpha. A pair that is no hexadecimal number
    // gives 0; a missing pair 0.
    static uint32_t colourFromText(const std::wstring& text);

    ::Guid Guid;
    std::wstring ViewpointFileName;
    std::wstring OriginalSnapshotFileName;
    std::wstring SnapshotFileName;
    int32_t Index = 0;
    FileFormat Format;
    ::HostHandle HostHandle = 0;
    std::unique_ptr<vcl::MemoryStream> OriginalSnapshot;
    std::unique_ptr<vcl::MemoryStream> Snapshot;
    std::vector<std::wstring> ExceptionGuids;
    std::vector<uint64_t> ExceptionIds;
    bool DefaultVisibility = true;
    bool SpacesVisible = false;
    bool SpaceBoundariesVisible = false;
    bool OpeningsVisible = false;
    // Colour (bytes red, green, blue, alpha, lowest first) to IFC GUIDs.
    std::map<uint32_t, std::vector<std::wstring>> Coloring;
    std::vector<std::wstring> SelectionGuids;
    std::vector<uint64_t> SelectionIds;
    std::vector<viewer::CuttingPlane> ClippingPlanes;
    viewer::Camera Camera = defaultCamera();
    // The field of view of a perspective camera as a file gave it, so that
    // writers give it back as read; the camera holds the whole degrees the
    // host takes (wholeFieldOfView of it). 0 for none; it is no longer the
    // view's once the camera's whole degrees differ from its own.
    double ReadFieldOfView = 0;
    int32_t ReferenceCount = 0;
    std::vector<Line> Lines;
    std::vector<Bitmap> Bitmaps;
    bool BimcollabView = false;
    std::vector<uint64_t> HiddenIds;
    std::vector<uint64_t> VisibleIds;

    // What a file is given as the field of view of a perspective camera:
    // the one read while it is still the camera's, else its whole degrees.
    double fieldOfView() const;

    // The camera of a viewpoint that was neither captured nor read: at the
    // origin, perspective, field of view 60, scale 1.
    static viewer::Camera defaultCamera();
};

// The whole degrees of a perspective camera's field of view read from a
// file, as the host takes them: the value as the writers write it (15
// significant digits), truncated toward zero, so that a value and what is
// written of it give the same; below 45 or above 90 it is 65.
int32_t wholeFieldOfView(double degrees);
// Whether writing in `format` the viewpoint of a document in
// `documentFormat` normalises the viewpoint's visibility.
bool normalisesVisibility(const Viewpoint& viewpoint, FileFormat format, FileFormat documentFormat);

// The model's objects, and which of them have a representation, asked of the
// host once rather than for every viewpoint: the writer or reader that works
// on many viewpoints of a model whose objects do not change meanwhile (their
// visibility, selection and colours may) holds one and hands it down. Its
// answers stand for the host it was made for only.
class ModelObjects {
public:
    explicit ModelObjects(HostHandle host);
    ~ModelObjects();

    ModelObjects(const ModelObjects&) = delete;
    ModelObjects& operator=(const ModelObjects&) = delete;

    struct Objects;
    // Null for another host than its own.
    Objects* of(HostHandle host) const;

private:
    std::unique_ptr<Objects> m_objects;
};

// Whether the object has a representation, from `objects` when they are the host's.
bool hasRepresentation(HostHandle host, uint64_t id, ModelObjects* objects = nullptr);
