// Code-page conversions of 8-bit texts for Central European letters.
#pragma once

#include <string>
#include <string_view>

// In place: the six letters that ISO-8859-2 and windows-1250 place differently.
void iso2ToW1250(std::string& text);
void w1250ToIso2(std::string& text);

// In place: UTF-8 to windows-1250 for the Polish letters and a few marks
// (en dash, right double quotation mark, no-break space, degree, middle dot,
// caron, dot above). A sequence with no mapping becomes '?', a cut sequence at
// the end too; bytes outside any known sequence stay as they are.
void utf8ToW1250(std::string& text);

// A windows-1250 text as UTF-8.
std::string w1250ToUtf8(std::string_view text);
