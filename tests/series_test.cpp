// Time as a key: the steps of the calendar, the buckets they tile it
// into and their labels; asdegree --by, one ranking per bucket, checked
// against asdegree run alone on each bucket's inputs.
#include <cstdint>
#include <map>
#include <sstream>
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

// Dumps of three months, text and MRT, given out of order: March's alone
// first, then January's and February's by turns, so that each bucket is
// set aside and taken back; January's last at 23:00 on its last day, and
// February's first at 00:00 on its first.
struct Dumps {
    std::vector<std::string> files; // in the order given
    std::map<std::string, std::vector<std::string>> byMonth;
    Dumps()
    {
        const struct {
            const char *time, *month;
            int seed;
            bool mrt;
        } dumps[] = {
            {"2026-03-10T08:00", "2026-03", 34, false}, {"2026-01-05", "2026-01", 31, true},
            {"2026-02-01", "2026-02", 33, true},        {"2026-01-31T23:00", "2026-01", 32, false},
            {"2026-02-20", "2026-02", 35, true},
        };
        for (const auto &d : dumps) {
            const std::string file = tempPath(std::string("series-") + d.time + (d.mrt ? ".mrt" : ".txt"));
            const RunResult r = runShell(std::string(GEN_ROUTES_BIN) + " --records 3000 --ases 400 --seed " +
                                         std::to_string(d.seed) + " --time " + std::to_string(at(d.time)) +
                                         (d.mrt ? " --mrt" : "") + " > " + file);
            EXPECT_EQ(r.status, 0);
            files.push_back(file);
            byMonth[d.month].push_back(file);
        }
    }
};

const Dumps &dumps()
{
    static const Dumps d;
    return d;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The rows of a CSV series by the time in their first column, the header
// first under "": each bucket's as its own run writes them.
std::map<std::string, std::string> byTime(const std::string &csv)
{
    std::map<std::string, std::string> out;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.compare(0, 5, "time,"), 0) << line;
    out[""] = line.substr(5) + "\n";
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        out[line.substr(0, comma)] += line.substr(comma + 1) + "\n";
    }
    return out;
}

// Each bucket of --by ranks as asdegree alone over that bucket's inputs,
// with every option that chooses what a ranking counts; and the links
// that --links --by writes for each input alone, ranked with --by, give
// the same series, shard by shard or all in one file.
TEST(Series, EachBucketAsItsOwnRun)
{
    const Dumps &d = dumps();
    const struct {
        std::vector<std::string> options, reduce; // the map's and the reduce's
        bool mapReduce;
    } cases[] = {
        {{}, {}, true},
        {{"-j", "2"}, {}, true},
        {{"--transit"}, {"--transit"}, true},
        {{"--sanitize"}, {}, true},
        {{"--min-peers=2"}, {"--min-peers=2"}, true},
        {{"--full-feed"}, {}, true},
        {{"--full-feed", "--min-peers=2", "--sanitize"}, {"--min-peers=2"}, true},
        {{"-6", "--ties=shared"}, {}, false},
        {{"--each-family"}, {}, false},
    };
    for (const auto &c : cases) {
        std::string name;
        for (const std::string &o : c.options)
            name += o + " ";
        const RunResult series =
            runArgs(ASDEGREE_BIN, plus(plus({"--by=1mo", "-n", "0", "--format=csv"}, c.options), d.files));
        ASSERT_EQ(series.status, 0) << name << series.err;
        const std::map<std::string, std::string> buckets = byTime(series.out);
        ASSERT_EQ(buckets.size(), 4u) << name; // the header, and three months
        for (const auto &[month, files] : d.byMonth) {
            const RunResult alone = runArgs(ASDEGREE_BIN, plus(plus({"-n", "0", "--format=csv"}, c.options), files));
            ASSERT_EQ(alone.status, 0) << name << alone.err;
            EXPECT_NE(alone.out.find('\n'), alone.out.size() - 1) << name << month << ": no rows to compare";
            EXPECT_EQ(buckets.at("") + buckets.at(month), alone.out) << name << month;
        }
        if (!c.mapReduce)
            continue;
        std::vector<std::string> shards;
        std::string all;
        for (std::size_t i = 0; i != d.files.size(); ++i) {
            const RunResult map = runArgs(ASDEGREE_BIN, plus(plus({"--by=1mo", "--links"}, c.options), {d.files[i]}));
            ASSERT_EQ(map.status, 0) << name << map.err;
            shards.push_back(tempPath("series-shard" + std::to_string(i)));
            writeFile(shards.back(), map.out);
            all += map.out;
        }
        writeFile(tempPath("series-shards"), all);
        for (const std::vector<std::string> &input : {shards, std::vector<std::string>{tempPath("series-shards")}}) {
            const RunResult reduce =
                runArgs(ASDEGREE_BIN, plus(plus({"--by=1mo", "-n", "0", "--format=csv"}, c.reduce), input));
            EXPECT_EQ(reduce.status, 0) << name << reduce.err;
            EXPECT_EQ(reduce.out, series.out) << name << "map and reduce over " << input.size() << " files";
        }
    }
}

