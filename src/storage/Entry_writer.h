// The one writer of whole entries: every entry the plugin writes goes through
// here, in steps the writers' 32-bit counts can carry. Beside it the reader
// and writer wrappers of our own container's units.
#pragma once

#include "framework/Import_report.h"
#include "model/Entry_names.h"
#include "storage/Vlf.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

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

namespace own_container {

// Reads entries of a container one by one; an entry that opens but does not
// arrive whole is reported and read as absent. What the read meets goes to
// the report it was given.
class EntryReader {
public:
    EntryReader(VLFReader& reader, ImportReport& report) : m_reader(reader), m_report(report) {}

    // False for an entry that is not there, and for one that does not
    // arrive whole (reported). Bytes that are kept go straight into the
    // block that keeps them, a vector a stream or a share takes over.
    bool read(const std::wstring& name, std::vector<uint8_t>& bytes);
    bool read(const std::wstring& name, std::string& bytes);
    // An entry that did not arrive whole, or arrived but could not be read:
    // reported, and read as absent.
    void markBroken(const std::wstring& name);

    ImportReport& report() const { return m_report; }
    const std::wstring& last() const { return m_last; }
    // One buffer for the entries that are parsed and then dropped, kept for
    // the whole read: they take no memory of their own, entry after entry.
    std::vector<uint8_t>& scratch() { return m_scratch; }

private:
    template <class Bytes>
    bool readInto(const std::wstring& name, Bytes& bytes);

    VLFReader& m_reader;
    ImportReport& m_report;
    std::wstring m_last;
    std::vector<uint8_t> m_scratch;
};

// Passes everything on and remembers the names of the entries written.
class NamingWriter final : public VLFWriter {
public:
    explicit NamingWriter(VLFWriter& writer) : m_writer(writer) {}

    bool open(const wchar_t* name) override
    {
        if (name)
            m_names.insert(foldedEntryName(name));
        return m_writer.open(name);
    }
    bool write(const void* buffer, int32_t size) override { return m_writer.write(buffer, size); }
    bool writeStored(const wchar_t* name, const Zip_Raw_Entry& entry) override
    {
        if (!m_writer.writeStored(name, entry))
            return false;
        m_names.insert(foldedEntryName(name));
        return true;
    }
    bool written(const std::wstring& name) const { return m_names.count(foldedEntryName(name)) != 0; }

private:
    VLFWriter& m_writer;
    std::set<std::wstring> m_names;
};

} // namespace own_container
