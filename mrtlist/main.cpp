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

#include "archive.h"
#include "asn.h"
#include "failure.h"
#include "listing.h"
#include "net.h"
#include "command_line.h"
#include "utc_time.h"

const char *programName = "mrtlist";

namespace {

const char usageText[] =
    "Usage: mrtlist --ribs --at=TIME [OPTION]...\n"
    "  or:  mrtlist --ribs --every=STEP --since=TIME --until=TIME [OPTION]...\n"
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
    "      --every=STEP   --ribs at each step from --since to --until, both\n"
    "                     included: STEP is a count and h, d, w, mo or y (8h,\n"
    "                     1d, 1w, 1mo, 1y), months and years as the calendar\n"
    "                     counts them; a dump that two steps find is listed\n"
    "                     once, and a step that finds none for a collector is\n"
    "                     said as --at says it\n"
    "      --format=urls|tsv  with --ribs, tsv writes each line as the time\n"
    "                     asked (the step, or --at) in UTC, as\n"
    "                     2026-12-01T00:00:00Z, a tab, then the URL\n"
    "      --updates      every update dump whose span meets [--since, --until):\n"
    "                     until the next dump of its collector, 15 minutes at\n"
    "                     the most (the last, as long as the gap before it; one\n"
    "                     alone, 5 minutes on RIS, 15 on RouteViews)\n"
    "      --since=TIME, --until=TIME  the window of --updates, or the first and\n"
    "                     last step of --every\n"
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
    optionEvery,
    optionFormat,
};

// The most steps --every may take.
constexpr std::int64_t mostSteps = 100000;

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

// Ends the program with a usage error if R asks for what cannot be, or
// for options that cannot go together.
void checkRequest(const Request &r)
{
    if (const std::string wrong = netSettingsWrong(); !wrong.empty())
        usageError(wrong);
    if (int(r.ribs) + int(r.updates) + int(r.listCollectors) != 1)
        usageError("give one of --ribs, --updates and --list-collectors");
    const bool every = r.everyText != nullptr;
    if (every && !r.ribs)
        usageError("--every goes with --ribs");
    if (every && r.atText != nullptr)
        usageError("options '--at' and '--every' cannot be given together: give the steps' first and last time as "
                   "--since and --until");
    if (r.ribs && !every && r.atText == nullptr)
        usageError("--ribs needs --at=TIME, or --every=STEP with --since and --until");
    if (!r.ribs && r.atText != nullptr)
        usageError("--at goes with --ribs");
    const bool window = r.updates || every;
    if (window != (r.sinceGiven && r.untilGiven) || (!window && (r.sinceGiven || r.untilGiven)))
        usageError(r.updates ? "--updates needs --since=TIME and --until=TIME"
                   : every   ? "--every needs --since=TIME and --until=TIME"
                             : "--since and --until go with --updates, or with --ribs --every");
    if (r.updates && r.since >= r.until)
        usageError("the time window is empty: --since is not before --until");
    if (every && r.since > r.until)
        usageError("no step: --since is after --until");
    if (every && stepsAfter(r.since, r.every, mostSteps) <= r.until)
        usageError("more than " + std::to_string(mostSteps) + " steps from --since to --until: give a longer step");
    if (r.tsv && !r.ribs)
        usageError("--format=tsv goes with --ribs");
}

Request parseOptions(int argc, char **argv)
{
    std::vector<option> longOptions = {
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
        {"every", required_argument, nullptr, optionEvery},
        {"format", required_argument, nullptr, optionFormat},
    };
    addCommonOptions(longOptions);
    longOptions.push_back({nullptr, 0, nullptr, 0});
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
    for (int c; (c = getopt_long(argc, argv, ":0", longOptions.data(), nullptr)) != -1;) {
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
        case optionEvery:
            if (!parseStep(optarg, r.every))
                usageError(std::string("invalid step: '") + optarg + "' (a count and h, d, w, mo or y: 8h, 1d, 1mo)");
            r.everyText = optarg;
            break;
        case optionFormat:
            if (std::strcmp(optarg, "urls") != 0 && std::strcmp(optarg, "tsv") != 0)
                usageError(std::string("invalid format: '") + optarg + "' (urls or tsv)");
            r.tsv = std::strcmp(optarg, "tsv") == 0;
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
        default: endOptions(c, argv, usageText);
        }
    }
    if (optind != argc)
        usageError(std::string("extra operand '") + argv[optind] + "'");
    checkRequest(r);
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
    // The times asked: --at, or each step of --every.
    std::vector<std::int64_t> steps;
    if (r.everyText != nullptr)
        for (std::int64_t k = 0, t = r.since; t <= r.until; t = stepsAfter(r.since, r.every, ++k))
            steps.push_back(t);
    else if (r.ribs)
        steps.push_back(r.at);
    std::vector<Window> windows;
    for (const std::int64_t t : steps)
        windows.push_back({t - day, t + 1});
    if (r.updates)
        windows.push_back({r.since - longestSpan, r.until + longestSpan});
    const std::vector<std::vector<Dump>> found = dumpsOf(collectors, r.ribs, windows);
    // Each dump found, with the first time that found it.
    std::vector<std::pair<std::int64_t, Dump>> dumps;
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
            const Dump *previous = nullptr;
            for (const std::int64_t t : steps) {
                const Dump *d = ribAt(found[i], t);
                if (d == nullptr && (named || (first <= t && t < last)))
                    say(c.name, "no RIB in the 24 hours before " + (r.atText != nullptr ? r.atText : isoTime(t)));
                if (d != nullptr && d != previous)
                    dumps.push_back({t, *d});
                if (d != nullptr)
                    previous = d;
            }
        } else {
            // The dumps fetched reach the collector's last month if the
            // window's end, and the span after it, are past its start.
            const bool reachesLast = r.until + longestSpan > start;
            for (Dump &d : updatesMeeting(c, found[i], r.since, r.until, reachesLast))
                dumps.push_back({r.since, std::move(d)});
        }
    }
    std::sort(dumps.begin(), dumps.end(), [](const auto &a, const auto &b) {
        return a.second.time != b.second.time ? a.second.time < b.second.time
                                              : a.second.collector < b.second.collector;
    });
    if (dumps.empty()) {
        say("", "no dump matches");
        return 1;
    }
    for (const auto &[t, d] : dumps)
        out += (r.tsv ? isoTime(t) + '\t' : std::string()) + d.url + end;
    writeOut(out.data(), out.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runReporting(run, argc, argv);
}
