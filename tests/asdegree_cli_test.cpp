// asdegree end to end: path lines in, the exact report out.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mrt_sample.h"
#include "run.h"
#include "select_sample.h"

namespace {

struct Case {
    const char *name;
    std::string input;
    std::string report;
    std::string err = ""; // warnings on standard error; the report and status stay
};

std::string numbers(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += std::to_string(i) + ' ';
    return s;
}

TEST(Asdegree, Reports)
{
    const Case cases[] = {
        {"pairs span no lines", "1 2 3\n3 4\n", "2: 2\n3: 2\n1: 1\n4: 1\n"},
        {"a neighbour counts once", "1 2\n2 1\n1 2\n", "1: 1\n2: 1\n"},
        {"own neighbour", "8 8\n", "8: 1\n"},
        {"own neighbour and another", "8 8 9\n", "8: 2\n9: 1\n"},
        {"a letter token ends the line", "1 2 x 3\n", "1: 1\n2: 1\n", "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line 1\n"},
        {"a line starting with a letter", "x 1 2\n", "", "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line 1\n"},
        {"a number glued to a letter", "1 2 5x 3\n", "2: 2\n1: 1\n5: 1\n", "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line 1\n"},
        {"out of range ends the line", "1 2 2147483648 4\n", "1: 1\n2: 1\n"},
        {"signed ties", "-1 5 7\n", "5: 2\n-1: 1\n7: 1\n"},
        {"ten of twelve", numbers(1, 12) + "1\n",
         "1: 2\n2: 2\n3: 2\n4: 2\n5: 2\n6: 2\n7: 2\n8: 2\n9: 2\n10: 2\n"},
        {"one number", "5\n", ""},
        {"empty input", "", ""},
        {"only newlines", "\n\n\n\n", ""},
        {"only white space", " \t \r\n\v\f\n", ""},
        {"empty line between", "1 2\n\n2 3\n", "2: 2\n1: 1\n3: 1\n"},
        {"no final newline", "1 2\n2 3", "2: 2\n1: 1\n3: 1\n",
         "asdegree: standard input: warning: the last line has no newline; the input may be cut short\n"},
        {"carriage returns", "1 2\r\n2 3\r\n", "2: 2\n1: 1\n3: 1\n"},
        {"tabs and signs", "\t+1\t\t-2  0003\n", "-2: 2\n1: 1\n3: 1\n"},
        // Past the first 64 KiB, where binary input is told from text.
        {"NUL ends the line", std::string(65536, '\n') + std::string("1 2\0 3\n4 5\n", 11), "1: 1\n2: 1\n4: 1\n5: 1\n",
         "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line 65537\n"},
        {"32-bit limits", "2147483647 -2147483648 00000000000000002147483647\n",
         "-2147483648: 1\n2147483647: 1\n"},
        {"AS 0", "0 1\n", "0: 1\n1: 1\n"},
        // Lines that end alike, and lines that only seem to.
        {"lines ending alike", "1 2 3 4\n5 3 4\n6 3 4\n", "3: 4\n2: 2\n1: 1\n4: 1\n5: 1\n6: 1\n"},
        {"a tail after a line read in part", "1 2 x 3 4\n5 3 4\n", "3: 2\n1: 1\n2: 1\n4: 1\n5: 1\n", "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line 1\n"},
        {"a tail from inside a number", "12 3\n2 3\n", "3: 2\n2: 1\n12: 1\n"},
        {"a line again, then longer", "7 8 9\n7 8 9\n6 7 8 9\n", "7: 2\n8: 2\n6: 1\n9: 1\n"},
        {"a tail after a blank line", "1 2 3\n\n4 2 3\n", "2: 3\n1: 1\n3: 1\n4: 1\n"},
    };
    for (const Case &c : cases) {
        RunResult r = runTool(ASDEGREE_BIN, c.input);
        EXPECT_EQ(r.out, c.report) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(Asdegree, HubWithManyNeighbours)
{
    // AS 1 meets 12,000 distinct neighbours, each many times over.
    std::string input;
    for (int round = 0; round < 5; ++round)
        for (int i = 2; i <= 12001; ++i)
            input += "1 " + std::to_string(i * 7 % 12000 + 2) + " 100000\n";
    RunResult r = runTool(ASDEGREE_BIN, input);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "1: 12000\n100000: 12000\n");
}

#ifndef ASPATHS_SANITIZED // the sanitizers need far more address space
// Less address space than the heap asdegree would like to reserve: it must
// do without, and still count right.
TEST(Asdegree, WorksUnderAddressSpaceLimit)
{
    const RunResult r = runShell("ulimit -v 200000; printf '1 2 3\\n3 4\\n' | " ASDEGREE_BIN);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2: 2\n3: 2\n1: 1\n4: 1\n");
}
#endif

// What a user can type: operands, options, and the status and messages each
// gives. "@A" and "@B" stand for files of path lines, "@Z" for A gzip'd,
// "@M" for an MRT dump.
TEST(Asdegree, Arguments)
{
    const std::string a = tempPath("a"), b = tempPath("b"), z = tempPath("z.gz"), m = tempPath("m");
    writeFile(a, "1 2 3\n");
    writeFile(b, "3 4\n5 5\n");
    ASSERT_EQ(runShell("gzip -c " + a + " > " + z + " && printf 'gY6\\340\\0\\20\\0\\0\\0\\0\\0\\0' > " + m).status, 0);
    const std::string top = "2: 2\n3: 2\n1: 1\n4: 1\n5: 1\n", tryHelp = "Try 'asdegree --help' for more information.\n";
    const std::vector<ArgCase> cases = {
        {{}, "1 2\n", "1: 1\n2: 1\n", "", 0},
        {{"@A", "@B"}, "", top, "", 0},
        {{"@A", "-", "@B"}, "2 3 4\n", top, "", 0},
        {{"@Z", "-"}, "3 4\n", "2: 2\n3: 2\n1: 1\n4: 1\n", "", 0},
        {{"-n", "2", "@A", "-"}, "2 3 4\n", "2: 2\n3: 2\n", "", 0},
        {{"--top=1", "-"}, "5 6\n", "5: 1\n", "", 0},
        {{"-n0", "-"}, "2 3 4\n1 2\n5 5 3\n", "3: 3\n2: 2\n5: 2\n1: 1\n4: 1\n", "", 0},
        {{"-n", "0"}, "", "", "", 0},
        {{"--links", "@A", "@B"}, "", "1 2\n2 3\n3 4\n5 5\n", "", 0},
        {{"--links", "-n", "1"}, "9 -1 9\n", "", "asdegree: options '--links' and '-n' cannot be given together: --links writes every link\n" + tryHelp, 2},
        {{"--transit", "--links", "--top=3"}, "", "", "asdegree: options '--links' and '-n' cannot be given together: --links writes every link\n" + tryHelp, 2},
        {{"--transit", "--links"}, "9 -1 9\n1 2 3\n", "9 -1 9\n1 2 1\n3 2 3\n", "", 0},
        {{"--", "-n"}, "", "", "asdegree: -n: No such file or directory\n", 1},
        // A file that cannot be read: no report at all.
        {{"@A", "/nonexistent", "@B"}, "", "", "asdegree: /nonexistent: No such file or directory\n", 1},
        {{"@A", "/"}, "", "", "asdegree: /: Is a directory\n", 1},
        // An MRT dump of a state change alone: no route, no line, and a word of what it held.
        {{"@M"}, "", "", "asdegree: @M: warning: no route in it: 1 state change\n", 0},
        {{"--version"}, "", "asdegree (aspaths) " ASPATHS_VERSION "\n", "", 0},
        {{"-n", "-1"}, "", "", "asdegree: invalid number of ASes: '-1'\n" + tryHelp, 2},
        {{"-n", "1x"}, "", "", "asdegree: invalid number of ASes: '1x'\n" + tryHelp, 2},
        {{"--top="}, "", "", "asdegree: invalid number of ASes: ''\n" + tryHelp, 2},
        {{"-n", "99999999999999999999999"}, "", "", "asdegree: invalid number of ASes: '99999999999999999999999'\n" + tryHelp, 2},
        {{"-n"}, "", "", "asdegree: option requires an argument -- 'n'\n" + tryHelp, 2},
        {{"--top"}, "", "", "asdegree: option '--top' requires an argument\n" + tryHelp, 2},
        {{"--bogus"}, "", "", "asdegree: unrecognized option '--bogus'\n" + tryHelp, 2},
        {{"-x", "@A"}, "", "", "asdegree: invalid option -- 'x'\n" + tryHelp, 2},
        {{"--links=1"}, "", "", "asdegree: option '--links' doesn't allow an argument\n" + tryHelp, 2},
        // Threads: 0 to 1024.
        {{"-j", "1024"}, "1 2\n", "1: 1\n2: 1\n", "", 0},
        {{"--threads=1025"}, "1 2\n", "", "asdegree: invalid number of threads: '1025' (0 to 1024; 0 for every core)\n" + tryHelp, 2},
        // Names from a list, each ended by a NUL; a list that names nothing,
        // or a name that cannot be read: no report.
        {{"--files0-from=-"}, std::string("@A") + '\0' + "@B", top, "", 0},
        {{"--files0-from=-"}, std::string("@A") + '\0' + "@B" + '\0', top, "", 0},
        {{"--files0-from=@L"}, "", top, "", 0},
        {{"--files0-from=-"}, "", "", "asdegree: standard input: no file name in it, so nothing to read\n", 1},
        {{"--files0-from=-"}, std::string("@A") + '\0' + "/nonexistent", "", "asdegree: /nonexistent: No such file or directory\n", 1},
        {{"--files0-from=-"}, std::string("@A") + '\0' + '\0' + "@B", "", "asdegree: standard input:2: invalid zero-length file name\n", 1},
        {{"--files0-from=-"}, std::string("@A") + '\0' + "-", "",
         "asdegree: standard input:2: when reading file names from standard input, no file name of '-' allowed\n", 1},
        {{"--files0-from=/nonexistent"}, "", "", "asdegree: /nonexistent: No such file or directory\n", 1},
        {{"--files0-from=@L", "@A"}, "", "",
         "asdegree: extra operand '@A'\nfile operands cannot be combined with --files0-from\n" + tryHelp, 2},
    };
    const std::string list = tempPath("list");
    writeFile(list, a + std::string(1, '\0') + b);
    expectArguments(ASDEGREE_BIN, cases, {{"@A", a}, {"@B", b}, {"@Z", z}, {"@M", m}, {"@L", list}});
    removeFile(list);
    const RunResult help = runArgs(ASDEGREE_BIN, {"--help", "--bogus"});
    EXPECT_EQ(help.out.rfind("Usage: asdegree [OPTION]... [FILE]...\n", 0), 0u);
    EXPECT_EQ(help.status, 0);
    for (const std::string &f : {a, b, z, m})
        removeFile(f);
}

// Every AS reported, from a table of many: in time that does not grow with
// the square of the ASes, and the same order as the ten best.
TEST(Asdegree, EveryASOfAManyASTable)
{
    std::string input;
    for (int i = 1; i <= 100000; ++i)
        input += std::to_string(i) + ' ' + std::to_string(i % 997 + 1) + '\n';
    const RunResult all = runArgs(ASDEGREE_BIN, {"-n", "0"}, input);
    const RunResult ten = runArgs(ASDEGREE_BIN, {}, input);
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 100000);
    EXPECT_EQ(all.out.compare(0, ten.out.size(), ten.out), 0);
    // Best first, ties to the smaller ASN, all the way down.
    long lastDegree = 1L << 40, lastAS = 0;
    std::istringstream lines(all.out);
    for (long as, degree; lines >> as && lines.ignore(1) >> degree;) {
        EXPECT_TRUE(degree < lastDegree || (degree == lastDegree && as > lastAS)) << as;
        lastDegree = degree, lastAS = as;
    }
}

// The links of several inputs, read together, rank as the inputs do.
TEST(Asdegree, LinksMergeToTheSameReport)
{
    std::string all;
    for (int i = 0; i < 3000; ++i)
        all += std::to_string(i % 50) + ' ' + std::to_string(i * 7 % 61) + ' ' + std::to_string(-(i % 13)) + ' ' +
               std::to_string(i % 50) + '\n';
    const std::size_t half = all.find('\n', all.size() / 2) + 1;
    for (const std::string mode : {"", "--transit"}) {
        auto with = [&](std::vector<std::string> args) {
            if (!mode.empty())
                args.insert(args.begin(), mode);
            return args;
        };
        const RunResult first = runArgs(ASDEGREE_BIN, with({"--links"}), all.substr(0, half));
        const RunResult second = runArgs(ASDEGREE_BIN, with({"--links"}), all.substr(half));
        for (const char *top : {"10", "0"}) {
            const RunResult whole = runArgs(ASDEGREE_BIN, with({"-n", top}), all);
            const RunResult merged = runArgs(ASDEGREE_BIN, with({"-n", top}), first.out + second.out);
            EXPECT_EQ(merged.out, whole.out) << mode << " -n " << top;
            EXPECT_NE(whole.out, "") << mode;
        }
        // The links of the links are the links: merging is a fixed point.
        EXPECT_EQ(runArgs(ASDEGREE_BIN, with({"--links"}), first.out + second.out).out,
                  runArgs(ASDEGREE_BIN, with({"--links"}), all).out)
            << mode;
    }
}

// The reduce of many dumps: thousands of link files through one list.
TEST(Asdegree, ThousandsOfFilesFromAList)
{
    const std::string folder = tempPath("many");
    ASSERT_EQ(runShell("mkdir -p " + folder).status, 0);
    std::string list, all;
    for (int i = 0; i != 3000; ++i) {
        const std::string name = folder + "/links " + std::to_string(i);
        const std::string lines = std::to_string(i) + " " + std::to_string(i / 3) + "\n" + std::to_string(i % 7) + " 7\n";
        writeFile(name, lines);
        list += name + '\0';
        all += lines;
    }
    writeFile(folder + ".list", list);
    for (const char *top : {"10", "0"}) {
        const RunResult merged = runArgs(ASDEGREE_BIN, {"--files0-from=" + folder + ".list", "-n", top});
        EXPECT_EQ(merged.out, runArgs(ASDEGREE_BIN, {"-n", top}, all).out) << top;
        EXPECT_EQ(merged.status, 0);
    }
    EXPECT_EQ(runShell("rm -r " + folder + " " + folder + ".list").status, 0);
}

// Dumps and text route records, read directly: the report of aspaths |
// asdegree, whatever the options; damaged input gets no report.
TEST(Asdegree, ReadsRoutesAsThePipeDoes)
{
    std::vector<std::string> files;
    for (const char *kind : {"rib", "tabledump", "updates", "old"}) {
        files.push_back(tempPath(kind));
        writeFile(files.back(), mrtSample(kind));
    }
    files.push_back(tempPath("select"));
    writeFile(files.back(), selection::dump());
    files.push_back(tempPath("text"));
    writeFile(files.back(), selection::text() + "TABLE_DUMP2_AP|1|B|10.0.15.1|65015|10.0.10.0/24|36|65015 65014|IGP\n");
    files.push_back(tempPath("all.gz"));
    ASSERT_EQ(runShell("cat " + files[0] + " " + files[2] + " | gzip -c > " + files.back()).status, 0);
    const std::vector<std::vector<std::string>> choices = {
        {}, {"-4"}, {"-6", "--sanitize"}, {"--sanitize"}, {"--peer-as=3356"}, {"--since=2000"}};
    const std::vector<std::vector<std::string>> modes = {{}, {"-n", "0"}, {"--links"}, {"--transit", "-n", "0"}};
    for (const std::string &file : files)
        for (const auto &choice : choices)
            for (const auto &mode : modes) {
                std::string options, report;
                for (const std::string &o : choice)
                    options += " " + o;
                for (const std::string &m : mode)
                    report += " " + m;
                const RunResult pipe = runShell(ASPATHS_BIN + options + " " + file + " | " ASDEGREE_BIN + report);
                std::vector<std::string> args = choice;
                args.insert(args.end(), mode.begin(), mode.end());
                args.push_back(file);
                const RunResult direct = runArgs(ASDEGREE_BIN, args);
                EXPECT_EQ(direct.out, pipe.out) << file << options << report;
                EXPECT_EQ(direct.status, 0) << file << options << report;
            }
    // Damaged: the message aspaths gives, and no report.
    const std::string damaged = tempPath("damaged");
    writeFile(damaged, mrtSample("updates").substr(0, 300));
    const RunResult cut = runArgs(ASDEGREE_BIN, {damaged});
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err.rfind("asdegree: " + damaged + ": cut short: the input ends inside the MRT record at byte ", 0), 0u)
        << cut.err;
    EXPECT_EQ(cut.status, 1);
    // Path lines: a choice of routes needs routes; sanitizing works on them.
    const RunResult lines = runArgs(ASDEGREE_BIN, {"-4"}, "1 2 3\n");
    EXPECT_EQ(lines.out, "");
    EXPECT_EQ(lines.err, "asdegree: standard input: AS path lines: choosing routes by family, peer or time needs "
                         "routes (an MRT dump or text route records)\n");
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--sanitize"}, "1 2 1\n3 3 4 64512 5\n").out, "3: 1\n4: 1\n");
    for (const std::string &file : files)
        removeFile(file);
    removeFile(damaged);
}

