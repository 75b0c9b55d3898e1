// The library's edit for one floating-point number: shown formatted without
// the focus, a plain number while it is edited, checked against an optional
// range at exit.
#pragma once

#include "controls/Ks_line_edit.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Number_text.h"

#include <functional>
#include <string>

using TFormatingEvent = std::function<void(vcl::TComponent* sender, double value, std::wstring& text)>;
using TPerformCheckEvent = std::function<void(vcl::TComponent* sender, bool& checkIt, bool& checkResult)>;

// The text of a number as typed, without what the edit would not let be
// typed: the thousands separators first, then (when `charRange` allows no
// decimal separator) everything from the first ',' or '.' or decimal
// separator on, then every character outside `charRange`.
std::wstring cleanNumberText(const std::wstring& text, const std::wstring& charRange,
                             const vcl::NumberSeparators& separators);
// The longest leading number of a cleaned text, blanks and no-break spaces
// left out and the first decimal separator read as the point; 0 when there
// is none. Never depends on the C runtime's locale.
double numberFromText(const std::wstring& text, wchar_t decimalSeparator);
// The value with six decimals and '.' as the point, as "%lf" prints it.
std::wstring sixDecimals(double value);

class KS_number_edit : public KS_line_edit {
public:
    static constexpr const wchar_t* DefaultFormat = L"0.########";

    explicit KS_number_edit(vcl::TComponent* owner = nullptr);

    double Min = 0;
    double Max = 0;
    double entryValue = 0;
    double currentValue = 0;
    bool ModifiedValue = false;
    unsigned char entryDecimals = 0;
    unsigned char currentDecimals = 3;
    std::wstring Format = DefaultFormat;
    TFormatingEvent OnFormat;
    TPerformCheckEvent OnPerformCheck;

    double get_value();
    void set_value(double x);
    void set_text(const std::wstring& text);
    std::wstring get_text() const { return Text(); }
    void set_format(const std::wstring& pattern);
    bool is_format_stored() const { return Format != DefaultFormat; }
    void set_char_range(const std::wstring& text);
    vcl::TAlignment Alignment() const { return m_alignment; }
    void set_alignment(vcl::TAlignment alignment);
    bool check_value();
    // Cleans the text and shows it, keeping the Modified flag.
    void remove_empty_places(std::wstring& text);
    // The value of a text; the window text stays as it is.
    double update_value(const std::wstring& text);
    RECT fit_rect(RECT rect, bool shrink) const;
    bool rightAligned() const override { return m_alignment == vcl::taRightJustify; }
    void check_char_range(wchar_t& key) override;

    // Shows the range message; the library's message box unless a test
    // put another in place.
    static int (*showMessage)(const std::wstring& text, const std::wstring& caption);

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void DoEnter() override;
    void DoExit() override;
    bool restoreWhenExitRefused() const override { return true; }

private:
    bool refuse(int textId, double bound);

    vcl::TAlignment m_alignment = vcl::taRightJustify;
};
