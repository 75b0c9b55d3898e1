// The containers that all persistence goes through: a reader of named entries
// and a writer of named entries, each over the sub-files of the host's open
// project or over a zip archive on disk. Every back-end puts its name prefix,
// chosen by its creator, before each entry name as it stands.
#pragma once

#include "framework/Host_functions.h"
#include "model/Fileformat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EntriesAhead;
class Zip_File;
struct Zip_Raw_Entry;
class Zip_Write_File;
class ReplacingFile;

class VLFReader {
public:
    // Makes the entry `name` the current one; false for a null name.
    virtual bool open(const wchar_t* name) = 0;
    // Copies the next `size` bytes of the current entry; returns how many
    // arrived (fewer at the end of the entry, 0 on failure).
    virtual int32_t read(void* buffer, int32_t size) = 0;
    // The byte size of the current entry, whole: sizes of 4 GB and more are
    // not cut to their low bits.
    virtual int64_t size() = 0;

protected:
    ~VLFReader() = default;
};

class VLFWriter {
public:
    // Starts a new entry; what is written next goes into it.
    virtual bool open(const wchar_t* name) = 0;
    virtual bool write(const void* buffer, int32_t size) = 0;
    // One whole entry of bytes as an archive stored them, without inflating
    // them: false when this writer cannot (the caller then inflates them
    // into an entry of its own), and when it failed.
    virtual bool writeStored(const wchar_t* name, const Zip_Raw_Entry& entry)
    {
        (void)name;
        (void)entry;
        return false;
    }

protected:
    ~VLFWriter() = default;
};

// Reads the entry `name` whole. False when it does not open or when fewer
// bytes arrive than its size promised (sizes come from headers that can lie,
// so memory grows with what arrives rather than with the promise).
bool readEntry(VLFReader& reader, const wchar_t* name, std::string& bytes);
// The same for the entry that the last successful open() made current: false
// when fewer bytes arrive than its size promised.
bool readCurrentEntry(VLFReader& reader, std::string& bytes);
// The same into bytes that a stream can take over without a copy.
bool readEntry(VLFReader& reader, const wchar_t* name, std::vector<uint8_t>& bytes);
bool readCurrentEntry(VLFReader& reader, std::vector<uint8_t>& bytes);

// The archive a file reader has open; null for the host's project.
Zip_File* archiveOf(VLFReader& reader);
// Whether the entry that a file reader last failed to read was refused for
// its size: 4 GB or more, or more than the archive may still inflate.
bool sizeRefused(VLFReader& reader);

// The sub-files of the host's open project.
class PluginVLFReader final : public VLFReader {
public:
    PluginVLFReader(HostHandle handle, std::wstring prefix);

    bool open(const wchar_t* name) override;
    int32_t read(void* buffer, int32_t size) override;
    int64_t size() override;
    // The names of all sub-files, as the host lists them (none when the host
    // cannot list them).
    void listEntries(std::vector<std::wstring>& names) const;

private:
    HostHandle m_handle;
    std::wstring m_prefix;
};

class PluginVLFWriter final : public VLFWriter {
public:
    PluginVLFWriter(HostHandle handle, std::wstring prefix);

    bool open(const wchar_t* name) override;
    bool write(const void* buffer, int32_t size) override;

private:
    HostHandle m_handle;
    std::wstring m_prefix;
};

// A zip archive on disk. An archive that does not open answers every call
// with false or 0 and lists no entries.
class FileVLFReader final : public VLFReader {
public:
    FileVLFReader(const std::wstring& path, const std::wstring& prefix);
    FileVLFReader(const std::wstring& path, FileFormat format, const std::wstring& prefix);
    ~FileVLFReader();

    FileVLFReader(const FileVLFReader&) = delete;
    FileVLFReader& operator=(const FileVLFReader&) = delete;

    bool open(const wchar_t* name) override;
    int32_t read(void* buffer, int32_t size) override;
    // The current entry's uncompressed size as its header declares it.
    int64_t size() override;

    // Every entry name in the order of the archive's directory, as stored
    // (with '/'); the prefix plays no part.
    void listEntries(std::vector<std::wstring>& names);

    FileFormat format() const { return m_format; }
    void setFormat(FileFormat format) { m_format = format; }
    // Whether the file opened as an archive.
    bool isOpen() const;
    // The archive itself, for work on its entries that names no prefix; null
    // without a path.
    Zip_File* archive() const { return m_archive.get(); }
    // The number of entries the archive's directory declares; listEntries
    // gives fewer when the directory is damaged.
    uint64_t entryCount() const;

    // Whole reads of the current entry take what `ahead` inflated of it
    // beforehand; null to read everything here.
    void setAhead(EntriesAhead* ahead) { m_ahead = ahead; }
    // The current entry whole from what was read ahead; false when the
    // entry is to be read here.
    bool takeAhead(std::vector<uint8_t>& bytes);

    // Cleared: open() takes names as they are, without the prefix.
    bool usePrefix = true;
    // The archive's path as given.
    std::wstring path;

private:
    FileFormat m_format;
    std::unique_ptr<Zip_File> m_archive;
    std::wstring m_prefix;
    EntriesAhead* m_ahead = nullptr;
};

// Writes a zip archive on disk. A new archive (create flag true) is written
// under a temporary name beside the target and replaces the target only when
// it was completed and every open() and write() succeeded, so a failed save
// keeps the previous file.
class FileVLFWriter final : public VLFWriter {
public:
    FileVLFWriter(const std::wstring& path, FileFormat format, const std::wstring& prefix, bool create);
    // Closes when close() or discard() was not called: the archive is kept
    // unless a step failed or an exception is passing through.
    ~FileVLFWriter();

    FileVLFWriter(const FileVLFWriter&) = delete;
    FileVLFWriter& operator=(const FileVLFWriter&) = delete;

    bool open(const wchar_t* name) override;
    bool write(const void* buffer, int32_t size) override;
    bool writeStored(const wchar_t* name, const Zip_Raw_Entry& entry) override;

    FileFormat format() const { return m_format; }

    // Completes the archive and puts it in place. True only when every step
    // succeeded and the archive is complete at its path.
    bool close();
    // Drops what was written; a new archive leaves the previous file as it was.
    void discard();

private:
    bool finish(bool keep);

    std::unique_ptr<Zip_Write_File> m_archive;
    std::wstring m_prefix;
    FileFormat m_format;
    std::unique_ptr<ReplacingFile> m_replacing;
    bool m_failed = false;
    bool m_finished = false;
    int m_exceptionsAtStart = 0;
};
