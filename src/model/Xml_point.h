// Points and vectors in the issue model's XML: an element with the children
// "X", "Y" and "Z", numbers with "." as decimal separator.
#pragma once

#include "platform/Text_helpers.h"
#include "platform/vcl/Number_text.h"
#include "platform/xml/Xml_document.h"

#include <cmath>
#include <string>

namespace model_xml {

// A number as written. A value that is not finite (a host may hand one over)
// is written as 0: no reader of these files takes "NAN" or "INF".
inline std::wstring numberText(double value)
{
    return vcl::floatToText(std::isfinite(value) ? value : 0.0);
}

// A number as read. The texts that other writers use for values that are
// not finite ("NaN", "INF", "-INF", "Infinity", "-Infinity", any case) read
// as 0, so that such a file still reads; any other text that is no number
// raises vcl::ConvertError.
inline double numberOf(const std::wstring& text)
{
    std::wstring word;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n')
            word += asciiLower(c);
    if (!word.empty() && (word[0] == L'-' || word[0] == L'+'))
        word.erase(0, 1);
    if (word == L"nan" || word == L"inf" || word == L"infinity")
        return 0.0;
    return vcl::textToFloat(text);
}

inline void writePoint(xml::Node parent, const wchar_t* name, const double p[3])
{
    xml::Node e = parent.addChild(name);
    e.addChild(L"X").setText(numberText(p[0]));
    e.addChild(L"Y").setText(numberText(p[1]));
    e.addChild(L"Z").setText(numberText(p[2]));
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
        values[i] = numberOf(texts[i]);
    for (int i = 0; i < 3; ++i)
        p[i] = values[i];
    return true;
}

} // namespace model_xml
