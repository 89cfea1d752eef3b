// mrtlist: the URLs of the dumps of RIPE RIS and RouteViews that match a
// time, found by reading the archives' own directory listings: the root,
// then each collector's, then the month folders a collector's listing
// shows. No name is guessed, and no folder fetched that a listing does not
// show.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <getopt.h>

#include "asn.h"
#include "failure.h"
#include "net.h"
#include "options.h"
#include "utc_time.h"
#include "workers.h"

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
    "      --updates      every update dump whose span meets [--since, --until):\n"
    "                     until the next dump of its collector, 15 minutes at\n"
    "                     the most (the last, as long as the gap before it; one\n"
    "                     alone, 5 minutes on RIS, 15 on RouteViews)\n"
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
    "      --listings=N   fetch N listings at once (default 8); the output is\n"
    "                     the same for every N\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "TIME is Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or\n"
    "2026-12-01T06:00:00, a Z after it allowed.\n"
    "\n"
    "Exit status: 0 if all went well; 1 if a listing could not be fetched or\n"
    "read, or no dump matches; 2 for a wrong option.\n";

enum MrtlistOption {
    optionRibs = optionOwn,
    optionUpdates,
    optionAt,
    optionSince,
    optionUntil,
    optionListCollectors,
    optionCollectors,
    optionProject,
    optionRisURL,
    optionRouteViewsURL,
    optionListings,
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

// The largest listing read: the archives' largest are a few MB.
constexpr std::size_t listingLimit = 64 << 20;

// Listings fetched at once, at the most (--listings).
std::size_t listingsAtOnce = 8;

// What fetching a listing gave: its entries, or why it failed.
struct Listing {
    std::vector<std::string> names; // each href once, in order of first sight
    Failure failure;
};

// The entries of PAGE: each href of it, relative, without "./" before it,
// each once; folders end in '/'.
std::vector<std::string> hrefs(const std::string &page)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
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
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

// Fetches the listing at URL. A page larger than listingLimit, or with no
// link in it, is no listing.
Listing fetchListing(const std::string &url)
{
    Listing l;
    DownloadPtr d = startPage(url);
    std::string page;
    std::vector<char> buf(1 << 16);
    Failure failure;
    for (;;) {
        const ssize_t n = readDownload(*d, buf.data(), buf.size(), failure);
        if (n == 0)
            break;
        if (n < 0) {
            l.failure = failure;
            return l;
        }
        if (page.size() + std::size_t(n) > listingLimit) {
            l.failure.kind = FailureKind::Unusable;
            l.failure.detail = "not a directory listing: larger than " + std::to_string(listingLimit >> 20) + " MiB";
            return l;
        }
        page.append(buf.data(), std::size_t(n));
    }
    l.names = hrefs(page);
    if (l.names.empty()) {
        l.failure.kind = FailureKind::Unusable;
        l.failure.detail = "not a directory listing: no link in it";
    }
    return l;
}

// The listings fetched so far, by URL: each URL is fetched once, however
// often the listings link to it.
std::map<std::string, Listing> listings;

// Fetches the listings of URLS not fetched yet ("" for none),
// listingsAtOnce at a time.
// A failure is kept, to be said when its listing is asked for, so that the
// messages are those of fetching one after another.
void prefetch(const std::vector<std::string> &urls)
{
    std::vector<std::string> wanted;
    for (const std::string &url : urls)
        if (!url.empty() && listings.count(url) == 0 && std::find(wanted.begin(), wanted.end(), url) == wanted.end())
            wanted.push_back(url);
    std::vector<Listing> got(wanted.size());
    std::atomic<std::size_t> next{0};
    {
        Workers fetchers;
        for (std::size_t i = 0; i != std::min(wanted.size(), listingsAtOnce); ++i)
            fetchers.start([&] {
                for (std::size_t k; (k = next.fetch_add(1)) < wanted.size();)
                    got[k] = fetchListing(wanted[k]);
            });
        fetchers.join();
    }
    for (std::size_t k = 0; k != wanted.size(); ++k)
        listings.emplace(wanted[k], std::move(got[k]));
}

// The entries of the listing at URL; a listing that cannot be fetched, or
// is none, is Fatal.
const std::vector<std::string> &listing(const std::string &url)
{
    prefetch({url});
    const Listing &l = listings.at(url);
    if (l.failure)
        throw Fatal{url, l.failure};
    return l.names;
}

// True if NAME is a folder of the listing, named FOLDER + "/".
bool shows(const std::vector<std::string> &names, const std::string &folder)
{
    return std::find(names.begin(), names.end(), folder + "/") != names.end();
}

// True if NAME may name a folder of a listing: not empty, no "/" in it,
// no "..", no query or fragment. A RouteViews collector is any such folder
// of the root whose listing shows bgpdata/.
bool isFolderName(const std::string &name)
{
    return !name.empty() && name.find_first_of("/?#%") == std::string::npos && name.find("..") == std::string::npos;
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
        if (isFolderName(name) && ok(name))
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
    const bool readRIS = !r.onlyRouteViews && anyRIS, readRouteViews = !r.onlyRIS && anyRouteViews;
    prefetch({readRIS ? r.risURL : std::string(), readRouteViews ? r.routeViewsURL : std::string()});
    std::vector<Collector> out;
    if (readRIS) {
        for (const std::string &name : folders(listing(r.risURL), isRISCollector))
            if (wanted(name))
                out.push_back({name, Project::RIS, r.risURL + name + "/", {}});
    }
    if (readRouteViews) {
        const std::vector<std::string> &root = listing(r.routeViewsURL);
        if (shows(root, "bgpdata") && wanted("route-views2"))
            out.push_back({"route-views2", Project::RouteViews, r.routeViewsURL + "bgpdata/", {}});
        // Every other folder of the root is a collector if its listing
        // shows bgpdata/, whatever its name.
        const std::vector<std::string> candidates =
            folders(root, [&](const std::string &name) { return name != "bgpdata" && wanted(name); });
        std::vector<std::string> urls;
        for (const std::string &name : candidates)
            urls.push_back(r.routeViewsURL + name + "/");
        prefetch(urls);
        for (const std::string &name : candidates)
            if (shows(listing(r.routeViewsURL + name + "/"), "bgpdata"))
                out.push_back({name, Project::RouteViews, r.routeViewsURL + name + "/bgpdata/", {}});
    }
    for (const std::string &name : r.collectors)
        if (std::none_of(out.begin(), out.end(), [&](const Collector &c) { return c.name == name; })) {
            Failure f;
            f.kind = FailureKind::Unusable;
            f.detail = "no such collector in the archives' listings";
            throw Fatal{name, f};
        }
    std::vector<std::string> bases;
    for (const Collector &c : out)
        bases.push_back(c.base);
    prefetch(bases);
    for (Collector &c : out) {
        std::int64_t start, end;
        c.months = folders(listing(c.base), [&](const std::string &n) { return monthSpan(n, start, end); });
        std::sort(c.months.begin(), c.months.end());
    }
    return out;
}

// The month folders of collector C that meet [FROM, TO), as URLs.
std::vector<std::string> monthsMeeting(const Collector &c, std::int64_t from, std::int64_t to)
{
    std::vector<std::string> out;
    for (const std::string &month : c.months) {
        std::int64_t start, end;
        monthSpan(month, start, end);
        if (end > from && start < to)
            out.push_back(c.base + month + "/");
    }
    return out;
}

// The dumps of the collectors CS of the kind (RIB or update) in their
// month folders that meet [FROM, TO), each collector's in order of time;
// every listing needed fetched several at once.
std::vector<std::vector<Dump>> dumpsOf(const std::vector<Collector> &cs, bool ribs, std::int64_t from, std::int64_t to)
{
    const std::string kind = ribs ? "RIBS" : "UPDATES"; // RouteViews' folder of each in a month
    std::vector<std::string> months, kinds;
    for (const Collector &c : cs)
        for (const std::string &folder : monthsMeeting(c, from, to)) {
            months.push_back(folder);
            if (c.project == Project::RouteViews)
                kinds.push_back(folder + kind + "/");
        }
    prefetch(months);
    // RouteViews' month folders that show the kind: those listings too.
    std::vector<std::string> shown;
    for (const std::string &folder : kinds)
        if (shows(listing(folder.substr(0, folder.size() - kind.size() - 1)), kind))
            shown.push_back(folder);
    prefetch(shown);
    std::vector<std::vector<Dump>> out;
    for (const Collector &c : cs) {
        const bool ris = c.project == Project::RIS;
        const std::string prefix = ribs ? (ris ? "bview." : "rib.") : "updates.";
        const std::string suffix = ris ? ".gz" : ".bz2";
        std::vector<Dump> found;
        for (std::string folder : monthsMeeting(c, from, to)) {
            if (!ris) {
                if (!shows(listing(folder), kind))
                    continue;
                folder += kind + "/";
            }
            for (const std::string &name : listing(folder)) {
                std::int64_t t;
                if (dumpTime(name, prefix, suffix, t) && t >= from && t < to)
                    found.push_back({t, c.name, folder + name});
            }
        }
        std::sort(found.begin(), found.end(), [](const Dump &a, const Dump &b) { return a.time < b.time; });
        out.push_back(std::move(found));
    }
    return out;
}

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
                                 bool last)
{
    const std::int64_t usual = c.project == Project::RIS ? 5 * 60 : 15 * 60;
    dumps.erase(std::unique(dumps.begin(), dumps.end(), [](const Dump &a, const Dump &b) { return a.time == b.time; }),
                dumps.end());
    std::vector<Dump> out;
    for (std::size_t i = 0; i != dumps.size(); ++i) {
        const std::int64_t t = dumps[i].time;
        std::int64_t span;
        if (i + 1 != dumps.size())
            span = dumps[i + 1].time - t;
        else if (!last)
            span = longestSpan; // the next is past those fetched
        else if (i != 0)
            span = t - dumps[i - 1].time;
        else
            span = usual;
        span = std::min(span, longestSpan);
        if (t < until && t + span > since)
            out.push_back(dumps[i]);
    }
    return out;
}

