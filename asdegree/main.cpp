// asdegree: reads AS path lines and prints the ASes with the most distinct
// neighbours (ten unless asked for another number), "ASN: degree", best
// first, ties to the smaller ASN; or, with --links, every distinct link.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adjacency.h"
#include "asn.h"
#include "feed.h"
#include "records.h"
#include "input.h"
#include "io.h"
#include "line_check.h"
#include "mrt_read.h"
#include "command_line.h"
#include "options.h"
#include "platform.h"
#include "progress.h"
#include "names.h"
#include "net.h"
#include "report.h"
#include "workers.h"
#include "ranker.h"
#include "rows.h"
#include "series.h"
#include "table_sink.h"

const char *programName = "asdegree";

namespace {

// What has been said once for the whole run.
struct Said {
    bool linksSanitized = false; // --sanitize over links, that cannot remove loops
};

// With --each-family, the links of IPv6 routes, kept apart from the table
// (which has those of IPv4 routes) until the IPv4 ranking is written.
LinkSet ipv6Links;

// With --full-feed or --min-peers, what they keep beside the table.
Feed feed;

// With --by, the buckets of time, and what the table's state is beside its
// own lists, for setting a bucket aside.
Series *series = nullptr;
TableState tableState;
std::size_t rankedTop = reportSize; // -n
bool sharedRanks = false;           // --ties=shared
bool linksOnly = false;             // --links

// The routes the input read last gave the table, for --by's --stats.
std::uint64_t inputRoutes = 0;

// Ranks the table as reading left it, with what is kept beside it: ROWS[0]
// the only ranking (IPv4's with EACH_FAMILY), ROWS[1] IPv6's. The table is
// spent.
void rankTable(std::vector<RankedRow> rows[2], bool eachFamily)
{
    if (feed.minPeers != 0)
        recordSeenLinks(feed.peerLinks[0]);
    compactAll();
    rows[0] = rankedRows(rankedTop, sharedRanks);
    if (!eachFamily)
        return;
    clearTable();
    forgetRecordedPath();
    recordLinks(ipv6Links, tableState.transit);
    if (feed.minPeers != 0)
        recordSeenLinks(feed.peerLinks[1]);
    compactAll();
    rows[1] = rankedRows(rankedTop, sharedRanks);
}

// Makes the bucket of the time T the one in the table: the one there
// before set aside (and ranked, unless links are asked for), this one
// taken back if it was set aside.
Bucket &enterBucket(std::int64_t t)
{
    Bucket &b = bucketOf(*series, t);
    if (&b == series->current)
        return b;
    if (Bucket *was = series->current) {
        setAside(*series, *was, tableState);
        if (!linksOnly)
            rankTable(was->rows, feed.eachFamily);
        clearState(tableState);
    }
    if (b.setAside)
        takeBack(*series, b, tableState);
    series->current = &b;
    return b;
}

// True if the paths of routes go to FEED, not to the table.
bool feeding()
{
    return feed.fullFeed || feed.minPeers != 0;
}

// Once the input NAME is read, with --full-feed: the links of the sessions
// that gave a full table to where they go; for --stats, STATS says how
// many sessions of each family were taken. False, said, if it held no
// RIB record.
bool endFeed(const std::string &name, std::string &stats)
{
    std::uint64_t sessions4, sessions6;
    if (!endFeedInput(feed, ipv6Links, sessions4, sessions6)) {
        say(name, "no RIB record in it: --full-feed tells a full feed only from a table dump, not from updates");
        return false;
    }
    if (feed.fullFeed)
        stats = ", full-feed sessions taken: " + std::to_string(sessions4) + " IPv4, " + std::to_string(sessions6) +
                " IPv6";
    return true;
}

// Calls READ(TAKER) with the taker of an input's paths on the reading
// thread: the table at once (DIRECT), behind a FamilyTaker with
// --each-family.
template <class Taker, class Read>
bool withFamilies(const Settings &settings, Taker taker, Read read)
{
    if (settings.eachFamily)
        return read(FamilyTaker<Taker>{taker, &ipv6Links, settings.transit});
    return read(taker);
}

// With --each-family, warns for the input NAME of a family that none of its
// ROUTES (ROUTES4 of IPv4, ROUTES6 of IPv6, all others left out) are of,
// as -4 or -6 would.
void warnIfFamilyMissing(const std::string &name, const Settings &settings, std::uint64_t routes4,
                         std::uint64_t routes6, std::uint64_t routes)
{
    if (!settings.eachFamily)
        return;
    for (const bool ipv6 : {false, true}) {
        Selection family = settings.select;
        family.ipv4 = !ipv6;
        family.ipv6 = ipv6;
        // The family is --each-family's, not an option the user gave.
        family.shown += std::string(family.shown.empty() ? "" : ", ") + (ipv6 ? "IPv6" : "IPv4") + " for --each-family";
        sayWarning(name, noneSelected(family, ipv6 ? routes6 : routes4, routes));
    }
}

// Reads the routes of the MRT dump IN into the table. False, with IN.failure
// set or the damage said, if it cannot be read whole or is damaged.
bool readDump(Input &in, const Settings &settings, Progress &progress)
{
    MRTState state;
    // With threads, the records of a dump read as it is are decoded on
    // every one, in no set order. Decompressing takes a core of its own,
    // and more threads would only slow it down: the paths are recorded on
    // the thread that decodes them.
    const unsigned workers = !inputCompressed(in) && !settings.eachFamily && !feeding() ? settings.threads : 1;
    bool ok;
    if (feeding()) {
        FeedInput taken;
        auto read = [&](auto taker) {
            PathSink<decltype(taker)> sink(taker);
            return readMRT(in, state, settings.select, sink, &progress);
        };
        ok = feed.fullFeed ? read(FeedTaker<true>{&feed, &taken}) : read(FeedTaker<false>{&feed, &taken});
    } else if (workers > 1) {
        progress.unit = "records";
        ok = readMRTOnThreads(
            in, state, settings.select, workers,
            [&] { return PathSink<ThreadTaker>(ThreadTaker{settings.transit}); }, &progress);
        recordPassedLinks();
    } else {
        ok = withFamilies(settings, DirectTaker{settings.transit}, [&](auto taker) {
            PathSink<decltype(taker)> sink(taker);
            return readMRT(in, state, settings.select, sink, &progress);
        });
    }
    progressEnd(progress);
    if (!ok)
        inputFailure(in);
    std::string feedStats;
    const bool sound = sayFailure(inputName(in), malformedRecords(state)) && ok && endFeed(inputName(in), feedStats);
    if (sound)
        sayNoRoute(in, mrtLedger(state));
    sayWarning(inputName(in), noneSelected(settings.select, state.routes4 + state.routes6,
                                              state.routes4 + state.routes6 + state.unselectedRoutes));
    if (state.routes4 + state.routes6 != 0)
        warnIfFamilyMissing(inputName(in), settings, state.routes4, state.routes6,
                                     state.routes4 + state.routes6 + state.unselectedRoutes);
    if (settings.stats)
        say(inputName(in), mrtStats(state, "ranked", settings.select.assigned != nullptr) + feedStats);
    inputRoutes = state.routes4 + state.routes6;
    return sound;
}

// Reads the routes of the text route records of IN into TAKER, then calls
// FINISH(): a line without a path field is no route, and gives nothing; a
// path line among them is an error, said once they are read.
template <class Taker, class Finish>
bool readRecordsInto(Input &in, const Settings &settings, Progress &progress, const Taker &taker, Finish finish)
{
    // The sessions of routes are told only of route records, as selecting tells them.
    const bool selecting = selects(settings.select) || settings.eachFamily || Taker::wantsSession;
    std::vector<std::int64_t> path;
    std::uint64_t lines = 0, unselected = 0, routes = 0, routes6 = 0;
    std::uint64_t unassigned = 0; // paths cut at an ASN no registry gave out
    const AssignedASNs *assigned = settings.select.assigned.get();
    std::uint64_t firstPathLine = 0; // its number; 0 for none
    Ledger ledger;
    std::uint64_t notRead = 0; // paths taken from lines that are no whole route: not read, in the ledger
    bool ok = forEachLine(
        in,
        [&](const char *begin, const char *end) __attribute__((always_inline)) {
            const std::string_view line(begin, end - begin);
            ++lines;
            if constexpr (Taker::wantsSession)
                taker.ribText(line);
            // The ledger counts each line by its kind; what is ranked is
            // what aspaths writes, so that this stays 'aspaths | asdegree'.
            std::string_view field;
            const RecordLine kind = splitRecord(line, field);
            const bool route = kind == RecordLine::Route;
            if (!route && noteRecordLine(ledger, lines, line, kind) && firstPathLine == 0)
                firstPathLine = lines;
            bool ipv6 = false; // known where routes are selected
            if (selecting) {
                const Chosen chosen = recordSelected(line, settings.select, ipv6);
                if (chosen == Chosen::NotRoute && route)
                    noteBadRoute(ledger, lines, RouteFault::NoPrefix);
                if (chosen == Chosen::Unselected) {
                    ++unselected;
                    if (route)
                        notePassed(ledger, Passed::Unselected);
                }
                if (chosen != Chosen::Selected)
                    return;
            }
            if (field.data() == nullptr) {
                if (route)
                    noteBadRoute(ledger, lines, RouteFault::NoPathField);
                return;
            }
            const char *fieldEnd = field.data() + field.size();
            const char *stop = takeFieldPath(field, path);
            if (!route)
                ++notRead;
            else if (!pathReadWhole(stop, fieldEnd))
                noteBadRoute(ledger, lines, RouteFault::WordInPath, stop, fieldEnd), ++notRead;
            ++routes;
            std::size_t n = path.size();
            if (settings.select.sanitize)
                n = sanitizedLength(path.data(), n, assigned, unassigned);
            if constexpr (Taker::wantsSession) {
                static const Selection all;
                std::uint32_t as;
                PeerAddress address;
                if (sessionRecord(line, all, as, address, ipv6) != Announced::Route)
                    return; // chosen, so a route record: never
                taker.session(as, address, noPeerRef);
            }
            taker.take(path.data(), n, !ipv6, ipv6);
            routes6 += ipv6;
        },
        [&] { progressUpdate(progress, routes); });
    finish();
    inputRoutes = routes;
    ledger.read = routes - notRead;
    ledger.routeData = ledger.routeData || ledger.read != 0;
    progressEnd(progress);
    if (!ok)
        inputFailure(in);
    std::string feedStats;
    ok = ok && endFeed(inputName(in), feedStats);
    sayWarning(inputName(in), noneSelected(settings.select, routes, routes + unselected));
    if (routes != 0)
        warnIfFamilyMissing(inputName(in), settings, routes - routes6, routes6, routes + unselected);
    if (settings.stats)
        say(inputName(in), "text: " + std::to_string(lines) + " lines, " + std::to_string(routes) +
                               " routes ranked, " + std::to_string(lines - routes - unselected) +
                               " not route records, " + std::to_string(unselected) + " not selected" +
                               unassignedStats(settings.select, unassigned) + "; lines " + ledgerStats(ledger) +
                               feedStats);
    if (ok && firstPathLine != 0) {
        say(inputName(in), "line " + std::to_string(firstPathLine) + ": a path line among route records");
        return false;
    }
    // What a failed input held is moot: its failure is said.
    return ok && sayVerdict(inputName(in), judgeLedger(ledger, Judged{inputNamed(in)}));
}

// Reads the routes of the text route records of IN into the table: with
// threads to spare, through the table's own thread.
bool readRecords(Input &in, const Settings &settings, Progress &progress)
{
    if (feeding()) {
        FeedInput taken;
        return feed.fullFeed ? readRecordsInto(in, settings, progress, FeedTaker<true>{&feed, &taken}, [] {})
                             : readRecordsInto(in, settings, progress, FeedTaker<false>{&feed, &taken}, [] {});
    }
    const DirectTaker direct{settings.transit};
    if (settings.threads <= 1)
        return withFamilies(settings, direct,
                            [&](auto taker) { return readRecordsInto(in, settings, progress, taker, [] {}); });
    TableThread table(direct);
    return withFamilies(settings, BatchTaker{&table}, [&](auto taker) {
        return readRecordsInto(in, settings, progress, taker, [&] { table.finish(); });
    });
}

// How the path lines of an input look to --sanitize: loops can be seen only
// in whole paths, not in links ("A B", or "B A B" from --transit --links).
struct LineShapes {
    std::uint64_t links = 0; // lines of a link
    std::uint64_t paths = 0; // lines of a longer path
};

// Reads the links with the peers that saw them of IN (--min-peers) into
// the feed, and what else they hold into CHECK; LINES, how many there
// were. A path line without peers cannot count, nor links whose peers were
// cut at fewer than K: then false, having said why. False too, with IN's
// failure set, if reading failed.
bool readPeerLines(Input &in, const Settings &settings, Progress &progress, PathLineCheck &check,
                   std::uint64_t &lines)
{
    const AssignedASNs *assigned = settings.select.assigned.get();
    std::vector<std::int64_t> path;
    std::uint64_t firstBare = 0, firstCut = 0;
    std::size_t cutAt = 0, firstCutAt = 0;
    const bool ok = forEachLine(
        in,
        [&](const char *begin, const char *end) {
            const PeerLine kind = readPeerLine(begin, end, feed.peerLinks[0], path, assigned,
                                               settings.select.sanitize, check.unassigned, cutAt);
            if (kind == PeerLine::Wrong)
                check.see(begin, end, LineSpot{0, lines});
            else if (kind == PeerLine::None && !path.empty() && firstBare == 0)
                firstBare = lines + 1;
            else if (cutAt != 0 && cutAt < feed.minPeers && firstCut == 0)
                firstCut = lines + 1, firstCutAt = cutAt;
            ++lines;
        },
        [&] { progressUpdate(progress, lines); });
    if (ok && firstCut != 0) {
        progressEnd(progress);
        say(inputName(in), "line " + std::to_string(firstCut) + ": links written with --min-peers=" +
                               std::to_string(firstCutAt) + " keep " + std::to_string(firstCutAt) +
                               " peers each, and cannot be ranked with --min-peers=" +
                               std::to_string(feed.minPeers) + ": give --min-peers=" + std::to_string(firstCutAt) +
                               " or less, or write the links again with --min-peers=" +
                               std::to_string(feed.minPeers));
        return false;
    }
    if (ok && firstBare != 0) {
        progressEnd(progress);
        say(inputName(in), "line " + std::to_string(firstBare) +
                               ": a path line carries no peer, and --min-peers counts the peers that saw a link: "
                               "give it routes, or the links that asdegree --min-peers --links writes");
        return false;
    }
    return ok;
}

// Reads the path lines of IN into the table, and what else they hold into
// CHECK; LINES, how many there were.
bool readLines(Input &in, const Settings &settings, KeptLine &last, Progress &progress, Said &said,
               PathLineCheck &check, std::uint64_t &lines)
{
    lines = 0;
    progress.unit = "lines";
    auto update = [&] { progressUpdate(progress, lines); };
    bool ok;
    LineShapes shapes;
    const AssignedASNs *assigned = settings.select.assigned.get();
    if (feed.minPeers != 0) {
        ok = readPeerLines(in, settings, progress, check, lines);
        if (!ok && !inputError(in))
            return false; // refused, having said why
    } else if (settings.select.sanitize) {
        // Each line a path: repeats back to back taken once, then sanitized.
        std::vector<std::int64_t> path;
        ok = forEachLine(
            in,
            [&](const char *p, const char *end) {
                path.clear();
                if (forEachPathASN(p, end, [&](ASN as, const char *, const char *) { path.push_back(as); }) != end)
                    check.see(p, end, LineSpot{0, lines}); // read in part: what stopped it?
                ++lines;
                const std::size_t n = path.size();
                if (n == 2 || (n == 3 && path[0] == path[2]))
                    ++shapes.links;
                else if (n > 2)
                    ++shapes.paths;
                const std::size_t kept = sanitizedLength(path.data(), n, assigned, check.unassigned);
                DirectTaker{settings.transit}.take(path.data(), kept);
            },
            update);
    } else if (settings.transit) {
        ok = forEachLine(
            in,
            [&](const char *begin, const char *end) {
                if (!readTransitLine(begin, end))
                    check.see(begin, end, LineSpot{0, lines});
                ++lines;
            },
            update);
    } else if (settings.threads > 1) {
        // The lines may be read in any order: on every thread at once; they
        // are counted by block, and shown as they are seen.
        std::atomic<std::uint64_t> counted{0};
        const bool shown = settings.progress;
        BlockLines numbers;
        ok = forEachSpottedLineOnThreads(
            in, settings.threads, numbers,
            [&](const char *begin, const char *end, LineSpot spot) {
                if (shown)
                    counted.fetch_add(1, std::memory_order_relaxed);
                if (!notePathLine(begin, end)) // a plain line holds nothing else
                    check.see(begin, end, spot);
            },
            passOnLinks, [&] { progressUpdate(progress, counted.load(std::memory_order_relaxed)); });
        recordPassedLinks();
        lines = numbers.total();
        // Their places, as line numbers.
        for (LineSpot *first : {&check.firstJunk, &check.firstRecord})
            if (first->block != noSpot.block)
                *first = LineSpot{0, numbers.number(*first) - 1};
    } else {
        ok = forEachLine(
            in,
            [&](const char *begin, const char *end) {
                if (!readPathLine(begin, end, last))
                    check.see(begin, end, LineSpot{0, lines});
                ++lines;
            },
            update);
    }
    progressEnd(progress);
    if (!ok)
        inputFailure(in);
    if (shapes.links != 0 && shapes.paths == 0 && !said.linksSanitized) {
        sayWarning(inputName(in), "it holds links, not whole paths: --sanitize removes loops only from whole "
                                  "paths, so it belongs in the map step (asdegree --sanitize --links DUMP)");
        said.linksSanitized = true;
    }
    return ok;
}

// Says what the LINES path lines of IN held beside paths, as CHECK saw
// them: text that is no AS number, judged by its ledger, and, if they were
// read whole (OK), a route record among them, whose routes cannot be
// ranked so. False if reading failed or such a record stood there.
bool judgePathLines(Input &in, const PathLineCheck &check, std::uint64_t lines, bool ok)
{
    const std::uint64_t junk = check.junk.load();
    Ledger ledger;
    ledger.read = lines - junk;
    if (junk != 0) {
        noteUnreadable(ledger, check.firstJunk.line + 1, "text that is no AS number");
        ledger.unreadable = junk;
    }
    sayVerdict(inputName(in), judgeLedger(ledger, Judged{inputNamed(in), Kind::PathLines}));
    if (!ok || check.firstRecord.block == noSpot.block)
        return ok;
    say(inputName(in), "line " + std::to_string(check.firstRecord.line + 1) + ": a route record among path lines");
    return false;
}

// Reads the path lines of IN into the table, and says what else they
// held: a route record among them is an error, text that is no AS number
// in a named input a warning. False, having said why, if anything failed.
bool readPathLines(Input &in, const Settings &settings, KeptLine &last, Progress &progress, Said &said)
{
    auto linksNow = [&] { return feed.minPeers != 0 ? feed.peerLinks[0].index.keys.size() : countLinks(settings.transit); };
    const std::uint64_t before = settings.stats ? linksNow() : 0;
    std::uint64_t lines = 0;
    PathLineCheck check;
    bool ok = readLines(in, settings, last, progress, said, check, lines);
    const std::uint64_t junk = check.junk.load();
    if (settings.stats)
        say(inputName(in), "path lines: " + std::to_string(lines) + " lines, " +
                                  std::to_string(linksNow() - before) + " new " +
                                  (settings.transit ? "transit links" : "links") + ", " + std::to_string(junk) +
                                  " with text that is no AS number" +
                                  unassignedStats(settings.select, check.unassigned));
    return judgePathLines(in, check, lines, ok);
}

// Reads the lines of IN that asdegree --links --by writes, "BUCKET A B"
// and the like, each into the table of its bucket (--by): the rest of a
// line read as a path line is read without --by. A line without a bucket
// of --by's step first is a path line, which has no time: an error.
bool readBucketLines(Input &in, const Settings &settings, Progress &progress)
{
    progress.unit = "lines";
    const AssignedASNs *assigned = settings.select.assigned.get();
    std::vector<std::int64_t> path;
    PathLineCheck check;
    std::uint64_t lines = 0, noTime = 0, bare = 0, cut = 0;
    std::size_t cutAt = 0, firstCutAt = 0;
    const bool ok = forEachLine(
        in,
        [&](const char *begin, const char *end) {
            ++lines;
            const char *blank = static_cast<const char *>(std::memchr(begin, ' ', std::size_t(end - begin)));
            std::int64_t start;
            if (blank == nullptr || !parseBucketLabel(begin, blank, series->step, start)) {
                if (noTime == 0)
                    noTime = lines;
                return;
            }
            ++enterBucket(start).lines;
            const char *p = blank + 1;
            const LineSpot spot{0, lines - 1};
            if (feed.minPeers != 0) {
                const PeerLine kind = readPeerLine(p, end, feed.peerLinks[0], path, assigned, settings.select.sanitize,
                                                   check.unassigned, cutAt);
                if (kind == PeerLine::Wrong)
                    check.see(p, end, spot);
                else if (kind == PeerLine::None && !path.empty() && bare == 0)
                    bare = lines;
                else if (cutAt != 0 && cutAt < feed.minPeers && cut == 0)
                    cut = lines, firstCutAt = cutAt;
            } else if (settings.select.sanitize) {
                path.clear();
                if (forEachPathASN(p, end, [&](ASN as, const char *, const char *) { path.push_back(as); }) != end)
                    check.see(p, end, spot);
                DirectTaker{settings.transit}.take(path.data(),
                                                   sanitizedLength(path.data(), path.size(), assigned, check.unassigned));
            } else if (!(settings.transit ? readTransitLine(p, end) : readPathLine(p, end, *tableState.last))) {
                check.see(p, end, spot);
            }
        },
        [&] { progressUpdate(progress, lines); });
    progressEnd(progress);
    if (!ok) {
        inputFailure(in);
        return false;
    }
    if (noTime != 0) {
        say(inputName(in), "line " + std::to_string(noTime) + ": a path line, which has no time: --by ranks " +
                               "routes, or the lines that asdegree --links --by writes (\"" +
                               bucketLabel(bucketStart(1796083200, series->step), series->step) + " A B\")");
        return false;
    }
    if (bare != 0 || cut != 0) {
        say(inputName(in), "line " + std::to_string(bare != 0 ? bare : cut) +
                               (bare != 0 ? ": a link line carries no peer, and --min-peers counts the peers that saw "
                                            "a link: give it the lines that asdegree --min-peers --links --by writes"
                                          : ": links written with --min-peers=" + std::to_string(firstCutAt) +
                                                " cannot be ranked with --min-peers=" + std::to_string(feed.minPeers)));
        return false;
    }
    if (settings.stats)
        say(inputName(in), "bucket lines: " + std::to_string(lines) + " lines, " + std::to_string(check.junk.load()) +
                               " with text that is no AS number");
    return judgePathLines(in, check, lines, true);
}

// With --by, makes the bucket of IN's first record's time, seen in AHEAD,
// the text it begins with, the one in the table. False, said, if no record
// in AHEAD has a time.
bool enterTextBucket(Input &in, std::string_view ahead)
{
    std::int64_t t;
    if (!firstRecordTime(ahead, t)) {
        say(inputName(in), "no record with a time in its first 64 KiB: --by puts each input in the bucket of its "
                           "first record's time");
        return false;
    }
    ++enterBucket(t).inputs;
    return true;
}

// Reads the operand NAME into the table: an MRT dump, text route records
// (a line among the first 64 KiB holds a "|") or path lines. False, having
// said why, if it cannot be read whole or is not route data.
bool readOperand(const std::string &name, const Settings &settings, KeptLine &last, Said &said)
{
    Input in;
    bool ok = openInput(in, name, true);
    Progress progress;
    progressStart(progress, in, settings.progress && ok);
    std::string_view ahead;
    TextForm form = TextForm::Neither;
    if (!ok) {
        inputFailure(in);
    } else if (inputContent(in) == Content::MRT) {
        // A dump too short for one header holds no record: its reading
        // says what is wrong with it.
        std::int64_t t;
        if (series != nullptr && !peekInput(in, mrtHeader, ahead)) {
            inputFailure(in);
            ok = false;
        } else {
            if (series != nullptr && mrtFirstTime(ahead, t))
                ++enterBucket(t).inputs;
            ok = readDump(in, settings, progress);
        }
    } else if (!peekInput(in, textFormLookAhead, ahead)) {
        inputFailure(in);
        ok = false;
    } else if ((form = textForm(ahead)) == TextForm::Records) {
        ok = (series == nullptr || enterTextBucket(in, ahead)) && readRecords(in, settings, progress);
    } else if (form == TextForm::Empty) {
        if (inputNamed(in))
            inputWarning(in, "empty");
    } else if (form == TextForm::Neither && inputNamed(in)) {
        refuseFirstLine(in, ahead);
        inputFailure(in);
        ok = false;
    } else if (feed.fullFeed) {
        setInputError(in, Failure{FailureKind::Unusable, 0, "",
                                  "AS path lines: --full-feed tells a full feed from the RIB records of a dump "
                                  "(an MRT dump or text route records)"});
        inputFailure(in);
        ok = false;
    } else if (selects(settings.select) || settings.eachFamily) {
        setInputError(in, Failure{FailureKind::Unusable, 0, "",
                                  "AS path lines: choosing routes by family, peer or time needs routes (an MRT "
                                  "dump or text route records)"});
        inputFailure(in);
        ok = false;
    } else if (series != nullptr) {
        ok = readBucketLines(in, settings, progress);
    } else {
        ok = readPathLines(in, settings, last, progress, said);
    }
    if (series != nullptr && series->current != nullptr)
        series->current->routes += inputRoutes;
    inputRoutes = 0;
    if (inputContent(in) == Content::Text)
        warnIfUnended(in);
    closeInput(in);
    return ok;
}

// Writes out the text REPORT holds so far.
void takeOut(Report &report)
{
    writeOut(report.out.data(), report.out.size());
    report.out.clear();
}

// Appends ROWS, the ranking of FAMILY, to REPORT, written out as it
// fills.
void writeRanking(Report &report, const std::vector<RankedRow> &rows, int family)
{
    constexpr std::size_t rowsAtOnce = 4096;
    beginRanking(report, family);
    for (std::size_t at = 0; at < rows.size(); at += rowsAtOnce) {
        appendRows(report, rows, at, std::min(rows.size(), at + rowsAtOnce), family);
        takeOut(report);
    }
}

// Appends ROWS, as rankTable made them, to REPORT: the one ranking, or
// IPv4's then IPv6's.
void writeRankings(Report &report, const std::vector<RankedRow> rows[2])
{
    writeRanking(report, rows[0], report.style.families ? 4 : 0);
    if (report.style.families)
        writeRanking(report, rows[1], 6);
}

// Appends the links of the table as reading left it to OUT, as path lines
// that merge (see appendLinks): the table is spent.
void appendTableLinks(std::string &out)
{
    if (feed.minPeers != 0) {
        appendPeerLinks(out, feed.peerLinks[0]);
        return;
    }
    compactAll();
    tableState.transit ? appendTransitLinks(out) : appendLinks(out);
}

// With --by, once every input is read: each bucket's links, or its
// ranking, in order of time; with --stats, what each bucket held.
void writeSeries(Report &report, bool stats)
{
    if (linksOnly) {
        if (Bucket *b = series->current)
            setAside(*series, *b, tableState);
        for (const auto &[start, b] : series->buckets) {
            clearState(tableState);
            takeBack(*series, b, tableState);
            std::string links, out;
            appendTableLinks(links);
            const std::string label = bucketLabel(start, series->step) + ' ';
            for (std::size_t at = 0, nl; at < links.size(); at = nl + 1) {
                nl = links.find('\n', at);
                out += label;
                out.append(links, at, nl + 1 - at);
            }
            writeOut(out.data(), out.size());
        }
    } else {
        if (Bucket *b = series->current)
            rankTable(b->rows, report.style.families);
        beginReport(report);
        for (const auto &[start, b] : series->buckets) {
            report.time = bucketLabel(start, series->step);
            writeRankings(report, b.rows);
        }
        endReport(report);
        takeOut(report);
    }
    if (stats)
        for (const auto &[start, b] : series->buckets)
            say(bucketLabel(start, series->step),
                std::to_string(b.inputs) + (b.inputs == 1 ? " input, " : " inputs, ") + std::to_string(b.routes) +
                    " routes ranked" + (b.lines != 0 ? ", " + std::to_string(b.lines) + " link lines" : ""));
}

// Once every input is read without --by: the links of the table, or its
// ranking.
void writeTable(Report &report)
{
    if (linksOnly) {
        std::string out;
        appendTableLinks(out);
        writeOut(out.data(), out.size());
        return;
    }
    std::vector<RankedRow> rows[2];
    rankTable(rows, report.style.families);
    beginReport(report);
    writeRankings(report, rows);
    endReport(report);
    takeOut(report);
}

int run(int argc, char **argv)
{
    Options o = parseOptions(argc, argv);
    readAssignedFiles(o.settings.select);
    const Settings &settings = o.settings;
    feed.fullFeed = o.fullFeed;
    feed.share = o.share;
    feed.minPeers = o.minPeers;
    feed.transit = settings.transit;
    feed.eachFamily = settings.eachFamily;
    for (PeerLinks &l : feed.peerLinks)
        l.k = feed.minPeers;
    rankedTop = o.top;
    sharedRanks = o.style.sharedRanks;
    linksOnly = o.links;
    KeptLine last;
    tableState = TableState{&ipv6Links, &feed, &last, settings.transit};
    Series buckets;
    buckets.step = o.step;
    if (o.by)
        series = &buckets;
    setInputThreads(settings.threads);
    adviseHugePages();
    // The names are read beside the routes, on a thread to spare.
    Names names;
    Workers namesReader;
    if (o.namesFile != nullptr)
        namesReader.start([&] { readNames(o.namesFile, names); });
    Said said;
    const std::vector<std::string> operands = operandsOf(argc, argv, o.input.files0);
    for (std::size_t i = 0; i != operands.size(); ++i) {
        // The next URLs download while this operand is read: a ranking is
        // a set, so reading them later changes nothing.
        for (std::size_t k = i + 1; k < operands.size() && k < i + o.downloads; ++k)
            if (isURL(operands[k]))
                prefetchDownload(operands[k]);
        if (!readOperand(operands[i], settings, last, said))
            return 1; // a ranking that misses an input is wrong: none
    }
    Report report;
    report.style = o.style;
    report.style.transit = settings.transit;
    report.style.families = settings.eachFamily;
    report.style.byTime = o.by;
    if (o.namesFile != nullptr) {
        namesReader.join(); // a names file that is wrong gives no report: a wrong join is worse than none
        report.style.names = &names;
    }
    if (o.by)
        writeSeries(report, settings.stats);
    else
        writeTable(report);
    // The table dies with the process: freeing its lists one by one would
    // only cost time (seconds, for millions of ASes).
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    return runReporting(run, argc, argv);
}
