#include "storage/Zip.h"

#include "model/Entry_names.h"
#include "platform/Replacing_file.h"
#include "storage/Zip_buffered_file.h"
#include "storage/Zip_shared.h"
#include "storage/Zip_whole_read.h"

#include <minizip/unzip.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

using zip::BufferedFile;
using zip::bufferedReading;
using zip::copyPassword;
using zip::passwordOf;

namespace {

// The longest entry name the format can hold, in bytes.
constexpr size_t kLongestName = 0xFFFF;

// The key under which the index keeps a name: two names are the same entry
// exactly when their keys are equal.
std::string lookupKey(const char* name, size_t length) { return foldedEntryName(std::string(name, length)); }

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

Zip_Stored_File::Zip_Stored_File()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length > 0 && length <= MAX_PATH && GetTempFileNameW(folder, L"rmk", 0, name) != 0)
        m_path = name;
}

Zip_Stored_File::~Zip_Stored_File()
{
    if (made())
        DeleteFileW(m_path.c_str());
}

bool Zip_Stored_File::append(const void* data, size_t size)
{
    if (!made())
        return false;
    const HANDLE file = CreateFileW(m_path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool whole = true;
    for (size_t done = 0; done < size && whole;) {
        const DWORD step = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD wrote = 0;
        whole = WriteFile(file, bytes + done, step, &wrote, nullptr) && wrote == step;
        done += wrote;
        m_size += wrote;
    }
    CloseHandle(file);
    return whole;
}

bool Zip_File::copyCurrentRaw(Zip_Raw_Entry& entry)
{
    entry = Zip_Raw_Entry();
    if (!restartCurrent())
        return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if ((info.flag & 1) != 0 || (info.compression_method != 0 && info.compression_method != Z_DEFLATED))
        return false;
    int method = 0;
    int level = 0;
    try {
        auto file = std::make_shared<Zip_Stored_File>();
        std::vector<uint8_t> buffer(extractStep * 4);
        if (!file->made() || unzOpenCurrentFile2(m_handle, &method, &level, 1) != UNZ_OK)
            return false;
        // Stored bytes are not inflated: nothing is charged to the budget.
        const bool whole = walkInSteps(info.compressed_size, static_cast<int32_t>(buffer.size()),
                                       [&](uint64_t, int32_t count) {
                                           return unzReadCurrentFile(m_handle, buffer.data(),
                                                                     static_cast<unsigned>(count)) == count &&
                                                  file->append(buffer.data(), static_cast<size_t>(count));
                                       });
        unzCloseCurrentFile(m_handle);
        if (!whole)
            return false;
        entry.file = std::move(file);
    } catch (const std::bad_alloc&) {
        entry = Zip_Raw_Entry();
        return false;
    }
    entry.method = method;
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.uncompressedSize = info.uncompressed_size;
    return true;
}

Zip_Inflated Zip_File::inflateKept(std::vector<uint8_t>& bytes)
{
    try {
        if (!m_inflater)
            m_inflater = std::make_unique<Zip_Entry_Inflater>(m_path);
        return m_inflater->inflateCurrent(*this, bytes);
    } catch (const std::bad_alloc&) {
        // Left to the read in steps, which meets the same want of memory.
        bytes.clear();
        return Zip_Inflated::elsewhere;
    }
}

template <class Bytes>
bool Zip_File::readWhole(Bytes& bytes)
{
    bytes.clear();
    if (!restartCurrent())
        return false;
    // A size no memory of this process can hold (or no entry may have) is
    // refused as such, never cut to fit; one past what the archive may still
    // give costs nothing: no memory is cleared for bytes that never arrive.
    if (m_fullSize > SIZE_MAX / 2) {
        m_refusal = Refusal::tooLarge;
        return false;
    }
    if (!admitCurrent())
        return false;
    const uint64_t before = m_budget;
    // Only bytes that are kept (pictures, view states) take the kept
    // inflater: text is parsed and let go, and read through the archive's
    // own stream it costs the import less while its workers inflate the
    // pictures through inflaters of their own.
    if constexpr (std::is_same_v<Bytes, std::vector<uint8_t>>) {
        if (m_fullSize <= inflatedWhole) {
            switch (inflateKept(bytes)) {
            case Zip_Inflated::whole:
                if (charge(m_fullSize)) {
                    m_entryDone = true;
                    return true;
                }
                bytes.clear();
                return false;
            case Zip_Inflated::damaged:
                chargeWholeEntry(before);
                bytes.clear();
                return false;
            case Zip_Inflated::elsewhere:
                break;
            }
        }
    }
    if (readWholeInSteps(m_fullSize, readStep, bytes,
                         [this](uint8_t* buffer, int32_t count) { return read(buffer, count); }))
        return true;
    chargeWholeEntry(before);
    return false;
}

void Zip_File::chargeWholeEntry(uint64_t budgetBefore)
{
    const uint64_t taken = budgetBefore - m_budget;
    if (m_refusal == Refusal::none && taken < m_fullSize)
        spend(m_fullSize - taken);
}

bool Zip_File::restartCurrent()
{
    closeCurrent();
    m_entryDone = false;
    return m_handle != nullptr;
}

bool Zip_File::readCurrentWhole(std::vector<uint8_t>& bytes) { return readWhole(bytes); }

bool Zip_File::readCurrentWhole(std::string& bytes) { return readWhole(bytes); }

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
        spend(m_budget);
        m_refusal = Refusal::overBudget;
        return false;
    }
    spend(bytes);
    return true;
}

void Zip_File::spend(uint64_t bytes)
{
    const uint64_t taken = std::min(bytes, m_budget);
    m_budget -= taken;
}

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
