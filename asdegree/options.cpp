/*
 * Reads asdegree's command line into an Options value and checks it. A getopt_long loop walks a
 * table of asdegree's own long options plus the common, selection and input ones. Each code is
 * first offered to the selection and input handlers, and what they do not take goes to takeOption.
 * Given notes the options whose mere presence matters when they are combined. checkOptions then
 * rejects bad combinations and derives the thread count and the progress flag, so it must run only
 * once every option has been read.
 */
#include "options.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "asn.h"
#include "net.h"
#include "platform.h"
#include "progress.h"
#include "selection_options.h"

namespace {

// Passed to endOptions for any code takeOption does not handle itself; the defaults and limits it
// states (top 10, downloads 4 and at most 64, full-feed 0.85, min-peers up to 1000) are kept in
// the code below and in Options.
const char usageText[] =
    "Usage: asdegree [OPTION]... [FILE]...\n"
    "Print the ASes with the most distinct neighbours in the FILEs, \"ASN: degree\",\n"
    "best first, ties to the smaller ASN.\n"
    "\n"
    "A FILE holds AS path lines, as aspaths writes them: every two numbers next to\n"
    "each other on a line are neighbours. Or it holds routes, as aspaths reads\n"
    "them (MRT dumps, or text route records: a line among the first 64 KiB holds a\n"
    "'|'; a line without a path field is then no route), ranked as 'aspaths FILE |\n"
    "asdegree' ranks them. The FILEs may be compressed with gzip, bzip2, xz or\n"
    "zstd, and are read in order; with no FILE, or when FILE is -, standard input.\n"
    "A FILE may be an http:// or https:// URL, read as it downloads; a connection\n"
    "that drops is resumed where it stopped, 3 times at the most.\n"
    "A FILE named *.gz, *.bz2, *.xz or *.zst must hold that compression's data,\n"
    "and such a FILE or *.mrt must not be empty. A FILE that cannot be read, is\n"
    "damaged or is not route data gives no report.\n"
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
    "      --format=FORM  text (\"ASN: degree\", the default), csv (a header, then\n"
    "                 rank,asn,degree) or json (an array of objects of those keys);\n"
    "                 transit_degree for degree with --transit\n"
    "      --ties=HOW  the rank of equal degrees in csv and json: distinct (the\n"
    "                 default: 1, 2, 3, 4) or shared (1, 2, 2, 4); the order of\n"
    "                 rows is the same either way, ties to the smaller ASN\n"
    "      --names=FILE  add each AS's name and country: FILE is CAIDA's\n"
    "                 AS-to-organization file (as-org2info.txt, compressed or\n"
    "                 not), or lines of an ASN and a name; in text, after the\n"
    "                 degree; in csv and json, the columns name and country\n"
    "      --each-family  the IPv4 and the IPv6 ranking from one read, each on\n"
    "                 its own (a family column first, or under # IPv4, # IPv6)\n"
    "      --files0-from=F  read the FILEs named in F, each ended by a NUL byte\n"
    "                 (find -print0); F - is standard input\n"
    "      --full-feed[=F]  only the routes of the sessions (peer AS and address)\n"
    "                 that gave a full table: in each FILE, in each family, at\n"
    "                 least F (default 0.85) of the prefixes in the RIB records\n"
    "                 of the session that gave most; a FILE without RIB records\n"
    "                 is an error\n"
    "      --min-peers=K  a link counts only if the paths of K distinct peer ASes\n"
    "                 hold it; with --links, each link with the peers that saw\n"
    "                 it, \"A B @P1,P2\", K at most, which merge the same way\n"
    "      --by=STEP  one ranking for each bucket of time of STEP, UTC: 8h\n"
    "                 (from 00:00, 08:00, 16:00; any hours that divide a day),\n"
    "                 1d, 1w (from Monday), 1mo (or any months that divide a\n"
    "                 year), 1y; each FILE goes to the bucket of its first\n"
    "                 record's time, and each bucket is ranked as a run over its\n"
    "                 FILEs alone ranks it; text lines begin with the bucket\n"
    "                 (\"2026-12 ASN: degree\"), csv and json add a time; with\n"
    "                 --links, \"BUCKET A B\" lines, which asdegree --by merges\n"
    "                 bucket by bucket; path lines have no time: an error\n"
    "      --downloads=N  keep N of the URLs among the FILEs downloading at once\n"
    "                 (default 4), the next ones ahead of their turn, 8 MB of each\n"
    "                 in memory and the rest in a temporary file under TMPDIR; the\n"
    "                 output is the same for every N\n"
    "  -4, -6, --peer-as=ASN[,ASN]..., --not-peer-as=ASN[,ASN]...,\n"
    "      --peer-ip=ADDR[,ADDR]..., --not-peer-ip=ADDR[,ADDR]...,\n"
    "      --since=TIME, --until=TIME, --sanitize, --assigned=FILE[,FILE]...\n"
    "                 choose routes and sanitize paths as aspaths does (see\n"
    "                 aspaths --help); --sanitize works on path lines too, but\n"
    "                 removes loops only from whole paths, not from links\n"
    "  -j, --threads=N  use N threads (default, and 0: every core this process\n"
    "                 may use); the output is the same for every N\n"
    "      --stats    after each FILE, one line on standard error of what it held\n"
    "  -q, --quiet    no progress line (shown on a terminal for an input that\n"
    "                 takes more than a second)\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well; 1 if an input could not be read, was damaged\n"
    "or is not route data, or memory or writing failed; 2 for a wrong option.\n";

// The getopt_long values of asdegree's own long options.
enum AsdegreeOption {
    // The enumerators follow optionOwn one after another; takeOption tells options apart by these
    // values alone, so none may equal 'n' or 'q', which share its switch.
    optionLinks = optionOwn,
    optionTransit,
    optionStats,
    optionFormat,
    optionNames,
    optionEachFamily,
    optionDownloads,
    optionFullFeed,
    optionMinPeers,
    optionTies,
    optionBy,
};

// The value of -n: a whole number, 0 or more.
std::size_t topValue(const char *text)
{
    // wholeNumber is bounded by SIZE_MAX, so the cast below cannot truncate; 0 is accepted and
    // means every AS.
    std::uint64_t n;
    if (!wholeNumber(text, text + std::strlen(text), SIZE_MAX, n))
        usageError(std::string("invalid number of ASes: '") + text + "'");
    return static_cast<std::size_t>(n);
}

// The value TEXT of an option that counts WHAT, 1 to MOST.
std::size_t countValue(const char *text, std::uint64_t most, const char *what)
{
    // Zero is rejected along with out-of-range values: --downloads=0 or --downloads=65 both fail
    // with "(1 to 64)".
    std::uint64_t n;
    if (!wholeNumber(text, text + std::strlen(text), most, n) || n == 0)
        usageError(std::string("invalid number of ") + what + ": '" + text + "' (1 to " + std::to_string(most) + ")");
    return static_cast<std::size_t>(n);
}

// Options whose meaning depends on others, as given.
struct Given {
    // Set only by options that checkOptions must weigh against others; quiet also decides the
    // progress line, since -q changes no field of Options directly.
    bool top = false, quiet = false, format = false, ties = false;
};

// Takes the option C of getopt_long, with its value optarg, into O; a wrong
// one ends the program with a usage error.
void takeOption(int c, char **argv, Options &o, Given &given)
{
    // Every case only sets fields; whether options may go together is left to checkOptions, so
    // their order on the line does not matter.
    switch (c) {
    case 'n':
        o.top = topValue(optarg);
        given.top = true;
        break;
    case optionTransit:
        o.settings.transit = true;
        break;
    case optionLinks:
        o.links = true;
        break;
    case optionStats:
        o.settings.stats = true;
        break;
    case 'q':
        given.quiet = true;
        break;
    case optionFormat:
        if (!parseFormat(optarg, o.style.format))
            usageError(std::string("invalid format: '") + optarg + "' (text, csv or json)");
        // Only a non-text format counts as given, so --links --format=text passes checkOptions
        // while --links --format=csv is refused.
        given.format = o.style.format != Format::Text;
        break;
    case optionNames:
        o.namesFile = optarg;
        break;
    case optionTies:
        // Both words are checked before anything is set, so a wrong value ends the program with
        // style untouched; given.ties is set even for distinct, the default.
        if (std::strcmp(optarg, "shared") != 0 && std::strcmp(optarg, "distinct") != 0)
            usageError(std::string("invalid ties: '") + optarg + "' (distinct or shared)");
        o.style.sharedRanks = std::strcmp(optarg, "shared") == 0;
        given.ties = true;
        break;
    case optionEachFamily:
        o.settings.eachFamily = true;
        break;
    case optionDownloads:
        o.downloads = countValue(optarg, 64, "downloads");
        break;
    case optionFullFeed:
        o.fullFeed = true;
        // With optional_argument, a bare --full-feed leaves optarg null and o.share keeps its
        // default; only --full-feed=F is parsed.
        if (optarg != nullptr && !parseFeedShare(optarg, o.share))
            usageError(std::string("invalid share of the largest table: '") + optarg +
                       "' (a fraction above 0, at most 1, as 0.85)");
        break;
    case optionBy:
        // A step must both parse and tile the calendar; a step that parses but fails tilesCalendar
        // gets the same error, whose text lists the steps that tile.
        if (!parseStep(optarg, o.step) || !tilesCalendar(o.step))
            usageError(std::string("invalid step of --by: '") + optarg +
                       "' (hours that divide a day, 1d, 1w, months that divide a year, or years: 8h, 1mo, 1y)");
        o.by = true;
        break;
    case optionMinPeers:
        // 1 to 1000 here; the 0 that Options starts with means the option was not given, which
        // checkOptions relies on.
        o.minPeers = countValue(optarg, 1000, "peers");
        break;
    default:
        // Any other code, including getopt_long's own codes for unknown options or missing
        // arguments, is handed to endOptions with the usage text.
        endOptions(c, argv, usageText);
    }
}

// Ends the program with a usage error if O asks for what cannot be, or for
// two options that cannot go together; settles what follows from the rest.
void checkOptions(Options &o, const Given &given)
{
    // Shared checks first: the selection's own conflicts, then the network settings.
    if (const std::string wrong = selectionWrong(o.settings.select); !wrong.empty())
        usageError(wrong);
    if (const std::string wrong = netSettingsWrong(); !wrong.empty())
        usageError(wrong);
    // An explicit -j 0 and no -j both end up with usableCores().
    o.settings.threads = o.input.threads != 0 ? o.input.threads : usableCores();
    // A progress line is shown only when -q was not given and standard error is a terminal; piping
    // stderr turns it off too.
    o.settings.progress = !given.quiet && stderrIsTerminal();
    // --links writes mergeable path lines, so the four options below, which shape a ranking, are
    // refused with it.
    const bool links = o.links;
    if (links && given.top)
        usageError("options '--links' and '-n' cannot be given together: --links writes every link");
    if (links && given.format)
        usageError("options '--links' and '--format' cannot be given together: links are path lines, to merge");
    if (links && given.ties)
        usageError("options '--links' and '--ties' cannot be given together: links have no rank");
    if (links && o.namesFile != nullptr)
        usageError("options '--links' and '--names' cannot be given together: links are path lines, to merge");
    // o.minPeers is 0 only when --min-peers was not given, since countValue refuses 0.
    if (o.minPeers != 0 && o.settings.transit)
        usageError("options '--min-peers' and '--transit' cannot be given together: transit needs whole paths, "
                   "and --min-peers keeps links");
    // --each-family needs both families selected; with -4, select.ipv4 stays true and ipv6 does
    // not, so the message names "-4", and with -6 it names "-6"; --links is named first when both
    // apply.
    if (o.settings.eachFamily && (links || !o.settings.select.ipv4 || !o.settings.select.ipv6))
        usageError(std::string("options '--each-family' and '") + (links ? "--links" : o.settings.select.ipv4 ? "-4" : "-6") +
                   "' cannot be given together: --each-family ranks both families");
}

} // namespace

