/*
 * Builds and copies viewpoints, derives their entry names from the GUID and fills the markup
 * element that lists them. The constructors that make a new GUID run the name generators in their
 * bodies, once the GUID is set. Writing the entry later reads those names together with the
 * snapshot streams, and an element for a picture appears only while its stream exists. Bitmap
 * references are rewritten separately, whenever the list is set or its folder changes.
 */
#include "model/Viewpoint.h"

#include "framework/Helpfunctions.h"
#include "model/Entry_names.h"

namespace {

// Gives the copy a stream of its own, since a unique_ptr cannot be shared; null stays null, so a
// missing picture is missing in the copy too.
std::unique_ptr<vcl::MemoryStream> copyOf(const std::unique_ptr<vcl::MemoryStream>& source)
{
    if (!source)
        return nullptr;
    auto copy = std::make_unique<vcl::MemoryStream>();
    copy->loadFrom(*source);
    return copy;
}

size_t lastSeparator(const std::wstring& path)
{
    return path.find_last_of(L"\\/");
}

} // namespace

viewer::Camera Viewpoint::defaultCamera()
{
    viewer::Camera camera{};
    camera.scale = 1.0;
    camera.fieldOfView = 60;
    return camera;
}

Viewpoint::Viewpoint(std::unique_ptr<vcl::MemoryStream> snapshot, ::HostHandle host, FileFormat format)
    : Guid(newGuidText(true)), Format(format), HostHandle(host), Snapshot(std::move(snapshot))
{
    // No name for the original snapshot is made here; writeViewpointEntry makes it once both
    // pictures exist.
    generateViewpointFileName();
    generateSnapshotFileName();
}

Viewpoint::Viewpoint(::HostHandle host, FileFormat format) : Viewpoint(std::unique_ptr<vcl::MemoryStream>(), host, format) {}

Viewpoint::Viewpoint(const std::wstring& guid, ::HostHandle host, FileFormat format)
    : Guid(guid), Format(format), HostHandle(host)
{
}

// Each member is listed by hand, so a new one left out here silently takes its default in the
// copy. The id caches travel with their GUID lists and stay paired with them.
Viewpoint::Viewpoint(const Viewpoint& source)
    : Guid(newGuidText(true)),
      Format(source.Format),
      HostHandle(source.HostHandle),
      OriginalSnapshot(copyOf(source.OriginalSnapshot)),
      Snapshot(copyOf(source.Snapshot)),
      ExceptionGuids(source.ExceptionGuids),
      ExceptionIds(source.ExceptionIds),
      DefaultVisibility(source.DefaultVisibility),
      SpacesVisible(source.SpacesVisible),
      SpaceBoundariesVisible(source.SpaceBoundariesVisible),
      OpeningsVisible(source.OpeningsVisible),
      Coloring(source.Coloring),
      SelectionGuids(source.SelectionGuids),
      SelectionIds(source.SelectionIds),
      ClippingPlanes(source.ClippingPlanes),
      Camera(source.Camera),
      ReadFieldOfView(source.ReadFieldOfView),
      Lines(source.Lines),
      Bitmaps(source.Bitmaps),
      BimcollabView(source.BimcollabView),
      HiddenIds(source.HiddenIds),
      VisibleIds(source.VisibleIds)
{
    // Made from the new GUID rather than copied, so the copy's entries do not share names with the
    // source's.
    generateViewpointFileName();
    generateOriginalSnapshotFileName();
    generateSnapshotFileName();
}

Viewpoint::~Viewpoint() = default;

Viewpoint* Viewpoint::addReference()
{
    ++ReferenceCount;
    return this;
}

void Viewpoint::releaseReference()
{
    // Only counts: reaching zero deletes nothing.
    --ReferenceCount;
}

void Viewpoint::setLines(const std::vector<Line>& lines)
{
    if (&lines != &Lines)
        Lines = lines;
}

void Viewpoint::setBitmaps(const std::vector<Bitmap>& bitmaps, const std::wstring& folder, bool rename)
{
    if (&bitmaps != &Bitmaps)
        Bitmaps = bitmaps;
    updateBitmapReferences(folder, rename);
}

void Viewpoint::generateViewpointFileName()
{
    ViewpointFileName = L"viewpoint_" + nameGuid(Guid) + L".bcfv";
}

void Viewpoint::generateSnapshotFileName()
{
    SnapshotFileName = L"snapshot_" + nameGuid(Guid) + L".png";
}

void Viewpoint::generateOriginalSnapshotFileName()
{
    OriginalSnapshotFileName = L"org_snapshot_" + nameGuid(Guid) + L".png";
}

void Viewpoint::updateBitmapReferences(const std::wstring& folder, bool rename)
{
    for (size_t n = 0; n < Bitmaps.size(); ++n) {
        std::wstring& reference = Bitmaps[n].reference;
        const size_t separator = lastSeparator(reference);
        // A separate string, because the reference it is cut from is overwritten below. With
        // folder "abc" and no rename, "old\pic.png" has its separator at 3, gives "pic.png" and
        // becomes "abc/pic.png"; a second run changes nothing.
        const std::wstring fileName = separator == std::wstring::npos ? reference : reference.substr(separator + 1);
        if (rename)
            reference = entryName(EntryKind::bitmap, folder, Guid, n, fileName);
        else
            reference = folder + L"/" + fileName;
    }
}

void Viewpoint::writeViewpointEntry(xml::Node element, FileFormat format, bool main)
{
    element.setAttribute(L"Guid", Guid);
    element.addChild(L"Viewpoint").setText(main ? std::wstring(L"viewpoint.bcfv") : ViewpointFileName);
    // Named only when a picture goes with it (see writeSnapshots).
    if (Snapshot && (main || !SnapshotFileName.empty()))
        element.addChild(L"Snapshot").setText(main ? std::wstring(L"snapshot.png") : SnapshotFileName);
    // Has to come before the next test, which reads the name made here.
    if (OriginalSnapshotFileName.empty() && !SnapshotFileName.empty() && Snapshot && OriginalSnapshot)
        generateOriginalSnapshotFileName();
    if (!OriginalSnapshotFileName.empty() && OriginalSnapshot)
        element.addChild(L"OriginalSnapshot")
            .setText(main ? std::wstring(L"org_snapshot.png") : OriginalSnapshotFileName);
    if (format.isBcf21())
        element.addChild(L"Index").setText(std::to_wstring(Index));
}
