/*
 * Moves whole entries into a VLFWriter and out of a VLFReader; on the writing side each failed
 * step raises through throwIfFalse. writeEntry cuts a block already in memory into steps, while
 * writeEntryInPieces pulls its bytes from a callback through one reused buffer. On the reading
 * side both read overloads meet in readInto, which reports an entry only if it opened and then did
 * not arrive whole.
 */
#include "storage/Entry_writer.h"

#include "framework/Helpfunctions.h"
#include "platform/vcl/Memory_stream.h"
#include "storage/Own_container.h"
#include "storage/Vlf.h"

#include <algorithm>

namespace {

// One write of an entry carries at most this many bytes.
constexpr size_t kWriteStep = static_cast<size_t>(1) << 30;

} // namespace

void writeEntry(VLFWriter& writer, const std::wstring& name, const void* data, size_t size)
{
    throwIfFalse(writer.open(name.c_str()));
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    do {
        // The count passed on is an int32_t, so 2.5 GiB goes out as writes of 1, 1 and 0.5 GiB.
        const size_t step = std::min(size - done, kWriteStep);
        throwIfFalse(writer.write(bytes + done, static_cast<int32_t>(step)));
        done += step;
    } while (done < size);
}

void writeEntry(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream)
{
    writeEntry(writer, name, stream.data(), stream.bytes().size());
}

void writeEntryInPieces(VLFWriter& writer, const std::wstring& name, uint64_t size, std::vector<uint8_t>& buffer,
                        const std::function<void(uint8_t* piece, size_t size)>& fill)
{
    // At least one byte, so that an empty buffer still makes progress, and at most kWriteStep.
    // With a 256 KiB buffer, 600 KiB goes out as 256, 256 and 88 KiB.
    const size_t capacity = std::min(std::max<size_t>(buffer.size(), 1), kWriteStep);
    buffer.resize(std::max(buffer.size(), capacity));
    size_t piece = static_cast<size_t>(std::min<uint64_t>(size, capacity));
    fill(buffer.data(), piece);
    throwIfFalse(writer.open(name.c_str()));
    for (;;) {
        throwIfFalse(writer.write(buffer.data(), static_cast<int32_t>(piece)));
        size -= piece;
        if (size == 0)
            break;
        piece = static_cast<size_t>(std::min<uint64_t>(size, capacity));
        fill(buffer.data(), piece);
    }
}

namespace own_container {

bool EntryReader::read(const std::wstring& name, std::vector<uint8_t>& bytes) { return readInto(name, bytes); }

bool EntryReader::read(const std::wstring& name, std::string& bytes) { return readInto(name, bytes); }

template <class Bytes>
bool EntryReader::readInto(const std::wstring& name, Bytes& bytes)
{
    // Set before the open, so last() also names an entry that is missing.
    m_last = name;
    bytes.clear();
    if (!m_reader.open(name.c_str()))
        return false;
    if (readCurrentEntry(m_reader, bytes))
        return true;
    markBroken(name);
    bytes.clear();
    return false;
}

void EntryReader::markBroken(const std::wstring& name)
{
    m_report.add(ImportReport::unreadableFile, ownContainerFolder + name);
}

} // namespace own_container
