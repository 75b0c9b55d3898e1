// Putting the documents a reading extracted aside among the open document's
// own, without losing a file another topic names or one that is in use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ImportReport;
class Topic;

// Removes the folder with everything in it; what cannot be removed stays.
void removeFolderTree(const std::wstring& folder);

// Places the documents that topics read aside under `from` in the open
// document's folder `to`, each at the same place under it, once per file
// however many references share it. A place that holds the same bytes is
// shared; one that holds other bytes is replaced only when the topics the
// reading replaces are all that name it, and the move over it works;
// otherwise the document goes under a free name beside it, which is told.
// A document that goes nowhere keeps its bytes in its references, told too.
// Files are only ever moved whole: what was there stays when a move fails.
class DocumentPlacement {
public:
    DocumentPlacement(std::wstring from, std::wstring to, ImportReport& report);

    // The files of a topic that stays open: they keep their bytes.
    void keepFilesOf(const Topic& topic);
    // The files of a topic the reading replaces: a revision may take their place.
    void mayReplaceFilesOf(const Topic& topic);
    // Places every document of the topic that lies under `from`, and points
    // its references at where it went.
    void place(Topic& topic);

private:
    // Where a file read aside went; with no path, its bytes (null when even
    // they could not be had).
    struct Placed {
        std::wstring path;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    // Folded, so that one file is one key whatever its spelling.
    using Paths = std::set<std::wstring>;
    Placed placeFile(const std::wstring& source);
    Placed placedAt(const std::wstring& target);
    bool mayReplace(const std::wstring& target) const;

    std::wstring m_from;
    std::wstring m_to;
    ImportReport& m_report;
    Paths m_kept;
    Paths m_replaceable;
    // The files this placing put in place, which nothing may replace.
    Paths m_placedTargets;
    // By the folded path read aside: where it went, for the references that share it.
    std::map<std::wstring, Placed> m_placed;
};
