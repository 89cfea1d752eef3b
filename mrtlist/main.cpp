// mrtlist: the URLs of the dumps of RIPE RIS and RouteViews that match a
// time, found by reading the archives' own directory listings: the root,
// then each collector's, then the month folders a collector's listing
// shows. No name is guessed, and no folder fetched that a listing does not
// show.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <getopt.h>

#include "asn.h"
#include "failure.h"
#include "net.h"
#include "options.h"
#include "select.h"

const char *programName = "mrtlist";

namespace {

const char usageText[] =
    "Usage: mrtlist --ribs --at=TIME [OPTION]...\n"
    "  or:  mrtlist --updates --since=TIME --until=TIME [OPTION]...\n"
    "  or:  mrtlist --list-collectors [OPTION]...\n"
    "Print the URLs of the MRT dumps of RIPE RIS and RouteViews that match, one\n"
    "per line, sorted by time and then collector, as the archives' directory\n"
    "listings show them.\n"
    "\n"
    "      --ribs         per collector, the last RIB dump at or before --at; a\n"
    "                     collector with none in the 24 hours before it is named\n"
    "                     on standard error, and gives no line\n"
    "      --at=TIME      the time of --ribs\n"
    "      --updates      every update dump whose interval (5 minutes on RIS, 15\n"
    "                     on RouteViews) meets [--since, --until)\n"
    "      --since=TIME, --until=TIME  the window of --updates\n"
    "      --list-collectors  the collectors instead: name, project, and the\n"
    "                     first and last month of their archive\n"
    "      --collectors=NAME[,NAME]...  only these collectors (default: every\n"
    "                     one of both projects, but those whose archive has\n"
    "                     ended before the time asked)\n"
    "      --project=ris|routeviews  only the collectors of this project\n"
    "  -0, --null         end each line with a NUL byte, not a newline, for\n"
    "                     asdegree --files0-from\n"
    "      --ris-url=URL  the root of the RIS archive (default\n"
    "                     $MRTLIST_RIS_URL, or https://data.ris.ripe.net/)\n"
    "      --routeviews-url=URL  the root of the RouteViews archive (default\n"
    "                     $MRTLIST_ROUTEVIEWS_URL, or\n"
    "                     https://archive.routeviews.org/)\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "TIME is Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or\n"
    "2026-12-01T06:00:00, a Z after it allowed.\n"
    "\n"
    "Exit status: 0 if all went well; 1 if a listing could not be fetched or\n"
    "read, or no dump matches; 2 for a wrong option.\n";

enum MrtlistOption {
    optionRibs = 256,
    optionUpdates,
    optionAt,
    optionSince,
    optionUntil,
    optionListCollectors,
    optionCollectors,
    optionProject,
    optionRisURL,
    optionRouteViewsURL,
    optionHelp,
    optionVersion,
};

enum class Project { RIS, RouteViews };

const char *projectName(Project p)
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

// The body of URL; ends the program with status 1 if it cannot be fetched.
std::string fetch(const std::string &url)
{
    DownloadPtr d = startDownload(url);
    std::string body;
    char buf[65536];
    Failure failure;
    for (;;) {
        const ssize_t n = readDownload(*d, buf, sizeof buf, failure);
        if (n == 0)
            return body;
        if (n < 0) {
            std::fprintf(stderr, "%s: %s: %s\n", programName, url.c_str(), failureMessage(failure).c_str());
            std::exit(1);
        }
        body.append(buf, std::size_t(n));
    }
}

// The entries of the listing at URL: each href of it, relative, without
// a query; folders end in '/'. A page with none is not a listing: status 1.
std::vector<std::string> listing(const std::string &url)
{
    const std::string page = fetch(url);
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = page.find("href=", at)) != std::string::npos;) {
        at += 5;
        if (at == page.size() || (page[at] != '"' && page[at] != '\''))
            continue;
        const std::size_t end = page.find(page[at], at + 1);
        if (end == std::string::npos)
            break;
        std::string name = page.substr(at + 1, end - at - 1);
        at = end + 1;
        if (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        names.push_back(name);
    }
    if (names.empty()) {
        std::fprintf(stderr, "%s: %s: not a directory listing: no link in it\n", programName, url.c_str());
        std::exit(1);
    }
    return names;
}

