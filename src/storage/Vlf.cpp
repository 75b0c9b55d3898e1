/*
 * Gives storage one way to read and write named entries, over the host's open project or over a
 * zip archive. open() picks the current entry, and the reads, sizes and writes that follow act on
 * it. Whole-entry reads share one template, which leaves archives to their own whole read and
 * steps through other readers by the size they report. An archive writer remembers a failed step,
 * and closing, discarding and destruction all meet in one final step that puts a new archive in
 * place or drops it.
 */
#include "storage/Vlf.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "platform/Replacing_file.h"
#include "storage/Entries_ahead.h"
#include "storage/Zip.h"
#include "storage/Zip_whole_read.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace {

template <class Bytes>
bool readCurrentInto(VLFReader& reader, Bytes& bytes)
{
    bytes.clear();
    if (auto* file = dynamic_cast<FileVLFReader*>(&reader)) {
        Zip_File* archive = file->archive();
        if (!archive)
            return false;
        // Only the vector form can adopt bytes inflated beforehand, since takeAhead() moves a
        // vector; the string form goes straight to the archive. A false from takeAhead() is no
        // error, as the entry is then read here.
        if constexpr (std::is_same_v<Bytes, std::vector<uint8_t>>) {
            if (file->takeAhead(bytes))
                return true;
        }
        return archive->readCurrentWhole(bytes);
    }
    // The sign is tested before the cast: a size of -1 would otherwise become 18446744073709551615
    // bytes to wait for.
    const int64_t size = reader.size();
    return size >= 0 &&
           readWholeInSteps(static_cast<uint64_t>(size), Zip_File::readStep, bytes,
                            [&reader](uint8_t* buffer, int32_t count) { return reader.read(buffer, count); });
}

} // namespace

bool readEntry(VLFReader& reader, const wchar_t* name, std::string& bytes)
{
    // Cleared before open(), so a name that does not open leaves no bytes of an earlier entry
    // behind.
    bytes.clear();
    return reader.open(name) && readCurrentInto(reader, bytes);
}

bool readCurrentEntry(VLFReader& reader, std::string& bytes) { return readCurrentInto(reader, bytes); }

bool readEntry(VLFReader& reader, const wchar_t* name, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    return reader.open(name) && readCurrentInto(reader, bytes);
}

bool readCurrentEntry(VLFReader& reader, std::vector<uint8_t>& bytes) { return readCurrentInto(reader, bytes); }

// ---------------------------------------------------------------------------
// The host project

PluginVLFReader::PluginVLFReader(HostHandle handle, std::wstring prefix)
    : m_handle(handle)
    , m_prefix(std::move(prefix))
{
}

bool PluginVLFReader::open(const wchar_t* name)
{
    if (!name)
        return false;
    const std::wstring joined = m_prefix + name;
    return HostApi::begin_read_vlf_v2(m_handle, joined.c_str()) != 0;
}

int32_t PluginVLFReader::read(void* buffer, int32_t size)
{
    // Going through uint32_t keeps the count from being sign-extended: the bit pattern of
    // -2147483648 reaches the host as 2147483648, not as a negative length.
    return static_cast<int32_t>(HostApi::read_vlf_v2(m_handle, buffer, static_cast<int64_t>(static_cast<uint32_t>(size))));
}

int64_t PluginVLFReader::size() { return HostApi::get_vlf_size_v2(m_handle); }

void PluginVLFReader::listEntries(std::vector<std::wstring>& names) const
{
    names.clear();
    const wchar_t** list = HostApi::get_vlf_dir_file_list_v2(m_handle);
    // The host's list ends with a null pointer; each name is copied, so the result does not depend
    // on the host's memory.
    for (; list && *list; ++list)
        names.emplace_back(*list);
}

PluginVLFWriter::PluginVLFWriter(HostHandle handle, std::wstring prefix)
    : m_handle(handle)
    , m_prefix(std::move(prefix))
{
}

bool PluginVLFWriter::open(const wchar_t* name)
{
    if (!name)
        return false;
    const std::wstring joined = m_prefix + name;
    return HostApi::begin_write_vlf_v2(m_handle, joined.c_str()) != 0;
}

bool PluginVLFWriter::write(const void* buffer, int32_t size)
{
    // Nothing to write counts as success, without asking the host.
    if (size == 0)
        return true;
    return HostApi::write_vlf_v2(m_handle, buffer, static_cast<int64_t>(static_cast<uint32_t>(size))) != 0;
}

// ---------------------------------------------------------------------------
// Zip archives

FileVLFReader::FileVLFReader(const std::wstring& path, const std::wstring& prefix)
    : FileVLFReader(path, FileFormat(), prefix)
{
}

FileVLFReader::FileVLFReader(const std::wstring& path, FileFormat format, const std::wstring& prefix)
    : path(path)
    , m_format(format)
    , m_prefix(prefix)
{
    if (!path.empty())
        m_archive = std::make_unique<Zip_File>(path);
}

FileVLFReader::~FileVLFReader() = default;

bool FileVLFReader::open(const wchar_t* name)
{
    if (!m_archive || !name)
        return false;
    const std::string entry = wideToUtf8((usePrefix ? m_prefix : std::wstring()) + name);
    return m_archive->locateFile(entry.c_str());
}

