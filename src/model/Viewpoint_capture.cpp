// Filling a viewpoint from the host's 3-D view.
#include "model/Viewpoint.h"

#include "framework/Host_api.h"

#include <windows.h>

#include <algorithm>

namespace {

// Asks a count-first host function for its ids. The second answer may be
// smaller than the first (the host changed in between): only the ids written
// are kept. A count of zero or below gives no ids.
template <class Ask>
std::vector<uint64_t> askIds(Ask ask)
{
    const int32_t n = ask(nullptr, 0);
    if (n <= 0)
        return {};
    std::vector<uint64_t> ids(static_cast<size_t>(n));
    const int32_t written = ask(ids.data(), n);
    ids.resize(static_cast<size_t>(std::clamp(written, 0, n)));
    return ids;
}

// An inactive object counts as hidden, whatever its shown flag says.
bool isShown(const viewer::ObjectState& s) { return s.shown != 0 && s.active != 0; }
bool isSelected(const viewer::ObjectState& s) { return s.selected != 0 && s.active != 0; }

// A null GUID becomes an empty text instead of being skipped, so lists built with this stay
// aligned with their ids.
std::wstring guidOf(const viewer::ObjectInfo2& info)
{
    return info.ifcGuid ? std::wstring(info.ifcGuid) : std::wstring();
}

// Records start zeroed, so that a host that fills nothing leaves null texts.
std::vector<viewer::ObjectInfo2> infos2Of(::HostHandle host, const std::vector<uint64_t>& ids)
{
    std::vector<viewer::ObjectInfo2> infos(ids.size(), viewer::ObjectInfo2{});
    if (!ids.empty())
        HostApi::get_object_info2(host, ids.data(), infos.data(), static_cast<int32_t>(ids.size()));
    return infos;
}

// The result has one state per id, in the same order. Records start zeroed: an object the host
// does not fill in reads as inactive, so it is neither shown nor selected.
std::vector<viewer::ObjectState> statesOf(::HostHandle host, const std::vector<uint64_t>& ids)
{
    std::vector<viewer::ObjectState> states(ids.size(), viewer::ObjectState{});
    if (!ids.empty())
        HostApi::get_object_state(host, ids.data(), states.data(), static_cast<int32_t>(ids.size()));
    return states;
}

// Asks for all infos in one call and stops at the first match. Upper and lower case are taken
// alike, and an object without a type text never matches.
bool containsIfcType(::HostHandle host, const std::vector<uint64_t>& ids, const char* type)
{
    if (ids.empty())
        return false;
    std::vector<viewer::ObjectInfo> infos(ids.size(), viewer::ObjectInfo{});
    HostApi::get_object_info(host, ids.data(), infos.data(), static_cast<int32_t>(ids.size()));
    for (const auto& info : infos)
        if (info.ifcType &&
            CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, info.ifcType, -1, type, -1) == CSTR_EQUAL)
            return true;
    return false;
}

} // namespace

// Selection and colouring are taken from the visible objects with a representation, the visibility
// lists from all objects of the model. BimcollabView has to be set first, because
// captureObjectStates ends in updateVisibilityExceptions, which reads it to choose the list.
void Viewpoint::fillFromHost(bool bimcollabView, ModelObjects* objects)
{
    BimcollabView = bimcollabView;
    const std::vector<uint64_t> visible =
        askIds([this](HostId* ids, int32_t n) { return HostApi::get_visible(HostHandle, ids, n); });
    std::vector<uint64_t> represented;
    for (uint64_t id : visible)
        if (hasRepresentation(HostHandle, id, objects))
            represented.push_back(id);
    // Both lists follow the order of represented: index i means the same object in all three.
    const auto infos = infos2Of(HostHandle, represented);
    const auto states = statesOf(HostHandle, represented);
    captureSelection(represented, infos, states);
    captureColoring(represented, infos, states);
    captureObjectStates(objects);
    captureClippingPlanes();
    captureCamera();
}

void Viewpoint::captureSelection(const std::vector<uint64_t>& ids, const std::vector<viewer::ObjectInfo2>& infos,
                                 const std::vector<viewer::ObjectState>& states)
{
    SelectionGuids.clear();
    SelectionIds.clear();
    // The shortest list sets the bound, so that no index runs past the end of another.
    const size_t n = std::min({ids.size(), infos.size(), states.size()});
    for (size_t i = 0; i < n; ++i)
        if (isSelected(states[i])) {
            SelectionGuids.push_back(guidOf(infos[i]));
            SelectionIds.push_back(ids[i]);
        }
}

