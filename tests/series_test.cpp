// Time as a key: the steps of the calendar, the buckets they tile it
// into and their labels; asdegree --by, one ranking per bucket, checked
// against asdegree run alone on each bucket's inputs.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.h"
#include "utc_time.h"

namespace {

std::int64_t at(const char *text)
{
    std::int64_t t = -1;
    EXPECT_TRUE(parseTime(text, t)) << text;
    return t;
}

Step step(const char *text)
{
    Step s;
    EXPECT_TRUE(parseStep(text, s)) << text;
    return s;
}

TEST(Calendar, Steps)
{
    for (const char *bad : {"", "0d", "d", "1", "1m", "1 d", "-1d", "1D", "1day", "1000000d", "1mo1"}) {
        Step s;
        EXPECT_FALSE(parseStep(bad, s)) << bad;
    }
    // Months keep the day where they can, cut to the month's last where
    // not; each step counted from the first, so a cut is not carried.
    const struct {
        const char *from, *step;
        int k;
        const char *to;
    } cases[] = {
        {"2026-01-31", "1mo", 1, "2026-02-28"},
        {"2026-01-31", "1mo", 2, "2026-03-31"},
        {"2024-01-31T06:30", "1mo", 1, "2024-02-29T06:30"},
        {"2024-02-29", "1y", 1, "2025-02-28"},
        {"2024-02-29", "1y", 4, "2028-02-29"},
        {"2026-11-15", "3mo", 1, "2027-02-15"},
        {"2026-12-01", "8h", 3, "2026-12-02"},
        {"2026-12-01", "1w", 1, "2026-12-08"},
        {"2026-12-31", "1d", 1, "2027-01-01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepsAfter(at(c.from), step(c.step), c.k), at(c.to)) << c.from << " + " << c.k << " x " << c.step;
}

TEST(Calendar, Buckets)
{
    for (const char *s : {"5h", "2d", "2w", "5mo"})
        EXPECT_FALSE(tilesCalendar(step(s))) << s;
    for (const char *s : {"1h", "8h", "24h", "1d", "1w", "1mo", "3mo", "1y", "10y"})
        EXPECT_TRUE(tilesCalendar(step(s))) << s;
    const struct {
        const char *time, *step, *label;
    } cases[] = {
        {"2026-12-14T23:59:59", "1y", "2026"},
        {"2026-12-14T23:59:59", "1mo", "2026-12"},
        {"2026-11-30", "3mo", "2026-10"},
        {"2026-12-14T23:59:59", "1d", "2026-12-14"},
        {"2026-12-14T23:59:59", "1w", "2026-12-14"}, // a Monday
        {"2026-12-13T23:59:59", "1w", "2026-12-07"}, // the Sunday before it
        {"2027-01-01", "1w", "2026-12-28"},           // a week across two years
        {"2026-12-14T07:59:59", "8h", "2026-12-14T00:00"},
        {"2026-12-14T08:00", "8h", "2026-12-14T08:00"},
        {"2026-12-14T23:00", "8h", "2026-12-14T16:00"},
        {"1970-01-01", "1w", "1969-12-29"},
        {"2029-06-01", "10y", "2020"},
    };
    for (const auto &c : cases) {
        const Step s = step(c.step);
        const std::int64_t start = bucketStart(at(c.time), s);
        EXPECT_EQ(bucketLabel(start, s), c.label) << c.time << " by " << c.step;
        std::int64_t back = -1;
        const std::string label = c.label;
        EXPECT_TRUE(parseBucketLabel(label.data(), label.data() + label.size(), s, back)) << label;
        EXPECT_EQ(back, start) << label;
    }
    // A label that is no bucket's start, or not of the step's form.
    const struct {
        const char *label, *step;
    } wrong[] = {{"2026-12-15", "1w"}, {"2026-12-14T09:00", "8h"}, {"2026-12-14T08:30", "8h"},
                 {"2026-11", "3mo"},   {"2026-12", "1y"},          {"2026", "1mo"},
                 {"3356", "1y"},       {"2026-12-14", "1mo"},      {"2026-13", "1mo"},
                 {"2026-12-14Z", "1d"}};
    for (const auto &w : wrong) {
        std::int64_t t;
        const std::string label = w.label;
        const bool ok = parseBucketLabel(label.data(), label.data() + label.size(), step(w.step), t);
        // A year is four digits, like many an ASN: 3356 is a year, far off.
        EXPECT_EQ(ok, label == "3356") << w.label << " by " << w.step;
    }
    EXPECT_EQ(isoTime(at("2026-12-01T06:07:08")), "2026-12-01T06:07:08Z");
}

} // namespace
