/*
 * Maps open and share flag bits to the arguments of CreateFileW and wraps the resulting handle in
 * an object that owns it alone. Both open calls go through one helper that first closes what was
 * open, so a failed open leaves the object closed. Reads and writes go straight to the system
 * call, with no buffer here. A separate search class picks the first directory entry that passes
 * an attribute filter, and the existence test is built on it.
 */
#include "base/Ks_file.h"

#include <cerrno>
#include <utility>

namespace {

DWORD accessOf(int flags)
{
    switch (flags & 3) {
    case 0: return GENERIC_READ;
    case 1: return GENERIC_WRITE;
    case 2: return GENERIC_READ | GENERIC_WRITE;
    default: return FILE_READ_DATA;
    }
}

DWORD creationOf(int flags)
{
    // Exclusive counts only together with create: 0x500 and 0x700 fail on a file that exists,
    // while 0x400 alone opens an existing one.
    switch (flags & 0x700) {
    case 0x100: return OPEN_ALWAYS;
    case 0x200:
    case 0x600: return TRUNCATE_EXISTING;
    case 0x300: return CREATE_ALWAYS;
    case 0x500:
    case 0x700: return CREATE_NEW;
    default: return OPEN_EXISTING;
    }
}

DWORD attributesOf(int flags)
{
    return (flags & ksTemporary) ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL;
}

DWORD shareOf(int share)
{
    // The flags name what others are denied, the result what they keep: 0x20 denies writing and so
    // leaves FILE_SHARE_READ.
    switch (share & 0x70) {
    case 0x10: return 0;
    case 0x20: return FILE_SHARE_READ;
    case 0x30: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

// Folders, hidden and system entries are found only when asked for.
constexpr DWORD kSpecial = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8 /* volume label */
                           | FILE_ATTRIBUTE_DIRECTORY;

} // namespace

KsFile::~KsFile() { close(); }

// The source gives up its handle, so its destructor cannot close the file under the new owner.
KsFile::KsFile(KsFile&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)), path_(std::move(other.path_))
{
}

KsFile& KsFile::operator=(KsFile&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool KsFile::openWith(const std::wstring& path, int flags, DWORD share)
{
    close();
    handle_ = CreateFileW(path.c_str(), accessOf(flags), share, nullptr, creationOf(flags), attributesOf(flags), nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    path_ = path;
    return true;
}

bool KsFile::open(const std::wstring& path, int flags)
{
    if (openWith(path, flags, 0))
        return true;
    errno = 4;
    return false;
}

bool KsFile::openShared(const std::wstring& path, int flags, int share)
{
    if (openWith(path, flags, shareOf(share)))
        return true;
    // openWith makes no system call after CreateFileW fails, so the last error still belongs to
    // that call.
    switch (GetLastError()) {
    case ERROR_TOO_MANY_OPEN_FILES: errno = 4; break;
    case ERROR_ACCESS_DENIED: errno = 5; break;
    default: errno = 2; break;
    }
    return false;
}

bool KsFile::close()
{
    if (!isOpen())
        return false;
    const bool ok = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    path_.clear();
    return ok;
}

int64_t KsFile::size() const
{
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(handle_, &size))
        return 0;
    return size.QuadPart;
}

int KsFile::read(void* buffer, int count)
{
    // A negative count would become a huge DWORD in the cast below. A result of 0 can also mean
    // the end of the file.
    if (!isOpen() || count <= 0)
        return 0;
    DWORD done = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
        return -1;
    return static_cast<int>(done);
}

int KsFile::write(const void* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    DWORD done = 0;
    if (!WriteFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
        return -1;
    return static_cast<int>(done);
}

bool KsFile::flush() { return isOpen() && FlushFileBuffers(handle_) != 0; }

Find_File::Find_File(const std::wstring& pattern, DWORD attributes)
{
    handle_ = FindFirstFileW(pattern.c_str(), &data_);
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    // Asking for FILE_ATTRIBUTE_DIRECTORY lifts only that bit from the exclusion: a folder passes,
    // a hidden folder does not, and plain files still pass.
    const DWORD excluded = ~attributes & kSpecial;
    do {
        if ((data_.dwFileAttributes & excluded) == 0) {
            found_ = true;
            return;
        }
    } while (FindNextFileW(handle_, &data_));
}

Find_File::~Find_File()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        FindClose(handle_);
}

bool isFile(const std::wstring& path, DWORD attributes)
{
    // The error mode belongs to the whole process, so the previous one is put back after the
    // search.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    bool result = false;
    {
        Find_File find(path, attributes);
        result = find.found() && (attributes == 0 || (find.attributes() & attributes) != 0);
    }
    SetErrorMode(previous);
    return result;
}
