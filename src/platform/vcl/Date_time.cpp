/*
 * Converts between calendar fields and a day number held in a double, and reads and writes such
 * values as text. The whole part counts days from 30 December 1899 and the size of the fraction is
 * the time of day, even when the number is negative. Output goes through decodeDateTime, which
 * splits the double into fields and turns unusable values into day 0. Input is checked field by
 * field or handed to OLE Automation, whose DATE has the same encoding. The try functions leave
 * their result untouched when they return false.
 */
#include "platform/vcl/Date_time.h"

#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace vcl {

namespace {

constexpr int64_t msPerDay = 86400000;
// Beyond the year 9999 on either side.
constexpr double largestDay = 2958466.0;
constexpr double smallestDay = -693594.0;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March here, with January and February as months 10 and 11 of the year
    // before. The leap day then falls at the very end and shifts no other month.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 rounds negative years down, where plain
    // division would round toward zero: year -1 belongs to era -1 as its year 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The 153-based formula gives the days before a month counted from March: April is month 1,
    // (153 + 2) / 5 = 31, and May is month 2, 308 / 5 = 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970, which makes the
    // latter day 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes daysFromCivil step by step, with the same eras and March-based years. Day 0 gives day
// 135080 of era 4, then year 369 and day 306 of that year, which is 1 January 1970.
void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days passed so far are taken out before dividing by 365, so the last day of a leap
    // year doesn't spill into the next. For 135080 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// This is -25569. Subtracting it turns days since 1970 into stored day numbers, and adding it goes
// back.
const int64_t epochDays = daysFromCivil(1899, 12, 30);

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The month is tested before daysInMonth is called, because that function uses it as a table
// index.
bool validDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m); }

// A day count plus a time of day as the stored double: for days before the
// epoch the time is subtracted, as the platform's encoding does.
TDateTime fromDayAndTime(int64_t day, double timeFraction)
{
    // Day -2 at 18:00 is stored as -2.75, and day 2 at 18:00 as 2.75.
    return day >= 0 ? static_cast<double>(day) + timeFraction : static_cast<double>(day) - timeFraction;
}

// A point on a continuous day scale (days since the epoch, fraction = time).
TDateTime fromLinearDays(double linear)
{
    // Rounding down keeps the time part positive: -1.25 on the continuous scale is day -2 plus
    // 0.75, stored as -2.75.
    const double day = std::floor(linear);
    return fromDayAndTime(static_cast<int64_t>(day), linear - day);
}

// A cursor over the text that only moves forward. It holds a reference, so the string must outlive
// the reader.
class Reader {
public:
    explicit Reader(const std::wstring& text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    // The null character at the end matches no digit or separator, so callers can test the next
    // character without checking the length.
    wchar_t peek() const { return atEnd() ? L'\0' : m_text[m_pos]; }
    bool take(wchar_t c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // Reads exactly count digits. On failure the digits already read stay consumed and value is
    // partial, so callers give up at once instead of trying another form.
    bool digits(int count, int& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const wchar_t c = peek();
            if (c < L'0' || c > L'9')
                return false;
            value = value * 10 + (c - L'0');
            ++m_pos;
        }
        return true;
    }
    bool isDigit() const { return peek() >= L'0' && peek() <= L'9'; }
    size_t position() const { return m_pos; }

private:
    const std::wstring& m_text;
    size_t m_pos = 0;
};

} // namespace

