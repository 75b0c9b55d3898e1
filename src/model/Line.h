// A markup line drawn into a view, in the layout the host's line drawing reads.
#pragma once

#include "platform/xml/Xml_document.h"

#include <cstddef>
#include <cstdint>

struct Line {
    double start[3] = {0, 0, 0};
    double end[3] = {0, 0, 0};
    uint8_t colour[4] = {255, 0, 0, 255}; // red, green, blue, alpha
    uint8_t flag = 1;
    int32_t hostValue1 = 0;               // read by the host's line drawing only
    int32_t hostValue2 = 0;

    // Adds one "Line" element with "StartPoint" and "EndPoint" to the parent.
    void writeXml(xml::Node parent) const;
    // True when both points were read; a missing or empty coordinate gives
    // false, a coordinate that is no number raises vcl::ConvertError.
    bool readXml(xml::Node element);
};

static_assert(sizeof(Line) == 64, "host line record");
static_assert(offsetof(Line, colour) == 48 && offsetof(Line, flag) == 52 && offsetof(Line, hostValue1) == 56,
              "host line record");
