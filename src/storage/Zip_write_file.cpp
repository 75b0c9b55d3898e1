#include "storage/Zip.h"

#include "platform/File_handle.h"
#include "storage/Zip_shared.h"

#include <minizip/zip.h>
// After zlib's headers, which it needs.
#include <minizip/iowin32.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

using zip::copyPassword;
using zip::passwordOf;

// ---------------------------------------------------------------------------
// Zip_Write_File
//
// Entries are compressed here and handed to minizip raw: minizip's own deflate
// marks entries that look like text with an internal attribute, and written
// entries carry no attributes at all.

// One compressor serves every entry of the archive: it is reset between
// entries rather than made again, which saves its large buffers per entry.
struct Zip_Write_File::Entry {
    z_stream stream{};
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t size = 0;
    bool deflating = false;
    bool open = false;

    ~Entry()
    {
        if (deflating)
            deflateEnd(&stream);
    }

    bool start()
    {
        crc = crc32(0, Z_NULL, 0);
        size = 0;
        if (deflating)
            return deflateReset(&stream) == Z_OK;
        deflating = deflateInit2(&stream, 3, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
        return deflating;
    }
};

namespace {

constexpr uInt kOutputStep = 64 * 1024;

// Runs deflate over what the stream holds and hands every output to the
// archive; false on any failure.
bool pump(zipFile zip, z_stream& stream, int flush)
{
    Bytef out[kOutputStep];
    for (;;) {
        stream.next_out = out;
        stream.avail_out = kOutputStep;
        const int err = deflate(&stream, flush);
        if (err != Z_OK && err != Z_STREAM_END && err != Z_BUF_ERROR)
            return false;
        const uInt produced = kOutputStep - stream.avail_out;
        if (produced && zipWriteInFileInZip(zip, out, produced) != ZIP_OK)
            return false;
        if (flush == Z_FINISH ? err == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0)
            return true;
        if (err == Z_BUF_ERROR && produced == 0)
            return false;
    }
}

} // namespace

namespace {

// The local time now as a DOS date and time: other tools show an entry's
// date, and a zero one is no date at all (month 0).
uint32_t dosTimeNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const uint32_t year = now.wYear < 1980 ? 0u : std::min<uint32_t>(now.wYear - 1980u, 127u);
    const uint32_t date = (year << 9) | (uint32_t(now.wMonth) << 5) | now.wDay;
    const uint32_t time = (uint32_t(now.wHour) << 11) | (uint32_t(now.wMinute) << 5) | (now.wSecond / 2u);
    return (date << 16) | time;
}

} // namespace

Zip_Write_File::Zip_Write_File(const std::wstring& path, bool create, const char* password)
    : m_password(copyPassword(password)), m_savedAt(dosTimeNow())
{
    zlib_filefunc64_def files;
    fill_win32_filefunc64W(&files);
    m_handle = zipOpen2_64(path.c_str(), create ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP, nullptr, &files);
    if (!m_handle)
        throw std::runtime_error("zipOpen");
}

Zip_Write_File::~Zip_Write_File() { close(); }

int Zip_Write_File::openEntry(const char* utf8Name, const Zip_Entry_Info* info)
{
    return openEntry(utf8Name, info, passwordOf(m_password));
}

int Zip_Write_File::openEntry(const char* utf8Name, const Zip_Entry_Info* info, const char* password)
{
    if (!m_handle || !finishEntry())
        throw std::runtime_error("begin_write_file");
    std::string name = utf8Name ? utf8Name : "";
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() > 0xFFFF) // the header's length field has 16 bits
        throw std::runtime_error("begin_write_file");

    zip_fileinfo fileInfo{};
    fileInfo.dosDate = m_savedAt;
    if (info) {
        fileInfo.dosDate = 0; // the broken-down time below
        const Zip_File::Time& t = info->time;
        fileInfo.tmz_date = tm_zip{t.second, t.minute, t.hour, t.day, t.month, t.year};
        fileInfo.internal_fa = info->internalAttributes;
        fileInfo.external_fa = info->externalAttributes;
    }

    if (!m_entry)
        m_entry = new Entry;
    if (!m_entry->start())
        throw std::runtime_error("begin_write_file");
    // Version made by 0x0A2D, UTF-8 names (0x0800), deflate at level 3; without
    // information the time of the save and no attributes. No encryption is
    // available: a password makes the library refuse the entry.
    if (zipOpenNewFileInZip4_64(m_handle, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 3, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, 0, 0x0A2D,
                                0x0800, 0)
        != ZIP_OK)
        throw std::runtime_error("begin_write_file");
    m_entry->open = true;
    return 0;
}

