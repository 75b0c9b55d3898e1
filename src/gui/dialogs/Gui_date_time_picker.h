// The small dialog that sets or clears one date and time (a topic's due
// date). A value of 0 is no date.
#pragma once

#include "framework/Ks_window.h"
#include "platform/vcl/Date_time.h"

class KS_Panel;
class Plugin;

namespace vcl {
class TButton;
class TDateTimePicker;
class TMonthCalendar;
} // namespace vcl

class TFormDateTimePicker : public vcl_ks::Dialog {
public:
    TFormDateTimePicker(Plugin* plugin, vcl::TWinControl* owner, vcl::TDateTime initial);

    vcl::TDateTimePicker* timePicker = nullptr;
    vcl::TMonthCalendar* datePicker = nullptr;
    KS_Panel* panelLine = nullptr;
    KS_Panel* panelBottom = nullptr;
    vcl::TButton* buttonClear = nullptr;
    vcl::TButton* buttonOk = nullptr;
    vcl::TButton* buttonCancel = nullptr;

    // 0 after Clear; else, once closed, the shown time of day on the chosen
    // day, to the second.
    vcl::TDateTime value = 0;
    bool cleared = false;

    void formShow();
    void formClose();
    void buttonClearClick();

private:
    void createComponents();
    void setTexts();
};

// Shows the dialog modally over `owner`; true when the user chose another
// date or time, or cleared a date, and then `value` holds it. The value is
// compared as the dialog shows it, to the second, so OK on an untouched
// value that carries milliseconds changes nothing.
bool pickDateTime(Plugin* plugin, vcl::TWinControl* owner, vcl::TDateTime& value);
