// A picture placed in a view: where it stands, which way it faces, its height
// and its PNG bytes. The XML holds only the reference to the picture's entry.
#pragma once

#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"

#include <string>

class Bitmap {
public:
    Bitmap() = default;
    // Copies give the copy a stream of its own with the same bytes.
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);

    // Replaces the picture by a copy of the stream's bytes, positioned at 0.
    void setImage(const vcl::MemoryStream& stream);

    // Writes "Bitmap", "Reference", "Location", "Normal", "Up" and "Height"
    // into the element that the caller made.
    void writeXml(xml::Node element) const;
    // True when every child was read; stops at the first missing or empty one,
    // keeping what was read before it. A number that is no number raises.
    bool readXml(xml::Node element);

    std::wstring format;    // the "Bitmap" child's text, kept as read
    std::wstring reference; // the picture's entry name
    double location[3] = {0, 0, 0};
    double up[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0};
    double height = 0;
    vcl::MemoryStream image;
};
