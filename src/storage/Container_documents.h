// The internal documents of the container: copied into their entries at a
// save, each one costing only itself when it cannot be copied; extracted
// from the archive at a read, or kept as stored when the archive may not
// inflate them.
#pragma once

#include "storage/Document_extraction.h"

#include <memory>
#include <string>

class CommentFile;
class DocumentReference;
class ImportReport;
class Topic;
class VLFReader;
class Zip_File;

namespace own_container {

class NamingWriter;

// Every internal document of the file once, however many topics and comments
// share it, under the entry `documents` (the save's record, which named
// them) gives it; what cannot be copied goes to `report`.
void writeDocuments(NamingWriter& writer, CommentFile& file, DocumentEntries& documents, ImportReport& report);

// The documents of one topic and its comments, extracted out of the archive
// the reader has open, so that they count against what it may inflate; a
// project's reader has none, and the file is opened once, at the first
// internal document. What does not extract goes to the report it is given.
// A document is its entry: however many references name it, it is
// extracted, kept, checked, charged and told once.
class DocumentExtractor {
public:
    DocumentExtractor(VLFReader& reader, const std::wstring& archivePath, const std::wstring& folder);
    ~DocumentExtractor();
    DocumentExtractor(const DocumentExtractor&) = delete;
    DocumentExtractor& operator=(const DocumentExtractor&) = delete;

    void extract(Topic& topic, ImportReport& report);

private:
    enum class Kept { kept, damaged, noRoom };

    void extract(DocumentReference& reference, ImportReport& report);
    void extractEntry(DocumentReference& reference, const std::wstring& entry, ImportReport& report);
    bool overBudget() const;
    Kept keepStored(DocumentReference& reference);

    Zip_File* m_archive;
    std::unique_ptr<Zip_File> m_opened;
    std::wstring m_archivePath;
    std::wstring m_folder;
    DocumentEntries m_extracted;
};

} // namespace own_container