Options parseOptions(int argc, char **argv)
{
    // Long options mapped to 'n' and 'q' share the short options' cases in takeOption.
    std::vector<option> longOptions = {
        {"top", required_argument, nullptr, 'n'},
        {"links", no_argument, nullptr, optionLinks},
        {"transit", no_argument, nullptr, optionTransit},
        {"stats", no_argument, nullptr, optionStats},
        {"quiet", no_argument, nullptr, 'q'},
        {"format", required_argument, nullptr, optionFormat},
        {"names", required_argument, nullptr, optionNames},
        {"each-family", no_argument, nullptr, optionEachFamily},
        {"downloads", required_argument, nullptr, optionDownloads},
        {"full-feed", optional_argument, nullptr, optionFullFeed},
        {"min-peers", required_argument, nullptr, optionMinPeers},
        {"ties", required_argument, nullptr, optionTies},
        {"by", required_argument, nullptr, optionBy},
    };
    // The shared tables are appended after asdegree's own; their codes reach namedOption and
    // inputOption before takeOption.
    addCommonOptions(longOptions);
    addNamedOptions(longOptions, selectionOptions);
    addInputOptions(longOptions);
    // getopt_long needs an all-zero entry to end the table; it must come after every addition.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    Options o;
    Given given;
    // With opterr 0 getopt_long prints nothing itself; the leading ':' in the short string makes a
    // missing argument return ':' rather than '?', so endOptions can tell the two apart.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":n:46qj:", longOptions.data(), nullptr)) != -1;) {
        // A code the selection or input handlers take skips takeOption; -4, -6 and -j are expected
        // to be taken this way, as takeOption has no case for them.
        if (namedOption(c, optarg, selectionOptions,
                        [&](const std::string &name, const char *arg) {
                            return takeSelectionOption(name, arg, o.settings.select);
                        }) ||
            inputOption(c, optarg, o.input))
            continue;
        takeOption(c, argv, o, given);
    }
    // Done after the loop because conflicts such as --links with -n hold in either order.
    checkOptions(o, given);
    return o;
}
