// asdegree: reads AS path lines and prints the ASes with the most distinct
// neighbours (ten unless asked for another number), "ASN: degree", best
// first, ties to the smaller ASN; or, with --links, every distinct link.
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adjacency.h"
#include "asn.h"
#include "extract.h"
#include "input.h"
#include "io.h"
#include "mrt.h"
#include "options.h"
#include "platform.h"
#include "ranker.h"

const char *programName = "asdegree";

namespace {

const char usageText[] =
    "Usage: asdegree [OPTION]... [FILE]...\n"
    "Print the ASes with the most distinct neighbours in the FILEs, \"ASN: degree\",\n"
    "best first, ties to the smaller ASN.\n"
    "\n"
    "A FILE holds AS path lines, as aspaths writes them: every two numbers next to\n"
    "each other on a line are neighbours. Or it holds routes, as aspaths reads\n"
    "them (MRT dumps, or text route records, whose first line begins with a\n"
    "letter), ranked as 'aspaths FILE | asdegree' ranks them. The FILEs may be\n"
    "compressed with gzip, bzip2, xz or zstd, and are read in order; with no FILE,\n"
    "or when FILE is -, standard input. A FILE that cannot be read, or is\n"
    "damaged, gives no report.\n"
    "\n"
    "  -n, --top=N    print the N best (default 10); 0 prints every AS\n"
    "      --transit  rank by transit degree: the distinct ASes an AS stands\n"
    "                 between on a path (an AS repeated back to back counts\n"
    "                 once); an AS that never stands between two is not listed\n"
    "      --links    print every distinct link once instead, \"A B\" with A <= B,\n"
    "                 sorted: path lines that merge, so that asdegree over the\n"
    "                 links of many inputs reports what it would over them all;\n"
    "                 with --transit, \"B A B\" for every transit neighbour B of\n"
    "                 A, which asdegree --transit merges the same way\n"
    "      --files0-from=F  read the FILEs named in F, each ended by a NUL byte\n"
    "                 (find -print0); F - is standard input\n"
    "  -4, -6, --peer-as=ASN[,ASN]..., --not-peer-as=ASN[,ASN]...,\n"
    "      --since=TIME, --until=TIME, --sanitize\n"
    "                 choose routes and sanitize paths as aspaths does (see\n"
    "                 aspaths --help); --sanitize works on path lines too\n"
    "  -j, --threads=N  use N threads (default, and 0: every core this process\n"
    "                 may use); the output is the same for every N\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well; 1 if an input could not be read, was damaged\n"
    "or is not route data, or memory or writing failed; 2 for a wrong option.\n";

// The value of -n: a whole number, 0 or more.
std::size_t topValue(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE || n > SIZE_MAX)
        usageError(std::string("invalid number of ASes: '") + text + "'");
    return static_cast<std::size_t>(n);
}

// What asdegree was asked, beyond the operands.
struct Settings {
    Selection select;
    bool transit = false;
    unsigned threads = 1; // threads to use: more than one gives the table one of its own,
                          // or decodes dumps on that many
};

// Records the links, or the transit neighbours, of a decoded path.
void (*recordTaken)(const std::int64_t *asns, std::size_t n) = recordPath;

// Where the paths of routes go: to recordTaken, or, while the table has a
// thread of its own, to it.
void (*takePath)(const std::int64_t *asns, std::size_t n) = recordPath;

// The table's own thread, while routes are read with threads to spare:
// the paths decoded go to it in batches, each path its length and then its
// ASNs, and it records them in the order they came.
struct TableThread {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<std::int64_t>> full; // batches to record, in order
    std::vector<std::vector<std::int64_t>> spare;
    bool closed = false;
    bool failed = false; // memory ran out on the table's thread
    std::vector<std::int64_t> filling; // the batch being filled
    std::thread thread;
};
TableThread *table = nullptr;

// A batch holds about this many numbers; a few batches wait at the most.
constexpr std::size_t batchSize = 1 << 16, batchesAhead = 4;