bool tryEncodeDateTime(const DateTimeParts& p, TDateTime& result)
{
    if (!validDate(p.year, p.month, p.day) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59
        || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return false;
    const int64_t day = daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - epochDays;
    const int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    // The time becomes a fraction of a day: 18:00 is 64800000 ms, and divided by 86400000 that is
    // 0.75.
    result = fromDayAndTime(day, static_cast<double>(ms) / msPerDay);
    return true;
}

DateTimeParts decodeDateTime(TDateTime value)
{
    // Infinities, NaN and out-of-range numbers become day 0. This also keeps the product below
    // well within 64 bits.
    if (!std::isfinite(value) || value > largestDay || value < smallestDay)
        value = 0;
    // Rounding to whole milliseconds before splitting hides the inexact fraction and carries into
    // the day: 0.9999999999 becomes day 1 at 00:00, not 23:59:59.999 of day 0.
    const int64_t total = std::llround(value * msPerDay);
    const int64_t day = total / msPerDay; // toward zero: the day of a negative value
    // The fraction's size is the time whatever the sign, so -2.75 gives day -2 and 64800000 ms,
    // 18:00 on 28 December 1899.
    int64_t ms = std::llabs(total) % msPerDay;
    DateTimeParts p;
    civilFromDays(day + epochDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.second = static_cast<int>(ms % 60);
    ms /= 60;
    p.minute = static_cast<int>(ms % 60);
    p.hour = static_cast<int>(ms / 60);
    return p;
}

TDateTime now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    DateTimeParts p{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    TDateTime result = 0;
    tryEncodeDateTime(p, result);
    return result;
}

std::wstring isoText(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    wchar_t buffer[40];
    swprintf(buffer, 40, L"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.year, p.month, p.day, p.hour, p.minute, p.second,
             p.millisecond);
    return buffer;
}

// Takes forms such as 2024-05-01T10:30:00+02:00 and 20240501T1030, with or without a time. A given
// offset is removed, so the result is then in UTC; without one the time is kept as written.
bool tryIsoTextToDate(const std::wstring& text, TDateTime& result)
{
    Reader r(text);
    int year = 0, month = 0, day = 0;
    if (!r.digits(4, year))
        return false;
    // The first dash settles the form: with it, the second dash and the colon between hour and
    // minute are required, and without it they are refused.
    const bool extended = r.take(L'-');
    if (!r.digits(2, month) || (extended && !r.take(L'-')) || !r.digits(2, day) || !validDate(year, month, day))
        return false;

    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    double offsetMinutes = 0;
    if (r.take(L'T') || r.take(L't')) {
        if (!r.digits(2, hour) || (extended && !r.take(L':')) || !r.digits(2, minute))
            return false;
        const bool hasSeconds = extended ? r.take(L':') : r.isDigit();
        if (hasSeconds && !r.digits(2, second))
            return false;
        if (hasSeconds && (r.peek() == L'.' || r.peek() == L',')) {
            r.take(r.peek());
            if (!r.isDigit())
                return false;
            // Each further digit weighs a tenth of the one before, so .25 adds 0.2 and 0.05. The
            // number of digits is not limited.
            double scale = 0.1;
            while (r.isDigit()) {
                int digit = 0;
                r.digits(1, digit);
                fraction += digit * scale;
                scale /= 10;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        // Z needs no action, as the offset is already zero.
        if (r.take(L'Z') || r.take(L'z')) {
        } else if (r.peek() == L'+' || r.peek() == L'-') {
            const bool negative = r.peek() == L'-';
            r.take(r.peek());
            int offsetHours = 0, offsetMins = 0;
            if (!r.digits(2, offsetHours))
                return false;
            // Offset minutes are optional, and their colon is accepted in either form: +02, +0200
            // and +02:00 mean the same.
            if (r.take(L':')) {
                if (!r.digits(2, offsetMins))
                    return false;
            } else if (r.isDigit() && !r.digits(2, offsetMins)) {
                return false;
            }
            if (offsetHours > 23 || offsetMins > 59)
                return false;
            offsetMinutes = (negative ? -1 : 1) * (offsetHours * 60.0 + offsetMins);
        }
    }
    // Anything left over makes the whole text invalid, including a time not introduced by T.
    if (!r.atEnd())
        return false;

    const double dayNumber =
        static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - epochDays);
    // The offset may push the sum below zero or past a day. 01:00+02:00 gives -3600 seconds, and
    // fromLinearDays turns that into 23:00 on the previous day.
    const double seconds = hour * 3600.0 + minute * 60.0 + second + fraction - offsetMinutes * 60.0;
    result = fromLinearDays(dayNumber + seconds / 86400.0);
    return true;
}

bool tryLocaleTextToDate(const std::wstring& text, TDateTime& result)
{
    if (text.empty())
        return false;
    DATE date = 0;
    // The user's regional settings decide the order of day and month, so the same text can give
    // different dates for different users.
    if (FAILED(VarDateFromStr(const_cast<OLECHAR*>(text.c_str()), LOCALE_USER_DEFAULT, 0, &date)))
        return false;
    result = date;
    return true;
}

bool tryLocaleTextToDouble(const std::wstring& text, double& result)
{
    if (text.empty())
        return false;
    double value = 0;
    // The decimal separator is the user's own: where it is a comma, "1,5" reads as 1.5.
    if (FAILED(VarR8FromStr(const_cast<OLECHAR*>(text.c_str()), LOCALE_USER_DEFAULT, 0, &value)))
        return false;
    result = value;
    return true;
}

std::wstring dateTimeText(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0;
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(p.year);
    time.wMonth = static_cast<WORD>(p.month);
    time.wDay = static_cast<WORD>(p.day);
    time.wHour = static_cast<WORD>(p.hour);
    time.wMinute = static_cast<WORD>(p.minute);
    time.wSecond = static_cast<WORD>(p.second);
    time.wMilliseconds = static_cast<WORD>(p.millisecond);

    wchar_t date[128];
    wchar_t clock[128];
    // The system formats nothing before 1601; such a date is written plainly.
    if (p.year < 1601 || !GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128, nullptr)) {
        wchar_t plain[64];
        std::swprintf(plain, 64, L"%04d-%02d-%02d", p.year, p.month, p.day);
        // A date with a four-digit year fills ten characters, so the time starts on the terminator
        // at index 10, and 54 is the room left in the buffer.
        if (!midnight)
            std::swprintf(plain + 10, 54, L" %02d:%02d:%02d", p.hour, p.minute, p.second);
        return plain;
    }
    // A time of exactly midnight is taken as no time, and the date stands alone.
    if (midnight)
        return date;
    if (!GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, clock, 128))
        std::swprintf(clock, 128, L"%02d:%02d:%02d", p.hour, p.minute, p.second);
    return std::wstring(date) + L" " + clock;
}

// A value below 1 is shown as a time without a date, so 0.75 reads as 18:00 in the user's format,
// while 1 and above go to dateTimeText.
std::wstring dateValueText(TDateTime value)
{
    if (value >= 1)
        return dateTimeText(value);
    const DateTimeParts p = decodeDateTime(value);
    SYSTEMTIME time{};
    time.wYear = 2000; // any day the system formats; only the time is shown
    time.wMonth = 1;
    time.wDay = 1;
    time.wHour = static_cast<WORD>(p.hour);
    time.wMinute = static_cast<WORD>(p.minute);
    time.wSecond = static_cast<WORD>(p.second);
    wchar_t clock[128];
    if (!GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, clock, 128))
        std::swprintf(clock, 128, L"%02d:%02d:%02d", p.hour, p.minute, p.second);
    return clock;
}