// Transit degree: the distinct ASes an AS stands between.
TEST(Asdegree, TransitDegree)
{
    const struct {
        const char *name, *input, *report;
    } cases[] = {
        {"there and back", "1 2 1\n", "2: 1\n"},
        {"two ASes: no transit", "1 2\n3 4\n", ""},
        {"one AS", "7\n", ""},
        {"a chain", "1 2 3 4\n", "2: 2\n3: 2\n"},
        {"repeats back to back count once", "1 1 2 2 2 3 3\n", "2: 2\n"},
        {"a repeat is not a neighbour of itself", "5 5 5\n", ""},
        {"distinct across lines", "1 2 3\n3 2 1\n4 2 1\n", "2: 3\n"},
        {"ends never count", "10 20 30\n30 40\n", "20: 2\n"},
        {"ties to the smaller ASN", "9 8 7 6\n", "7: 2\n8: 2\n"},
        {"negative ASNs sort first", "1 -2 3\n1 -1 3\n", "-2: 2\n-1: 2\n"},
        {"reading stops where a number cannot be read", "1 2 x 3 4\n", ""},
    };
    for (const auto &c : cases) {
        const RunResult r = runArgs(ASDEGREE_BIN, {"--transit"}, c.input);
        EXPECT_EQ(r.out, c.report) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
    // A hub standing between many: the same discipline as node degree.
    std::string hub;
    for (int i = 1; i <= 20000; ++i)
        hub += std::to_string(i) + " 0 " + std::to_string(i + 1) + "\n";
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--transit", "-n", "1"}, hub).out, "0: 20001\n");
}

} // namespace

