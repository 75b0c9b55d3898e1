// A growable stream of bytes in memory with a read/write position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes);
    MemoryStream(const void* data, size_t size);
    // Shares the content until either side changes it.
    MemoryStream(const MemoryStream& other) : m_bytes(other.m_bytes), m_position(other.m_position) {}
    MemoryStream(MemoryStream&& other) noexcept : m_bytes(std::move(other.m_bytes)), m_position(other.m_position)
    {
        other.m_position = 0;
        other.m_stamp = nextStamp();
    }
    MemoryStream& operator=(const MemoryStream& other);
    MemoryStream& operator=(MemoryStream&& other) noexcept;

    int64_t size() const { return static_cast<int64_t>(bytes().size()); }
    // Cuts or extends with zeros; the position stays within the new size.
    void setSize(int64_t size);

    int64_t position() const { return static_cast<int64_t>(m_position); }
    // Clamped to 0 .. size().
    void setPosition(int64_t position);

    // Reads up to count bytes from the position; answers how many were read.
    size_t read(void* buffer, size_t count);
    // Writes at the position, growing the stream as needed.
    size_t write(const void* data, size_t count);

    // The whole content of the source (whatever its position) replaces this
    // stream's content; the position is 0 afterwards.
    void loadFrom(const MemoryStream& source);

    const std::vector<uint8_t>& bytes() const { return m_bytes ? *m_bytes : noBytes(); }
    const uint8_t* data() const { return bytes().data(); }
    // The content as it is now, without a copy, for another thread to read:
    // the stream never changes bytes it handed out, it writes into a copy
    // of its own from then on.
    std::shared_ptr<const std::vector<uint8_t>> shared() const;

    // Changes whenever the content may have changed, and differs from every
    // other stream's made in the process: with the stream's address a key
    // under which what was made from the content can be kept (a picture
    // decoded from it), which no later stream at the same address matches.
    uint64_t stamp() const { return m_stamp; }

private:
    static uint64_t nextStamp();
    static const std::vector<uint8_t>& noBytes();
    // The content to change, copied first when it is shared.
    std::vector<uint8_t>& own();

    // Null when empty; shared with copies of the stream and with what
    // shared() handed out, and then never changed in place.
    std::shared_ptr<std::vector<uint8_t>> m_bytes;
    size_t m_position = 0;
    uint64_t m_stamp = nextStamp();
};

} // namespace vcl
