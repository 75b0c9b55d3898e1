#include "platform/vcl/Memory_stream.h"

#include <algorithm>
#include <cstring>

namespace vcl {

MemoryStream::MemoryStream(const void* data, size_t size)
    : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

uint64_t MemoryStream::nextStamp()
{
    // Streams are made and changed on the window's thread only.
    static uint64_t last = 0;
    return ++last;
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other)
{
    if (&other != this) {
        m_bytes = other.m_bytes;
        m_position = other.m_position;
        m_stamp = nextStamp();
    }
    return *this;
}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept
{
    if (&other != this) {
        m_bytes = std::move(other.m_bytes);
        m_position = other.m_position;
        m_stamp = nextStamp();
        other.m_stamp = nextStamp();
    }
    return *this;
}

void MemoryStream::setSize(int64_t size)
{
    m_stamp = nextStamp();
    m_bytes.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    m_position = std::min(m_position, m_bytes.size());
}

void MemoryStream::setPosition(int64_t position)
{
    m_position = static_cast<size_t>(std::clamp<int64_t>(position, 0, size()));
}

size_t MemoryStream::read(void* buffer, size_t count)
{
    const size_t n = std::min(count, m_bytes.size() - m_position);
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return n;
}

size_t MemoryStream::write(const void* data, size_t count)
{
    if (count == 0)
        return 0;
    m_stamp = nextStamp();
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    std::memcpy(m_bytes.data() + m_position, data, count);
    m_position += count;
    return count;
}

void MemoryStream::loadFrom(const MemoryStream& source)
{
    if (&source != this) {
        m_bytes = source.m_bytes;
        m_stamp = nextStamp();
    }
    m_position = 0;
}

} // namespace vcl