namespace {

// Text route records are told by their records, not by their first line:
// a log line, a header or a comment above them changes nothing, and a line
// among them without a path field gives nothing; but a path line among
// them is an error, with no report.
TEST(Asdegree, RouteRecordsBelowOtherLines)
{
    const std::string records = "TABLE_DUMP2|1400803200|B|147.28.7.1|3130|1.0.0.0/24|3130 2914 15169|IGP\n"
                                "TABLE_DUMP2|1400803200|B|147.28.7.2|3130|1.0.4.0/24|3130 1239 4826 38803|IGP\n";
    const std::string report = runShell("printf '%s' '" + records + "' | " ASPATHS_BIN " | " ASDEGREE_BIN).out;
    ASSERT_EQ(report, "1239: 2\n2914: 2\n3130: 2\n4826: 2\n15169: 1\n38803: 1\n");
    const struct {
        const char *name;
        std::string above;
        const char *counts; // of --stats
        std::string said;   // after them: the warning, or the error
    } cases[] = {
        {"bgpdump's log line", "2014-05-23 00:00:01 [info] logging to syslog\n",
         "4 lines, 2 routes ranked, 2 not route records, 0 not selected; lines 2 read, 0 passed over, 2 unreadable",
         "warning: 2 unreadable lines, the first at line 1: neither a route record nor a path line "
         "(\"2014-05-23 00:00:01 [info] loggi\xE2\x80\xA6\")"},
        // Six "|", but no record type: no route record.
        {"a CSV header", "type|time|flag|peer_ip|peer_as|prefix|as_path|origin\n",
         "4 lines, 3 routes ranked, 1 not route records, 0 not selected; lines 2 read, 0 passed over, 2 unreadable",
         "warning: 2 unreadable lines, the first at line 1: no record type (\"type\")"},
        {"a comment", "# rib.20140523.0000.bz2, 13 and 14 May\n",
         "4 lines, 2 routes ranked, 2 not route records, 0 not selected; lines 2 read, 0 passed over, 2 unreadable",
         "warning: 2 unreadable lines, the first at line 1: neither a route record nor a path line "
         "(\"# rib.20140523.0000.bz2, 13 and \xE2\x80\xA6\")"},
        {"a line of numbers", "-13 -12 0 1\n",
         "4 lines, 2 routes ranked, 2 not route records, 0 not selected; lines 2 read, 0 passed over, 2 unreadable",
         "line 1: a path line among route records"},
        {"64 KiB of numbers", std::string(65000 / 8, ' ') + "\n" + std::string(65000 - 65000 / 8 - 1, '7') + "\n",
         "5 lines, 2 routes ranked, 3 not route records, 0 not selected; lines 2 read, 0 passed over, 3 unreadable",
         "line 2: a path line among route records"},
    };
    for (const auto &c : cases) {
        const std::string file = tempPath("above");
        writeFile(file, c.above + records + "not a route\n");
        const RunResult r = runArgs(ASDEGREE_BIN, {"--stats", file});
        const bool refused = c.said.compare(0, 8, "warning:") != 0;
        EXPECT_EQ(r.out, refused ? "" : report) << c.name;
        EXPECT_EQ(r.err, "asdegree: " + file + ": text: " + c.counts + "\nasdegree: " + file + ": " + c.said + "\n")
            << c.name;
        EXPECT_EQ(r.status, refused ? 1 : 0) << c.name;
        removeFile(file);
    }
    // Past the first 64 KiB, a record does not make path lines records: it
    // stands among them, and is refused.
    const std::string late = std::string(70000, '\n') + "TABLE_DUMP2|1|B|1.2.3.4|5|10.0.0.0/8|1 2|IGP\n";
    const RunResult r = runTool(ASDEGREE_BIN, "1 2\n" + late);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "asdegree: standard input: line 70002: a route record among path lines\n");
    EXPECT_EQ(r.status, 1);
    // More than 64 KiB of path lines, then a route record, however long
    // its first field and wherever the "|" stands: still an error. A "|"
    // behind no record type is text that is no AS number.
    std::string paths;
    while (paths.size() < 70000)
        paths += "3130 2914 15169 38803 4826 1239\n";
    const std::string number = std::to_string(std::count(paths.begin(), paths.end(), '\n') + 1);
    for (const std::string record : {"TABLE_DUMP2|1|B|1.2.3.4|5|10.0.0.0/8|1 2|IGP\n", "BGP4MP_ET|1|A|1.2.3.4|5|10.0.0.0/8|1 2|\n"}) {
        const RunResult t = runTool(ASDEGREE_BIN, paths + record);
        EXPECT_EQ(t.err, "asdegree: standard input: line " + number + ": a route record among path lines\n");
        EXPECT_EQ(t.status, 1);
    }
    const RunResult j = runTool(ASDEGREE_BIN, paths + "1 2|3|4|5|6|7|8\n");
    EXPECT_EQ(j.err, "asdegree: standard input: warning: 1 path lines hold text that is no AS number, the first at line " +
                         number + "\n");
    EXPECT_EQ(j.status, 0);
}