void Zip_Write_File::write(const void* buffer, size_t count)
{
    if (!m_entry || !m_entry->open || (!buffer && count))
        throw std::runtime_error("write_file");
    const auto* in = static_cast<const Bytef*>(buffer);
    while (count) {
        const size_t step = std::min(count, writeStep);
        m_entry->stream.next_in = const_cast<Bytef*>(in);
        m_entry->stream.avail_in = static_cast<uInt>(step);
        if (!pump(m_handle, m_entry->stream, Z_NO_FLUSH))
            throw std::runtime_error("write_file");
        m_entry->crc = crc32(m_entry->crc, in, static_cast<uInt>(step));
        m_entry->size += step;
        in += step;
        count -= step;
    }
}

void Zip_Write_File::writeRawEntry(const char* utf8Name, const Zip_Raw_Entry& entry)
{
    if (!m_handle || !finishEntry())
        throw std::runtime_error("begin_write_file");
    std::string name = utf8Name ? utf8Name : "";
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() > 0xFFFF)
        throw std::runtime_error("begin_write_file");
    zip_fileinfo fileInfo{};
    fileInfo.dosDate = m_savedAt;
    const int method = entry.method == Z_DEFLATED ? Z_DEFLATED : 0;
    if (zipOpenNewFileInZip4_64(m_handle, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr, method, 3, 1,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0x0A2D, 0x0800,
                                entry.uncompressedSize >= 0xFFFFFFFFu ? 1 : 0)
        != ZIP_OK)
        throw std::runtime_error("begin_write_file");
    const bool written = entry.file ? copyStoredFile(*entry.file) : writeRaw(entry.data.data(), entry.data.size());
    if (zipCloseFileInZipRaw64(m_handle, entry.uncompressedSize, entry.crc) != ZIP_OK || !written)
        throw std::runtime_error("write_file");
}

bool Zip_Write_File::writeRaw(const uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const size_t step = std::min(size - done, writeStep);
        if (zipWriteInFileInZip(m_handle, data + done, static_cast<unsigned>(step)) != ZIP_OK)
            return false;
        done += step;
    }
    return true;
}

// Stored bytes kept in a file go into the open raw entry through a small
// buffer: never held whole, whatever their size.
bool Zip_Write_File::copyStoredFile(const Zip_Stored_File& file)
{
    FileHandle source(CreateFileW(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid())
        return false;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(file.size(), 1), 256u * 1024)));
    for (uint64_t left = file.size(); left > 0;) {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(left, buffer.size()));
        DWORD got = 0;
        if (!ReadFile(source.get(), buffer.data(), wanted, &got, nullptr) || got != wanted ||
            !writeRaw(buffer.data(), got))
            return false;
        left -= got;
    }
    return true;
}

bool Zip_Write_File::finishEntry()
{
    if (!m_entry || !m_entry->open)
        return true;
    Entry& entry = *m_entry;
    entry.open = false;
    entry.stream.next_in = nullptr;
    entry.stream.avail_in = 0;
    const bool flushed = pump(m_handle, entry.stream, Z_FINISH);
    return zipCloseFileInZipRaw64(m_handle, entry.size, entry.crc) == ZIP_OK && flushed;
}

bool Zip_Write_File::close()
{
    if (!m_handle)
        return false;
    const bool finished = finishEntry();
    delete m_entry;
    m_entry = nullptr;
    const bool closed = zipClose(m_handle, nullptr) == ZIP_OK;
    m_handle = nullptr;
    return finished && closed;
}