// The names of --collectors=TEXT; a name that no folder can have is a
// usage error.
std::vector<std::string> collectorList(const char *text)
{
    std::vector<std::string> names;
    for (const char *p = text;;) {
        const char *comma = std::strchr(p, ',');
        const std::string name(p, comma != nullptr ? std::size_t(comma - p) : std::strlen(p));
        if (!isFolderName(name))
            usageError("invalid collector name: '" + name + "' (rrcNN, route-views2, or the folder of a "
                                                            "RouteViews collector)");
        names.push_back(name);
        if (comma == nullptr)
            return names;
        p = comma + 1;
    }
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
        {"listings", required_argument, nullptr, optionListings},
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
        case optionCollectors: r.collectors = collectorList(optarg); break;
        case optionProject:
            r.onlyRIS = std::strcmp(optarg, "ris") == 0;
            r.onlyRouteViews = std::strcmp(optarg, "routeviews") == 0;
            if (!r.onlyRIS && !r.onlyRouteViews)
                usageError(std::string("invalid project: '") + optarg + "' (ris or routeviews)");
            break;
        case optionRisURL: r.risURL = optarg; break;
        case optionRouteViewsURL: r.routeViewsURL = optarg; break;
        case optionListings: {
            std::uint64_t n;
            if (!wholeNumber(optarg, optarg + std::strlen(optarg), 64, n) || n == 0)
                usageError(std::string("invalid number of listings: '") + optarg + "' (1 to 64)");
            listingsAtOnce = std::size_t(n);
            break;
        }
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
    const std::vector<std::vector<Dump>> found =
        r.ribs ? dumpsOf(collectors, true, r.at - day, r.at + 1)
               : dumpsOf(collectors, false, r.since - longestSpan, r.until + longestSpan);
    for (std::size_t i = 0; i != collectors.size(); ++i) {
        const Collector &c = collectors[i];
        // A collector whose archive ends before the time asked, or begins
        // after it, is passed over quietly, unless it was named.
        std::int64_t first = 0, last = 0, start, stop;
        if (!c.months.empty()) {
            monthSpan(c.months.front(), first, stop);
            monthSpan(c.months.back(), start, last);
        }
        const bool named = !r.collectors.empty();
        if (r.ribs) {
            if (found[i].empty()) {
                if (named || (first <= r.at && r.at < last))
                    say(c.name, std::string("no RIB in the 24 hours before ") + r.atText);
                continue;
            }
            dumps.push_back(found[i].back());
        } else {
            // The dumps fetched reach the collector's last month if the
            // window's end, and the span after it, are past its start.
            const bool reachesLast = r.until + longestSpan > start;
            for (Dump &d : updatesMeeting(c, found[i], r.since, r.until, reachesLast))
                dumps.push_back(std::move(d));
        }
    }
    std::sort(dumps.begin(), dumps.end(), [](const Dump &a, const Dump &b) {
        return a.time != b.time ? a.time < b.time : a.collector < b.collector;
    });
    if (dumps.empty()) {
        say("", "no dump matches");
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
    return runReporting(run, argc, argv);
}