// Monday is 1 and Sunday is 7. The second remainder keeps days before 1970 in range: for 30
// December 1899, (-25569 + 3) % 7 is -2, which becomes 5 and gives 6, Saturday.
int DayOfTheWeek(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    const int64_t days = daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    // 1 January 1970 was a Thursday (4).
    return static_cast<int>(((days + 3) % 7 + 7) % 7) + 1;
}

namespace {

std::wstring monthName(int month, bool abbreviated)
{
    wchar_t name[80] = {};
    // The system's month name constants follow one another, so the month is added as an offset.
    // The type is used only after the range check below; a bad month comes back as its number.
    const LCTYPE type = (abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + static_cast<LCTYPE>(month - 1);
    if (month < 1 || month > 12 || !GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, name, 80))
        return std::to_wstring(month);
    return name;
}

std::wstring twoDigits(int value)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%02d", value);
    return text;
}

} // namespace

// Works on runs of the same letter, ignoring case, and the run's length picks the form. For 5
// March 2024, dd.mm.yyyy gives 05.03.2024 and d/m/yy gives 5/3/24. M is always the month, as no
// time fields are known here.
std::wstring FormatDateTime(const std::wstring& pattern, TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    std::wstring out;
    for (size_t i = 0; i < pattern.size();) {
        const wchar_t c = static_cast<wchar_t>(std::towupper(pattern[i]));
        size_t run = 1;
        while (i + run < pattern.size() && std::towupper(pattern[i + run]) == c)
            ++run;
        if (c == L'D') {
            out += run >= 2 ? twoDigits(p.day) : std::to_wstring(p.day);
        } else if (c == L'M') {
            out += run >= 4 ? monthName(p.month, false)
                 : run == 3 ? monthName(p.month, true)
                 : run == 2 ? twoDigits(p.month)
                            : std::to_wstring(p.month);
        } else if (c == L'Y') {
            out += run >= 3 ? std::to_wstring(p.year) : twoDigits(p.year % 100);
        } else {
            // Other characters are copied from the pattern itself, not from the upper-cased c, so
            // they keep their case.
            out.append(pattern, i, run);
        }
        i += run;
    }
    return out;
}

} // namespace vcl