// --each-family ranks each family as -4 and -6 rank it alone, on any number
// of threads, from a dump (raw and gzip'd) and from its text; a family with
// no route is warned of as -6 warns of it.
TEST(Asdegree, EachFamilyAsTwoRuns)
{
    const std::string dump = tempPath("families.mrt"), gz = tempPath("families.gz"), text = tempPath("families.txt");
    ASSERT_EQ(runShell(std::string(GEN_ROUTES_BIN) + " --records 20000 --seed 7 --mrt > " + dump + " && gzip -c " +
                       dump + " > " + gz + " && " + GEN_ROUTES_BIN + " --records 20000 --seed 7 > " + text)
                  .status,
              0);
    for (const std::string &file : {dump, gz, text}) {
        const std::string four = runArgs(ASDEGREE_BIN, {"-n0", "-4", file}).out,
                          six = runArgs(ASDEGREE_BIN, {"-n0", "-6", file}).out;
        ASSERT_NE(four, "");
        ASSERT_NE(six, "");
        for (const char *threads : {"-j1", "-j2", "-j4"}) {
            const RunResult r = runArgs(ASDEGREE_BIN, {"-n0", "--each-family", threads, file});
            EXPECT_EQ(r.out, "# IPv4\n" + four + "# IPv6\n" + six) << file << " " << threads;
            EXPECT_EQ(r.err, "") << file << " " << threads;
        }
    }
    const std::string v4 = tempPath("v4.txt");
    writeFile(v4, "TABLE_DUMP2|1|B|192.0.2.1|3356|10.0.0.0/8|3356 1299|IGP\n");
    const RunResult one = runArgs(ASDEGREE_BIN, {"--each-family", v4});
    EXPECT_EQ(one.out, "# IPv4\n1299: 1\n3356: 1\n# IPv6\n");
    EXPECT_EQ(one.err, "asdegree: " + v4 + ": warning: none of 1 route selected (IPv6 for --each-family)\n");
    EXPECT_EQ(one.status, 0);
    const RunResult peer = runArgs(ASDEGREE_BIN, {"--each-family", "--peer-as=3356", v4});
    EXPECT_EQ(peer.err, "asdegree: " + v4 + ": warning: none of 1 route selected (--peer-as=3356, IPv6 for --each-family)\n");
    for (const std::string &f : {dump, gz, text, v4})
        removeFile(f);
}