void handOverBatch()
{
    TableThread &t = *table;
    std::unique_lock<std::mutex> hold(t.lock);
    t.changed.wait(hold, [&] { return t.full.size() < batchesAhead; });
    t.full.push_back(std::move(t.filling));
    t.filling.clear();
    if (!t.spare.empty()) {
        t.filling = std::move(t.spare.back());
        t.spare.pop_back();
    }
    t.changed.notify_all();
}

void queuePath(const std::int64_t *asns, std::size_t n)
{
    std::vector<std::int64_t> &f = table->filling;
    const std::size_t at = f.size();
    f.resize(at + 1 + n);
    f[at] = static_cast<std::int64_t>(n);
    for (std::size_t i = 0; i != n; ++i) // a few ASNs: copied one by one, not by a call
        f[at + 1 + i] = asns[i];
    if (f.size() >= batchSize)
        handOverBatch();
}

void recordBatches(TableThread &t)
{
    for (;;) {
        std::vector<std::int64_t> batch;
        {
            std::unique_lock<std::mutex> hold(t.lock);
            t.changed.wait(hold, [&] { return t.closed || !t.full.empty(); });
            if (t.full.empty())
                return;
            batch = std::move(t.full.front());
            t.full.pop_front();
            t.changed.notify_all();
        }
        try {
            for (std::size_t at = 0; at < batch.size() && !t.failed;) {
                const std::size_t n = static_cast<std::size_t>(batch[at]);
                recordTaken(batch.data() + at + 1, n);
                at += 1 + n;
            }
        } catch (const std::bad_alloc &) {
            t.failed = true; // said by endTable; the batches still to come are taken and dropped
        }
        batch.clear();
        std::lock_guard<std::mutex> hold(t.lock);
        if (t.spare.size() < t.spare.capacity())
            t.spare.push_back(std::move(batch)); // never a failure here
    }
}

// Gives the table a thread of its own for the routes of one input, if
// threads may be used; endTable waits until every path is recorded.
void startTable(bool threads)
{
    if (!threads)
        return;
    table = new TableThread;
    table->spare.reserve(batchesAhead + 2);
    table->thread = std::thread(recordBatches, std::ref(*table));
    takePath = queuePath;
}

void endTable()
{
    if (table == nullptr)
        return;
    if (!table->filling.empty())
        handOverBatch();
    {
        std::lock_guard<std::mutex> hold(table->lock);
        table->closed = true;
        table->changed.notify_all();
    }
    table->thread.join();
    const bool failed = table->failed;
    delete table;
    table = nullptr;
    takePath = recordTaken;
    if (failed)
        throw std::bad_alloc();
}

// Reads the routes of the MRT dump IN into the table. False, with IN.error
// set or the damage said, if it cannot be read whole or is damaged.
bool readDump(Input &in, const Settings &settings)
{
    MRTState state;
    // With threads, the records of a dump read as it is are decoded on
    // every one, in no set order. Decompressing takes a core of its own,
    // and more threads would only slow it down: the table gets the other.
    const unsigned workers = in.decoders.empty() ? settings.threads : 1;
    RouteOutput out{nullptr, takePath, nullptr};
    if (workers > 1)
        out = RouteOutput{nullptr, settings.transit ? noteTransitPath : notePath, passOnLinks};
    else
        startTable(settings.threads > 1);
    const bool ok = readMRT(in, state, settings.select, out, nullptr, workers);
    endTable();
    if (!ok)
        inputFailure(in);
    return reportMalformed(in, state) && ok;
}

// Reads the routes of the text route records of IN into the table.
bool readRecords(Input &in, const Settings &settings)
{
    const bool selecting = selects(settings.select);
    std::vector<std::int64_t> path;
    startTable(settings.threads > 1);
    const bool ok = forEachLine(
        in,
        [&](const char *begin, const char *end) {
            const std::string_view line(begin, end - begin);
            bool ipv6;
            if (selecting && !recordSelected(line, settings.select, ipv6))
                return;
            takeRecordPath(line, path);
            std::size_t n = path.size();
            if (settings.select.sanitize)
                n = sanitizedLength(path.data(), n);
            takePath(path.data(), n);
        },
        [] {});
    endTable();
    if (!ok)
        inputFailure(in);
    return ok;
}