// True if NAME is a folder of the listing, named FOLDER + "/".
bool shows(const std::vector<std::string> &names, const std::string &folder)
{
    return std::find(names.begin(), names.end(), folder + "/") != names.end();
}

// The folders of a listing whose names OK accepts, the '/' taken off. A
// name with a '/' inside, "..", or a query is never one.
template <class Ok>
std::vector<std::string> folders(const std::vector<std::string> &names, Ok ok)
{
    std::vector<std::string> out;
    for (const std::string &n : names) {
        if (n.size() < 2 || n.back() != '/')
            continue;
        const std::string name = n.substr(0, n.size() - 1);
        if (name.find_first_of("/?#%") == std::string::npos && name.find("..") == std::string::npos && ok(name))
            out.push_back(name);
    }
    return out;
}

// True if S holds N digits from AT on; their value, if VALUE is not null.
bool digitsAt(const std::string &s, std::size_t at, std::size_t n, std::uint64_t *value = nullptr)
{
    std::uint64_t v;
    if (at + n > s.size() || !wholeNumber(s.data() + at, s.data() + at + n, UINT64_MAX, v))
        return false;
    if (value != nullptr)
        *value = v;
    return true;
}

bool isRISCollector(const std::string &name)
{
    return name.size() == 5 && name.compare(0, 3, "rrc") == 0 && digitsAt(name, 3, 2);
}

bool isRouteViewsCollector(const std::string &name)
{
    const std::string prefix = "route-views";
    return name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
           });
}

// The start of the month YYYY.MM, and of the month after; false if NAME is
// not one.
bool monthSpan(const std::string &name, std::int64_t &start, std::int64_t &end)
{
    std::uint64_t y, m;
    if (name.size() != 7 || !digitsAt(name, 0, 4, &y) || name[4] != '.' || !digitsAt(name, 5, 2, &m))
        return false;
    char text[32], next[32];
    std::snprintf(text, sizeof text, "%04u-%02u-01", unsigned(y), unsigned(m));
    std::snprintf(next, sizeof next, "%04u-%02u-01", unsigned(m == 12 ? y + 1 : y), unsigned(m == 12 ? 1 : m + 1));
    return parseTime(text, start) && parseTime(next, end);
}

// The time of a dump named PREFIX YYYYMMDD.HHMM SUFFIX; false if NAME is
// not one.
bool dumpTime(const std::string &name, const std::string &prefix, const std::string &suffix, std::int64_t &t)
{
    const std::size_t p = prefix.size();
    if (name.size() != p + 13 + suffix.size() || name.compare(0, p, prefix) != 0 ||
        name.compare(p + 13, suffix.size(), suffix) != 0 || !digitsAt(name, p, 8) || name[p + 8] != '.' ||
        !digitsAt(name, p + 9, 4))
        return false;
    const std::string text = name.substr(p, 4) + "-" + name.substr(p + 4, 2) + "-" + name.substr(p + 6, 2) + "T" +
                             name.substr(p + 9, 2) + ":" + name.substr(p + 11, 2);
    return parseTime(text.c_str(), t);
}

struct Request {
    bool ribs = false, updates = false, listCollectors = false, null = false;
    std::int64_t at = 0, since = 0, until = 0;
    const char *atText = nullptr;
    bool sinceGiven = false, untilGiven = false;
    std::vector<std::string> collectors; // empty: every one
    bool onlyRIS = false, onlyRouteViews = false;
    std::string risURL, routeViewsURL;
};

