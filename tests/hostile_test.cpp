// Input built to hurt: binary noise, huge lines, huge neighbour lists, the
// edges of the number range. Every case checks the exact result.
#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "adjacency.h"
#include "reference.h"
#include "run.h"

namespace {

TEST(Hostile, NoiseGivesOneLinePerRecord)
{
    std::mt19937 rng(5);
    std::string input;
    static const char alphabet[] = "|||||| 0123456789+-[{x\t\r\n";
    for (int i = 0; i < 2000000; ++i)
        input += rng() % 4 == 0 ? char(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
    // One route record of a known type first: the noise is read as route records.
    input = "BGP4MP|1|A|d|e|f|1 2\n" + input;
    // NUL bytes past the first 64 KiB are data like any other.
    for (std::size_t i = 0; i != 64 * 1024; ++i)
        if (input[i] == '\0')
            input[i] = 'x';
    input[100000] = '\0';
    std::string expected;
    std::size_t records = 0;
    for (const std::string &record : referenceLines(input))
        expected += referencePathLine(record), ++records;
    RunResult r = runTool(ASPATHS_BIN, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::size_t(std::count(r.out.begin(), r.out.end(), '\n')), records);
    EXPECT_EQ(r.out, expected);

    // The same noise to asdegree: route records (lines with a "|") and
    // lines of numbers among them, which cannot be ranked right: refused
    // at the first line of numbers, with no report.
    std::size_t line = 1, firstPathLine = 0;
    for (std::size_t at = 0; at < input.size() && firstPathLine == 0; ++line) {
        std::size_t nl = input.find('\n', at);
        if (nl == std::string::npos)
            nl = input.size();
        const std::string_view text(input.data() + at, nl - at);
        if (text.find_first_not_of("0123456789+- \t\r\v\f") == std::string_view::npos &&
            text.find_first_of("0123456789") != std::string_view::npos)
            firstPathLine = line;
        at = nl + 1;
    }
    ASSERT_NE(firstPathLine, 0u);
    RunResult d = runTool(ASDEGREE_BIN, input);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.err, "asdegree: standard input: line " + std::to_string(firstPathLine) +
                         ": a path line among route records\n"
                         "asdegree: standard input: warning: the last line has no newline; the input may be cut short\n");

    // A NUL among the first 64 KiB: binary data, not route records.
    input[1000] = '\0';
    for (auto [bin, name] : {std::pair{ASPATHS_BIN, "aspaths"}, std::pair{ASDEGREE_BIN, "asdegree"}}) {
        RunResult b = runTool(bin, input);
        EXPECT_EQ(b.out, "");
        EXPECT_EQ(b.err, std::string(name) + ": standard input: not route data: it looks like binary data, neither MRT nor gzip, "
                             "bzip2, xz or zstd\n");
        EXPECT_EQ(b.status, 1);
    }
}

// Files fed by mistake: named for what they look like, nothing written for
// them, status 1; and input that merely begins like a compression is text.
TEST(Hostile, NotRouteDataIsNamed)
{
    const struct {
        const char *name;
        std::string input;
        const char *what; // nullptr: read as text
    } cases[] = {
        {"an error page", "<!DOCTYPE html>\n<html><body>404 a|b|c|d|e|f|1 2</body></html>\n", "an HTML or XML document"},
        {"a page in lower case", "<html>\n<head>", "an HTML page"},
        {"a page in capitals", "<HTML><BODY>404</BODY></HTML>", "an HTML page"},
        {"a NUL after 2 KiB of text", std::string(2048, 'a') + std::string("\0b|c|d|e|f|g|1 2\n", 17),
         "binary data, neither MRT nor gzip, bzip2, xz or zstd"},
        {"a tar archive", std::string(257, '\0') + "ustar" + std::string(250, '\0'), "a tar archive"},
        {"XML", "<?xml version=\"1.0\"?>\n<a/>\n", "an XML document"},
        {"a zip archive", std::string("PK\x03\x04\x14\0\0\0", 8), "a zip archive"},
        {"an empty zip archive", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "a zip archive"},
        {"a 7z archive", std::string("7z\xbc\xaf\x27\x1c\0\x04", 8), "a 7z archive"},
        {"an lz4 stream", std::string("\x04\x22\x4d\x18\x64\x40\xa7", 7), "an lz4 stream"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "binary data, neither MRT nor gzip, bzip2, xz or zstd"},
        {"the gzip magic, then not deflate", "\x1f\x8bx|b|c|d|e|f|1 2\n", nullptr},
        {"a B, not bzip2", "BZx|b|c|d|e|f|1 2\n", nullptr},
        {"a P, not zip", "PKx|b|c|d|e|f|1 2\n", nullptr},
        {"a <, not markup", "<a|b|c|d|e|f|1 2\n", nullptr},
    };
    for (const auto &c : cases) {
        for (auto [bin, name] : {std::pair{ASPATHS_BIN, "aspaths"}, std::pair{ASDEGREE_BIN, "asdegree"}}) {
            const RunResult r = runTool(bin, c.input);
            if (c.what == nullptr) {
                // Text, read as text: its first field is no record type, which is warned of.
                EXPECT_EQ(r.status, 0) << c.name << ": " << name;
                EXPECT_EQ(r.err.rfind(std::string(name) + ": standard input: warning: ", 0), 0u) << c.name << ": " << r.err;
                if (bin == std::string(ASPATHS_BIN)) {
                    EXPECT_EQ(r.out, "1 2\n") << c.name;
                }
                continue;
            }
            EXPECT_EQ(r.out, "") << c.name << ": " << name;
            EXPECT_EQ(r.err, std::string(name) + ": standard input: not route data: it looks like " + c.what + "\n")
                << c.name;
            EXPECT_EQ(r.status, 1) << c.name << ": " << name;
        }
    }
    // Inside a compression, the same.
    const RunResult z = runShell("printf '<html>x' | gzip -c | " ASPATHS_BIN " 2>&1; echo $?");
    EXPECT_EQ(z.out, "aspaths: standard input: not route data: it looks like an HTML page\n1\n");
    // Lines, but no route record: a warning, and all is well.
    const RunResult w = runTool(ASPATHS_BIN, "3356 1299\nhello\n");
    EXPECT_EQ(w.out, "\n\n");
    EXPECT_EQ(w.err, "aspaths: standard input: warning: no route record in it (no line with a '|')\n");
    EXPECT_EQ(w.status, 0);
}

// A file whose name promises a dump holds one: a name ending in .gz, .bz2,
// .xz or .zst (in any case) holds that compression's data, and such a name
// or .mrt is not empty. A failed download kept under such a name is
// refused, named and described, with nothing read from it and status 1,
// as an operand and from a list alike; other names, and standard input,
// are told by their content.
TEST(Hostile, NamesThatLie)
{
    const std::string rib = "TABLE_DUMP2|1|B|192.0.2.1|3356|10.0.0.0/8|3356 1299|IGP\n";
    const std::string dir = tempPath("names");
    ASSERT_EQ(runShell("mkdir -p " + dir).status, 0);
    writeFile(dir + "/plain", rib);
    ASSERT_EQ(runShell("gzip -c " + dir + "/plain > " + dir + "/gz && bzip2 -c " + dir + "/plain > " + dir + "/bz2")
                  .status,
              0);
    const struct {
        const char *name;
        std::string content;
        const char *message; // nullptr: read as it is, in silence
    } cases[] = {
        {"bview.20020723.0000.gz", "AccessDenied: Access Denied\nRequestId: 4442587FB7D0A2F9\n",
         "named as gzip, but holds text (\"AccessDenied: Access Denied\")"},
        {"updates.20210101.0500.gz", "", "empty, but named as a gzip dump"},
        {"x.bz2", "Forbidden: you do not have permission to access this resource\n",
         "named as bzip2, but holds text (\"Forbidden: you do not have permi\xe2\x80\xa6\")"},
        {"page.bz2", "<html><body>403 Forbidden</body></html>", "named as bzip2, but holds an HTML page"},
        {"rib.XZ", readFile(dir + "/gz"), "named as xz, but holds gzip data"},
        {"rib.zst", readFile(dir + "/bz2"), "named as zstd, but holds bzip2 data"},
        {"rib.Gz", "", "empty, but named as a gzip dump"},
        {"rib.bz2", std::string("\0\0\0\1\0\x0d\0\x02\0\0\0\0", 12), "named as bzip2, but holds an MRT dump, not compressed"},
        {"e.mrt", "", "empty, but named as an MRT dump"},
        {"rib.mrt.GZ", readFile(dir + "/gz"), nullptr},
        {"routes.txt", rib, nullptr},
        {"empty.txt", "", "warning: empty"}, // nothing lost: said, with status 0
    };
    for (const auto &c : cases) {
        const std::string file = dir + "/" + c.name, list = dir + "/list";
        writeFile(file, c.content);
        writeFile(list, file + '\0');
        for (auto [bin, program] : {std::pair{ASPATHS_BIN, "aspaths"}, std::pair{ASDEGREE_BIN, "asdegree"}}) {
            for (const std::string &how : {std::string("operand"), "--files0-from=" + list}) {
                const RunResult r = runArgs(bin, {how == "operand" ? file : how});
                const std::string row = std::string(c.name) + ", " + program + ", " + how;
                if (c.message == nullptr) {
                    EXPECT_EQ(r.status, 0) << row;
                    EXPECT_EQ(r.err, "") << row;
                    continue;
                }
                EXPECT_EQ(r.out, "") << row;
                EXPECT_EQ(r.err, std::string(program) + ": " + file + ": " + c.message + "\n") << row;
                EXPECT_EQ(r.status, std::string(c.message).rfind("warning:", 0) == 0 ? 0 : 1) << row;
            }
        }
    }
    // Standard input is told by its content alone.
    const RunResult in = runShell("printf '' | " ASDEGREE_BIN " -; echo $?");
    EXPECT_EQ(in.out, "0\n");
    runShell("rm -rf " + dir);
}

// One line of 200 MB without a newline, through each program.
TEST(Hostile, HugeLineWithoutNewline)
{
    const int count = 20000000; // numbers 0 to 999 over and over, prepended
    std::string line = "BGP4MP|b|A|d|e|f|", expected;
    line.reserve(12 + count * 10);
    expected.reserve(count * 5);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i % 1000);
        line += n + ' ' + n + ' ';
        expected += n + (i + 1 < count ? " " : "\n");
    }
    RunResult paths = runTool(ASPATHS_BIN, line);
    EXPECT_EQ(paths.status, 0);
    EXPECT_TRUE(paths.out == expected) << "output of " << paths.out.size() << " bytes differs";

    // As a path line: each of 0 to 999 neighbours the one before and after
    // it in the cycle; 0 also neighbours 999.
    RunResult report = runTool(ASDEGREE_BIN, expected.substr(0, expected.size() - 1));
    EXPECT_EQ(report.out, "0: 2\n1: 2\n2: 2\n3: 2\n4: 2\n5: 2\n6: 2\n7: 2\n8: 2\n9: 2\n");
}

