/*
 * Converts between calendar dates, times of day and day-count values. Dates pass through a day
 * number counted from a 1 March, which puts the leap day at the end of the counted year; Epoch
 * shifts that number to the value's own zero. The Try functions check ranges and report failure,
 * and the Encode functions turn that failure into an exception. Both decoders split the value
 * through the same rounding, so date and time agree.
 */
#include "DateTime.h"

#include <cmath>
#include <cstdlib>

#include "System.h"

namespace {
constexpr int64_t MSecsPerDay = 86400000;

// Day number of a civil date counted from 1 March of year 0 (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // January and February belong to the previous counted year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor: year
    // -1 falls in era -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before one: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

// Subtracted when encoding and added when decoding, so 1 January 1900 is 2.
const int64_t Epoch = DaysFromCivil(1899, 12, 30);

// The whole value in milliseconds: the days keep their sign, the time of day is always positive.
void Split(TDateTime value, int64_t& days, int64_t& msOfDay)
{
    // Rounding comes before the split, so a time within half a millisecond of midnight carries
    // into the next day. -1.25 gives day -1 and 6:00, not day -2 and 18:00.
    const int64_t total = std::llround(value * double(MSecsPerDay));
    days = total / MSecsPerDay;
    msOfDay = std::llabs(total % MSecsPerDay);
}
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // 1900 has 28 days in February, 2000 has 29.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    // The month is tested before DaysInMonth is called. On failure value is left untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    value = double(DaysFromCivil(year, month, day) - Epoch);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // Whole milliseconds are summed as integers and divided once: 18:00 is 64800000 / 86400000 =
    // 0.75.
    value = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime v;
    if (!TryEncodeTime(hour, minute, second, millisecond, v))
        throw EConvertError("Invalid argument to time encode");
    return v;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    int64_t days, ms;
    Split(value, days, ms);
    CivilFromDays(days + Epoch, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    int64_t days, ms;
    Split(value, days, ms);
    millisecond = int(ms % 1000);
    second = int(ms / 1000 % 60);
    minute = int(ms / 60000 % 60);
    hour = int(ms / 3600000);
}
