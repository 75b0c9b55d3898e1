#include "storage/Zip.h"

#include "model/Entry_names.h"
#include "platform/Replacing_file.h"
#include "storage/Raw_inflate.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
// After zlib's headers, which it needs.
#include <minizip/iowin32.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

std::optional<std::string> copyPassword(const char* password)
{
    if (!password)
        return std::nullopt;
    return std::string(password);
}

// The longest entry name the format can hold, in bytes.
constexpr size_t kLongestName = 0xFFFF;

const char* passwordOf(const std::optional<std::string>& password)
{
    return password ? password->c_str() : nullptr;
}

// The key under which the index keeps a name: two names are the same entry
// exactly when their keys are equal.
std::string lookupKey(const char* name, size_t length) { return foldedEntryName(std::string(name, length)); }

// A file read through a buffer. The library reads every directory record and
// local header a few bytes at a time, each through a call of its file layer;
// here those calls are copies out of memory, and only buffer refills and
// large reads reach the system. The buffer is small because look-ups jump
// between the directory and the entries: each jump refills it.
class BufferedFile {
public:
    static constexpr size_t bufferSize = 4 * 1024;

    explicit BufferedFile(HANDLE handle) : m_handle(handle), m_buffer(bufferSize) {}
    ~BufferedFile() { CloseHandle(m_handle); }

    // Reads everything from `from` to the end into memory: the central
    // directory, which every look-up returns to. Nothing happens when that
    // part is too large or does not read.
    void keepTail(ZPOS64_T from)
    {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(m_handle, &size) || static_cast<ZPOS64_T>(size.QuadPart) <= from ||
            static_cast<ZPOS64_T>(size.QuadPart) - from > kMaxTail)
            return;
        std::vector<char> tail(static_cast<size_t>(static_cast<ZPOS64_T>(size.QuadPart) - from));
        if (readAt(from, tail.data(), static_cast<DWORD>(tail.size())) != tail.size()) {
            m_error = false;
            return;
        }
        m_tail = std::move(tail);
        m_tailStart = from;
    }

    uLong read(void* out, uLong size)
    {
        auto* target = static_cast<char*>(out);
        uLong done = 0;
        if (!m_tail.empty() && m_position >= m_tailStart) {
            const ZPOS64_T offset = m_position - m_tailStart;
            if (offset >= m_tail.size())
                return 0;
            const size_t step = std::min<size_t>(size, m_tail.size() - static_cast<size_t>(offset));
            std::memcpy(target, m_tail.data() + offset, step);
            m_position += step;
            return static_cast<uLong>(step);
        }
        while (done < size) {
            if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferLength) {
                const size_t offset = static_cast<size_t>(m_position - m_bufferStart);
                const size_t step = std::min<size_t>(size - done, m_bufferLength - offset);
                std::memcpy(target + done, m_buffer.data() + offset, step);
                done += static_cast<uLong>(step);
                m_position += step;
                continue;
            }
            const size_t left = size - done;
            if (left >= bufferSize) {
                const DWORD got = readAt(m_position, target + done, static_cast<DWORD>(std::min<size_t>(left, 1u << 30)));
                if (got == 0)
                    break;
                done += got;
                m_position += got;
                continue;
            }
            m_bufferStart = m_position;
            m_bufferLength = readAt(m_position, m_buffer.data(), static_cast<DWORD>(bufferSize));
            if (m_bufferLength == 0)
                break;
        }
        return done;
    }

    long seek(ZPOS64_T offset, int origin)
    {
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            m_position = offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_CUR:
            m_position += offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_END: {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(m_handle, &size)) {
                m_error = true;
                return -1;
            }
            m_position = static_cast<ZPOS64_T>(size.QuadPart) + offset;
            return 0;
        }
        default:
            return -1;
        }
    }

    ZPOS64_T tell() const { return m_position; }
    int error() const { return m_error ? 1 : 0; }

