// The problems met while one file is read, told once at its end: a box with
// the count of each kind and the first few names, every name in the debug
// output. Readers are handed the report they add to.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

class ImportReport {
public:
    enum Kind {
        missingFile,      // named by the markup (or expected in its folder), not in the archive
        unreadableFile,   // a visualization, picture or document that is there but does not read
        unreadableMarkup, // a topic folder whose markup does not read: the topic is left out
        duplicateTopic,   // a topic GUID read before: the later topic is kept under a new GUID
        duplicateEntry,   // a viewpoint or comment GUID repeated in one topic: the later one is left out
        droppedField,     // a value that does not read (a date, a flag, a number): that field is left out
        unknownTopic,     // a topic to read again that was not open: it is added
        tooLarge,         // an entry of 4 GB or more, or past what the archive may inflate: left out
        notKept,          // content of a newer format that has no place in the topics: left out
        versionGuessed,   // a version document missing, damaged or unknown: the markups' shape decided
        otherGuid,        // a markup whose topic GUID is none or not its folder's: kept under its folder's
        viewWithoutGuid,  // a view whose GUID is empty: kept under a new GUID
        documentRenamed,  // a document read again whose own name holds another file or is in use: kept under a free one
        documentNotPlaced, // a document read again that could not be put among the open ones: its bytes kept in memory
        kindCount
    };

    ImportReport() = default;
    ImportReport(const ImportReport&) = delete;
    ImportReport& operator=(const ImportReport&) = delete;

    // Names longer than any real one are kept shortened.
    void add(Kind kind, const std::wstring& name);
    size_t count(Kind kind) const { return m_names[kind].size(); }
    size_t total() const;
    // The lines of the box: per kind with problems, its text with the count
    // and the first names.
    std::wstring summary() const;
    // One warning box naming the file, nothing without problems; the
    // problems go to the debug output, the first fifty of each kind by name.
    // With a title key, its text (the summary in its one %s) heads the box.
    void show(HWND owner, const std::wstring& path, const char* titleKey = nullptr) const;

private:
    std::array<std::vector<std::wstring>, kindCount> m_names;
};
