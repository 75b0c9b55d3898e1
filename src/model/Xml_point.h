// Points and vectors in the issue model's XML: an element with the children
// "X", "Y" and "Z", numbers with "." as decimal separator.
#pragma once

#include "platform/vcl/Number_text.h"
#include "platform/xml/Xml_document.h"

namespace model_xml {

inline void writePoint(xml::Node parent, const wchar_t* name, const double p[3])
{
    xml::Node e = parent.addChild(name);
    e.addChild(L"X").setText(vcl::floatToText(p[0]));
    e.addChild(L"Y").setText(vcl::floatToText(p[1]));
    e.addChild(L"Z").setText(vcl::floatToText(p[2]));
}

// Reads "X", "Y" and "Z" of the element into p. False, with p unchanged, when
// the element or one of the three is missing or has an empty text; a text that
// is not a number raises vcl::ConvertError.
inline bool readPoint(xml::Node element, double p[3])
{
    const wchar_t* names[3] = {L"X", L"Y", L"Z"};
    std::wstring texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = element.child(names[i]).text();
        if (texts[i].empty())
            return false;
    }
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = vcl::textToFloat(texts[i]);
    for (int i = 0; i < 3; ++i)
        p[i] = values[i];
    return true;
}

} // namespace model_xml
