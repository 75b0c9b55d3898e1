// Date-time values as the rest of the plugin keeps them: a double counting
// days since 30 December 1899, its fraction the time of day. Conversions to
// and from ISO 8601 texts and the user's regional format.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False for a date outside 1-9999 or a time that does not exist.
bool tryEncodeDateTime(const DateTimeParts& parts, TDateTime& result);
// Rounded to the millisecond; a negative value counts its whole days back
// from 30 December 1899 and its fraction forward as the time of that day.
DateTimeParts decodeDateTime(TDateTime value);

// The local date and time of the computer.
TDateTime now();

// "yyyy-mm-ddThh:nn:ss.zzzZ" from the value as it is: no time zone is applied.
std::wstring isoText(TDateTime value);

// An ISO 8601 date ("2015-06-21") or date and time ("2015-06-21T12:00",
// seconds and any number of fraction digits optional), with an optional zone:
// "Z", "+hh:mm", "+hhmm" or "+hh". A time with an offset is moved to UTC; a
// time without a zone, or with "Z", is taken as written. False when the text
// is none of these.
bool tryIsoTextToDate(const std::wstring& text, TDateTime& result);

// A date and time in the user's regional format, as the system's variant
// conversion reads it. False when the system does not accept the text.
bool tryLocaleTextToDate(const std::wstring& text, TDateTime& result);

// The value in the user's regional format: the short date, a blank and the
// long time, the time left out at exactly midnight.
std::wstring dateTimeText(TDateTime value);

// A stored date value as the user reads it: below 1 the time alone, a
// whole number the date alone, any other value both.
std::wstring dateValueText(TDateTime value);

// The ISO weekday of the value's date: 1 Monday … 7 Sunday.
int DayOfTheWeek(TDateTime value);

// The value's date by a pattern: "D" and "DD" the day, "M" and "MM" the
// month number, "MMM" and "MMMM" the system's short and long month names,
// "YY" and "YYYY" the year; letters are read in either case and every other
// character is copied.
std::wstring FormatDateTime(const std::wstring& pattern, TDateTime value);

// A number in the user's regional format, as the system's variant conversion
// reads it. False when the system does not accept the text.
bool tryLocaleTextToDouble(const std::wstring& text, double& result);

} // namespace vcl
