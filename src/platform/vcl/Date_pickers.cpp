#include "platform/vcl/Date_pickers.h"

#include <commctrl.h>

namespace vcl {

namespace {

// The static's initialiser runs on the first call only, so every later picker finds the classes
// registered already. It has to happen before a window of either class is created.
void registerDateClasses()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_DATE_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

} // namespace

// The weekday field stays 0, and fromSystemTime doesn't read it either. A value outside the range
// decodeDateTime accepts comes out as day 0, 30 December 1899 at midnight.
SYSTEMTIME toSystemTime(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(p.year);
    st.wMonth = static_cast<WORD>(p.month);
    st.wDay = static_cast<WORD>(p.day);
    st.wHour = static_cast<WORD>(p.hour);
    st.wMinute = static_cast<WORD>(p.minute);
    st.wSecond = static_cast<WORD>(p.second);
    st.wMilliseconds = static_cast<WORD>(p.millisecond);
    return st;
}

TDateTime fromSystemTime(const SYSTEMTIME& st)
{
    DateTimeParts p;
    p.year = st.wYear;
    p.month = st.wMonth;
    p.day = st.wDay;
    p.hour = st.wHour;
    p.minute = st.wMinute;
    p.second = st.wSecond;
    p.millisecond = st.wMilliseconds;
    TDateTime result = 0;
    // Parts that form no real date give 0, which is also the valid value for 30 December 1899. A
    // zeroed SYSTEMTIME ends here, since month 0 is refused.
    return tryEncodeDateTime(p, result) ? result : 0;
}

// ---- TDateTimePicker

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner)
{
    registerDateClasses();
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 186, 21};
    // m_value stands in for the control while there is no window, so it must hold a real date from
    // the start.
    GetLocalTime(&m_value);
    m_value.wMilliseconds = 0;
}

void TDateTimePicker::CreateParams(TCreateParams& params)
{
    // The base fills params first; the class name is then replaced and the style bits are added to
    // what it set.
    TWinControl::CreateParams(params);
    params.winClassName = DATETIMEPICK_CLASSW;
    params.style |= WS_TABSTOP | (m_kind == dtkTime ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT);
    params.exStyle |= WS_EX_CLIENTEDGE;
}

void TDateTimePicker::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
        // The base handles creation first, so the control is set up before it is sent the kept
        // value.
        TWinControl::Dispatch(message);
        SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_value));
        return;
    case WM_DESTROY:
        // This is the last moment the control can be asked. The value kept here is the one the
        // next WM_CREATE sends back.
        m_value = systemTime();
        break;
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (header->code == DTN_DATETIMECHANGE)
            Change();
        else if (header->code == DTN_CLOSEUP)
            CloseUp();
        return;
    }
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

void TDateTimePicker::Change()
{
    if (OnChange)
        OnChange(this);
}

void TDateTimePicker::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TDateTimePicker::setKind(TDateTimeKind value)
{
    if (value == m_kind)
        return;
    // The shown value is saved first, and m_kind must change before RecreateWnd, because
    // CreateParams picks the time or date style from it.
    if (HandleAllocated())
        m_value = systemTime();
    m_kind = value;
    if (HandleAllocated())
        RecreateWnd();
}

SYSTEMTIME TDateTimePicker::systemTime()
{
    if (!HandleAllocated())
        return m_value;
    SYSTEMTIME st = m_value;
    // Any answer but GDT_VALID means the control gave no date, so the last kept value is returned
    // instead.
    if (SendMessageW(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return m_value;
    return st;
}

void TDateTimePicker::setSystemTime(const SYSTEMTIME& value)
{
    // Storing first makes the call work without a window too: WM_CREATE delivers the value later.
    m_value = value;
    if (HandleAllocated())
        SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_value));
}

TDateTime TDateTimePicker::DateTime() { return fromSystemTime(systemTime()); }

void TDateTimePicker::setDateTime(TDateTime value) { setSystemTime(toSystemTime(value)); }

bool TDateTimePicker::DroppedDown()
{
    // The control has a child calendar only while it is dropped down, so a null handle means
    // closed.
    return HandleAllocated() && SendMessageW(Handle(), DTM_GETMONTHCAL, 0, 0) != 0;
}

// ---- TMonthCalendar

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner)
{
    registerDateClasses();
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 225, 160};
    GetLocalTime(&m_value);
    m_value.wHour = m_value.wMinute = m_value.wSecond = m_value.wMilliseconds = 0;
}

void TMonthCalendar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.winClassName = MONTHCAL_CLASSW;
    params.style |= WS_TABSTOP;
}

void TMonthCalendar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
        TWinControl::Dispatch(message);
        SendMessageW(Handle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&m_value));
        return;
    case WM_DESTROY:
        SendMessageW(Handle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&m_value));
        break;
    case CN_NOTIFY:
        // MCN_SELECT reports an explicit choice by the user, unlike MCN_SELCHANGE, which also
        // follows other moves of the selection.
        if (reinterpret_cast<NMHDR*>(message.LParam)->code == MCN_SELECT && OnClick)
            OnClick(this);
        return;
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

TDateTime TMonthCalendar::Date()
{
    SYSTEMTIME st = m_value;
    if (HandleAllocated())
        SendMessageW(Handle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
    // Clearing the time makes the result a whole day number, whatever the time fields held.
    st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    return fromSystemTime(st);
}

void TMonthCalendar::setDate(TDateTime value)
{
    // The cast cuts toward zero, which drops the time on both sides of the epoch: 45000.75 becomes
    // 45000 and -2.75 becomes -2.
    m_value = toSystemTime(static_cast<double>(static_cast<long long>(value)));
    if (HandleAllocated())
        SendMessageW(Handle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&m_value));
}

} // namespace vcl
