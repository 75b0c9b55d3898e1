/*
 * Lets copies of a stream share one byte vector until one of them changes it, when own() makes a
 * private copy. A change of content goes through own() or replaces m_bytes, and takes a new stamp.
 * The position stays between 0 and the size, which read relies on.
 */
#include "platform/vcl/Memory_stream.h"

#include <algorithm>
#include <cstring>

namespace vcl {

MemoryStream::MemoryStream(std::vector<uint8_t> bytes)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(std::move(bytes)))
{
}

MemoryStream::MemoryStream(const void* data, size_t size)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                     static_cast<const uint8_t*>(data) + size))
{
}

const std::vector<uint8_t>& MemoryStream::noBytes()
{
    // One lasting empty vector, so that bytes() can answer a reference while m_bytes is null.
    static const std::vector<uint8_t> none;
    return none;
}

std::vector<uint8_t>& MemoryStream::own()
{
    // Only this thread hands out references, so a count of one stays one:
    // another thread can only drop its reference, never take a new one.
    if (!m_bytes)
        m_bytes = std::make_shared<std::vector<uint8_t>>();
    else if (m_bytes.use_count() > 1)
        m_bytes = std::make_shared<std::vector<uint8_t>>(*m_bytes);
    return *m_bytes;
}

std::shared_ptr<const std::vector<uint8_t>> MemoryStream::shared() const
{
    if (!m_bytes)
        return std::make_shared<const std::vector<uint8_t>>();
    // The caller's pointer raises the use count, which makes own() copy before the next change.
    return m_bytes;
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
        other.m_position = 0;
        m_stamp = nextStamp();
        // The source has lost its content, so its old stamp must not stand for it any longer.
        other.m_stamp = nextStamp();
    }
    return *this;
}

void MemoryStream::setSize(int64_t size)
{
    m_stamp = nextStamp();
    const auto wanted = static_cast<size_t>(std::max<int64_t>(size, 0));
    // An unchanged size skips own(), which might copy a shared vector for nothing.
    if (wanted != bytes().size())
        own().resize(wanted);
    m_position = std::min(m_position, wanted);
}

void MemoryStream::setPosition(int64_t position)
{
    m_position = static_cast<size_t>(std::clamp<int64_t>(position, 0, size()));
}

size_t MemoryStream::read(void* buffer, size_t count)
{
    const std::vector<uint8_t>& content = bytes();
    // Cannot wrap below zero, as the position never passes the size; at the end n is 0.
    const size_t n = std::min(count, content.size() - m_position);
    if (n > 0)
        std::memcpy(buffer, content.data() + m_position, n);
    m_position += n;
    return n;
}

size_t MemoryStream::write(const void* data, size_t count)
{
    if (count == 0)
        return 0;
    m_stamp = nextStamp();
    std::vector<uint8_t>& content = own();
    // Writing 4 bytes at position 3 of 5 grows the content to 7: two bytes are replaced and two
    // added.
    if (m_position + count > content.size())
        content.resize(m_position + count);
    std::memcpy(content.data() + m_position, data, count);
    m_position += count;
    return count;
}

void MemoryStream::loadFrom(const MemoryStream& source)
{
    // Loading a stream from itself only rewinds it.
    if (&source != this) {
        m_bytes = source.m_bytes;
        m_stamp = nextStamp();
    }
    m_position = 0;
}

} // namespace vcl
