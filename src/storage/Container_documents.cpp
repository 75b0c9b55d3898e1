// The internal documents of the container.
#include "storage/Container_documents.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Documentreference.h"
#include "platform/File_handle.h"
#include "storage/Container_entries.h"
#include "storage/Document_extraction.h"
#include "storage/Entry_names.h"
#include "storage/Entry_writer.h"
#include "storage/Own_container.h"
#include "storage/Raw_inflate.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// A document whose bytes cannot all be had (a file cut short or locked on the
// way, stored bytes that do not check, no room for a buffer): that document
// alone is left out. A writer's failed step raises something else and ends
// the save.
class DocumentNotCopied : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document is copied through one buffer of at most this size.
const size_t kDocumentBuffer = 64u * 1024 * 1024;

// Stored bytes into an entry of a writer that takes no stored entries (the
// host's project): inflated in steps, whatever their size, and checked
// against the size and checksum they were stored with. Bytes that do not
// check are the document's fault; a writer's failed step raises.
void writeInflated(VLFWriter& writer, const std::wstring& name, const Zip_Raw_Entry& entry)
{
    throwIfFalse(writer.open(name.c_str()));
    const InflateOutcome outcome = inflateRaw(entry, [&](const uint8_t* data, size_t size) {
        throwIfFalse(writer.write(data, static_cast<int32_t>(size)));
        return true;
    });
    if (outcome != InflateOutcome::whole)
        throw DocumentNotCopied("stored entry");
}

// Opens a document for copying. Others may go on reading and writing it: a
// document open in the program that edits it is copied as it stands on disk.
HANDLE openForCopy(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads the next `size` bytes of the file; a file cut short or locked on the
// way is the document's fault.
void readChunk(HANDLE file, uint8_t* buffer, DWORD size)
{
    DWORD got = 0;
    if (size > 0 && (!ReadFile(file, buffer, size, &got, nullptr) || got != size))
        throw DocumentNotCopied("ReadFile");
}

// Copies the open file into one entry. The first piece, the whole file when
// it fits, is read before the entry opens, so a document that does not read
// leaves no entry behind; a writer's failed step raises.
void copyIntoEntry(VLFWriter& writer, HANDLE file, const std::wstring& entryName)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        throw DocumentNotCopied("GetFileSize");
    const uint64_t whole = static_cast<uint64_t>(size.QuadPart);

    size_t capacity = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(whole, 1), kDocumentBuffer));
    std::vector<uint8_t> buffer;
    for (;;) {
        try {
            buffer.resize(capacity);
            break;
        } catch (const std::bad_alloc&) {
            if (capacity == 1)
                throw DocumentNotCopied("no room");
            capacity /= 2;
        }
    }
    writeEntryInPieces(writer, entryName, whole, buffer, [file](uint8_t* piece, size_t size) {
        readChunk(file, piece, static_cast<DWORD>(size));
    });
}

// Writes the document from its file, else from the bytes kept for it; false
// when there is neither.
bool writeDocumentBytes(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName)
{
    if (!reference.LocalPath.empty()) {
        FileHandle file(openForCopy(reference.LocalPath));
        if (file.valid()) {
            copyIntoEntry(writer, file.get(), entryName);
            return true;
        }
    }
    // One that could not be extracted from the container it was read from,
    // or whose file is gone or held by another program: the bytes kept for it.
    if (reference.KeptBytes) {
        writeEntry(writer, entryName, reference.KeptBytes->data(), reference.KeptBytes->size());
        return true;
    }
    if (reference.KeptStored) {
        if (!writer.writeStored(entryName.c_str(), *reference.KeptStored))
            writeInflated(writer, entryName, *reference.KeptStored);
        return true;
    }
    return false;
}

} // namespace

void copyFileIntoEntry(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName)
{
    FileHandle file(openForCopy(path));
    if (!file.valid())
        throw std::runtime_error("CreateFile");
    copyIntoEntry(writer, file.get(), entryName);
}

std::wstring documentSource(const DocumentReference& reference)
{
    if (!reference.LocalPath.empty())
        return L"file " + foldedEntryName(reference.LocalPath);
    if (reference.KeptBytes)
        return L"bytes " + std::to_wstring(reinterpret_cast<uintptr_t>(reference.KeptBytes.get()));
    if (reference.KeptStored)
        return L"stored " + std::to_wstring(reinterpret_cast<uintptr_t>(reference.KeptStored.get()));
    return L"none " + reference.InternalName;
}

