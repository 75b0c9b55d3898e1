// The entries of a zip archive on disk, by name as stored, for tests that
// look into what was written.
#pragma once

#include "storage/Zip.h"

#include <map>
#include <string>

inline std::map<std::string, std::string> archiveEntries(const std::wstring& path)
{
    std::map<std::string, std::string> entries;
    Zip_File zip(path);
    for (bool more = zip.first(); more; more = zip.next()) {
        std::string bytes(zip.currentSize(), '\0');
        if (!bytes.empty())
            zip.read(&bytes[0], static_cast<int32_t>(bytes.size()));
        entries[zip.currentName()] = bytes;
    }
    return entries;
}
