#include "utc_time.h"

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
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

} // namespace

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
    if (*p == 'T') {
        if ((p = fixedDigits(p + 1, 2, h)) == nullptr || *p++ != ':' || (p = fixedDigits(p, 2, mi)) == nullptr)
            return false;
        if (*p == ':' && (p = fixedDigits(p + 1, 2, s)) == nullptr)
            return false;
    }
    if (*p == 'Z')
        ++p;
    if (*p != '\0' || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    seconds = daysFromCivil(static_cast<std::int64_t>(y), unsigned(mo), unsigned(d)) * 86400 +
              static_cast<std::int64_t>(h * 3600 + mi * 60 + s);
    return true;
}
