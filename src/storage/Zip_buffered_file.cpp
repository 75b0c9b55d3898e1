/*
 * Serves the zip library's reads from memory where it can. bufferedReading fills the library's
 * table of callbacks; opening creates a BufferedFile, the other callbacks pass their calls to it,
 * and closing deletes it. A read is answered from the kept tail, then from the small buffer, and
 * otherwise by readAt, which does all reading from the handle. Seeking only moves m_position,
 * while m_systemPosition tracks where the handle really stands, so the two may differ until the
 * next system read.
 */
#include "storage/Zip_buffered_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zip {

void BufferedFile::keepTail(ZPOS64_T from)
{
    LARGE_INTEGER size{};
    // The size is compared with `from` before the subtraction, which is unsigned and would wrap
    // for a start past the end. With 1000 bytes and `from` 900, the tail is 100 bytes.
    if (!GetFileSizeEx(m_handle, &size) || static_cast<ZPOS64_T>(size.QuadPart) <= from ||
        static_cast<ZPOS64_T>(size.QuadPart) - from > kMaxTail)
        return;
    std::vector<char> tail(static_cast<size_t>(static_cast<ZPOS64_T>(size.QuadPart) - from));
    if (readAt(from, tail.data(), static_cast<DWORD>(tail.size())) != tail.size()) {
        // Failing to keep the tail is no error for the library: reads of that part still go
        // through the buffer.
        m_error = false;
        return;
    }
    // Stored only once complete, because read() takes a non-empty tail to reach the end of the
    // file.
    m_tail = std::move(tail);
    m_tailStart = from;
}

uLong BufferedFile::read(void* out, uLong size)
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
        // m_bufferLength is 0 at first and after a failed refill, so this test fails and nothing
        // stale is copied. With 4096 bytes buffered from 0, a read of 10 at 4090 copies 6 here,
        // refills at 4096 and copies the other 4.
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
            // Goes straight to the caller's memory; the buffer keeps its contents and stays valid
            // for its own range.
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

long BufferedFile::seek(ZPOS64_T offset, int origin)
{
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        // The position is not checked against the file's size; a read past the end simply gets 0
        // bytes.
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

DWORD BufferedFile::readAt(ZPOS64_T position, char* out, DWORD size)
{
    // Consecutive refills need no system seek. This holds only while every read of the handle goes
    // through here.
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

namespace {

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
    // If memory runs out, no BufferedFile exists to close the handle, so it is closed here, and no
    // exception passes through the library's C code.
    try {
        auto* file = new BufferedFile(handle);
        // The pointer is only lent: closeBuffered deletes the object, and the pointer must not be
        // used after that.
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

} // namespace

zlib_filefunc64_def bufferedReading(BufferedFile** opened)
{
    zlib_filefunc64_def files{};
    // `opened` may be null; otherwise it must still be valid when the library opens the file.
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

} // namespace zip
