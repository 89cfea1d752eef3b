// The archives of RIPE RIS and RouteViews as mrtlist finds them: their
// collectors, each collector's month folders, the dumps in them and the
// time each dump spans, all read from the listings.
#ifndef ARCHIVE_H
#define ARCHIVE_H

#include <cstdint>
#include <string>
#include <vector>

#include "utc_time.h"

enum class Project { RIS, RouteViews };

inline const char *projectName(Project p)
{
    return p == Project::RIS ? "ris" : "routeviews";
}

struct Collector {
    std::string name;
    Project project;
    std::string base;                // the folder of its month folders
    std::vector<std::string> months; // as the listing names them, YYYY.MM, in order
};

// A dump found: its time, its collector and its URL.
struct Dump {
    std::int64_t time;
    std::string collector, url;
};

constexpr std::int64_t day = 86400;

// What a run asks of the archives.
struct Request {
    bool ribs = false, updates = false, listCollectors = false, null = false;
    std::int64_t at = 0, since = 0, until = 0;
    const char *atText = nullptr;
    bool sinceGiven = false, untilGiven = false;
    const char *everyText = nullptr; // --every: the RIBs at each step from --since to --until
    Step every;
    bool tsv = false; // each line the time asked, a tab, then the URL
    std::vector<std::string> collectors; // empty: every one
    bool onlyRIS = false, onlyRouteViews = false;
    std::string risURL, routeViewsURL;
};

// The start of the month YYYY.MM, and of the month after; false if NAME is
// not one.
bool monthSpan(const std::string &name, std::int64_t &start, std::int64_t &end);

// The collectors of the archives that R asks for, their month folders
// listed.
std::vector<Collector> collectorsOf(const Request &r);

// A span of time, [FROM, TO).
struct Window {
    std::int64_t from, to;
};

// The dumps of the collectors CS of the kind (RIB or update) in their
// month folders that meet one of WINDOWS (in order of their starts and
// of their ends alike), each collector's in order of time; every listing needed
// fetched once, several at once, and no month folder that no window meets.
std::vector<std::vector<Dump>> dumpsOf(const std::vector<Collector> &cs, bool ribs,
                                       const std::vector<Window> &windows);

// The RIB of DUMPS (a collector's, in order of time) that a time T finds:
// the last at or before it, within a day; null if none.
const Dump *ribAt(const std::vector<Dump> &dumps, std::int64_t t);

// The longest time an update dump spans: a longer gap to the next is a gap
// in the archive, not a span.
constexpr std::int64_t longestSpan = 15 * 60;

// The update dumps of collector C, DUMPS (in order of time, those from
// longestSpan before the window to longestSpan after it), whose span meets
// the window [SINCE, UNTIL). A dump spans until the next one, at most
// longestSpan; the archive's last, as long as the gap before it; one
// alone, its project's usual period. LAST says whether DUMPS reach the
// collector's last month, where a dump with none after it is the last.
std::vector<Dump> updatesMeeting(const Collector &c, std::vector<Dump> dumps, std::int64_t since, std::int64_t until,
                                 bool last);

#endif
