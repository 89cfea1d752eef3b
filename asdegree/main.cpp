// asdegree: reads AS path lines and prints the ASes with the most distinct
// neighbours (ten unless asked for another number), "ASN: degree", best
// first, ties to the smaller ASN; or, with --links, every distinct link.
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adjacency.h"
#include "input.h"
#include "io.h"
#include "options.h"
#include "platform.h"
#include "ranker.h"

const char *programName = "asdegree";

namespace {

const char usageText[] =
    "Usage: asdegree [OPTION]... [FILE]...\n"
    "Print the ASes with the most distinct neighbours in the AS path lines of the\n"
    "FILEs, \"ASN: degree\", best first, ties to the smaller ASN.\n"
    "\n"
    "Every two numbers next to each other on a line are neighbours. The FILEs may\n"
    "be gzip'd or bzip2'd, and are read in order; with no FILE, or when FILE is -,\n"
    "standard input. A FILE that cannot be read gives no report.\n"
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
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well; 1 if an input could not be read, or memory\n"
    "or writing failed; 2 for a wrong option.\n";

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

// Reads the path lines of the operand NAME into the table. False, having
// said why, if it cannot be read whole.
bool readOperand(const std::string &name, KeptLine &last, bool transit)
{
    Input in;
    bool ok = openInput(in, name, true);
    if (ok && in.content == Content::MRT) {
        in.error = "an MRT dump: asdegree reads AS path lines (aspaths makes them)";
        ok = false;
    }
    if (ok && transit)
        ok = forEachLine(in, [&](const char *begin, const char *end) { readTransitLine(begin, end); }, [] {});
    else if (ok)
        ok = forEachLine(in, [&](const char *begin, const char *end) { readPathLine(begin, end, last); }, [] {});
    if (!ok)
        inputFailure(in);
    closeInput(in);
    return ok;
}

int run(int argc, char **argv)
{
    static const option longOptions[] = {
        {"top", required_argument, nullptr, 'n'},
        {"links", no_argument, nullptr, optionLinks},
        {"transit", no_argument, nullptr, optionTransit},
        {"files0-from", required_argument, nullptr, optionFiles0From},
        {"help", no_argument, nullptr, optionHelp},
        {"version", no_argument, nullptr, optionVersion},
        {nullptr, 0, nullptr, 0},
    };
    std::size_t top = reportSize;
    bool links = false, transit = false, topGiven = false;
    const char *files0 = nullptr;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":n:", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'n':
            top = topValue(optarg);
            topGiven = true;
            break;
        case optionTransit:
            transit = true;
            break;
        case optionFiles0From:
            files0 = optarg;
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
    if (links && topGiven)
        usageError("options '--links' and '-n' cannot be given together: --links writes every link");
    adviseHugePages();
    asindex.reserve(1 << 17); // a full table holds some 80,000 ASes
    KeptLine last;
    for (const std::string &name : operandsOf(argc, argv, files0))
        if (!readOperand(name, last, transit))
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
