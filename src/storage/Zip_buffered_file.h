// The file the reader's archive layer reads through, and the file layer that
// hands it to the zip library.
#pragma once

#include <minizip/ioapi.h>

#include <windows.h>

#include <cstddef>
#include <vector>

namespace zip {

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
    void keepTail(ZPOS64_T from);

    uLong read(void* out, uLong size);

    long seek(ZPOS64_T offset, int origin);

    ZPOS64_T tell() const { return m_position; }
    int error() const { return m_error ? 1 : 0; }

private:
    DWORD readAt(ZPOS64_T position, char* out, DWORD size);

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

// The library's file layer over a BufferedFile, for reading only; the file it
// opens is made known at `opened`.
zlib_filefunc64_def bufferedReading(BufferedFile** opened);

} // namespace zip
