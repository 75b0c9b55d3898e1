// Making the host's 3-D view show a viewpoint.
#include "model/Viewpoint.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"

#include <algorithm>

namespace {

const wchar_t* const kSpacesButton = L"btn_show_spaces_1";
const wchar_t* const kOpeningsButton = L"btn_show_openings";

// Only the low byte of the host's answer counts, so 0x0101 also reads as checked.
bool isChecked(::HostHandle host, const wchar_t* item)
{
    return (HostApi::item_command(host, item, L"is_checked") & 0xFF) == 1;
}

void click(::HostHandle host, const wchar_t* item)
{
    HostApi::item_command(host, item, L"click");
}

// Red, green and blue halved, opaque: the second colour the host draws with.
uint32_t darker(uint32_t colour)
{
    // Red is the lowest byte: 0xFF0080FF has red 255, green 128 and blue 0, which become 127, 64
    // and 0, giving 0xFF00407F.
    const uint32_t r = (colour & 0xFF) / 2;
    const uint32_t g = ((colour >> 8) & 0xFF) / 2;
    const uint32_t b = ((colour >> 16) & 0xFF) / 2;
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

// The colour groups have no cache: their GUIDs are resolved on every use,
// smallest colour first.
std::vector<uint64_t> colouredObjectIds(const Viewpoint& viewpoint)
{
    std::vector<uint64_t> all;
    for (const auto& [colour, guids] : viewpoint.Coloring) {
        // A fresh list for each group, because resolveObjectIds leaves a filled one alone and
        // would skip every group after the first.
        std::vector<uint64_t> ids;
        viewpoint.resolveObjectIds(ids, guids);
        all.insert(all.end(), ids.begin(), ids.end());
    }
    return all;
}

} // namespace

void Viewpoint::applyToHost()
{
    // Goes first: it activates all objects and fills the id caches that the visibility and
    // selection steps then reuse.
    applyViewSetup();
    applyCamera();
    applyVisibility();
    applyColoring();
    applySelection();
    applyClippingPlanes();
}

void Viewpoint::applyViewSetup()
{
    // Starts from a known state, with all objects active and both buttons checked, so that the
    // tests further down click only to turn a button off.
    HostApi::set_object_active(HostHandle, HostApi::get_all_objects_id(HostHandle), 1, 1);
    for (const wchar_t* item : {kSpacesButton, kOpeningsButton})
        if (!isChecked(HostHandle, item))
            click(HostHandle, item);

    resolveObjectIds(ExceptionIds, ExceptionGuids);
    resolveObjectIds(SelectionIds, SelectionGuids);
    const std::vector<uint64_t> colouredIds = colouredObjectIds(*this);

    // A listed opening or space keeps its button checked, whatever the flag says.
    const std::vector<uint64_t>* lists[] = {&ExceptionIds, &SelectionIds, &colouredIds};
    const bool listsOpening = std::any_of(std::begin(lists), std::end(lists),
                                          [this](const auto* ids) { return containsIfcOpeningElement(*ids); });
    // With no opening listed the button follows the flag: checked while OpeningsVisible is false
    // differs, so one click follows; when both are true nothing is clicked.
    if (!listsOpening && isChecked(HostHandle, kOpeningsButton) != OpeningsVisible)
        click(HostHandle, kOpeningsButton);
    const bool listsSpace =
        std::any_of(std::begin(lists), std::end(lists), [this](const auto* ids) { return containsIfcSpace(*ids); });
    if (!listsSpace && isChecked(HostHandle, kSpacesButton) != SpacesVisible)
        click(HostHandle, kSpacesButton);
}

void Viewpoint::applyCamera()
{
    HostApi::set_direction_camera(HostHandle, &Camera);
}

void Viewpoint::applyVisibility()
{
    // The whole model first, then the exceptions with the opposite value; the other order would
    // overwrite them. With DefaultVisibility true and two exceptions, all objects get 1 and those
    // two get 0.
    HostApi::set_visible(HostHandle, HostApi::get_all_objects_id(HostHandle), DefaultVisibility ? 1 : 0);
    if (ExceptionGuids.empty())
        return;
    resolveObjectIds(ExceptionIds, ExceptionGuids);
    HostApi::set_visible_many_objects(HostHandle, ExceptionIds.data(), static_cast<int32_t>(ExceptionIds.size()),
                                      DefaultVisibility ? 0 : 1);
}

void Viewpoint::applyColoring()
{
    // Clears colours on all objects first, so that those of a view applied earlier do not remain
    // on objects this one leaves uncoloured.
    HostApi::deactivate_color(HostHandle, HostApi::get_all_objects_id(HostHandle), 3, 0);
    for (const auto& [colour, guids] : Coloring)
        for (const auto& guid : guids) {
            // Resolved for each GUID on the spot, as colours have no cache. A GUID listed under
            // two colours is assigned the larger one last, since the map runs in ascending order.
            const HostId id = HostApi::calculate_object_id(HostHandle, wideToAnsi(guid).c_str());
            HostApi::assign_color(HostHandle, id, colour, nullptr, 1, nullptr);
            HostApi::assign_color(HostHandle, id, darker(colour), nullptr, 2, nullptr);
        }
}

void Viewpoint::applySelection()
{
    resolveObjectIds(SelectionIds, SelectionGuids);
    // Deselects everything before selecting, so the result does not add to an earlier selection;
    // an empty list leaves it at that.
    HostApi::select(HostHandle, HostApi::get_all_objects_id(HostHandle), 0);
    // The ids handed over are counted, not the GUIDs: a cache that came to
    // differ from its GUID list must not make the host read past it.
    HostApi::select_many(HostHandle, SelectionIds.data(), static_cast<int32_t>(SelectionIds.size()), 2);
}

void Viewpoint::applyClippingPlanes()
{
    // An empty list is handed over too, with count 0, rather than skipped.
    HostApi::set_cutting_planes(HostHandle, ClippingPlanes.data(), static_cast<int32_t>(ClippingPlanes.size()));
}

void Viewpoint::resolveObjectIds(std::vector<uint64_t>& ids, const std::vector<std::wstring>& guids) const
{
    // A filled cache is taken as it is, without comparing it to the GUIDs. After the GUIDs or the
    // model change, clearObjectIdCaches has to run first, or the old ids are used.
    if (!ids.empty())
        return;
    ids.reserve(guids.size());
    for (const auto& guid : guids)
        ids.push_back(HostApi::calculate_object_id(HostHandle, wideToAnsi(guid).c_str()));
}

namespace {

bool allIdsInSorted(const std::vector<uint64_t>& sortedModelIds, const std::vector<uint64_t>& ids)
{
    // Empty lists are refused explicitly, because all_of is true for an empty range. The model's
    // ids must be sorted ascending, as binary_search relies on it.
    if (sortedModelIds.empty() || ids.empty())
        return false;
    return std::all_of(ids.begin(), ids.end(), [&](uint64_t id) {
        return std::binary_search(sortedModelIds.begin(), sortedModelIds.end(), id);
    });
}

// Takes the list by value, so the caller's order is untouched.
std::vector<uint64_t> sortedIds(std::vector<uint64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

bool Viewpoint::matchesModel(const std::vector<uint64_t>& modelIds) { return matchesSortedModel(sortedIds(modelIds)); }

bool Viewpoint::matchesSortedModel(const std::vector<uint64_t>& sortedModelIds)
{
    // Fills the caches as a side effect, and they keep these ids for later calls.
    resolveObjectIds(ExceptionIds, ExceptionGuids);
    resolveObjectIds(SelectionIds, SelectionGuids);
    const std::vector<uint64_t> colouredIds = colouredObjectIds(*this);
    const std::vector<uint64_t>* lists[] = {&ExceptionIds, &SelectionIds, &colouredIds};
    // Empty lists are passed over, so a viewpoint that names no component matches any model, even
    // an empty one. With exceptions 3 and 5, a model of 1, 3, 5 matches and one of 1, 3 does not.
    for (const auto* ids : lists)
        if (!ids->empty() && !allIdsInSorted(sortedModelIds, *ids))
            return false;
    return true;
}

bool Viewpoint::allIdsIn(const std::vector<uint64_t>& modelIds, const std::vector<uint64_t>& ids)
{
    return allIdsInSorted(sortedIds(modelIds), ids);
}

void Viewpoint::clearObjectIdCaches()
{
    // The GUID lists stay, as they are what the ids are resolved from again.
    ExceptionIds.clear();
    SelectionIds.clear();
}
