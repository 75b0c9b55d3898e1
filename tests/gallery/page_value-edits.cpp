// The page "value-edits": a number edit showing its formatted value, a combo
// edit with its list open, a virtual list box of two columns and a date
// picker, and a browse list showing a framed report.
#include "Gallery.h"

#include "controls/Ks_browse.h"
#include "controls/Ks_combo_edit.h"
#include "controls/Ks_date_picker.h"
#include "controls/Ks_list_box.h"
#include "controls/Ks_number_edit.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Std_controls.h"

#include <string>
#include <vector>

namespace {

// Set by build and read by openLater, since a timer callback has no parameter that could carry the
// control.
KS_combo_edit* g_combo = nullptr;

// `bounds` holds left, top, width and height, not two corners: {130, 16, 140, 21} ends at x = 270.
// The form is the control's owner, while `parent` is the window it appears in.
template <class T>
T* place(vcl::TForm& form, vcl::TWinControl* parent, RECT bounds)
{
    auto* control = new T(&form);
    control->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->setParent(parent);
    return control;
}

void label(vcl::TForm& form, vcl::TWinControl* parent, int left, int top, const wchar_t* text)
{
    place<vcl::TLabel>(form, parent, {left, top + 3, 120, 17})->setCaption(text);
}

// Runs once, from the message loop, so build has returned by the time the list opens.
void CALLBACK openLater(HWND, UINT, UINT_PTR id, DWORD)
{
    // A Windows timer repeats until it is killed, so without this the list would be opened again
    // and again.
    KillTimer(nullptr, id);
    if (!g_combo)
        return;
    g_combo->SetFocus();
    g_combo->setDroppedDown(true);
}

void build(vcl::TForm& form)
{
    form.setBounds(form.Left(), form.Top(), 600, 440);
    auto* body = place<vcl::TPanel>(form, &form, {0, 0, 600, 420});
    body->setBevelOuter(vcl::bvNone);
    // Alignment makes the panel fill the form's client area, whatever size it was placed with.
    body->setAlign(vcl::alClient);

    label(form, body, 16, 16, L"Number edit");
    auto* number = place<KS_number_edit>(form, body, {130, 16, 140, 21});
    number->set_char_range(L"0123456789-.");
    // Groups thousands and keeps two decimals: the value below reads 1,234,567.50 with English
    // separators.
    number->set_format(L"#,##0.00");
    number->set_value(1234567.5);

    label(form, body, 16, 48, L"Date picker");
    auto* picker = place<KS_date_picker>(form, body, {130, 48, 140, 21});
    vcl::TDateTime date = 0;
    vcl::tryEncodeDateTime({2026, 12, 12, 0, 0, 0, 0}, date);
    picker->setDateTime(date);

    label(form, body, 16, 80, L"Combo edit");
    g_combo = place<KS_combo_edit>(form, body, {130, 80, 140, 21});
    g_combo->WantReturns = false;
    g_combo->set_show_button(true);
    g_combo->MinDropWidth = 200;
    // Escapes keep the Polish letters independent of the encoding the source is read in.
    g_combo->listBox()->setItems({L"Gda\u0144sk", L"Krak\u00F3w", L"\u0141\u00F3d\u017A", L"Warszawa",
                                  L"Wroc\u0142aw"});
    g_combo->setText(L"\u0141\u00F3d\u017A");

    label(form, body, 310, 16, L"Virtual list (10 000)");
    auto* list = place<KS_list_box>(form, body, {310, 40, 260, 180});
    list->set_virtual(true);
    list->set_col_count(2);
    list->set_col_widths(0, 120);
    list->set_col_widths(1, 120);
    list->set_count(10000);
    // The text is computed from the zero-based index on request, so no 10,000 strings are stored:
    // index 9 gives "Element 10" and "Level 2", as 9 % 7 is 2.
    list->OnGetData = [](vcl::TWinControl*, int index, int col, std::wstring& data, vcl::TColor*) {
        data = col == 0 ? L"Element " + std::to_wstring(index + 1) : L"Level " + std::to_wstring(index % 7);
    };
    // Captures the pointer by value, because the local variable is gone when drawing happens.
    // Columns start at rect.left + 2 and, after a width of 120, at rect.left + 122.
    list->OnDrawItem = [list](vcl::TWinControl*, int index, const RECT& rect, vcl::TOwnerDrawState) {
        vcl::TCanvas& canvas = list->Canvas();
        canvas.FillRect(rect);
        int left = rect.left + 2;
        for (int col = 0; col < list->col_count(); ++col) {
            canvas.TextOut(left, rect.top, list->GetString(index, col));
            left += list->get_col_widths(col);
        }
    };

    label(form, body, 16, 232, L"Browse list");
    auto* report = place<KS_browse>(form, body, {16, 256, 554, 120});
    // Static, because the callback below reads the lines after build has returned.
    static const std::vector<std::string> lines{
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
        "\xBA Element  \xBA  Count\xBA",
        "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
        "\xBA Walls    \xBA    124\xBA",
        "\xBA Doors    \xBA     37\xBA",
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
    };
    report->GetTextLine = [](KS_browse*, int row, std::string& text, void*) {
        // Six lines answer rows 0 to 5; row 6 and beyond report that there is no text.
        if (row >= static_cast<int>(lines.size()))
            return false;
        text = lines[static_cast<size_t>(row)];
        return true;
    };
    vcl::TFont mono;
    mono.setName(L"Liberation Mono"); // any fixed-pitch face; the frames follow the letter "W"
    mono.setSize(10);
    report->set_font(mono);
    // Comes last, once the line source and the font are in place.
    report->fill(nullptr, 0);

    // With no window, Windows ignores the id 0 and makes its own, which openLater receives and
    // kills. The 1 ms is raised to the system's minimum.
    SetTimer(nullptr, 0, 1, &openLater);
}

gallery::PageRegistration page("value-edits", &build);

} // namespace
