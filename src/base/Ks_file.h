// The library's file layer: a file opened with the C runtime's open flags over
// a Windows file handle (wide paths), and file-existence tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Open flags, the values of the C runtime's.
enum KsOpenFlags : int {
    ksReadOnly = 0x0000,
    ksWriteOnly = 0x0001,
    ksReadWrite = 0x0002,
    ksCreate = 0x0100,
    ksTruncate = 0x0200,
    ksExclusive = 0x0400,
    ksBinary = 0x4000, // no effect: files are always binary
    ksTemporary = 0x10000000,
};

// Share flags (share & 0x70): 0x10 none, 0x20 read, 0x30 write, else both.
enum KsShareFlags : int { ksDenyReadWrite = 0x10, ksDenyWrite = 0x20, ksDenyRead = 0x30, ksDenyNone = 0x40 };

// One open file; closed when it goes out of scope. A failed open or transfer
// sets errno as the C runtime would report it.
class KsFile {
public:
    KsFile() = default;
    ~KsFile();
    KsFile(KsFile&& other) noexcept;
    KsFile& operator=(KsFile&& other) noexcept;
    KsFile(const KsFile&) = delete;
    KsFile& operator=(const KsFile&) = delete;

    // Without sharing; on failure errno is 4.
    bool open(const std::wstring& path, int flags);
    // On failure errno is 4 for too many open files, 5 for access denied, else 2.
    bool openShared(const std::wstring& path, int flags, int share);
    bool close();

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::wstring& path() const { return path_; }
    // 0 when not open.
    int64_t size() const;
    // Bytes moved; -1 when the call fails; 0 when not open.
    int read(void* buffer, int count);
    int write(const void* buffer, int count);
    // Writes what the system still holds; false when that fails or not open.
    bool flush();

private:
    bool openWith(const std::wstring& path, int flags, DWORD share);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

// The first entry matching a path pattern. With attributes 0 only plain files
// are found; folders, hidden and system files only when asked for by bit.
class Find_File {
public:
    Find_File(const std::wstring& pattern, DWORD attributes);
    ~Find_File();
    Find_File(const Find_File&) = delete;
    Find_File& operator=(const Find_File&) = delete;

    bool found() const { return found_; }
    // The found entry's attributes; 0 when nothing was found.
    DWORD attributes() const { return found_ ? data_.dwFileAttributes : 0; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data_{};
    bool found_ = false;
};

// True when an entry was found and it has one of `attributes`' bits (any entry
// for 0). A missing drive raises no system dialog.
bool isFile(const std::wstring& path, DWORD attributes = 0);