// One AS with 10 million distinct neighbours, each seen twice.
// One AS with five million neighbours, each named twice, the second time in
// the other order: more links than the set in front of the table holds
// (knownLinksCap), so that repeats past it reach the hub's list and are
// dropped by its compaction. Memory stays within a bound for each AS: a
// list that took more room than it needs from the start would pass it.
TEST(Hostile, MillionsOfNeighbours)
{
    constexpr int n = 5000000;
    static_assert(std::size_t(n) > knownLinksCap, "past the set in front of the table");
    std::string input;
    input.reserve(125000000);
    for (int round = 0; round < 2; ++round)
        for (int i = 2; i <= n + 1; ++i)
            input += "1 " + std::to_string(round ? n + 3 - i : i) + '\n';
    RunResult r = runTool(ASDEGREE_BIN, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1: " + std::to_string(n) + "\n2: 1\n3: 1\n4: 1\n5: 1\n6: 1\n7: 1\n8: 1\n9: 1\n10: 1\n");
#ifndef ASPATHS_SANITIZED
    // The hub's list holds at most twice its distinct neighbours (40 MB);
    // most of the rest is an entry, a list and an index node for each of the
    // 5 million other ASes: some 160 bytes each, against the bound's 214.
    RecordProperty("peak_kib", std::to_string(r.peakKiB));
    EXPECT_LT(r.peakKiB, 1024L * 1024) << "peak " << r.peakKiB << " KiB";
#endif
}

TEST(Hostile, NumberLimitsAndLeadingZeros)
{
    const std::string zeros(5000, '0');
    const std::string input =
        "BGP4MP|b|A|d|e|f|" + zeros + "2147483647 -" + zeros + "2147483648 +" + zeros + " " + zeros + "2147483648 1\n" +
        "BGP4MP|b|A|d|e|f|-2147483649 1\n" + "BGP4MP|b|A|d|e|f|1 " + zeros + "99999999999\n";
    RunResult r = runTool(ASPATHS_BIN, input);
    EXPECT_EQ(r.out, "2147483647 -2147483648 0\n\n1\n");
    RunResult d = runTool(ASDEGREE_BIN, r.out);
    EXPECT_EQ(d.out, "-2147483648: 2\n0: 1\n2147483647: 1\n");
}

TEST(Hostile, OnlyWhiteSpaceOrNewlines)
{
    const std::string newlines(1000000, '\n');
    EXPECT_EQ(runTool(ASPATHS_BIN, newlines).out, newlines);
    EXPECT_EQ(runTool(ASDEGREE_BIN, newlines).out, "");
    const std::string blank = " \t\r\v\f \n \t\n||||||   \t\n";
    EXPECT_EQ(runTool(ASPATHS_BIN, blank).out, "\n\n\n");
    EXPECT_EQ(runTool(ASDEGREE_BIN, blank).out, "");
}

} // namespace
