/*
 * Turns a viewpoint into the XML of one archive entry and back, with the whole XML held in memory
 * both ways.
 */
#include "storage/Viewpoint_file.h"

#include "framework/Helpfunctions.h"
#include "model/Viewpoint.h"
#include "storage/Entry_writer.h"
#include "storage/Vlf.h"

#include <climits>
#include <stdexcept>

void writeViewpointFile(VLFWriter& writer, const std::wstring& entryName, Viewpoint& viewpoint, FileFormat format,
                        FileFormat documentFormat, ModelObjects* objects)
{
    const bool normalise = normalisesVisibility(viewpoint, format, documentFormat);
    // The XML is built in full before the writer is touched, so an exception raised while building
    // it leaves no entry begun.
    const std::string bytes = viewpoint.writeVisualization(format, normalise, objects).save();
    writeEntry(writer, entryName, bytes.data(), bytes.size());
}

bool readViewpointFile(VLFReader& reader, const std::wstring& entryName, Viewpoint& viewpoint, FileFormat format)
{
    if (!reader.open(entryName.c_str()))
        return false;
    std::string bytes;
    // Once the entry has opened, a short read means damage rather than absence, so it raises.
    if (!readCurrentEntry(reader, bytes))
        throw std::runtime_error("the visualization entry ended before its size");
    viewpoint.readVisualization(xml::Document::parse(bytes), format);
    return true;
}