// The collectors of the archives, their month folders listed.
std::vector<Collector> collectorsOf(const Request &r)
{
    auto wanted = [&](const std::string &name) {
        return r.collectors.empty() || std::find(r.collectors.begin(), r.collectors.end(), name) != r.collectors.end();
    };
    // A project's root is read only if a collector asked for may be its.
    const bool anyRIS = r.collectors.empty() || std::any_of(r.collectors.begin(), r.collectors.end(), isRISCollector);
    const bool anyRouteViews =
        r.collectors.empty() || !std::all_of(r.collectors.begin(), r.collectors.end(), isRISCollector);
    std::vector<Collector> out;
    if (!r.onlyRouteViews && anyRIS) {
        for (const std::string &name : folders(listing(r.risURL), isRISCollector))
            if (wanted(name))
                out.push_back({name, Project::RIS, r.risURL + name + "/", {}});
    }
    if (!r.onlyRIS && anyRouteViews) {
        const std::vector<std::string> root = listing(r.routeViewsURL);
        if (shows(root, "bgpdata") && wanted("route-views2"))
            out.push_back({"route-views2", Project::RouteViews, r.routeViewsURL + "bgpdata/", {}});
        for (const std::string &name : folders(root, isRouteViewsCollector))
            if (wanted(name) && shows(listing(r.routeViewsURL + name + "/"), "bgpdata"))
                out.push_back({name, Project::RouteViews, r.routeViewsURL + name + "/bgpdata/", {}});
    }
    for (const std::string &name : r.collectors)
        if (std::none_of(out.begin(), out.end(), [&](const Collector &c) { return c.name == name; })) {
            std::fprintf(stderr, "%s: %s: no such collector in the archives' listings\n", programName, name.c_str());
            std::exit(1);
        }
    for (Collector &c : out) {
        std::int64_t start, end;
        c.months = folders(listing(c.base), [&](const std::string &n) { return monthSpan(n, start, end); });
        std::sort(c.months.begin(), c.months.end());
    }
    return out;
}

// The dumps of collector C of the kind (RIB or update) in its month
// folders that meet [FROM, TO).
std::vector<Dump> dumpsOf(const Collector &c, bool ribs, std::int64_t from, std::int64_t to)
{
    const bool ris = c.project == Project::RIS;
    const std::string prefix = ribs ? (ris ? "bview." : "rib.") : "updates.";
    const std::string suffix = ris ? ".gz" : ".bz2";
    std::vector<Dump> out;
    for (const std::string &month : c.months) {
        std::int64_t start, end;
        monthSpan(month, start, end);
        if (end <= from || start >= to)
            continue;
        std::string folder = c.base + month + "/";
        if (!ris) {
            const std::string kind = ribs ? "RIBS" : "UPDATES";
            if (!shows(listing(folder), kind))
                continue;
            folder += kind + "/";
        }
        for (const std::string &name : listing(folder)) {
            std::int64_t t;
            if (dumpTime(name, prefix, suffix, t) && t >= from && t < to)
                out.push_back({t, c.name, folder + name});
        }
    }
    return out;
}

