/*
 * Turns text into a number and back for an edit with an optional range. Reading goes from the
 * window text through cleanNumberText and numberFromText into currentValue and currentDecimals;
 * writing goes through Format and OnFormat into the window text. DoEnter records the entry value
 * and decimals that DoExit compares with, and DoExit returns to that value when check_value
 * refuses.
 */
#include "controls/Ks_number_edit.h"

#include "base/Ks_localization.h"
#include "base/Ksformat.h"
#include "controls/Messagedialog.h"
#include "platform/Text_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Relative to the bound: with Max = 1000 an excess of up to 1e-10 counts as rounding and is
// snapped back to 1000. A bound of 0 has no slack.
constexpr double snapTolerance = 1e-13;

int libraryMessage(const std::wstring& text, const std::wstring& caption)
{
    return showLibraryMessage(text, caption, 0);
}

std::string narrowNumber(const std::wstring& text)
{
    std::string out;
    // Anything outside ASCII becomes \x01, at which std::from_chars stops, so narrowing cannot
    // turn a foreign character into a digit.
    for (wchar_t c : text)
        out += (c > 0 && c < 128) ? static_cast<char>(c) : '\x01';
    return out;
}

} // namespace

std::wstring cleanNumberText(const std::wstring& text, const std::wstring& charRange,
                             const vcl::NumberSeparators& separators)
{
    std::wstring out;
    // Thousands go first: with '.' for thousands and ',' for decimals, "1.234,5" becomes "1234,5",
    // and an integer range then cuts it to "1234". Left in, the '.' of "1.234" would be taken for
    // a decimal point and leave 1.
    for (wchar_t c : text)
        if (c != separators.thousands)
            out += c;
    if (charRange.find(separators.decimal) == std::wstring::npos) {
        size_t at = out.find(L',');
        if (at == std::wstring::npos)
            at = out.find(L'.');
        if (at == std::wstring::npos)
            at = out.find(separators.decimal);
        if (at != std::wstring::npos)
            out.erase(at);
    }
    std::wstring kept;
    for (wchar_t c : out)
        if (charRange.find(c) != std::wstring::npos)
            kept += c;
    return kept;
}

double numberFromText(const std::wstring& text, wchar_t decimalSeparator)
{
    std::wstring plain;
    for (wchar_t c : text)
        if (c != L' ' && c != 0x00A0)
            plain += c;
    if (const size_t at = plain.find(decimalSeparator); at != std::wstring::npos)
        plain[at] = L'.';
    std::string s = narrowNumber(plain);
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto r = std::from_chars(begin, end, value);
    // Trailing characters are ignored, so "12x" gives 12; a number beyond the range of double
    // gives 0.
    return r.ec == std::errc() ? value : 0.0;
}

std::wstring sixDecimals(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so the buffer holds any finite value.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::wstring(buf, r.ec == std::errc() ? r.ptr : buf);
}

int (*KS_number_edit::showMessage)(const std::wstring&, const std::wstring&) = &libraryMessage;

KS_number_edit::KS_number_edit(vcl::TComponent* owner) : KS_line_edit(owner)
{
    set_char_range(L"0123456789-");
    std::wstring text = vcl::floatToText(Min);
    if (const size_t at = text.find(L'.'); at != std::wstring::npos)
        text[at] = vcl::numberSeparators().decimal;
    setText(text);
}

void KS_number_edit::CreateParams(vcl::TCreateParams& params)
{
    KS_line_edit::CreateParams(params);
    if (m_alignment == vcl::taRightJustify)
        params.style |= ES_RIGHT;
    else if (m_alignment == vcl::taCenter)
        params.style |= ES_CENTER;
}

void KS_number_edit::remove_empty_places(std::wstring& text)
{
    text = cleanNumberText(text, CharRange, vcl::numberSeparators());
    const bool modified = Modified();
    setText(text);
    setModified(modified);
}

double KS_number_edit::update_value(const std::wstring& text)
{
    const vcl::NumberSeparators separators = vcl::numberSeparators();
    const std::wstring cleaned = cleanNumberText(text, CharRange, separators);
    if (cleaned.empty()) {
        currentValue = 0;
        // An emptied text takes the decimals of entry, so clearing a field that held 0 does not
        // count as a change.
        currentDecimals = entryDecimals;
        return currentValue;
    }
    currentDecimals = static_cast<unsigned char>(countDecimalPlaces(cleaned, separators.decimal));
    currentValue = numberFromText(cleaned, separators.decimal);
    return currentValue;
}

