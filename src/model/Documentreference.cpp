#include "model/Documentreference.h"

#include "model/Topic.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "platform/vcl/Number_text.h"
#include "plugin/Plugin.h"
#include "storage/Entry_names.h"
#include "storage/Zip.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace {

// The whole current entry; null when its size cannot be had or its bytes do
// not all arrive (sizes come from headers that can lie).
std::shared_ptr<const std::vector<uint8_t>> bytesOfCurrentEntry(Zip_File& zip)
{
    // The whole declared size or nothing: a part of a document is not kept
    // as the document.
    const uint64_t size = zip.currentFullSize();
    if (size > Zip_File::largestEntry || size > SIZE_MAX / 2)
        return nullptr;
    try {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        zip.closeCurrent();
        const size_t whole = static_cast<size_t>(size);
        while (bytes->size() < whole) {
            const size_t have = bytes->size();
            const int32_t wanted =
                static_cast<int32_t>(std::min<size_t>(whole - have, static_cast<size_t>(Zip_File::readStep)));
            bytes->resize(have + static_cast<size_t>(wanted));
            if (zip.read(bytes->data() + have, wanted) != wanted)
                return nullptr;
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Where the entry goes in the folder. The entry name comes from a file: it
// is the path only when it is a plain one that takes no name of ours;
// otherwise the document goes under a name the entry-name helper makes,
// beside whatever was extracted before.
std::optional<std::wstring> extractionTarget(const std::wstring& folder, const std::wstring& entryName)
{
    for (size_t index = 0; index < 1000; ++index) {
        const std::wstring name = ::entryName(EntryKind::document, std::wstring(), std::wstring(), index, entryName);
        const std::optional<std::wstring> target = safeExtractionPath(folder, name);
        if (!target)
            return std::nullopt;
        std::error_code ignored;
        if (name == entryName || !std::filesystem::exists(std::filesystem::path(*target), ignored))
            return target;
    }
    return std::nullopt;
}

} // namespace

DocumentReference::DocumentReference(const std::wstring& description, const std::wstring& path, bool external,
                                     const std::wstring& internalName)
    : Guid(newGuidText(true)), Description(description), isExternal(external)
{
    if (external) {
        ReferencedDocument = path;
    } else {
        InternalName = internalName;
        LocalPath = path;
    }
}

void DocumentReference::assignContent(const DocumentReference& other)
{
    Description = other.Description;
    ReferencedDocument = other.ReferencedDocument;
    isExternal = other.isExternal;
    InternalName = other.InternalName;
    LocalPath = other.LocalPath;
    KeptBytes = other.KeptBytes;
    KeptStored = other.KeptStored;
}

std::wstring DocumentReference::location() const
{
    return isExternal ? ReferencedDocument : LocalPath;
}

std::wstring DocumentReference::displayName() const
{
    return isExternal ? ReferencedDocument : InternalName;
}

void DocumentReference::readXml(xml::Node element)
{
    // No attribute means an internal document.
    isExternal = readBoolField(element.attribute(L"isExternal"), false);
    if (const std::optional<std::wstring> guid = element.attribute(L"Guid"))
        Guid = *guid;
    if (xml::Node document = element.child(L"ReferencedDocument"))
        ReferencedDocument = isExternal ? document.text() : toBackslashes(document.text());
    if (xml::Node description = element.child(L"Description"))
        Description = description.text();
}

void DocumentReference::writeXml(xml::Node element) const
{
    if (!Guid.empty())
        element.setAttribute(L"Guid", Guid);
    if (isExternal)
        element.setAttribute(L"isExternal", L"true");
    if (!ReferencedDocument.empty())
        element.addChild(L"ReferencedDocument")
            .setText(isExternal ? ReferencedDocument : toForwardSlashes(ReferencedDocument));
    if (!Description.empty())
        element.addChild(L"Description").setText(Description);
}

void DocumentReference::extractFromArchive(const std::wstring& archivePath, const std::wstring& folder,
                                           const std::wstring& entryName)
{
    // A reference that names no document has nothing in the archive.
    if (isExternal || entryName.empty())
        return;
    Zip_File zip(archivePath);
    extractFromArchive(zip, folder, entryName);
}

void DocumentReference::extractFromArchive(Zip_File& zip, const std::wstring& folder, const std::wstring& entryName)
{
    // A reference that names no document has nothing in the archive.
    if (isExternal || entryName.empty())
        return;
    const std::wstring& archivePath = zip.path();
    // Inside an import the problem waits for the import's one report.
    if (!zip.locateFile(wideToUtf8(entryName).c_str())) {
        if (ImportReport::current())
            reportImportProblem(ImportReport::missingFile, entryName);
        else
            showError(topicsWindowHandle(), "message.UnableToFindFileInZip", entryName, archivePath, std::wstring());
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
            KeptBytes = bytesOfCurrentEntry(zip);
        if (ImportReport::current())
            reportImportProblem(refused ? ImportReport::tooLarge : ImportReport::unreadableFile, entryName);
        else
            showError(topicsWindowHandle(), "message.FailedToUnzipFile", entryName, archivePath,
                      refused ? L" " + translateText("message.FailedToUnzipFile.TooLarge") : std::wstring());
        return;
    }
    LocalPath = *target;
    KeptBytes.reset();
}

std::wstring documentsPath(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    const size_t separator = path.find_last_of(L"\\/:");
    return L"Documents\\" + (separator == std::wstring::npos ? path : path.substr(separator + 1));
}

std::wstring toBackslashes(const std::wstring& text)
{
    std::wstring result = text;
    std::replace(result.begin(), result.end(), L'/', L'\\');
    return result;
}

std::wstring toForwardSlashes(const std::wstring& text)
{
    std::wstring result = text;
    std::replace(result.begin(), result.end(), L'\\', L'/');
    return result;
}