Request parseOptions(int argc, char **argv)
{
    const option longOptions[] = {
        {"ribs", no_argument, nullptr, optionRibs},
        {"updates", no_argument, nullptr, optionUpdates},
        {"at", required_argument, nullptr, optionAt},
        {"since", required_argument, nullptr, optionSince},
        {"until", required_argument, nullptr, optionUntil},
        {"list-collectors", no_argument, nullptr, optionListCollectors},
        {"collectors", required_argument, nullptr, optionCollectors},
        {"project", required_argument, nullptr, optionProject},
        {"null", no_argument, nullptr, '0'},
        {"ris-url", required_argument, nullptr, optionRisURL},
        {"routeviews-url", required_argument, nullptr, optionRouteViewsURL},
        {"help", no_argument, nullptr, optionHelp},
        {"version", no_argument, nullptr, optionVersion},
        {nullptr, 0, nullptr, 0},
    };
    Request r;
    const char *ris = std::getenv("MRTLIST_RIS_URL"), *rv = std::getenv("MRTLIST_ROUTEVIEWS_URL");
    r.risURL = ris != nullptr && *ris != '\0' ? ris : "https://data.ris.ripe.net/";
    r.routeViewsURL = rv != nullptr && *rv != '\0' ? rv : "https://archive.routeviews.org/";
    auto time = [](const char *text) {
        std::int64_t t;
        if (!parseTime(text, t))
            usageError(std::string("invalid time: '") + text +
                       "' (Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or 2026-12-01T06:00:00)");
        return t;
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":0", longOptions, nullptr)) != -1;) {
        switch (c) {
        case optionRibs: r.ribs = true; break;
        case optionUpdates: r.updates = true; break;
        case optionListCollectors: r.listCollectors = true; break;
        case optionAt: r.at = time(optarg), r.atText = optarg; break;
        case optionSince: r.since = time(optarg), r.sinceGiven = true; break;
        case optionUntil: r.until = time(optarg), r.untilGiven = true; break;
        case '0': r.null = true; break;
        case optionCollectors:
            r.collectors.clear();
            for (const char *p = optarg;;) {
                const char *comma = std::strchr(p, ',');
                const std::string name(p, comma != nullptr ? std::size_t(comma - p) : std::strlen(p));
                if (!isRISCollector(name) && !isRouteViewsCollector(name) && name != "route-views2")
                    usageError("invalid collector name: '" + name + "' (rrcNN, or route-views...)");
                r.collectors.push_back(name);
                if (comma == nullptr)
                    break;
                p = comma + 1;
            }
            break;
        case optionProject:
            r.onlyRIS = std::strcmp(optarg, "ris") == 0;
            r.onlyRouteViews = std::strcmp(optarg, "routeviews") == 0;
            if (!r.onlyRIS && !r.onlyRouteViews)
                usageError(std::string("invalid project: '") + optarg + "' (ris or routeviews)");
            break;
        case optionRisURL: r.risURL = optarg; break;
        case optionRouteViewsURL: r.routeViewsURL = optarg; break;
        case optionHelp: printAndExit(usageText);
        case optionVersion: printVersion();
        default: badOption(c, argv);
        }
    }
    if (optind != argc)
        usageError(std::string("extra operand '") + argv[optind] + "'");
    if (int(r.ribs) + int(r.updates) + int(r.listCollectors) != 1)
        usageError("give one of --ribs, --updates and --list-collectors");
    if (r.ribs != (r.atText != nullptr))
        usageError(r.ribs ? "--ribs needs --at=TIME" : "--at goes with --ribs");
    if (r.updates != (r.sinceGiven && r.untilGiven) || (!r.updates && (r.sinceGiven || r.untilGiven)))
        usageError(r.updates ? "--updates needs --since=TIME and --until=TIME" : "--since and --until go with --updates");
    if (r.updates && r.since >= r.until)
        usageError("the time window is empty: --since is not before --until");
    for (std::string *root : {&r.risURL, &r.routeViewsURL}) {
        if (!isURL(*root))
            usageError("not an http:// or https:// URL: '" + *root + "'");
        if (root->back() != '/')
            *root += '/';
    }
    return r;
}

int run(int argc, char **argv)
{
    const Request r = parseOptions(argc, argv);
    const std::vector<Collector> collectors = collectorsOf(r);
    const char end = r.null ? '\0' : '\n';
    std::string out;
    if (r.listCollectors) {
        for (const Collector &c : collectors)
            if (!c.months.empty())
                out += c.name + " " + projectName(c.project) + " " + c.months.front() + " " + c.months.back() + end;
        writeOut(out.data(), out.size());
        return 0;
    }
    std::vector<Dump> dumps;
    for (const Collector &c : collectors) {
        // A collector whose archive ends before the time asked, or begins
        // after it, is passed over quietly, unless it was named.
        std::int64_t first = 0, last = 0, start, stop;
        if (!c.months.empty()) {
            monthSpan(c.months.front(), first, stop);
            monthSpan(c.months.back(), start, last);
        }
        const bool named = !r.collectors.empty();
        if (r.ribs) {
            std::vector<Dump> found = dumpsOf(c, true, r.at - day, r.at + 1);
            if (found.empty()) {
                if (named || (first <= r.at && r.at < last))
                    std::fprintf(stderr, "%s: %s: no RIB in the 24 hours before %s\n", programName, c.name.c_str(),
                                 r.atText);
                continue;
            }
            dumps.push_back(*std::max_element(found.begin(), found.end(),
                                              [](const Dump &a, const Dump &b) { return a.time < b.time; }));
        } else {
            const std::int64_t interval = c.project == Project::RIS ? 5 * 60 : 15 * 60;
            for (Dump &d : dumpsOf(c, false, r.since - interval + 1, r.until))
                dumps.push_back(std::move(d));
        }
    }
    std::sort(dumps.begin(), dumps.end(), [](const Dump &a, const Dump &b) {
        return a.time != b.time ? a.time < b.time : a.collector < b.collector;
    });
    if (dumps.empty()) {
        std::fprintf(stderr, "%s: no dump matches\n", programName);
        return 1;
    }
    for (const Dump &d : dumps)
        out += d.url + end;
    writeOut(out.data(), out.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runReportingMemory(run, argc, argv);
}