// --stats, -q and the progress line, as aspaths has them; the counts of a
// dump are aspaths's, those of path lines are lines and links new to the
// ranking.
TEST(Asdegree, Stats)
{
    const std::string dump = tempPath("stats"), lines = tempPath("stats.lines");
    writeFile(dump, selection::dump());
    writeFile(lines, "1 2 3\n3 2\n\n4 4\n");
    for (const char *threads : {"-j1", "-j3"}) {
        const RunResult a = runArgs(ASPATHS_BIN, {"--stats", "-q", dump});
        const RunResult d = runArgs(ASDEGREE_BIN, {"--stats", "-q", threads, dump, lines, lines});
        EXPECT_EQ(d.status, 0) << threads;
        std::string dumpLine = "asdegree" + a.err.substr(a.err.find(':'));
        dumpLine.replace(dumpLine.find(" routes written "), 16, " routes ranked ");
        EXPECT_EQ(d.err, dumpLine + "asdegree: " + lines + ": path lines: 4 lines, 3 new links, 0 with text that is no AS number\nasdegree: " + lines + ": path lines: 4 lines, 0 new links, 0 with text that is no AS number\n")
            << threads;
        EXPECT_EQ(d.out, runShell("(" ASPATHS_BIN " " + dump + "; cat " + lines + ") | " ASDEGREE_BIN).out) << threads;
    }
    const RunResult t = runArgs(ASDEGREE_BIN, {"--stats", "--transit", lines});
    EXPECT_EQ(t.err, "asdegree: " + lines + ": path lines: 4 lines, 2 new transit links, 0 with text that is no AS number\n");
    // The progress line: on a terminal only, once an input has taken a second.
    if (runShell("command -v script").status != 0)
        GTEST_SKIP() << "script (util-linux) is missing";
    const std::string slow = "(cat " + lines + "; sleep 1.5; cat " + lines + ")";
    const RunResult shown = runShell("script -qec \"" + slow + " | " ASDEGREE_BIN " -j1\" /dev/null");
    EXPECT_NE(shown.out.find("asdegree: standard input: "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(" lines, "), std::string::npos) << shown.out;
    const RunResult quiet = runShell("script -qec \"" + slow + " | " ASDEGREE_BIN " -q -j1\" /dev/null");
    EXPECT_EQ(quiet.out.find("asdegree: standard input: "), std::string::npos) << quiet.out;
    removeFile(dump);
    removeFile(lines);
}

// --sanitize over links cannot remove the loops of the paths they came
// from: said once, when an input holds only links.
TEST(Asdegree, SanitizingLinksIsSaid)
{
    const std::string warning = ": warning: it holds links, not whole paths: --sanitize removes loops only from whole "
                                "paths, so it belongs in the map step (asdegree --sanitize --links DUMP)\n";
    const std::string links = tempPath("links"), more = tempPath("more"), paths = tempPath("paths");
    writeFile(links, "1 2\n2 3\n");
    writeFile(more, "3 4\n");
    writeFile(paths, "1 2 3\n4 5\n");
    const RunResult l = runArgs(ASDEGREE_BIN, {"--sanitize", links, more});
    EXPECT_EQ(l.out, "2: 2\n3: 2\n1: 1\n4: 1\n");
    EXPECT_EQ(l.err, "asdegree: " + links + warning);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--sanitize", paths}).err, "");
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--sanitize", "--transit"}, "2 1 2\n1 2 1\n").err, "asdegree: standard input" + warning);
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {links}).err, "");
    for (const std::string &f : {links, more, paths})
        removeFile(f);
}

} // namespace
