// Archives on disk for tests: the entries of a zip file, and BCF archives
// that the plugin writes and reads.
#pragma once

#include "plugin/Plugin.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Entry names and bytes, written in this order.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline void writeArchive(const std::wstring& path, const ZipEntries& entries)
{
    Zip_Write_File zip(path, true);
    for (const auto& [name, bytes] : entries) {
        zip.openEntry(name.c_str());
        zip.write(bytes.data(), bytes.size());
    }
    ASSERT_TRUE(zip.close());
}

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

inline void exportBcfFile(Plugin& plugin, const std::wstring& path, FileFormat format)
{
    FileVLFWriter writer(path, format, L"", true);
    EXPECT_TRUE(plugin.exportBcf(writer));
    EXPECT_TRUE(writer.close());
}

inline void importBcfFile(Plugin& plugin, const std::wstring& path, bool track = false)
{
    FileVLFReader reader(path, FileFormat::bcf_2_1, L"");
    reader.usePrefix = false;
    plugin.importBcf(reader, track);
}
