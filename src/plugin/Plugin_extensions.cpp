// The value lists of the issue server: read from the schema it sends, and
// kept between sessions in a file of their own.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "platform/xml/Xml_document.h"
#include "storage/Bcf.h"
#include "storage/Vlf.h"

#include <stdexcept>

bool Plugin::loadExtensionsFromBcf(const std::wstring& path)
{
    FileVLFReader reader(path, m_defaultSaveFormat, L"");
    reader.usePrefix = false;
    std::vector<std::wstring> entries;
    reader.listEntries(entries);
    if (entries.empty())
        return false;
    // Taken by position: the schema is the archive's first entry, whatever its name.
    const std::wstring& entry = entries.front();
    if (!reader.open(entry.c_str())) {
        showError(topicsWindowHandle(), "message.BIMcollab.NoFileInBcf", entry, path);
        return false;
    }
    // A schema that fails halfway leaves every list as it was.
    const auto before = m_commentFile ? m_commentFile->valueLists : decltype(m_commentFile->valueLists)();
    try {
        std::string bytes;
        if (!readEntry(reader, entry.c_str(), bytes))
            throw std::runtime_error("the schema entry ends early");
        const xml::Document schema = xml::Document::parse(bytes);
        if (const xml::Node redefine = schema.root().childWithLocalName(L"redefine")) {
            for (const xml::Node& child : redefine.children())
                if (child.localName() == L"simpleType")
                    readExtensionRestrictions(child);
        }
        return true;
    } catch (...) {
        if (m_commentFile)
            m_commentFile->valueLists = before;
        showError(topicsWindowHandle(), "message.BIMcollab.ExtensionsLoadedError");
        return false;
    }
}

void Plugin::readExtensionRestrictions(const xml::Node& simpleType)
{
    readValueListRestriction(simpleType, m_commentFile.get());
}

void Plugin::saveRecentExtensions()
{
    // The one blank before the entry name is how the file has always been
    // written; the loader takes the first entry whatever its name.
    FileVLFWriter writer(m_recentExtensionsPath, m_defaultSaveFormat, L" ", true);
    if (!m_commentFile)
        throw std::runtime_error("no open topics");
    writeExtensionsXsd(writer, *m_commentFile);
    writer.close();
}

void Plugin::forgetRecentExtensions()
{
    if (!m_recentExtensionsPath.empty())
        DeleteFileW(m_recentExtensionsPath.c_str());
}

void Plugin::loadRecentExtensions()
{
    try {
        loadExtensionsFromBcf(m_recentExtensionsPath);
    } catch (...) {
        // The lists stay as they are.
    }
}
