#include "archive.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "asn.h"
#include "failure.h"
#include "listing.h"
#include "utc_time.h"

namespace {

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

// The first of WINDOWS, in order of their starts and of their ends alike,
// that ends after T: the only one that may hold T, or meet a span from T.
std::vector<Window>::const_iterator endingAfter(const std::vector<Window> &windows, std::int64_t t)
{
    return std::upper_bound(windows.begin(), windows.end(), t,
                            [](std::int64_t time, const Window &x) { return time < x.to; });
}

// True if T lies in one of WINDOWS.
bool inWindows(const std::vector<Window> &windows, std::int64_t t)
{
    const auto w = endingAfter(windows, t);
    return w != windows.end() && w->from <= t;
}

// The month folders of collector C that meet one of WINDOWS, as URLs.
std::vector<std::string> monthsMeeting(const Collector &c, const std::vector<Window> &windows)
{
    std::vector<std::string> out;
    for (const std::string &month : c.months) {
        std::int64_t start, end;
        monthSpan(month, start, end);
        // The first window that ends after the month begins meets it if it
        // begins before the month ends.
        const auto w = endingAfter(windows, start);
        if (w != windows.end() && w->from < end)
            out.push_back(c.base + month + "/");
    }
    return out;
}

} // namespace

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

std::vector<std::vector<Dump>> dumpsOf(const std::vector<Collector> &cs, bool ribs,
                                       const std::vector<Window> &windows)
{
    const std::string kind = ribs ? "RIBS" : "UPDATES"; // RouteViews' folder of each in a month
    std::vector<std::string> months, kinds;
    for (const Collector &c : cs)
        for (const std::string &folder : monthsMeeting(c, windows)) {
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
        for (std::string folder : monthsMeeting(c, windows)) {
            if (!ris) {
                if (!shows(listing(folder), kind))
                    continue;
                folder += kind + "/";
            }
            for (const std::string &name : listing(folder)) {
                std::int64_t t;
                if (dumpTime(name, prefix, suffix, t) && inWindows(windows, t))
                    found.push_back({t, c.name, folder + name});
            }
        }
        std::sort(found.begin(), found.end(), [](const Dump &a, const Dump &b) { return a.time < b.time; });
        out.push_back(std::move(found));
    }
    return out;
}

const Dump *ribAt(const std::vector<Dump> &dumps, std::int64_t t)
{
    const auto after = std::upper_bound(dumps.begin(), dumps.end(), t,
                                        [](std::int64_t time, const Dump &d) { return time < d.time; });
    if (after == dumps.begin() || std::prev(after)->time < t - day)
        return nullptr;
    return &*std::prev(after);
}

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
