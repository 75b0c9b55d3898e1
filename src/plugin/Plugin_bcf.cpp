// Placeholders for the BCF archive reader and writer, until their code joins
// the plugin: each reports that it could not do its work.
#include "plugin/Plugin.h"

#include "storage/Bcf.h"
#include "storage/Vlf.h"

#include <stdexcept>

void Plugin::importBcf(FileVLFReader&, bool)
{
    throw std::runtime_error("BCF import is not available in this build");
}

bool Plugin::exportBcf(FileVLFWriter&) { return false; }

void writeExtensionsXsd(FileVLFWriter&)
{
    throw std::runtime_error("the extensions.xsd writer is not available in this build");
}

// Nothing is read: the topic stays as the caller made it.
void readMarkup(FileVLFReader&, const std::wstring&, Topic*, bool) {}
