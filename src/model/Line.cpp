/*
 * Stores only a line's two end points as XML; colour, flag and host values keep their defaults
 * when it is read.
 */
#include "model/Line.h"

#include "model/Xml_point.h"

void Line::writeXml(xml::Node parent) const
{
    xml::Node line = parent.addChild(L"Line");
    model_xml::writePoint(line, L"StartPoint", start);
    model_xml::writePoint(line, L"EndPoint", end);
}

bool Line::readXml(xml::Node element)
{
    return model_xml::readPoint(element.child(L"StartPoint"), start) &&
           model_xml::readPoint(element.child(L"EndPoint"), end);
}