// The forms of a series: text lines begin with the bucket, titles of each
// family with it too; JSON has a time key first; --stats says what each
// bucket held; a week runs from Monday, hours from midnight.
TEST(Series, Forms)
{
    const std::string jan = tempPath("series-form-jan.txt"), feb = tempPath("series-form-feb.txt");
    writeFile(jan, "TABLE_DUMP2|1767571200|B|10.0.0.1|100|1.0.0.0/24|100 200 300|IGP\n"  // 2026-01-05, a Monday
                   "TABLE_DUMP2|1767571200|B|10.0.0.1|100|2.0.0.0/24|100 200 400|IGP\n"
                   "TABLE_DUMP2|1767571200|B|10.0.0.1|100|2001:db8::/32|100 600|IGP\n");
    writeFile(feb, "BGP4MP|1770076800.5|STATE|10.0.0.1|100|3|6\n" // 2026-02-03T00:00, the first with a time
                   "BGP4MP|1770105600|A|10.0.0.1|100|1.0.0.0/24|100 500 300|IGP\n");
    const std::vector<std::pair<std::string, std::string>> tags = {{"JAN", jan}, {"FEB", feb}};
    expectArguments(ASDEGREE_BIN,
                    {
                        {{"--by=1mo", "-n", "2", "FEB", "JAN"}, "", "2026-01 200: 3\n2026-01 100: 2\n2026-02 500: 2\n"
                                                                  "2026-02 100: 1\n", "", 0},
                        {{"--by=1w", "-n", "1", "JAN", "FEB"}, "", "2026-01-05 200: 3\n2026-02-02 500: 2\n", "", 0},
                        {{"--by=8h", "-n", "1", "FEB"}, "", "2026-02-03T00:00 500: 2\n", "", 0},
                        {{"--by=1y", "-n", "2", "JAN", "FEB"}, "", "2026 100: 3\n2026 200: 3\n", "", 0},
                        {{"--by=1mo", "--each-family", "-n", "1", "JAN", "FEB"}, "",
                         "# 2026-01 IPv4\n2026-01 200: 3\n# 2026-01 IPv6\n2026-01 100: 1\n"
                         "# 2026-02 IPv4\n2026-02 500: 2\n# 2026-02 IPv6\n", "asdegree: FEB: warning: none of 1 route "
                         "selected (IPv6 for --each-family)\n", 0},
                        {{"--by=1mo", "--format=json", "-n", "1", "JAN", "FEB"}, "",
                         "[\n{\"time\":\"2026-01\",\"rank\":1,\"asn\":200,\"degree\":3},\n"
                         "{\"time\":\"2026-02\",\"rank\":1,\"asn\":500,\"degree\":2}\n]\n", "", 0},
                        {{"--by=1mo", "--stats", "--links", "JAN", "FEB", "JAN"}, "",
                         "2026-01 100 200\n2026-01 100 600\n2026-01 200 300\n2026-01 200 400\n2026-02 100 500\n"
                         "2026-02 300 500\n",
                         "asdegree: JAN: text: 3 lines, 3 routes ranked, 0 not route records, 0 not selected; lines 3 "
                         "read, 0 passed over, 0 unreadable\n"
                         "asdegree: FEB: text: 2 lines, 2 routes ranked, 0 not route records, 0 not selected; lines 1 "
                         "read, 1 passed over (1 state change), 0 unreadable\n"
                         "asdegree: JAN: text: 3 lines, 3 routes ranked, 0 not route records, 0 not selected; lines 3 "
                         "read, 0 passed over, 0 unreadable\n"
                         "asdegree: 2026-01: 2 inputs, 6 routes ranked\nasdegree: 2026-02: 1 input, 2 routes ranked\n",
                         0},
                    },
                    tags);
}

