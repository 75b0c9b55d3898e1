// Links of a topic or comment to documents: outside ones (a web address or a
// file elsewhere) and internal ones, which travel inside the archive or
// container under "Documents".
#pragma once

#include "base/Guid.h"
#include "model/Read_options.h"
#include "platform/xml/Xml_document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Zip_Raw_Entry;

class DocumentReference {
public:
    DocumentReference() = default;
    // A new reference with a new lower-case GUID. External: path is the link;
    // internal: path is the file on disk and internalName its entry name.
    DocumentReference(const std::wstring& description, const std::wstring& path, bool external,
                      const std::wstring& internalName);

    // Copies everything but the GUID.
    void assignContent(const DocumentReference& other);

    // What is opened: the link, or the file on disk of an internal document.
    std::wstring location() const;
    // What lists show: the link, or the entry name of an internal document.
    std::wstring displayName() const;
    // Whether an internal document travels with the reference: not for a link,
    // nor for a reference that names no document at all.
    bool hasInternalDocument() const { return !isExternal && !InternalName.empty(); }

    // Reads and writes the element that the owner made. An internal
    // reference's ReferencedDocument is kept with "\" and written with "/".
    void readXml(xml::Node element, ReadOptions& options);
    void writeXml(xml::Node element) const;

    ::Guid Guid;
    std::wstring Description;
    std::wstring ReferencedDocument;
    bool isExternal = true;
    std::wstring InternalName; // entry name, normally "Documents\<file name>"
    std::wstring LocalPath;    // the file on disk
    // The document's bytes when it could not be extracted: the next save
    // writes them again instead of losing the document.
    std::shared_ptr<const std::vector<uint8_t>> KeptBytes;
    // The document as its archive stored it, when it was too large to
    // inflate there: written again as it was.
    std::shared_ptr<const Zip_Raw_Entry> KeptStored;
};

// "Documents\" + the file name of the path; empty for an empty path.
std::wstring documentsPath(const std::wstring& path);
std::wstring toBackslashes(const std::wstring& text);
std::wstring toForwardSlashes(const std::wstring& text);
