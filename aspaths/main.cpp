// aspaths: reads BGP routes, as text route records (one per line) or as
// binary MRT dumps, gzip'd, bzip2'd or not, and writes the AS path of each
// route as a line of AS numbers, prepending collapsed, cut at the first "[".
//
// Every line made is written before aspaths next waits for input, so a reader
// downstream sees each path as soon as its record is in; the lines made from
// one block of input go out together in one write.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line_sink.h"
#include "lines.h"
#include "records.h"
#include "input.h"
#include "io.h"
#include "mrt_read.h"
#include "net.h"
#include "command_line.h"
#include "path_output.h"
#include "progress.h"
#include "select.h"
#include "sessions.h"
#include "selection_options.h"

const char *programName = "aspaths";

namespace {

const char usageText[] =
    "Usage: aspaths [OPTION]... [FILE]...\n"
    "Write the AS path of every BGP route in the FILEs as a line of AS numbers,\n"
    "prepending written once, the path ending at its first AS set, confederation\n"
    "segment or number above 2147483647.\n"
    "\n"
    "A FILE holds binary MRT dumps (TABLE_DUMP, TABLE_DUMP_V2, BGP4MP, BGP4MP_ET)\n"
    "or text route records, one per line with the path in the 7th \"|\"-separated\n"
    "field (the 8th in ADD-PATH records, whose first field ends in _AP), as\n"
    "'bgpdump -m' prints them; either may be compressed with gzip, bzip2, xz or\n"
    "zstd. The FILEs are read in order; with no FILE, or when FILE is -, standard\n"
    "input. A FILE named *.gz, *.bz2, *.xz or *.zst must hold that compression's\n"
    "data, and such a FILE or *.mrt must not be empty. A FILE may be an http:// or\n"
    "https:// URL, read as it downloads; a connection that drops is resumed where\n"
    "it stopped, 3 times at the most.\n"
    "\n"
    "Routes (the same in MRT and in text, where a route is a record with a\n"
    "prefix in its 6th field; nothing else then gives a line):\n"
    "  -4, -6               only routes to IPv4 prefixes, or to IPv6 prefixes\n"
    "      --peer-as=ASN[,ASN]...      only the routes of these peer ASes\n"
    "      --not-peer-as=ASN[,ASN]...  all but the routes of these peer ASes\n"
    "      --peer-ip=ADDR[,ADDR]...    only the routes of the peers at these\n"
    "                       addresses (IPv4 or IPv6)\n"
    "      --not-peer-ip=ADDR[,ADDR]...  all but the routes of these addresses\n"
    "      --since=TIME     only records of TIME or later\n"
    "      --until=TIME     only records before TIME; TIME is Unix seconds, or UTC\n"
    "                       as 2026-12-01, 2026-12-01T06:00 or 2026-12-01T06:00:00\n"
    "Paths:\n"
    "      --sanitize       an empty line for a path with a loop (an AS twice,\n"
    "                       apart); the path ends before its first reserved,\n"
    "                       private or unallocated ASN (0, 23456, 64496-131071,\n"
    "                       above 2147483647) or negative number\n"
    "      --assigned=FILE[,FILE]...  with --sanitize, the path also ends before\n"
    "                       its first ASN that no FILE gives as allocated or\n"
    "                       assigned: the RIRs' delegated-*-extended statistics\n"
    "                       files or the NRO's combined one, compressed or not\n"
    "Files:\n"
    "      --files0-from=F  read the FILEs named in F, each ended by a NUL byte\n"
    "                       (find -print0); F - is standard input\n"
    "Threads:\n"
    "  -j, --threads=N      use N threads (default, and 0: every core this process\n"
    "                       may use); with more than one, compressed input is\n"
    "                       decompressed on a thread of its own. The output is\n"
    "                       the same for every N\n"
    "Sessions:\n"
    "      --peers          instead of paths, one line per BGP session (peer AS\n"
    "                       and address): peer AS, peer address, IPv4 routes,\n"
    "                       IPv6 routes, withdrawals, and the families it gave a\n"
    "                       full table of (4, 6, 4,6 or -: in an input's RIB\n"
    "                       records, at least 0.85 of the prefixes of the session\n"
    "                       that gave most), tab-separated, under a header line;\n"
    "                       most routes first\n"
    "Messages:\n"
    "      --stats          after each FILE, one line on standard error of what\n"
    "                       it held and what was written\n"
    "  -q, --quiet          no progress line (shown on a terminal for an input\n"
    "                       that takes more than a second)\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well; 1 if an input could not be read, was\n"
    "damaged (all its sound routes are still written) or is not route data;\n"
    "2 for a wrong option. A selection that leaves none of an input's routes is\n"
    "said on standard error, with status 0.\n";

// The getopt_long values of aspaths's own long options.
enum AspathsOption { optionStats = optionOwn, optionPeers };

// What was asked on the command line, beyond the operands.
struct Settings {
    Selection select;
    bool stats = false;
    bool progress = false; // a progress line on the terminal
};

// What the text route records of one input held.
struct TextCounts {
    std::uint64_t lines = 0, written = 0, unselected = 0;
    std::uint64_t routes = 0; // route records, where routes are selected
    bool sawRecord = false; // a line with a "|"
    // The numbers of the first route record and of the first path line (0
    // for none), and where that record begins.
    std::uint64_t firstRecord = 0, firstPathLine = 0, firstRecordAt = 0;
    std::uint64_t bytes = 0; // read before the first route record
    std::uint64_t unassigned = 0; // paths cut at an ASN no registry gave out
    Ledger ledger;
};

// Says a route record among path lines, or a path line among route
// records, as COUNTS found them in a named input, or where routes are
// selected (SELECTING): the input is route
// records if one stands in its first 64 KiB, or before any path line. True
// if there was none.
bool unmixed(const Input &in, const TextCounts &counts, bool selecting)
{
    if (counts.firstRecord == 0 || counts.firstPathLine == 0 || (!inputNamed(in) && !selecting))
        return true;
    const bool records = counts.firstRecordAt < textFormLookAhead || counts.firstRecord < counts.firstPathLine;
    say(inputName(in), "line " + std::to_string(records ? counts.firstPathLine : counts.firstRecord) + ": " +
                              (records ? "a path line among route records" : "a route record among path lines"));
    return false;
}

// Counts in COUNTS the line LINE, of the kind KIND, the line just counted:
// its account in the ledger (a route's, by its path, is its caller's), and
// the first route record and path line.
inline void countLine(TextCounts &counts, std::string_view line, RecordLine kind)
{
    if (kind == RecordLine::Route) { // the line of most: the ledger counts it by its path
        if (counts.firstRecord == 0) {
            counts.ledger.routeData = true;
            counts.firstRecord = counts.lines;
            counts.firstRecordAt = counts.bytes;
        }
        return;
    }
    if (noteRecordLine(counts.ledger, counts.lines, line, kind) && counts.firstPathLine == 0)
        counts.firstPathLine = counts.lines;
    const bool record =
        kind == RecordLine::Withdrawal || kind == RecordLine::StateChange || kind == RecordLine::UnknownKind;
    if (record && counts.firstRecord == 0) {
        counts.firstRecord = counts.lines;
        counts.firstRecordAt = counts.bytes;
    }
}

// Writes the path lines of the text route records of IN. False if reading
// failed.
bool textPaths(Input &in, const Settings &settings, PathOutput &out, TextCounts &counts, Progress &progress)
{
    const Selection &select = settings.select;
    const bool selecting = selects(select);
    auto onLine = [&](const char *begin, const char *end) {
        const std::size_t size = end - begin;
        const std::string_view line(begin, size);
        ++counts.lines;
        std::string_view field;
        const RecordLine kind = splitRecord(line, field);
        // Only an empty line, a path line and other text hold no "|".
        counts.sawRecord = counts.sawRecord ||
                           (kind != RecordLine::Empty && kind != RecordLine::PathLine && kind != RecordLine::Other);
        countLine(counts, line, kind);
        if (counts.firstRecord == 0)
            counts.bytes += size + 1;
        bool ipv6;
        const bool route = kind == RecordLine::Route;
        if (selecting) {
            const Chosen chosen = recordSelected(line, select, ipv6);
            if (chosen == Chosen::NotRoute) {
                if (route)
                    noteBadRoute(counts.ledger, counts.lines, RouteFault::NoPrefix);
                ++counts.unselected;
                return;
            }
            ++counts.routes;
            if (chosen != Chosen::Selected) {
                ++counts.unselected;
                if (route)
                    notePassed(counts.ledger, Passed::Unselected);
                return;
            }
        }
        char *at = roomFor(out, pathLineRoom(size));
        const char *stop;
        char *lineEnd = writePathField(at, field, end, stop);
        if (route && stop == nullptr) {
            ++counts.ledger.read;
        } else if (route) {
            if (field.data() == nullptr)
                noteBadRoute(counts.ledger, counts.lines, RouteFault::NoPathField);
            else
                noteBadRoute(counts.ledger, counts.lines, RouteFault::WordInPath, stop, field.data() + field.size());
        }
        if (select.sanitize) {
            lineEnd = sanitizeLine(at, lineEnd - 1, select.assigned.get(), counts.unassigned);
            *lineEnd++ = '\n';
        }
        out.used += lineEnd - at;
        ++counts.written;
    };
    return forEachLine(in, onLine, [&] {
        flushPaths(out);
        progressUpdate(progress, counts.written);
    });
}

// Reads the routes of the MRT dump IN into SINK, writes out what it holds,
// and says what went wrong and, for --stats, what the dump held. False if
// it could not be read whole or is damaged.
template <class Sink>
bool dumpInto(Input &in, const Settings &settings, Sink &sink, Progress &progress)
{
    MRTState state;
    bool ok = readMRT(in, state, settings.select, sink, &progress);
    sink.beforeRead(); // the lines held, written
    progressEnd(progress);
    if (!ok)
        inputFailure(in);
    ok = sayFailure(inputName(in), malformedRecords(state, true)) && ok;
    if (ok)
        sayNoRoute(in, mrtLedger(state));
    sayWarning(inputName(in), noneSelected(settings.select, state.routes4 + state.routes6,
                                              state.routes4 + state.routes6 + state.unselectedRoutes));
    if (settings.stats)
        say(inputName(in), mrtStats(state, "written", settings.select.assigned != nullptr));
    return ok;
}

// For a named text input IN (a file or a URL): false if it holds nothing to
// read, having warned that it is empty, or with IN.failure set if it is
// not route data (no line of its first 64 KiB is a route record or a path
// line). Standard input is read whatever it holds, as a filter's is.
bool namedTextHolds(Input &in)
{
    if (!inputNamed(in))
        return true;
    std::string_view ahead;
    if (!peekInput(in, textFormLookAhead, ahead))
        return false;
    const TextForm form = textForm(ahead);
    if (form == TextForm::Empty) {
        inputWarning(in, "empty");
        return false;
    }
    if (form == TextForm::Neither) {
        refuseFirstLine(in, ahead);
        return false;
    }
    return true;
}

// Counts the routes and withdrawals of the text route records of IN by
// session into SESSIONS. False if reading failed.
bool textSessions(Input &in, const Settings &settings, Sessions &sessions, RibPrefixes &ribs, Progress &progress)
{
    std::uint64_t routes = 0;
    auto onLine = [&](const char *begin, const char *end) {
        ribs.line({begin, std::size_t(end - begin)});
        std::uint32_t as;
        PeerAddress address;
        bool ipv6;
        const Announced what = sessionRecord({begin, std::size_t(end - begin)}, settings.select, as, address, ipv6);
        if (what == Announced::Nothing)
            return;
        SessionCounts &c = sessionOf(sessions, as, address);
        if (what == Announced::Withdrawal) {
            ++c.withdrawals;
            return;
        }
        ++(ipv6 ? c.routes6 : c.routes4);
        ++routes;
    };
    return forEachLine(in, onLine, [&] { progressUpdate(progress, routes); });
}

// Counts the routes and withdrawals of the operand NAME by session into
// SESSIONS. False if anything failed.
bool operandSessions(const std::string &name, const Settings &settings, Sessions &sessions)
{
    Input in;
    bool ok = openInput(in, name, true);
    Progress progress;
    progressStart(progress, in, settings.progress && ok);
    RibPrefixes ribs;
    if (ok && inputContent(in) == Content::MRT) {
        SessionSink sink(sessions, ribs);
        ok = dumpInto(in, settings, sink, progress);
    } else if (ok && !namedTextHolds(in)) {
        ok = inputError(in).kind == FailureKind::None;
        if (!ok)
            inputFailure(in);
    } else {
        if (ok)
            ok = textSessions(in, settings, sessions, ribs, progress);
        progressEnd(progress);
        if (!ok)
            inputFailure(in);
        warnIfUnended(in);
    }
    // The families each session gave a full table of, in this input.
    for (const auto &[key, full] : fullFeeds(ribs, FeedShare{}))
        if (const auto at = sessions.find(key); at != sessions.end())
            at->second.fullFeed |= full;
    closeInput(in);
    return ok;
}

// Writes the path lines of the operand NAME. False if anything failed.
bool operandPaths(const std::string &name, const Settings &settings, PathOutput &out)
{
    Input in;
    bool ok = openInput(in, name, true);
    Progress progress;
    progressStart(progress, in, settings.progress && ok);
    if (ok && inputContent(in) == Content::MRT) {
        if (settings.select.sanitize) {
            LineSink<true> sink(out);
            ok = dumpInto(in, settings, sink, progress);
        } else {
            LineSink<false> sink(out);
            ok = dumpInto(in, settings, sink, progress);
        }
    } else if (ok && !namedTextHolds(in)) {
        ok = inputError(in).kind == FailureKind::None;
        if (!ok)
            inputFailure(in);
    } else {
        TextCounts counts;
        if (ok)
            ok = textPaths(in, settings, out, counts, progress);
        flushPaths(out);
        progressEnd(progress);
        if (!ok)
            inputFailure(in);
        if (selects(settings.select))
            sayWarning(inputName(in), noneSelected(settings.select, counts.written, counts.routes));
        const bool mixed = !unmixed(in, counts, selects(settings.select));
        if (ok && counts.lines != 0 && !counts.sawRecord)
            inputWarning(in, "no route record in it (no line with a '|')");
        else if (ok && !mixed)
            ok = sayVerdict(inputName(in), judgeLedger(counts.ledger, Judged{inputNamed(in)}));
        ok = ok && !mixed;
        if (settings.stats && inputOpened(in))
            say(inputName(in), "text: " + std::to_string(counts.lines) + " lines, " + std::to_string(counts.written) +
                                      " path lines written, " + std::to_string(counts.unselected) + " not selected" +
                                      unassignedStats(settings.select, counts.unassigned) + "; lines " +
                                      ledgerStats(counts.ledger));
        warnIfUnended(in);
    }
    closeInput(in);
    return ok;
}

int run(int argc, char **argv)
{
    std::vector<option> longOptions = {
        {"stats", no_argument, nullptr, optionStats},
        {"peers", no_argument, nullptr, optionPeers},
        {"quiet", no_argument, nullptr, 'q'},
    };
    addCommonOptions(longOptions);
    addNamedOptions(longOptions, selectionOptions);
    addInputOptions(longOptions);
    longOptions.push_back({nullptr, 0, nullptr, 0});
    Settings settings;
    bool quiet = false, peers = false;
    InputOptions input;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":46qj:", longOptions.data(), nullptr)) != -1;) {
        if (namedOption(c, optarg, selectionOptions,
                        [&](const std::string &name, const char *arg) {
                            return takeSelectionOption(name, arg, settings.select);
                        }) ||
            inputOption(c, optarg, input))
            continue;
        switch (c) {
        case optionStats:
            settings.stats = true;
            break;
        case 'q':
            quiet = true;
            break;
        case optionPeers:
            peers = true;
            break;
        default:
            endOptions(c, argv, usageText);
        }
    }
    if (const std::string wrong = selectionWrong(settings.select); !wrong.empty())
        usageError(wrong);
    if (const std::string wrong = netSettingsWrong(); !wrong.empty())
        usageError(wrong);
    settings.progress = !quiet && stderrIsTerminal();
    setInputThreads(input.threads != 0 ? input.threads : usableCores());
    readAssignedFiles(settings.select);
    const std::vector<std::string> operands = operandsOf(argc, argv, input.files0);
    bool ok = true;
    if (peers) {
        Sessions sessions;
        for (const std::string &name : operands)
            ok = operandSessions(name, settings, sessions) && ok;
        std::string text;
        appendSessions(text, sessions);
        writeOut(text.data(), text.size());
        return ok ? 0 : 1;
    }
    PathOutput out;
    for (const std::string &name : operands)
        ok = operandPaths(name, settings, out) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return runReporting(run, argc, argv);
}
