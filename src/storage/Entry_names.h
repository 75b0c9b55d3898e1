// The entry names of documents in one archive or container being written;
// every other name of ours is made by the model's entry-name maker.
#pragma once

#include "model/Entry_names.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

// The entries of the documents of one archive or container being written.
// A document keeps the entry entryName gives it, moved into a numbered folder
// when another document holds that entry already; the same document, named
// by any number of references, is one entry.
class DocumentEntries {
public:
    // The entry of a document read under `from`; `source` tells one
    // document's bytes from another's (its file, or the bytes kept for it).
    std::wstring nameFor(const std::wstring& from, const std::wstring& source);

private:
    std::map<std::wstring, std::wstring> m_sources; // folded entry name -> what it holds
    // By folded file name: the next folder number to try, and the numbered
    // entry each document took.
    std::map<std::wstring, size_t> m_nextFolder;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> m_numbered;
};
