// The platform's date-time picker and month calendar over the system's
// common controls. Their values are kept by the control too, so a window
// made anew shows the same date.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Date_time.h"

namespace vcl {

enum TDateTimeKind : int { dtkDate = 0, dtkTime = 1 };

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner = nullptr);

    TDateTimeKind Kind() const { return m_kind; }
    void setKind(TDateTimeKind value);
    // Date and time of day together; the window's value once it is made.
    TDateTime DateTime();
    void setDateTime(TDateTime value);
    TDateTime Date() { return static_cast<double>(static_cast<long long>(DateTime())); }
    // The window's own value through DTM_GETSYSTEMTIME / DTM_SETSYSTEMTIME.
    SYSTEMTIME systemTime();
    void setSystemTime(const SYSTEMTIME& value);
    bool DroppedDown();

    TNotifyEvent OnChange;
    TNotifyEvent OnCloseUp;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    virtual void Change();
    virtual void CloseUp();

private:
    TDateTimeKind m_kind = dtkDate;
    SYSTEMTIME m_value{};
};

class TMonthCalendar : public TWinControl {
public:
    explicit TMonthCalendar(TComponent* owner = nullptr);

    // The selected day (no time of day).
    TDateTime Date();
    void setDate(TDateTime value);

    // A day was chosen.
    TNotifyEvent OnClick;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    SYSTEMTIME m_value{};
};

SYSTEMTIME toSystemTime(TDateTime value);
TDateTime fromSystemTime(const SYSTEMTIME& value);

} // namespace vcl