// Groups GUIDs by colour for active objects that have their own colour or are transparent.
// Selected objects are left out. With no IFC file loaded it returns before the clear, so an
// earlier Coloring stays.
void Viewpoint::captureColoring(const std::vector<uint64_t>& ids, const std::vector<viewer::ObjectInfo2>& infos,
                                const std::vector<viewer::ObjectState>& states)
{
    if (HostApi::get_loaded_ifc_files_count(HostHandle) == 0)
        return;
    Coloring.clear();
    const size_t n = std::min({ids.size(), infos.size(), states.size()});
    for (size_t i = 0; i < n; ++i) {
        if (states[i].selected != 0 || states[i].active == 0)
            continue;
        // Both questions are asked, whatever the first answers.
        const bool ownColour = HostApi::retrieve_color(HostHandle, ids[i], nullptr, nullptr, 1, 8) != 0;
        const bool transparent = HostApi::is_transparent(HostHandle, ids[i]) != 0;
        if (!ownColour && !transparent)
            continue;
        uint32_t colour = 0xFFFFFFFFu; // opaque white when the host writes nothing
        HostApi::retrieve_color(HostHandle, ids[i], &colour, nullptr, 1, 1);
        // The key holds alpha in its top byte and red in its lowest: 0xFF0000FF is opaque red and
        // colourToText writes it as "FFFF0000". Objects of one colour share one entry.
        Coloring[colour].push_back(guidOf(infos[i]));
    }
}

// Splits every object with a representation into VisibleIds or HiddenIds, then derives the
// exceptions from the two. Objects without a representation land in neither list, so they don't
// weigh in the choice of the shorter one.
void Viewpoint::captureObjectStates(ModelObjects* objects)
{
    const std::vector<uint64_t> all =
        askIds([this](HostId* ids, int32_t n) { return HostApi::get_all_objects(HostHandle, ids, n); });
    const auto states = statesOf(HostHandle, all);
    HiddenIds.clear();
    VisibleIds.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!hasRepresentation(HostHandle, all[i], objects))
            continue;
        (isShown(states[i]) ? VisibleIds : HiddenIds).push_back(all[i]);
    }
    updateVisibilityExceptions(false);
}

// Chooses the default and lists the objects that differ from it. With 3 visible and 10 hidden
// objects the default becomes hidden and the 3 are the exceptions; with 10 visible and 3 hidden it
// is the reverse. A tie takes the visible list. A BimcollabView takes the hidden list whatever the
// sizes, unless preferVisibleList is set, which overrules both. VisibleIds and HiddenIds must be
// filled beforehand.
void Viewpoint::updateVisibilityExceptions(bool preferVisibleList)
{
    ExceptionIds.clear();
    if ((!BimcollabView && VisibleIds.size() <= HiddenIds.size()) || preferVisibleList) {
        DefaultVisibility = false;
        ExceptionIds = VisibleIds;
    } else {
        DefaultVisibility = true;
        ExceptionIds = HiddenIds;
    }
    // Both flags look at the visible objects, not at the exceptions, which may be the hidden ones.
    SpacesVisible = containsIfcSpace(VisibleIds);
    OpeningsVisible = containsIfcOpeningElement(VisibleIds);
    const auto infos = infos2Of(HostHandle, ExceptionIds);
    ExceptionGuids.clear();
    for (const auto& info : infos)
        ExceptionGuids.push_back(guidOf(info));
}

bool Viewpoint::containsIfcSpace(const std::vector<uint64_t>& ids) const
{
    return containsIfcType(HostHandle, ids, "IfcSpace");
}

bool Viewpoint::containsIfcOpeningElement(const std::vector<uint64_t>& ids) const
{
    return containsIfcType(HostHandle, ids, "IfcOpeningElement");
}

// Returns the host's own answer, while the stored list is clamped: if the second call gives -1,
// the list is empty and -1 is returned. A first count of zero or below is returned as it is, with
// the old planes already cleared.
int32_t Viewpoint::captureClippingPlanes()
{
    ClippingPlanes.clear();
    const int32_t n = HostApi::get_cutting_planes(HostHandle, nullptr, 0);
    if (n <= 0)
        return n;
    std::vector<viewer::CuttingPlane> planes(static_cast<size_t>(n), viewer::CuttingPlane{});
    const int32_t written = HostApi::get_cutting_planes(HostHandle, planes.data(), n);
    planes.resize(static_cast<size_t>(std::clamp(written, 0, n)));
    ClippingPlanes = std::move(planes);
    return written;
}

void Viewpoint::captureCamera()
{
    HostApi::get_direction_camera(HostHandle, &Camera);
    // Zero means that no angle was read from a file, so fieldOfView() answers with the host's
    // whole number.
    ReadFieldOfView = 0;
}
