// Internal documents out of an archive into the document's working folder.
#include "storage/Document_extraction.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "model/Documentreference.h"
#include "storage/Entry_names.h"
#include "storage/Zip.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace {

// Documents of one name are kept apart in this many numbered folders at most.
constexpr size_t kMostNumberedFolders = size_t(1) << 20;

// The whole current entry; null when it is refused or its bytes do not
// all arrive: a part of a document is not kept as the document.
std::shared_ptr<const std::vector<uint8_t>> bytesOfCurrentEntry(Zip_File& zip)
{
    try {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        if (zip.readCurrentWhole(*bytes))
            return bytes;
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

// Where the entry goes in the folder. The entry name comes from a file: it
// is the path only when it is a plain one that takes no name of ours;
// otherwise the document goes under a name the entry-name helper makes,
// beside whatever was extracted before: in the first free numbered folder
// when the documents of that name fill folders 1 to n, and in a free one in
// any case. The numbers are probed by doubling and then halving, so the n-th
// document of one name costs a few look-ups on disk, not n.
std::optional<std::wstring> extractionTarget(const std::wstring& folder, const std::wstring& entryName)
{
    const auto targetAt = [&](size_t index) {
        return safeExtractionPath(folder, ::entryName(EntryKind::document, std::wstring(), std::wstring(), index,
                                                      entryName));
    };
    const auto taken = [](const std::wstring& target) {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::path(target), ignored);
    };
    const std::optional<std::wstring> first = targetAt(0);
    if (!first)
        return std::nullopt;
    if (::entryName(EntryKind::document, std::wstring(), std::wstring(), 0, entryName) == entryName || !taken(*first))
        return first;
    // `used` is taken (0 stands for the first name), `free` is not.
    size_t used = 0, free = 1;
    while (taken(targetAt(free).value_or(std::wstring()))) {
        if (free >= kMostNumberedFolders)
            return std::nullopt;
        used = free;
        free *= 2;
    }
    while (free - used > 1) {
        const size_t middle = used + (free - used) / 2;
        if (taken(targetAt(middle).value_or(std::wstring())))
            used = middle;
        else
            free = middle;
    }
    return targetAt(free);
}

} // namespace

void extractDocument(DocumentReference& reference, const std::wstring& archivePath, const std::wstring& folder,
                     const std::wstring& entryName, ImportReport* report)
{
    // A reference that names no document has nothing in the archive.
    if (reference.isExternal || entryName.empty())
        return;
    Zip_File zip(archivePath);
    extractDocument(reference, zip, folder, entryName, report);
}

void extractDocument(DocumentReference& reference, Zip_File& zip, const std::wstring& folder,
                     const std::wstring& entryName, ImportReport* report)
{
    // A reference that names no document has nothing in the archive.
    if (reference.isExternal || entryName.empty())
        return;
    if (!zip.locateFile(wideToUtf8(entryName).c_str())) {
        if (report)
            report->add(ImportReport::missingFile, entryName);
        return;
    }
    const std::optional<std::wstring> target = extractionTarget(folder, entryName);
    bool extracted = false;
    if (target) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), ignored);
        extracted = zip.extractCurrent(*target);
    }
    if (!extracted) {
        const bool refused = zip.refusal() != Zip_File::Refusal::none;
        // An entry over the budget is not read into memory either.
        if (!refused)
            reference.KeptBytes = bytesOfCurrentEntry(zip);
        if (report)
            report->add(refused ? ImportReport::tooLarge : ImportReport::unreadableFile, entryName);
        return;
    }
    reference.LocalPath = *target;
    reference.KeptBytes.reset();
}
