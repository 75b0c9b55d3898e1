// The plugin's part of the Excel export: the loaded model files.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "storage/exporterExcel.h"

#include <algorithm>
#include <vector>

namespace {

// The property records of one object; a list the host cut at the first
// buffer's size is read again whole.
std::vector<viewer::PropertySetData> propertyRecords(int32_t handle, HostId id)
{
    // A count below 1000 shows that the list fitted. A count of exactly 1000 may be a full list or
    // a cut one, so it is read again as well.
    constexpr int32_t firstCapacity = 1000;
    std::vector<viewer::PropertySetData> records(firstCapacity);
    int32_t count = HostApi::get_object_properties(handle, id, 0, records.data(), firstCapacity);
    if (count >= firstCapacity) {
        const int32_t total = HostApi::get_object_properties(handle, id, 0, nullptr, 0);
        if (total > 0) {
            records.assign(static_cast<size_t>(total), viewer::PropertySetData{});
            count = HostApi::get_object_properties(handle, id, 0, records.data(), total);
        }
    }
    // The count is clamped to the buffer, so a negative one gives an empty list. If the second
    // size query yields nothing, the first 1000 records are kept.
    records.resize(static_cast<size_t>(std::max(0, std::min(count, static_cast<int32_t>(records.size())))));
    return records;
}

} // namespace

void Plugin::collectProjectInfo(std::vector<ProjectInfo>& list)
{
    // A null buffer of capacity 0 only asks for the number of objects; the ids follow in a second
    // call.
    const int32_t count = HostApi::get_all_objects(handle, nullptr, 0);
    if (count <= 0)
        return;
    std::vector<HostId> ids(static_cast<size_t>(count));
    const int32_t got = HostApi::get_all_objects(handle, ids.data(), count);
    ids.resize(static_cast<size_t>(std::max(0, std::min(got, count))));
    if (ids.empty())
        return;
    // Runs parallel to ids: infos[i] describes ids[i], so neither may be reordered or filtered
    // alone.
    std::vector<viewer::ObjectInfo> infos(ids.size(), viewer::ObjectInfo{});
    HostApi::get_object_info(handle, ids.data(), infos.data(), static_cast<int32_t>(ids.size()));

    for (size_t i = 0; i < ids.size(); ++i) {
        // The kind is tested first, so properties are fetched only for objects that give an entry.
        if (infos[i].kind != 1)
            continue;
        const std::vector<viewer::PropertySetData> records = propertyRecords(handle, ids[i]);
        ProjectInfo info;
        property::FastIterator property(records.data(), records.size());
        // When a name occurs twice, the later value wins.
        while (property.next()) {
            const std::wstring name = property.name();
            if (name == L"FileName")
                info.fileName = property.value();
            else if (name == L"Time Stamp")
                info.timeStamp = property.value();
        }
        // Added even if neither property was found. Entries already in the list stay.
        list.push_back(info);
    }
}
