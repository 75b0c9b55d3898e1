// The plugin's BCF entry points and the formats a document can be saved in.
#include "plugin/Plugin.h"

#include "framework/Host_api.h"
#include "model/Viewpoint.h"
#include "storage/Bcf.h"
#include "storage/Vlf.h"

#include <algorithm>

bool Plugin::importBcf(FileVLFReader& reader, bool track, const std::function<bool()>& confirmReplace)
{
    return readBcf(*this, reader, track, confirmReplace);
}

bool Plugin::exportBcf(FileVLFWriter& writer) { return writeBcf(*this, writer); }

std::vector<FileFormat> Plugin::saveFormats()
{
    const FileFormat own = commentFile ? commentFile->fileFormat : FileFormat();
    if (own.isNone())
        return saveFormatsFor(FileFormat::none);
    if (HostApi::get_loaded_ifc_files_count(handle) == 0 && own.isComments2())
        return saveFormatsFor(FileFormat::comments_2);

    const int32_t count = HostApi::get_all_objects(handle, nullptr, 0);
    std::vector<uint64_t> ids(static_cast<size_t>(std::max(count, 0)));
    if (!ids.empty())
        ids.resize(static_cast<size_t>(
            std::max(0, HostApi::get_all_objects(handle, ids.data(), static_cast<int32_t>(ids.size())))));
    // Another format rebuilds every viewpoint against the loaded model.
    std::sort(ids.begin(), ids.end());
    for (int32_t index = 0; index < commentFile->topicCount(); ++index) {
        const Topic* topic = commentFile->topicAt(static_cast<size_t>(index));
        if (topic->viewpoint() && !topic->viewpoint()->matchesSortedModel(ids))
            return saveFormatsFor(own);
        for (const auto& comment : topic->comments)
            if (comment->viewpoint() && !comment->viewpoint()->matchesSortedModel(ids))
                return saveFormatsFor(own);
    }
    return saveFormatsFor(FileFormat::none);
}
