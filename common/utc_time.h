// Times as the command lines give them.
#ifndef UTC_TIME_H
#define UTC_TIME_H

#include <cstdint>
#include <string>

// Reads TEXT as a time: Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00
// or 2026-12-01T06:00:00, each with an optional Z. False if it is none of
// these (an offset or a fraction included).
bool parseTime(const char *text, std::int64_t &seconds);

// A step of the calendar, UTC: so many hours, days, weeks, months or years.
struct Step {
    enum Unit { Hour, Day, Week, Month, Year } unit = Day;
    std::uint32_t count = 1;
};

// Reads TEXT as a step: a count from 1 and a unit, "h", "d", "w", "mo" or
// "y" (8h, 1d, 1w, 1mo, 1y). False if it is none.
bool parseStep(const char *text, Step &step);

// The time K steps after T: months and years keep the day of the month and
// the time of day, the day cut to the month's last where it has fewer
// (2026-01-31 and 1mo give 2026-02-28, then 2026-03-31).
std::int64_t stepsAfter(std::int64_t t, const Step &step, std::int64_t k);

// True if STEP tiles the calendar into buckets of its own: hours that
// divide a day, one day, one week, months that divide a year, years.
bool tilesCalendar(const Step &step);

// The start of the bucket of STEP, which tiles the calendar, that holds T:
// buckets of hours from 00:00, weeks from Monday (as ISO 8601's), months
// from January, years from the year 0.
std::int64_t bucketStart(std::int64_t t, const Step &step);

// The bucket that starts at START, as its label names it: 2026 for a year,
// 2026-12 for months, 2026-12-01 for a day or a week, 2026-12-01T08:00 for
// hours.
std::string bucketLabel(std::int64_t start, const Step &step);

// The start of the bucket of STEP that LABEL names, as bucketLabel writes
// it; false if LABEL names none.
bool parseBucketLabel(const char *begin, const char *end, const Step &step, std::int64_t &start);

// T as 2026-12-01T06:00:00Z.
std::string isoTime(std::int64_t t);

#endif
