// Internal documents of topics and comments out of an archive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DocumentReference;
class ImportReport;
class Zip_File;
struct Zip_Raw_Entry;

// Extracts an internal document from the archive into the folder (under its
// entry name) and makes the extracted file the reference's local path; what
// fails goes to the report, if there is one, and leaves the local path as
// it was. The entry is looked up as the archive looks
// names up (A-Z without case, '\' as '/'); a name that would lead out of the
// folder is refused. External references are left alone.
void extractDocument(DocumentReference& reference, const std::wstring& archivePath, const std::wstring& folder,
                     const std::wstring& entryName, ImportReport* report);
// The same from an archive that is open already.
void extractDocument(DocumentReference& reference, Zip_File& archive, const std::wstring& folder,
                     const std::wstring& entryName, ImportReport* report);

// What the references of one read got from each entry: a document is its
// entry, so that it is extracted, kept, charged and told once however many
// topics and comments name it, and every later reference shares the first
// one's file or bytes (a save then names and writes it once). One record
// serves the whole read of an archive, whatever reads it (an import, a
// reopen, an open, the model the archive offers): every reader of markups is
// handed it and none makes its own.
class ExtractedDocuments {
public:
    // What a reference got from an entry: a file, bytes, or nothing (the
    // entry was missing, refused or did not read, and was told so).
    struct Outcome {
        std::wstring localPath;
        std::shared_ptr<const std::vector<uint8_t>> keptBytes;
        std::shared_ptr<const Zip_Raw_Entry> keptStored;
    };

    ExtractedDocuments() = default;
    ExtractedDocuments(ExtractedDocuments&&) = default;
    ExtractedDocuments& operator=(ExtractedDocuments&&) = default;
    ExtractedDocuments(const ExtractedDocuments&) = delete;
    ExtractedDocuments& operator=(const ExtractedDocuments&) = delete;

    // Gives the reference what an earlier one got from the entry; false when
    // none has been there yet.
    bool share(DocumentReference& reference, const std::wstring& entryName) const;
    // What the reference got from the entry, for every later one.
    void remember(const DocumentReference& reference, const std::wstring& entryName);
    // What the read got from the entry, null when nothing read it.
    const Outcome* find(const std::wstring& entryName) const;

private:
    std::map<std::wstring, Outcome> m_outcomes; // by folded entry name
};