// What --by refuses: path lines, which have no time, alone or after
// routes; records without a time; a step that does not tile the calendar.
TEST(Series, Refused)
{
    const std::string routes = tempPath("series-refused.txt"), paths = tempPath("series-refused.paths"),
                      untimed = tempPath("series-untimed.txt");
    writeFile(routes, "TABLE_DUMP2|1767571200|B|10.0.0.1|100|1.0.0.0/24|100 200 300|IGP\n");
    writeFile(paths, "3356 174 2914\n");
    writeFile(untimed, "TABLE_DUMP2|x|B|10.0.0.1|100|1.0.0.0/24|100 200|IGP\n");
    const std::string noTime = ": line 1: a path line, which has no time: --by ranks routes, or the lines that "
                               "asdegree --links --by writes (\"2026-12 A B\")\n";
    expectArguments(ASDEGREE_BIN,
                    {
                        {{"--by=1mo", "PATHS"}, "", "", "asdegree: PATHS" + noTime, 1},
                        {{"--by=1mo", "ROUTES", "PATHS"}, "", "", "asdegree: PATHS" + noTime, 1},
                        {{"--by=1mo"}, "2026-12 1 2\n2026-13 1 2\n", "",
                         "asdegree: standard input: line 2: a path line, which has no time: --by ranks routes, or the "
                         "lines that asdegree --links --by writes (\"2026-12 A B\")\n", 1},
                        {{"--by=1y"}, "2026-12 1 2\n", "",
                         "asdegree: standard input: line 1: a path line, which has no time: --by ranks routes, or the "
                         "lines that asdegree --links --by writes (\"2026 A B\")\n", 1},
                        {{"--by=1mo", "UNTIMED"}, "", "",
                         "asdegree: UNTIMED: no record with a time in its first 64 KiB: --by puts each input in the "
                         "bucket of its first record's time\n", 1},
                        {{"--by=5h", "ROUTES"}, "", "",
                         "asdegree: invalid step of --by: '5h' (hours that divide a day, 1d, 1w, months that divide a "
                         "year, or years: 8h, 1mo, 1y)\nTry 'asdegree --help' for more information.\n", 2},
                    },
                    {{"ROUTES", routes}, {"PATHS", paths}, {"UNTIMED", untimed}});
}

// A temporary file that cannot be written (a full disk) is a failure.
TEST(Series, FullDisk)
{
#ifndef ASPATHS_FAULTS
    GTEST_SKIP() << "not a build with ASPATHS_FAULTS";
#endif
    const Dumps &d = dumps();
    const RunResult r = runShell("ASPATHS_FAULT=temp:full TMPDIR=/tmp " ASDEGREE_BIN " --by=1mo " + d.files[0] + " " +
                                 d.files[1] + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "asdegree: temporary file in /tmp: No space left on device\n");
}

} // namespace
