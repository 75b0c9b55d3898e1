/*
 * Lets the user pick a day and a time of day, or clear them, and reports whether that changed the
 * caller's value. pickDateTime runs the form modally; the show handler loads the controls from
 * value, and the close handler builds value again from them. Clear closes the form like OK but
 * leaves a flag that makes the close handler store 0. The caller's value is written only after OK
 * with a real difference.
 */
#include "gui/dialogs/Gui_date_time_picker.h"

#include "controls/Ks_captionpanel.h"
#include "framework/Ks_plugin_base.h"
#include "controls/Control_building.h"
#include "platform/vcl/Date_pickers.h"
#include "platform/vcl/Std_controls.h"
#include "plugin/Plugin.h"

#include <memory>

namespace {

// The value as the dialog shows it: its day and its time to the second.
vcl::TDateTime toTheSecond(vcl::TDateTime value)
{
    vcl::DateTimeParts parts = vcl::decodeDateTime(value);
    parts.millisecond = 0;
    vcl::TDateTime result = value;
    // If the parts cannot be encoded, the value comes back with its milliseconds.
    return vcl::tryEncodeDateTime(parts, result) ? result : value;
}

} // namespace

TFormDateTimePicker::TFormDateTimePicker(Plugin* plugin, vcl::TWinControl* owner, vcl::TDateTime initial)
    : vcl_ks::Dialog(*plugin, owner), value(initial)
{
    Name = L"FormDateTimePicker";
    BorderStyle = vcl::bsSingle;
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poOwnerFormCenter;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    createComponents();
    setTexts();
    setDialogClientSize(*this, 273, 226);
}

void TFormDateTimePicker::createComponents()
{
    panelBottom = makeControl<KS_Panel>(this, this, L"panelBottom", RECT{0, 195, 273, 226}, vcl::alBottom);
    panelBottom->setBevelOuter(vcl::bvNone);
    panelBottom->ShowCaption = false;
    panelBottom->setBorderWidth(3);
    panelBottom->Tag = 2;
    panelLine = makeControl<KS_Panel>(this, this, L"panelLine", RECT{0, 193, 273, 195}, vcl::alBottom);
    panelLine->setBevelOuter(vcl::bvLowered);
    panelLine->ShowCaption = false;
    buttonClear = makeControl<vcl::TButton>(this, panelBottom, L"buttonClear", RECT{0, 0, 75, 25}, vcl::alLeft);
    // The negative left edges serve only to order the right-aligned buttons: OK at -200 stands to
    // the left of Cancel at -100.
    buttonCancel = makeControl<vcl::TButton>(this, panelBottom, L"buttonCancel", RECT{-100, 0, -25, 25}, vcl::alRight);
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = vcl::mrCancel;
    buttonOk = makeControl<vcl::TButton>(this, panelBottom, L"buttonOk", RECT{-200, 0, -125, 25}, vcl::alRight);
    buttonOk->Default = true;
    buttonOk->ModalResult = vcl::mrOk;

    timePicker = makeControl<vcl::TDateTimePicker>(this, this, L"timePicker", RECT{0, 0, 273, 21}, vcl::alTop);
    timePicker->setKind(vcl::dtkTime);
    timePicker->setAlignWithMargins(true);
    datePicker = makeControl<vcl::TMonthCalendar>(this, this, L"datePicker", RECT{0, 27, 273, 193}, vcl::alClient);
    datePicker->setAlignWithMargins(true);

    buttonClear->OnClick = [this](vcl::TComponent*) { buttonClearClick(); };
    OnShow = [this](vcl::TComponent*) { formShow(); };
    OnClose = [this](vcl::TComponent*, vcl::TCloseAction&) { formClose(); };
    setActiveControl(timePicker);
}

void TFormDateTimePicker::setTexts()
{
    setCaption(translateText("form.DateTimePicker.caption"));
    buttonClear->setCaption(translateText("button.Clear.caption"));
    buttonOk->setCaption(translateText("button.Ok.caption"));
    buttonCancel->setCaption(translateText("button.Cancel.caption"));
}

void TFormDateTimePicker::formShow()
{
    cleared = false;
    // With no date set the controls start at the current moment, so a plain OK on an empty value
    // sets a date.
    const vcl::TDateTime shown = value == 0 ? vcl::now() : value;
    timePicker->setDateTime(shown);
    datePicker->setDate(shown);
}

void TFormDateTimePicker::buttonClearClick()
{
    cleared = true;
    // Setting ModalResult ends the modal loop, and formClose then sees the flag.
    ModalResult = vcl::mrOk;
}

// Runs on Cancel too and changes value then as well; this does no harm because pickDateTime reads
// value only after mrOk.
void TFormDateTimePicker::formClose()
{
    if (cleared) {
        value = 0;
        return;
    }
    // Built from the parts the controls show, so the time has no fraction of
    // a second and the day comes from the calendar whatever its sign.
    const SYSTEMTIME time = timePicker->systemTime();
    // Adding day and time as numbers would fail for negative days, where the fraction still counts
    // forward: -1.25 is 06:00 on day -1, but -1 + 0.25 = -0.75 is 18:00 on day 0.
    vcl::DateTimeParts parts = vcl::decodeDateTime(datePicker->Date());
    parts.hour = time.wHour;
    parts.minute = time.wMinute;
    parts.second = time.wSecond;
    parts.millisecond = 0;
    vcl::TDateTime picked = 0;
    // If the encoding fails, value keeps what the form was given, which pickDateTime then reports
    // as no change.
    if (vcl::tryEncodeDateTime(parts, picked))
        value = picked;
}

bool pickDateTime(Plugin* plugin, vcl::TWinControl* owner, vcl::TDateTime& value)
{
    // The form's constructor dereferences the plugin, so null must be turned away before it.
    if (!plugin)
        return false;
    // The owner frees the form with itself: then nothing of it is read.
    auto form = vcl::hold<TFormDateTimePicker>(plugin, owner, value);
    if (form->ShowModal() != vcl::mrOk || !form)
        return false;
    // Copied out first, because the form is released on the next line.
    const vcl::TDateTime picked = form->value;
    form.reset();
    // An untouched value that carries milliseconds comes back without them.
    if (picked == value || (value != 0 && picked == toTheSecond(value)))
        return false;
    value = picked;
    return true;
}