private:
    DWORD readAt(ZPOS64_T position, char* out, DWORD size)
    {
        if (position != m_systemPosition) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(position);
            if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN)) {
                m_error = true;
                return 0;
            }
            m_systemPosition = position;
        }
        DWORD got = 0;
        if (!ReadFile(m_handle, out, size, &got, nullptr)) {
            m_error = true;
            got = 0;
        }
        m_systemPosition += got;
        return got;
    }

    static constexpr ZPOS64_T kMaxTail = 64 * 1024 * 1024;

    HANDLE m_handle;
    std::vector<char> m_buffer;
    std::vector<char> m_tail;
    ZPOS64_T m_tailStart = 0;
    ZPOS64_T m_bufferStart = 0;
    size_t m_bufferLength = 0;
    ZPOS64_T m_position = 0;
    ZPOS64_T m_systemPosition = 0;
    bool m_error = false;
};

BufferedFile* buffered(voidpf stream) { return static_cast<BufferedFile*>(stream); }

// The layer's `opaque` points at where the opened file is made known.
voidpf ZCALLBACK openBuffered(voidpf opened, const void* path, int mode)
{
    if (!path || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const HANDLE handle = CreateFileW(static_cast<const wchar_t*>(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    try {
        auto* file = new BufferedFile(handle);
        if (opened)
            *static_cast<BufferedFile**>(opened) = file;
        return file;
    } catch (const std::bad_alloc&) {
        CloseHandle(handle);
        return nullptr;
    }
}

uLong ZCALLBACK readBuffered(voidpf, voidpf stream, void* out, uLong size) { return buffered(stream)->read(out, size); }

uLong ZCALLBACK writeNothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellBuffered(voidpf, voidpf stream) { return buffered(stream)->tell(); }

long ZCALLBACK seekBuffered(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    return buffered(stream)->seek(offset, origin);
}

int ZCALLBACK closeBuffered(voidpf, voidpf stream)
{
    delete buffered(stream);
    return 0;
}

int ZCALLBACK errorOfBuffered(voidpf, voidpf stream) { return buffered(stream)->error(); }

zlib_filefunc64_def bufferedReading(BufferedFile** opened)
{
    zlib_filefunc64_def files{};
    files.opaque = opened;
    files.zopen64_file = openBuffered;
    files.zread_file = readBuffered;
    files.zwrite_file = writeNothing;
    files.ztell64_file = tellBuffered;
    files.zseek64_file = seekBuffered;
    files.zclose_file = closeBuffered;
    files.zerror_file = errorOfBuffered;
    return files;
}

struct CFile {
    FILE* f = nullptr;
    ~CFile()
    {
        if (f)
            fclose(f);
    }
    bool close()
    {
        FILE* g = f;
        f = nullptr;
        return fclose(g) == 0;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Zip_File

uint64_t Zip_File::defaultBudget(uint64_t archiveBytes)
{
    const uint64_t fixed = 64ull * 1024 * 1024;
    const uint64_t most = UINT64_MAX;
    return archiveBytes > (most - fixed) / 8 ? most : archiveBytes * 8 + fixed;
}

bool Zip_File::plausiblyPacked(uint64_t size, uint64_t compressed)
{
    // zlib's compressBound with room to spare: stored blocks cost 5 bytes
    // in 64 KB, and writers may end a stream with an empty block or two.
    if (size > UINT64_MAX / 2)
        return true;
    return compressed <= size + (size >> 12) + (size >> 14) + (size >> 25) + 64;
}

Zip_File::Zip_File(const std::wstring& path, const char* password)
    : m_password(copyPassword(password))
    , m_path(path)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    uint64_t archiveBytes = 0;
    if (GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &attributes))
        archiveBytes = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    m_budget = defaultBudget(archiveBytes);
    BufferedFile* file = nullptr;
    zlib_filefunc64_def files = bufferedReading(&file);
    m_handle = unzOpen2_64(m_path.c_str(), &files);
    if (!m_handle)
        return;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(m_handle, &info) == UNZ_OK)
        m_entryCount = info.number_entry;
    // Opening made the first entry current: the directory starts at its record.
    unz64_file_pos first;
    if (file && m_entryCount != 0 && unzGetFilePos64(m_handle, &first) == UNZ_OK)
        file->keepTail(first.pos_in_zip_directory);
}

Zip_File::~Zip_File()
{
    closeCurrent();
    if (m_handle)
        unzClose(m_handle);
}

bool Zip_File::first()
{
    closeCurrent();
    m_refusal = Refusal::none;
    m_entryDone = false;
    if (!canPosition() || unzGoToFirstFile(m_handle) != UNZ_OK)
        return false;
    return readCurrentInfo();
}

bool Zip_File::next()
{
    closeCurrent();
    m_refusal = Refusal::none;
    m_entryDone = false;
    if (!canPosition() || unzGoToNextFile(m_handle) != UNZ_OK)
        return false;
    return readCurrentInfo();
}

bool Zip_File::readCurrentInfo()
{
    if (!m_handle)
        return false;
    // Most names fit the buffer, so the record is read once; a longer one is
    // read again with room for all of it.
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_handle, &info, m_nameBuffer, sizeof m_nameBuffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info.size_filename <= sizeof m_nameBuffer) {
        m_name.assign(m_nameBuffer, info.size_filename);
    } else {
        std::vector<char> longName(info.size_filename);
        if (unzGetCurrentFileInfo64(m_handle, &info, longName.data(), static_cast<uLong>(longName.size()), nullptr, 0,
                                    nullptr, 0)
            != UNZ_OK)
            return false;
        m_name.assign(longName.data(), longName.size());
    }
    m_size = static_cast<uint32_t>(info.uncompressed_size);
    m_fullSize = info.uncompressed_size;
    m_dosDate = static_cast<uint32_t>(info.dosDate);
    m_crc = static_cast<uint32_t>(info.crc);
    m_method = static_cast<uint32_t>(info.compression_method);
    m_flags = static_cast<uint32_t>(info.flag);
    m_compressedSize = info.compressed_size;
    m_internalAttributes = static_cast<uint32_t>(info.internal_fa);
    m_externalAttributes = static_cast<uint32_t>(info.external_fa);
    m_time = Time{info.tmu_date.tm_sec, info.tmu_date.tm_min, info.tmu_date.tm_hour,
                  info.tmu_date.tm_mday, info.tmu_date.tm_mon, info.tmu_date.tm_year};
    return true;
}

// One walk over the directory, the first entry of each look-up key kept. The
// walk leaves the current entry where it was.
void Zip_File::buildIndex()
{
    m_indexed = true;
    unz64_file_pos before;
    const bool hadPosition = unzGetFilePos64(m_handle, &before) == UNZ_OK;
    const std::string name = m_name;
    const uint32_t size = m_size, dosDate = m_dosDate;
    const uint64_t fullSize = m_fullSize;
    const uint32_t internalAttributes = m_internalAttributes, externalAttributes = m_externalAttributes;
    const Time time = m_time;
    const uint32_t crc = m_crc, method = m_method, flags = m_flags;
    const uint64_t compressedSize = m_compressedSize;
    for (int err = unzGoToFirstFile(m_handle); err == UNZ_OK; err = unzGoToNextFile(m_handle)) {
        unz64_file_pos position;
        if (readCurrentInfo() && unzGetFilePos64(m_handle, &position) == UNZ_OK)
            m_index.emplace(lookupKey(m_name.data(), m_name.size()),
                            IndexedPosition{position.pos_in_zip_directory, position.num_of_file, m_fullSize,
                                            m_compressedSize});
    }
    if (hadPosition)
        unzGoToFilePos64(m_handle, &before);
    m_name = name;
    m_size = size;
    m_fullSize = fullSize;
    m_dosDate = dosDate;
    m_internalAttributes = internalAttributes;
    m_externalAttributes = externalAttributes;
    m_time = time;
    m_crc = crc;
    m_method = method;
    m_flags = flags;
    m_compressedSize = compressedSize;
}

bool Zip_File::locateFile(const char* utf8Name)
{
    closeCurrent();
    m_refusal = Refusal::none;
    if (!canPosition() || !utf8Name)
        return false;
    // The format keeps a name's length in 16 bits: a longer one names no
    // entry, however long it is.
    const size_t length = strnlen(utf8Name, kLongestName + 1);
    if (length > kLongestName)
        return false;
    // Classic minizip compares case-sensitively and knows no '\' = '/' rule,
    // so names are looked up in an index of our own.
    if (!m_indexed)
        buildIndex();
    const auto found = m_index.find(lookupKey(utf8Name, length));
    if (found == m_index.end())
        return false;
    unz64_file_pos position{found->second.directoryOffset, found->second.number};
    if (unzGoToFilePos64(m_handle, &position) != UNZ_OK)
        return false;
    m_entryDone = false;
    return readCurrentInfo();
}

std::optional<Zip_File::Position> Zip_File::positionOf(const char* utf8Name)
{
    if (!canPosition() || !utf8Name)
        return std::nullopt;
    const size_t length = strnlen(utf8Name, kLongestName + 1);
    if (length > kLongestName)
        return std::nullopt;
    if (!m_indexed)
        buildIndex();
    const auto found = m_index.find(lookupKey(utf8Name, length));
    if (found == m_index.end())
        return std::nullopt;
    return Position{found->second.directoryOffset, found->second.number, found->second.size,
                    found->second.compressedSize};
}

std::optional<Zip_File::Position> Zip_File::currentPosition() const
{
    unz64_file_pos position;
    if (!canPosition() || unzGetFilePos64(m_handle, &position) != UNZ_OK)
        return std::nullopt;
    return Position{position.pos_in_zip_directory, position.num_of_file, m_fullSize, m_compressedSize};
}

bool Zip_File::goTo(const Position& position)
{
    closeCurrent();
    m_refusal = Refusal::none;
    m_entryDone = false;
    if (!canPosition())
        return false;
    unz64_file_pos to{position.directoryOffset, position.number};
    return unzGoToFilePos64(m_handle, &to) == UNZ_OK && readCurrentInfo();
}

bool Zip_File::chargeCurrentWhole()
{
    if (m_entryOpen || m_entryDone || !admitCurrent() || !charge(m_fullSize))
        return false;
    m_entryDone = true;
    return true;
}

bool Zip_File::openCurrent() { return openCurrent(passwordOf(m_password)); }

bool Zip_File::openCurrent(const char* password)
{
    closeCurrent();
    m_entryDone = false;
    if (!m_handle)
        return false;
    const int err = password ? unzOpenCurrentFilePassword(m_handle, password) : unzOpenCurrentFile(m_handle);
    m_entryOpen = err == UNZ_OK;
    return m_entryOpen;
}

void Zip_File::closeCurrent()
{
    if (!m_entryOpen)
        return;
    unzCloseCurrentFile(m_handle);
    m_entryOpen = false;
}

// Closes an entry that was read to its end; false when its content does not
// match the checksum of its header (the header lied about its size, or the
// data is damaged).
bool Zip_File::finishEntry()
{
    m_entryOpen = false;
    m_entryDone = true;
    return unzCloseCurrentFile(m_handle) == UNZ_OK;
}

bool Zip_File::readCurrentRaw(Zip_Raw_Entry& entry)
{
    closeCurrent();
    m_entryDone = false;
    entry = Zip_Raw_Entry();
    unz_file_info64 info;
    if (!m_handle || unzGetCurrentFileInfo64(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if ((info.flag & 1) != 0 || (info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        info.compressed_size > SIZE_MAX / 2)
        return false;
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(m_handle, &method, &level, 1) != UNZ_OK)
        return false;
    bool whole = true;
    try {
        entry.data.resize(static_cast<size_t>(info.compressed_size));
        size_t done = 0;
        while (done < entry.data.size() && whole) {
            const unsigned wanted = static_cast<unsigned>(std::min<size_t>(entry.data.size() - done, readStep));
            const int got = unzReadCurrentFile(m_handle, entry.data.data() + done, wanted);
            whole = got > 0;
            done += whole ? static_cast<size_t>(got) : 0;
        }
    } catch (const std::bad_alloc&) {
        whole = false;
    }
    unzCloseCurrentFile(m_handle);
    if (!whole) {
        entry = Zip_Raw_Entry();
        return false;
    }
    entry.method = method;
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.uncompressedSize = info.uncompressed_size;
    return true;
}

bool Zip_File::admitCurrent()
{
    m_refusal = Refusal::none;
    if (m_fullSize > largestEntry)
        m_refusal = Refusal::tooLarge;
    else if (m_fullSize > m_budget)
        m_refusal = Refusal::overBudget;
    return m_refusal == Refusal::none;
}

bool Zip_File::charge(uint64_t bytes)
{
    if (bytes > m_budget) {
        m_budget = 0;
        m_refusal = Refusal::overBudget;
        return false;
    }
    m_budget -= bytes;
    return true;
}

void Zip_File::spend(uint64_t bytes) { m_budget -= std::min(bytes, m_budget); }

int32_t Zip_File::read(void* buffer, int32_t count)
{
    if (m_entryDone)
        return 0;
    // The library stops each entry at its declared size; the size is
    // checked against what the archive may still give before inflating.
    if (!m_entryOpen && !(admitCurrent() && openCurrent()))
        return 0;
    if (!buffer || count <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t total = 0;
    while (total < count) {
        const int32_t wanted = std::min(count - total, readStep);
        const ZPOS64_T before = unztell64(m_handle);
        const int got = unzReadCurrentFile(m_handle, out + total, static_cast<unsigned>(wanted));
        if (got < 0) {
            // Inflating up to the damage cost as much as a whole read: an
            // archive of many damaged entries is bounded as one of whole ones.
            spend(unztell64(m_handle) - before);
            return 0;
        }
        if (got == 0)
            break;
        if (!charge(static_cast<uint64_t>(got))) {
            closeCurrent();
            return 0;
        }
        total += got;
    }
    if (unzeof(m_handle) == 1 && !finishEntry())
        return 0;
    return total;
}

bool Zip_File::extractCurrent(const std::wstring& target) { return extractCurrent(target, passwordOf(m_password)); }

bool Zip_File::extractCurrent(const std::wstring& target, const char* password)
{
    if (!admitCurrent() || !openCurrent(password))
        return false;
    // Written beside the target and moved into place at the end, so a failed
    // extraction leaves no partial file and keeps any earlier one.
    ReplacingFile replacing(target);
    CFile file;
    file.f = _wfopen(replacing.temporaryPath().c_str(), L"wb");
    if (!file.f)
        return false;
    unsigned char step[extractStep];
    for (;;) {
        const ZPOS64_T before = unztell64(m_handle);
        const int got = unzReadCurrentFile(m_handle, step, sizeof step);
        if (got < 0) {
            spend(unztell64(m_handle) - before);
            closeCurrent();
            return false;
        }
        if (got == 0)
            break;
        if (!charge(static_cast<uint64_t>(got))) {
            closeCurrent();
            return false;
        }
        if (fwrite(step, 1, static_cast<size_t>(got), file.f) != static_cast<size_t>(got)) {
            closeCurrent();
            return false;
        }
    }
    // An entry that stops before the size of its header, or whose checksum
    // fails, is damaged.
    const bool whole = unzeof(m_handle) == 1;
    const bool intact = finishEntry();
    m_entryDone = false;
    if (!file.close() || !whole || !intact)
        return false;
    return replacing.commit();
}

// ---------------------------------------------------------------------------
// Zip_Entry_Inflater

namespace {

uint32_t littleEndian16(const uint8_t* bytes) { return bytes[0] | (uint32_t(bytes[1]) << 8); }
uint32_t littleEndian32(const uint8_t* bytes) { return littleEndian16(bytes) | (littleEndian16(bytes + 2) << 16); }

constexpr size_t kDirectoryRecord = 46;
constexpr size_t kLocalHeader = 30;

} // namespace

struct Zip_Entry_Inflater::Stream {
    z_stream stream{};
    bool ready = false;
    ~Stream()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

Zip_Entry_Inflater::Zip_Entry_Inflater(const std::wstring& path)
    : m_file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr))
    , m_stream(std::make_unique<Stream>())
{
    m_stream->ready = inflateInit2(&m_stream->stream, -MAX_WBITS) == Z_OK;
    LARGE_INTEGER size{};
    if (m_file != INVALID_HANDLE_VALUE && GetFileSizeEx(m_file, &size))
        m_fileSize = static_cast<uint64_t>(size.QuadPart);
}

Zip_Entry_Inflater::~Zip_Entry_Inflater()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

// A seek and a plain read: under Wine a read at an offset given with the call
// costs many times as much.
bool Zip_Entry_Inflater::readAt(uint64_t offset, void* buffer, size_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!ReadFile(m_file, out, wanted, &got, nullptr) || got == 0)
            return false;
        out += got;
        size -= got;
    }
    return true;
}

bool Zip_Entry_Inflater::inflate(Zip_File& archive, const Zip_File::Position& position, std::vector<uint8_t>& out)
{
    if (m_file == INVALID_HANDLE_VALUE || !m_stream->ready || !archive.goTo(position))
        return false;
    const uint64_t size = archive.m_fullSize;
    const uint64_t compressed = archive.m_compressedSize;
    const uint32_t method = archive.m_method;
    // Encrypted entries, other methods and 64-bit sizes are Zip_File's.
    if ((archive.m_flags & 1) != 0 || (method != 0 && method != Z_DEFLATED) || size >= 0xFFFFFFFFu ||
        compressed >= 0xFFFFFFFFu || size == 0 || (method == 0 && compressed < size) ||
        !Zip_File::plausiblyPacked(size, compressed))
        return false;

    // The directory record with its name, read again here for where the
    // entry starts: it must be the one the archive found, name and all.
    const std::string& name = archive.m_name;
    std::vector<uint8_t>& input = m_input;
    input.resize(kDirectoryRecord + name.size());
    const uint8_t* record = input.data();
    if (!readAt(position.directoryOffset, input.data(), input.size()) || littleEndian32(record) != 0x02014b50 ||
        littleEndian32(record + 16) != archive.m_crc || littleEndian32(record + 20) != compressed ||
        littleEndian32(record + 24) != size || littleEndian16(record + 28) != name.size() ||
        std::memcmp(record + kDirectoryRecord, name.data(), name.size()) != 0)
        return false;
    const uint32_t localOffset = littleEndian32(record + 42);
    const uint32_t recordExtra = littleEndian16(record + 30);
    if (localOffset == 0xFFFFFFFFu || localOffset >= m_fileSize)
        return false;

    // The local header and the data in one read, its extra field guessed to
    // be the record's; a longer one costs a second read. Memory is taken only
    // for bytes the file holds.
    const uint64_t wanted = method == 0 ? size : compressed;
    const uint64_t guess =
        std::min<uint64_t>(kLocalHeader + name.size() + recordExtra + wanted, m_fileSize - localOffset);
    if (guess < kLocalHeader)
        return false;
    input.resize(static_cast<size_t>(guess));
    if (!readAt(localOffset, input.data(), input.size()))
        return false;
    const uint8_t* local = input.data();
    // The local header agrees with the record as the library demands.
    if (littleEndian32(local) != 0x04034b50 || littleEndian16(local + 8) != method)
        return false;
    const bool described = (littleEndian16(local + 6) & 8) != 0;
    const uint32_t localCompressed = littleEndian32(local + 18), localSize = littleEndian32(local + 22);
    if (!described && (littleEndian32(local + 14) != archive.m_crc ||
                       (localCompressed != 0xFFFFFFFFu && localCompressed != compressed) ||
                       (localSize != 0xFFFFFFFFu && localSize != size)))
        return false;
    if (littleEndian16(local + 26) != name.size())
        return false;
    const uint64_t head = kLocalHeader + name.size() + littleEndian16(local + 28);
    if (head > m_fileSize - localOffset || wanted > m_fileSize - localOffset - head)
        return false;
    const size_t whole = static_cast<size_t>(head + wanted);
    if (whole > input.size()) {
        const size_t had = input.size();
        input.resize(whole);
        if (!readAt(localOffset + had, input.data() + had, whole - had))
            return false;
    }
    // Straight into the entry's own memory: the one block taken per entry.
    out.resize(static_cast<size_t>(size));
    return inflateRawInto(input.data() + head, static_cast<size_t>(wanted), static_cast<int>(method), size,
                          archive.m_crc, out.data(), &m_stream->stream) == InflateOutcome::whole;
}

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
    size_t done = 0;
    bool written = true;
    while (done < entry.data.size() && written) {
        const size_t step = std::min(entry.data.size() - done, writeStep);
        written = zipWriteInFileInZip(m_handle, entry.data.data() + done, static_cast<unsigned>(step)) == ZIP_OK;
        done += step;
    }
    if (zipCloseFileInZipRaw64(m_handle, entry.uncompressedSize, entry.crc) != ZIP_OK || !written)
        throw std::runtime_error("write_file");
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
