// Entries of a container that did not read, held on disk from the load that
// found them to the save that writes them back: a project's whole container
// is never held in memory, and each entry streams through one small buffer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class VLFReader;
class VLFWriter;

class KeptEntries {
public:
    KeptEntries() = default;
    // Removes the files it holds.
    ~KeptEntries();
    KeptEntries(const KeptEntries&) = delete;
    KeptEntries& operator=(const KeptEntries&) = delete;

    // Drops what was held before, then copies each named entry of the reader
    // into a file of its own. True only when every entry arrived whole;
    // otherwise nothing is held. Never raises.
    bool hold(VLFReader& reader, const std::vector<std::wstring>& names);
    // Writes each held entry under its name, `folder` before the names that
    // `inFolder` does not accept; raises when a step fails.
    void writeTo(VLFWriter& writer, const std::wstring& folder, bool (*inFolder)(const std::wstring&)) const;
    // The names of the entries held, as the reader gave them.
    const std::vector<std::wstring>& names() const { return m_names; }
    void clear();

private:
    std::wstring m_folder; // empty while nothing is held
    std::vector<std::wstring> m_names;
};

// The entries a project's container may hold, of all the project's sub-files:
// the names only we give (pictures, view states, views, comments.xml, and
// the entries kept beside a container before), and the documents
// that comments.xml names (`commentsXml`, its bytes as stored, may be empty
// or cut short). Sub-files of the host and of other plugins stay theirs.
std::vector<std::wstring> entriesOfOurs(const std::vector<std::wstring>& names, const std::string& commentsXml);