// Reads the path lines of IN into the table.
bool readLines(Input &in, const Settings &settings, KeptLine &last)
{
    bool ok;
    if (settings.select.sanitize) {
        // Each line a path: repeats back to back taken once, then sanitized.
        std::vector<std::int64_t> path;
        ok = forEachLine(
            in,
            [&](const char *p, const char *end) {
                path.clear();
                ASN as;
                while ((p = readASN(p, end, as)) != nullptr)
                    if (path.empty() || path.back() != as)
                        path.push_back(as);
                recordTaken(path.data(), sanitizedLength(path.data(), path.size()));
            },
            [] {});
    } else if (settings.transit) {
        ok = forEachLine(in, [&](const char *begin, const char *end) { readTransitLine(begin, end); }, [] {});
    } else if (settings.threads > 1) {
        // The lines may be read in any order: on every thread at once.
        ok = forEachLineOnThreads(in, settings.threads, notePathLine, passOnLinks);
    } else {
        ok = forEachLine(in, [&](const char *begin, const char *end) { readPathLine(begin, end, last); }, [] {});
    }
    if (!ok)
        inputFailure(in);
    return ok;
}

// Reads the operand NAME into the table: an MRT dump, text route records
// (a first line that begins with a letter) or path lines. False, having
// said why, if it cannot be read whole.
bool readOperand(const std::string &name, const Settings &settings, KeptLine &last)
{
    Input in;
    bool ok = openInput(in, name, true);
    if (!ok) {
        inputFailure(in);
    } else if (in.content == Content::MRT) {
        ok = readDump(in, settings);
    } else {
        const int first = firstLineByte(in);
        if (first == -2) {
            inputFailure(in);
            ok = false;
        } else if (std::isalpha(first)) {
            ok = readRecords(in, settings);
        } else if (selects(settings.select)) {
            in.error = "AS path lines: choosing routes by family, peer or time needs routes (an MRT dump or "
                       "text route records)";
            inputFailure(in);
            ok = false;
        } else {
            ok = readLines(in, settings, last);
        }
    }
    closeInput(in);
    return ok;
}

int run(int argc, char **argv)
{
    std::vector<option> longOptions = {
        {"top", required_argument, nullptr, 'n'},
        {"links", no_argument, nullptr, optionLinks},
        {"transit", no_argument, nullptr, optionTransit},
        {"help", no_argument, nullptr, optionHelp},
        {"version", no_argument, nullptr, optionVersion},
    };
    addSelectionOptions(longOptions);
    addInputOptions(longOptions);
    longOptions.push_back({nullptr, 0, nullptr, 0});
    Settings settings;
    std::size_t top = reportSize;
    bool links = false, topGiven = false;
    InputOptions input;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":n:46j:", longOptions.data(), nullptr)) != -1;) {
        if (selectionOption(c, optarg, settings.select) || inputOption(c, optarg, input))
            continue;
        switch (c) {
        case 'n':
            top = topValue(optarg);
            topGiven = true;
            break;
        case optionTransit:
            settings.transit = true;
            break;
        case optionLinks:
            links = true;
            break;
        case optionHelp:
            printAndExit(usageText);
        case optionVersion:
            printVersion();
        default:
            badOption(c, argv);
        }
    }
    settings.threads = input.threads != 0 ? input.threads : usableCores();
    setInputThreads(settings.threads);
    const bool transit = settings.transit;
    if (transit)
        takePath = recordTaken = recordTransitPath;
    if (links && topGiven)
        usageError("options '--links' and '-n' cannot be given together: --links writes every link");
    adviseHugePages();
    asindex.reserve(1 << 17); // a full table holds some 80,000 ASes
    KeptLine last;
    for (const std::string &name : operandsOf(argc, argv, input.files0))
        if (!readOperand(name, settings, last))
            return 1; // a ranking that misses an input is wrong: none
    compactAll();
    std::string out;
    if (links)
        transit ? appendTransitLinks(out) : appendLinks(out);
    else
        appendReport(out, top);
    writeOut(out.data(), out.size());
    // The table dies with the process: freeing its lists one by one would
    // only cost time (seconds, for millions of ASes).
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    return runReportingMemory(run, argc, argv);
}
