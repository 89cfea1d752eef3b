/*
 * Converts between Unix seconds and UTC calendar dates, and steps through and buckets the calendar
 * by a Step. Each public function splits a time with floorDiv and floorMod into a day number and
 * the seconds of that day, so times before 1970 still fall on the right day. The day number is
 * then turned into a date, or a date back into a day number. parseBucketLabel builds on parseTime
 * and bucketStart, so a label is accepted only when it reads back to a real bucket start.
 */
#include "utc_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asn.h"

namespace {

// Reads exactly N digits at P as VALUE; the position after them, or nullptr.
const char *fixedDigits(const char *p, int n, std::uint64_t &value)
{
    // A shorter text ends at a NUL, which is no digit: nothing past it is read.
    const char *end = p;
    while (end != p + n && *end >= '0' && *end <= '9')
        ++end;
    return end == p + n && wholeNumber(p, end, UINT64_MAX, value) ? end : nullptr;
}

// Days from 1970-01-01 to the date Y-M-D of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so February and its leap day end the year. For 1970-01-01 the
    // year becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468
    // gives day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

unsigned daysInMonth(std::uint64_t y, std::uint64_t m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not; M must be 1 to 12, since days is indexed by M - 1.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// The date of the day D days from 1970-01-01, proleptic Gregorian.
void civilFromDays(std::int64_t d, std::int64_t &y, unsigned &m, unsigned &day)
{
    // The inverse of daysFromCivil, again with years starting in March: mp 10 and 11 are January
    // and February of the next year, hence the year is raised for M up to 2.
    d += 719468;
    const std::int64_t era = (d >= 0 ? d : d - 146096) / 146097;
    const std::int64_t doe = d - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = unsigned(doy - (153 * mp + 2) / 5 + 1);
    m = unsigned(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// A divided by B (B > 0), rounded down, and what is left: never negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // For a = -1 and b = 86400 the quotient is 0 and the remainder -1, so the result is -1 and
    // floorMod gives 86399: one second before 1970 is 23:59:59 of the day before.
    return a / b - (a % b < 0);
}

std::int64_t floorMod(std::int64_t a, std::int64_t b)
{
    return a - floorDiv(a, b) * b;
}

constexpr std::int64_t daySeconds = 86400;

// The start of day 1 of month M (from 0, any number) of year Y.
std::int64_t monthStart(std::int64_t y, std::int64_t m)
{
    // M past 11 or below 0 moves into other years: M = -1 gives December of Y - 1, and M = 12
    // gives January of Y + 1.
    return daysFromCivil(y + floorDiv(m, 12), unsigned(floorMod(m, 12) + 1), 1) * daySeconds;
}

} // namespace

bool parseStep(const char *text, Step &step)
{
    std::uint64_t n;
    const char *p = leadingDigits(text, 6, n);
    // A count of 0 is refused, and the unit must be all of the text left after the count, so "8"
    // or "8hx" fails.
    if (p == nullptr || n == 0)
        return false;
    static const struct {
        const char *name;
        Step::Unit unit;
    } units[] = {{"h", Step::Hour}, {"d", Step::Day}, {"w", Step::Week}, {"mo", Step::Month}, {"y", Step::Year}};
    for (const auto &u : units)
        if (std::strcmp(p, u.name) == 0) {
            step.unit = u.unit;
            step.count = std::uint32_t(n);
            return true;
        }
    return false;
}

std::int64_t stepsAfter(std::int64_t t, const Step &step, std::int64_t k)
{
    const std::int64_t n = k * step.count;
    switch (step.unit) {
    case Step::Hour: return t + n * 3600;
    case Step::Day: return t + n * daySeconds;
    case Step::Week: return t + n * 7 * daySeconds;
    case Step::Month:
    case Step::Year: break;
    }
    // Months and years both move by a count of months. For K = -1 from a January, to is one below
    // Y * 12, so ty is Y - 1 and tm is 12.
    const std::int64_t months = step.unit == Step::Year ? 12 * n : n;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(floorDiv(t, daySeconds), y, m, d);
    const std::int64_t to = y * 12 + (m - 1) + months, ty = floorDiv(to, 12);
    const unsigned tm = unsigned(floorMod(to, 12) + 1);
    const unsigned td = std::min<unsigned>(d, daysInMonth(std::uint64_t(ty), tm));
    return daysFromCivil(ty, tm, td) * daySeconds + floorMod(t, daySeconds);
}

bool tilesCalendar(const Step &step)
{
    switch (step.unit) {
    // 8h passes (24 % 8 is 0) while 5h and 48h fail; days and weeks tile only one at a time.
    case Step::Hour: return 24 % step.count == 0;
    case Step::Day:
    case Step::Week: return step.count == 1;
    case Step::Month: return 12 % step.count == 0;
    case Step::Year: return true;
    }
    return false;
}

std::int64_t bucketStart(std::int64_t t, const Step &step)
{
    const std::int64_t days = floorDiv(t, daySeconds);
    std::int64_t y;
    unsigned m, d;
    switch (step.unit) {
    case Step::Hour: {
        const std::int64_t span = 3600 * std::int64_t(step.count);
        // For 8h at 13:30, 48600 seconds into the day, span is 28800, and 48600 / 28800 * 28800 is
        // 28800, so the bucket starts at 08:00.
        return days * daySeconds + floorMod(t, daySeconds) / span * span;
    }
    case Step::Day: return days * daySeconds;
    // Day 0 gives floorMod(3, 7) = 3 and a start at day -3, the Monday 1969-12-29.
    case Step::Week: return (days - floorMod(days + 3, 7)) * daySeconds; // 1970-01-01 was a Thursday
    case Step::Month:
        civilFromDays(days, y, m, d);
        // With 3mo, May (m = 5) gives 4 / 3 * 3 = 3, the start of April.
        return monthStart(y, (m - 1) / step.count * step.count);
    case Step::Year:
        civilFromDays(days, y, m, d);
        // With 5y, 2026 gives 2026 - 1 = 2025.
        return monthStart(y - floorMod(y, step.count), 0);
    }
    return t;
}

std::string bucketLabel(std::int64_t start, const Step &step)
{
    std::int64_t y;
    unsigned m, d;
    civilFromDays(floorDiv(start, daySeconds), y, m, d);
    char text[40];
    switch (step.unit) {
    case Step::Year: std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(y)); break;
    case Step::Month: std::snprintf(text, sizeof text, "%04lld-%02u", static_cast<long long>(y), m); break;
    case Step::Day:
    case Step::Week: std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d); break;
    case Step::Hour:
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:00", static_cast<long long>(y), m, d,
                      unsigned(floorMod(start, daySeconds) / 3600));
        break;
    }
    return text;
}

