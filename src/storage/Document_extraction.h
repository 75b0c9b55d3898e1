// Internal documents of topics and comments out of an archive.
#pragma once

#include "storage/Entry_names.h"

#include <string>

class DocumentReference;
class ImportReport;
class Zip_File;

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
