// One visualization file of a BCF archive as one entry of an archive.
#pragma once

#include "model/Fileformat.h"

#include <string>

class ModelObjects;
class Viewpoint;
class VLFReader;
class VLFWriter;

// One visualization file of a BCF archive, written as one entry: a failed open
// or write of the writer raises (throwIfFalse). The visibility is normalised
// when the format differs from `documentFormat`, that of the document the
// viewpoint is written from, against `objects` when given.
void writeViewpointFile(VLFWriter& writer, const std::wstring& entryName, Viewpoint& viewpoint, FileFormat format,
                        FileFormat documentFormat, ModelObjects* objects = nullptr);
// False, with the viewpoint unchanged, when the entry does not open. An entry
// that is not well-formed XML, that ends before its size, or whose required
// attributes or booleans are missing or wrong raises.
bool readViewpointFile(VLFReader& reader, const std::wstring& entryName, Viewpoint& viewpoint, FileFormat format);