bool parseBucketLabel(const char *begin, const char *end, const Step &step, std::int64_t &start)
{
    // The label as a time parseTime reads, then held to the bucket's form.
    static const std::size_t lengths[] = {16, 10, 10, 7, 4}; // Hour, Day, Week, Month, Year
    const std::size_t n = std::size_t(end - begin);
    // lengths is indexed by the unit's enum value, in the order of Step::Unit: 16 is
    // "2026-12-01T08:00" and 7 is "2026-12".
    if (n != lengths[step.unit])
        return false;
    std::string text(begin, end);
    if (step.unit == Step::Year)
        text += "-01-01";
    else if (step.unit == Step::Month)
        text += "-01";
    else if (step.unit == Step::Hour && text.compare(13, 3, ":00") != 0)
        return false;
    std::int64_t t;
    // A label that is no bucket start fails here: a Wednesday for weeks, 2026-12-01T05:00 for 8h,
    // or 2026-02 for 3mo.
    if (!parseTime(text.c_str(), t) || bucketStart(t, step) != t)
        return false;
    start = t;
    return true;
}

std::string isoTime(std::int64_t t)
{
    std::int64_t y;
    unsigned m, d;
    civilFromDays(floorDiv(t, daySeconds), y, m, d);
    // s runs from 0 to 86399 even for a negative T, so no printed field is negative.
    const std::int64_t s = floorMod(t, daySeconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(y), m, d,
                  unsigned(s / 3600), unsigned(s / 60 % 60), unsigned(s % 60));
    return text;
}

bool parseTime(const char *text, std::int64_t &seconds)
{
    std::uint64_t v;
    const char *p = leadingDigits(text, 18, v);
    if (p != nullptr && *p == '\0') {
        seconds = static_cast<std::int64_t>(v);
        return true;
    }
    std::uint64_t y, mo, d, h = 0, mi = 0, s = 0;
    p = fixedDigits(text, 4, y);
    if (p == nullptr || *p++ != '-' || (p = fixedDigits(p, 2, mo)) == nullptr || *p++ != '-' ||
        (p = fixedDigits(p, 2, d)) == nullptr)
        return false;
    // Seconds may follow only after hours and minutes; a date alone is midnight, because h, mi and
    // s start at 0.
    if (*p == 'T') {
        if ((p = fixedDigits(p + 1, 2, h)) == nullptr || *p++ != ':' || (p = fixedDigits(p, 2, mi)) == nullptr)
            return false;
        if (*p == ':' && (p = fixedDigits(p + 1, 2, s)) == nullptr)
            return false;
    }
    if (*p == 'Z')
        ++p;
    // The day is checked against its month's length, so 2026-02-29 fails; the year has exactly
    // four digits.
    if (*p != '\0' || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    seconds = daysFromCivil(static_cast<std::int64_t>(y), unsigned(mo), unsigned(d)) * 86400 +
              static_cast<std::int64_t>(h * 3600 + mi * 60 + s);
    return true;
}
