// The one writer of whole entries: every entry the plugin writes goes through
// here, in steps the writers' 32-bit counts can carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VLFWriter;

namespace vcl {
class MemoryStream;
}

// Opens the entry and writes the bytes; at least one write, so that an empty
// entry is written as one too. Any failed step raises.
void writeEntry(VLFWriter& writer, const std::wstring& name, const void* data, size_t size);
void writeEntry(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream);

// Opens the entry and writes `size` bytes that `fill` puts into `buffer` a
// piece at a time, each at most the buffer's size. The first piece is had
// before the entry opens, so a source that fails at once leaves no entry
// behind. Any failed step raises, and so may `fill`.
void writeEntryInPieces(VLFWriter& writer, const std::wstring& name, uint64_t size, std::vector<uint8_t>& buffer,
                        const std::function<void(uint8_t* piece, size_t size)>& fill);