bool writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName,
                        ImportReport& report)
{
    if (entryName.empty())
        return false;
    const std::wstring& named = reference.LocalPath.empty() ? entryName : reference.LocalPath;
    try {
        if (writeDocumentBytes(writer, reference, entryName))
            return true;
    } catch (const DocumentNotCopied&) {
        report.add(ImportReport::unreadableFile, named);
        return false;
    } catch (const std::bad_alloc&) {
        report.add(ImportReport::unreadableFile, named);
        return false;
    }
    // A document that was never extracted was told when it was read.
    if (!reference.LocalPath.empty()) {
        const bool there = GetFileAttributesW(reference.LocalPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        report.add(there ? ImportReport::unreadableFile : ImportReport::missingFile, reference.LocalPath);
    }
    return false;
}

namespace own_container {

// Every internal document once, however many topics and comments share it:
// written, or told, at its first reference, under the name `documents` (the
// save's record, which named them) gives it. One that cannot be copied costs
// itself alone, told in `report`; one cut short after its entry opened is
// named in comments.xml under a name no entry has, so that the part written
// is never read as the document.
void writeDocuments(NamingWriter& writer, CommentFile& file, DocumentEntries& documents, ImportReport& report)
{
    forEachDocument(file, [&](DocumentReference& reference) {
        if (!reference.hasInternalDocument())
            return;
        const std::wstring name = reference.InternalName;
        reference.InternalName = documents.writeOnce(name, [&] {
            if (writer.written(name) || writeDocumentEntry(writer, reference, name, report))
                return DocumentEntries::Written::whole;
            return writer.written(name) ? DocumentEntries::Written::cutShort : DocumentEntries::Written::none;
        }).name;
    });
}

DocumentExtractor::DocumentExtractor(VLFReader& reader, const std::wstring& archivePath, const std::wstring& folder)
    : m_archive(archiveOf(reader)), m_archivePath(archivePath), m_folder(folder)
{
}

DocumentExtractor::~DocumentExtractor() = default;

void DocumentExtractor::extract(Topic& topic, ImportReport& report)
{
    if (m_folder.empty())
        return;
    for (const auto& comment : topic.comments)
        for (DocumentReference& reference : comment->DocumentReferences)
            extract(reference, report);
    for (DocumentReference& reference : topic.DocumentReferences)
        extract(reference, report);
}

void DocumentExtractor::extract(DocumentReference& reference, ImportReport& report)
{
    if (!reference.hasInternalDocument())
        return;
    const std::wstring entry = ownContainerFolder + reference.InternalName;
    if (m_extracted.share(reference, entry))
        return;
    extractEntry(reference, entry, report);
    m_extracted.remember(reference, entry);
}

void DocumentExtractor::extractEntry(DocumentReference& reference, const std::wstring& entry, ImportReport& report)
{
    if (!m_archive) {
        m_opened = std::make_unique<Zip_File>(m_archivePath);
        m_archive = m_opened.get();
    }
    // A document the archive may not inflate whole (our own container
    // holds text and models that shrink far more than the budget allows
    // for) is not inflated: its stored bytes are kept and written back
    // as they were.
    if (m_archive->locateFile(wideToUtf8(entry).c_str()) && overBudget()) {
        const Kept kept = keepStored(reference);
        if (kept == Kept::damaged)
            report.add(ImportReport::unreadableFile, entry);
        if (kept != Kept::noRoom)
            return;
    }
    extractDocument(reference, *m_archive, m_folder, entry, &report);
    // One whose size was declared smaller than it inflates to, refused
    // on the way: kept as stored as well, unless its bytes do not check
    // (the refusal said so already).
    if (reference.LocalPath.empty() && !reference.KeptBytes && m_archive->refusal() != Zip_File::Refusal::none &&
        m_archive->locateFile(wideToUtf8(entry).c_str()))
        keepStored(reference);
}

bool DocumentExtractor::overBudget() const
{
    return m_archive->currentFullSize() > m_archive->inflateBudget() ||
           m_archive->currentFullSize() > Zip_File::largestEntry;
}

// The stored bytes are copied into a file of their own, never held whole
// (a host may have no room for a block of their size), and checked now,
// once: a save then copies them as they are, and bytes that do not inflate
// to what they declare are told here instead of failing every save.
DocumentExtractor::Kept DocumentExtractor::keepStored(DocumentReference& reference)
{
    try {
        auto stored = std::make_shared<Zip_Raw_Entry>();
        if (!m_archive->copyCurrentRaw(*stored))
            return Kept::noRoom;
        if (inflateRaw(*stored, [](const uint8_t*, size_t) { return true; }) != InflateOutcome::whole)
            return Kept::damaged;
        reference.KeptStored = std::move(stored);
        return Kept::kept;
    } catch (const std::bad_alloc&) {
        return Kept::noRoom;
    }
}

} // namespace own_container