double KS_number_edit::get_value() { return update_value(Text()); }

void KS_number_edit::set_value(double x)
{
    std::wstring text = vcl::FormatFloat(Format, x);
    if (OnFormat)
        OnFormat(this, x, text);
    setText(text);
}

void KS_number_edit::set_text(const std::wstring& text) { set_value(update_value(text)); }

void KS_number_edit::set_format(const std::wstring& pattern)
{
    // Read from the text in the old format, so digits that format had already dropped do not come
    // back.
    const double value = get_value();
    Format = pattern;
    set_value(value);
}

void KS_number_edit::set_char_range(const std::wstring& text)
{
    CharRange = text;
    size_t at = CharRange.find(L',');
    if (at == std::wstring::npos)
        at = CharRange.find(L'.');
    // Either mark in the range is stored as the current decimal separator, the one cleanNumberText
    // looks for.
    if (at != std::wstring::npos)
        CharRange[at] = vcl::numberSeparators().decimal;
}

void KS_number_edit::set_alignment(vcl::TAlignment alignment)
{
    m_alignment = alignment;
    if (HandleAllocated())
        RecreateWnd();
}

bool KS_number_edit::refuse(int textId, double bound)
{
    showMessage(formatText(getLibraryText(textId), {sixDecimals(bound)}), getLibraryText(26));
    return false;
}

bool KS_number_edit::check_value()
{
    bool checkIt = true;
    bool checkResult = true;
    if (OnPerformCheck)
        OnPerformCheck(this, checkIt, checkResult);
    if (!checkIt)
        return checkResult;
    if (Min == 0 && Max == 0)
        return true;
    double v = get_value();
    if (v > Max) {
        if (v > Max + std::fabs(Max) * snapTolerance)
            return refuse(16, Max);
        set_value(Max);
    }
    v = get_value();
    if (v < Min) {
        if (v < Min - std::fabs(Min) * snapTolerance)
            return refuse(17, Min);
        set_value(Min);
    }
    return checkResult;
}

void KS_number_edit::check_char_range(wchar_t& key)
{
    const wchar_t decimal = vcl::numberSeparators().decimal;
    if (key == L'.' || key == L',')
        key = decimal;
    KS_line_edit::check_char_range(key);
    if (key != decimal)
        return;
    // The typed character replaces the selection: a separator inside it
    // goes away with it.
    std::wstring kept = Text();
    // Clamped to the text's length, since erase throws for a start past the end. With "12,5" and
    // ",5" selected, "12" is left and a new ',' is let in; with nothing selected it is dropped.
    const size_t start = std::min<size_t>(static_cast<size_t>(std::max(0, SelStart())), kept.size());
    kept.erase(start, static_cast<size_t>(std::max(0, SelLength())));
    if (kept.find(decimal) != std::wstring::npos)
        key = 0;
}

void KS_number_edit::DoEnter()
{
    const bool modified = Modified();
    std::wstring text = Text();
    remove_empty_places(text);
    if (saveOnEnter) {
        entryDecimals = static_cast<unsigned char>(countDecimalPlaces(text, vcl::numberSeparators().decimal));
        entryValue = get_value();
    }
    KS_line_edit::DoEnter();
    setModified(modified);
}

void KS_number_edit::DoExit()
{
    if (Aborted || check_value()) {
        set_value(get_value());
        // get_value above left the typed value and its decimals in currentValue and
        // currentDecimals, and set_value does not touch them. A change in the decimals alone sets
        // Modified but leaves ModifiedValue false.
        setModified(!(entryValue == currentValue && entryDecimals == currentDecimals));
        ModifiedValue = entryValue != currentValue;
        KS_standard_edit::DoExit();
        return;
    }
    if (!Visible())
        Show();
    vcl::TWinControl::SetFocus();
    return_contents();
    currentValue = entryValue;
    set_value(entryValue);
}

RECT KS_number_edit::fit_rect(RECT rect, bool shrink) const
{
    // Takes one pixel off each side: {0, 0, 100, 20} becomes {1, 1, 99, 19}.
    if (shrink)
        InflateRect(&rect, -1, -1);
    return rect;
}
