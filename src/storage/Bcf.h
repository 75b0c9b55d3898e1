// Pieces of the BCF archive reader and writer that the issue-server exchange
// uses on their own.
#pragma once

#include <string>

class FileVLFReader;
class FileVLFWriter;
class Topic;

// Writes "extensions.xsd" from the open container's value lists; a failed
// step raises.
void writeExtensionsXsd(FileVLFWriter& writer);

// Reads one topic's markup document (the entry name as listed, with '/')
// into the topic; problems are reported where they are met.
void readMarkup(FileVLFReader& reader, const std::wstring& entryName, Topic* topic, bool track);
