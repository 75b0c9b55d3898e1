/*
 * Copies a placed picture and moves its description to and from XML children. Both copy operations
 * pass the bytes through setImage, so two bitmaps do not share a stream.
 */
#include "model/Bitmap.h"

#include "model/Xml_point.h"

#include <algorithm>

Bitmap::Bitmap(const Bitmap& other)
    : format(other.format), reference(other.reference), height(other.height)
{
    std::copy(other.location, other.location + 3, location);
    std::copy(other.up, other.up + 3, up);
    std::copy(other.normal, other.normal + 3, normal);
    setImage(other.image);
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this == &other)
        return *this;
    format = other.format;
    reference = other.reference;
    std::copy(other.location, other.location + 3, location);
    std::copy(other.up, other.up + 3, up);
    std::copy(other.normal, other.normal + 3, normal);
    height = other.height;
    setImage(other.image);
    return *this;
}

void Bitmap::setImage(const vcl::MemoryStream& stream)
{
    // The bytes are loaded into a local stream and then moved in, so image keeps its old content
    // if loading raises.
    vcl::MemoryStream copy;
    copy.loadFrom(stream);
    image = std::move(copy);
}

void Bitmap::writeXml(xml::Node element) const
{
    element.addChild(L"Bitmap").setText(format);
    element.addChild(L"Reference").setText(reference);
    model_xml::writePoint(element, L"Location", location);
    model_xml::writePoint(element, L"Normal", normal);
    model_xml::writePoint(element, L"Up", up);
    element.addChild(L"Height").setText(model_xml::numberText(height));
}

bool Bitmap::readXml(xml::Node element)
{
    const std::wstring formatText = element.child(L"Bitmap").text();
    if (formatText.empty())
        return false;
    // Fields are filled as they are read: with a "Bitmap" child but no "Reference", format is
    // already new while the other fields are untouched.
    format = formatText;
    const std::wstring referenceText = element.child(L"Reference").text();
    if (referenceText.empty())
        return false;
    reference = referenceText;
    // The tests run in this order and stop at the first failure, so a missing "Normal" leaves
    // location new and up unchanged.
    if (!model_xml::readPoint(element.child(L"Location"), location) ||
        !model_xml::readPoint(element.child(L"Normal"), normal) ||
        !model_xml::readPoint(element.child(L"Up"), up))
        return false;
    const std::wstring heightText = element.child(L"Height").text();
    if (heightText.empty())
        return false;
    height = model_xml::numberOf(heightText);
    return true;
}