int32_t FileVLFReader::read(void* buffer, int32_t size)
{
    if (!m_archive || !buffer || size <= 0)
        return 0;
    return m_archive->read(buffer, size);
}

bool FileVLFReader::takeAhead(std::vector<uint8_t>& bytes)
{
    if (!m_ahead || !m_archive)
        return false;
    const std::optional<Zip_File::Position> position = m_archive->currentPosition();
    // Taken into a local first, so that `bytes` stays as it was when the size or the charge below
    // turns the entry down.
    std::vector<uint8_t> taken;
    if (!position || !m_ahead->take(position->number, taken))
        return false;
    // Charged as this reader's own read of the entry would have been.
    if (taken.size() != m_archive->currentFullSize() || !m_archive->chargeCurrentWhole())
        return false;
    bytes = std::move(taken);
    return true;
}

bool FileVLFReader::isOpen() const { return m_archive && m_archive->isOpen(); }

int64_t FileVLFReader::size()
{
    if (!m_archive)
        return 0;
    // Capped because a declared size above INT64_MAX would turn negative in the cast.
    return static_cast<int64_t>(std::min<uint64_t>(m_archive->currentFullSize(), INT64_MAX));
}

Zip_File* archiveOf(VLFReader& reader)
{
    auto* file = dynamic_cast<FileVLFReader*>(&reader);
    return file ? file->archive() : nullptr;
}

bool sizeRefused(VLFReader& reader)
{
    const Zip_File* archive = archiveOf(reader);
    return archive && archive->refusal() != Zip_File::Refusal::none;
}

uint64_t FileVLFReader::entryCount() const { return m_archive ? m_archive->entryCount() : 0; }

void FileVLFReader::listEntries(std::vector<std::wstring>& names)
{
    names.clear();
    if (!m_archive)
        return;
    // The walk moves the archive's own current entry, so a reader has to open() its entry again
    // before reading on.
    for (bool more = m_archive->first(); more; more = m_archive->next())
        names.push_back(utf8ToWide(m_archive->currentName()));
}

FileVLFWriter::FileVLFWriter(const std::wstring& path, FileFormat format, const std::wstring& prefix, bool create)
    : m_prefix(prefix)
    , m_format(format)
    , m_exceptionsAtStart(std::uncaught_exceptions())
{
    if (path.empty())
        return;
    // Only a new archive goes through a temporary file; without `create` the archive at `path`
    // itself is worked on.
    if (create)
        m_replacing = std::make_unique<ReplacingFile>(path);
    try {
        m_archive = std::make_unique<Zip_Write_File>(m_replacing ? m_replacing->temporaryPath() : path, create);
    } catch (const std::runtime_error&) {
        // Reported by the first open() or write().
        m_replacing.reset();
    }
}

// Compares counts instead of asking whether any exception is in flight: a writer made during
// unwinding starts at 1 and still keeps its archive when it ends at 1, while 0 at the start and 1
// now drops it. After close() or discard() this does nothing.
FileVLFWriter::~FileVLFWriter()
{
    // A writer left by an exception holds an unfinished save.
    finish(std::uncaught_exceptions() <= m_exceptionsAtStart);
}

bool FileVLFWriter::open(const wchar_t* name)
{
    if (!m_archive || !name) {
        m_failed = true;
        return false;
    }
    try {
        m_archive->openEntry(wideToUtf8(m_prefix + name).c_str());
        return true;
    } catch (const std::runtime_error&) {
        // The failure sticks: later entries may succeed, but finish() will not keep a new archive.
        m_failed = true;
        return false;
    }
}

bool FileVLFWriter::write(const void* buffer, int32_t size)
{
    if (!m_archive) {
        m_failed = true;
        return false;
    }
    if (size == 0)
        return true;
    try {
        m_archive->write(buffer, static_cast<size_t>(static_cast<uint32_t>(size)));
        return true;
    } catch (const std::runtime_error&) {
        m_failed = true;
        return false;
    }
}

// Unlike the base class, a false from here is a failure and marks the whole archive as failed.
bool FileVLFWriter::writeStored(const wchar_t* name, const Zip_Raw_Entry& entry)
{
    if (!m_archive || !name) {
        m_failed = true;
        return false;
    }
    try {
        m_archive->writeRawEntry(wideToUtf8(m_prefix + name).c_str(), entry);
        return true;
    } catch (const std::runtime_error&) {
        m_failed = true;
        return false;
    }
}

bool FileVLFWriter::close() { return finish(true); }

void FileVLFWriter::discard() { finish(false); }

bool FileVLFWriter::finish(bool keep)
{
    // Only the first call acts; a later one returns false, even when the first succeeded.
    if (m_finished)
        return false;
    m_finished = true;
    if (!m_archive)
        return false;
    // The archive is closed and released before the temporary file is committed or discarded, so
    // it is complete and no longer in use by this writer. It is closed even when it is to be
    // dropped.
    const bool complete = m_archive->close();
    m_archive.reset();
    const bool ok = keep && complete && !m_failed;
    // Without a temporary file there is nothing to move or remove, and the result alone tells how
    // it went.
    if (!m_replacing)
        return ok;
    if (!ok) {
        m_replacing->discard();
        return false;
    }
    return m_replacing->commit();
}
