// Text inputs as both programs tell them: route records by a "|" behind a
// record type, path lines by their digits, what is neither, an empty or
// cut input, lines no reader can read, and the two mixed; each as a file,
// as a URL on a loopback mirror and on standard input, where a filter
// warns of what a named input is refused for.
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include "run.h"

namespace {

// What a program gives for an input: its output, its messages ("@" for the
// input's name) and its status.
struct Outcome {
    std::string out, err;
    int status;
    Outcome(std::string o = "", std::string e = "", int s = 0) : out(std::move(o)), err(std::move(e)), status(s) {}
};

struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    Outcome aspathsNamed, aspathsStdin, asdegreeNamed, asdegreeStdin;
};

std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i != n; ++i)
        r += s;
    return r;
}

const std::string withdrawal = "BGP4MP|1577792407|W|2001:db8::2|65531|2001:db8::/64\n";
const std::string route = "BGP4MP|1577792407|A|192.0.2.1|65531|10.0.0.0/8|1 2 3|IGP|192.0.2.1|0|0||NAG||\n";
const std::string ranked = "2: 2\n1: 1\n3: 1\n";

std::vector<Row> rows()
{
    const std::string cut = "warning: the last line has no newline; the input may be cut short\n";
    const std::string noRecord = "@: warning: no route record in it (no line with a '|')\n";
    const std::string noRoute = "warning: no route in it: 2 withdrawals\n";
    const std::string word = "warning: 1 unreadable line, the first at line 2: its path holds text that is no AS number "
                             "(\"abc 4\")\n";
    const std::string markup = "warning: 2 unreadable lines, the first at line 3001: neither a route record nor a path "
                               "line (\"<html><body>404 Not Found</body>\xE2\x80\xA6\")\n";
    const std::string logLine = "@: warning: 1 unreadable line, the first at line 1: neither a route record nor a path "
                                "line (\"2026-12-01 [info] logging to sys\xE2\x80\xA6\")\n";
    // More than 64 KiB of path lines, then a route record.
    const std::string manyLines = repeat("7 8\n", 20000);
    return {
        {"withdrawals first", {}, repeat(withdrawal, 3) + route,
         {"\n\n\n1 2 3\n"}, {"\n\n\n1 2 3\n"}, {ranked}, {ranked}},
        {"a log line first", {}, "2026-12-01 [info] logging to syslog\n" + route,
         {"\n1 2 3\n", "aspaths: " + logLine}, {"\n1 2 3\n", "aspaths: " + logLine},
         {ranked, "asdegree: " + logLine}, {ranked, "asdegree: " + logLine}},
        {"junk text", {}, "404 Not Found\n",
         {"", "aspaths: @: not route data: its first line is \"404 Not Found\"\n", 1},
         {"\n", "aspaths: " + noRecord},
         {"", "asdegree: @: not route data: its first line is \"404 Not Found\"\n", 1},
         {"", "asdegree: @: warning: 1 path lines hold text that is no AS number, the first at line 1\n"}},
        {"an error page with bars", {}, "Error | 404 | Not Found\n",
         {"", "aspaths: @: not route data: its first line is \"Error | 404 | Not Found\"\n", 1},
         {"\n", "aspaths: @: warning: not route data: not one line of it is a route record or a path line; line 1: no "
                "record type (\"Error \")\n"},
         {"", "asdegree: @: not route data: its first line is \"Error | 404 | Not Found\"\n", 1},
         {"", "asdegree: @: warning: 1 path lines hold text that is no AS number, the first at line 1\n"}},
        {"a markdown table", {}, "| type | time |\n|---|---|\n| BGP4MP | 1 |\n",
         {"", "aspaths: @: not route data: its first line is \"| type | time |\"\n", 1},
         {"\n\n\n", "aspaths: @: warning: not route data: not one line of it is a route record or a path line; line 1: "
                      "no record type (\"\")\n"},
         {"", "asdegree: @: not route data: its first line is \"| type | time |\"\n", 1},
         {"", "asdegree: @: warning: 3 path lines hold text that is no AS number, the first at line 1\n"}},
        {"withdrawals only", {}, repeat(withdrawal, 2),
         {"\n\n", "aspaths: @: " + noRoute}, {"\n\n", "aspaths: @: " + noRoute},
         {"", "asdegree: @: " + noRoute}, {"", "asdegree: @: " + noRoute}},
        {"a word in a path", {}, route + "BGP4MP|1577792407|A|192.0.2.1|65531|10.1.0.0/16|1 abc 4|IGP|\n",
         {"1 2 3\n1\n", "aspaths: @: " + word}, {"1 2 3\n1\n", "aspaths: @: " + word},
         {ranked, "asdegree: @: " + word}, {ranked, "asdegree: @: " + word}},
        {"markup and an unknown kind among records", {},
         repeat(route, 3000) + "<html><body>404 Not Found</body></html>\n" +
             "BGP4MP|1577792407|Q|192.0.2.1|65531|10.0.0.0/8|5 6|IGP|\n" + route,
         {repeat("1 2 3\n", 3000) + "\n5 6\n1 2 3\n", "aspaths: @: " + markup},
         {repeat("1 2 3\n", 3000) + "\n5 6\n1 2 3\n", "aspaths: @: " + markup},
         {ranked + "5: 1\n6: 1\n", "asdegree: @: " + markup}, {ranked + "5: 1\n6: 1\n", "asdegree: @: " + markup}},
        {"empty", {}, "", {"", "aspaths: @: warning: empty\n"}, {}, {"", "asdegree: @: warning: empty\n"}, {}},
        {"a cut last line", {}, route.substr(0, route.find("|IGP")),
         {"1 2 3\n", "aspaths: @: " + cut}, {"1 2 3\n", "aspaths: @: " + cut},
         {ranked, "asdegree: @: " + cut}, {ranked, "asdegree: @: " + cut}},
        {"a path line among route records", {"-4"}, "4 5\n" + route,
         {"1 2 3\n", "aspaths: @: line 1: a path line among route records\n", 1},
         {"1 2 3\n", "aspaths: @: line 1: a path line among route records\n", 1},
         {"", "asdegree: @: line 1: a path line among route records\n", 1},
         {"", "asdegree: @: line 1: a path line among route records\n", 1}},
        {"a route record among path lines", {}, manyLines + route,
         {repeat("\n", 20000) + "1 2 3\n", "aspaths: @: line 20001: a route record among path lines\n", 1},
         {repeat("\n", 20000) + "1 2 3\n",
          "aspaths: @: warning: 20000 unreadable lines, the first at line 1: a path line among route records\n"},
         {"", "asdegree: @: line 20001: a route record among path lines\n", 1},
         {"", "asdegree: @: line 20001: a route record among path lines\n", 1}},
        {"text that is no AS number", {}, "1 2\n2x00 3\n1.5 7\nAS701 5\n3 4\n",
         {"\n\n\n\n\n", "aspaths: " + noRecord}, {"\n\n\n\n\n", "aspaths: " + noRecord},
         {"1: 1\n2: 1\n3: 1\n4: 1\n", "asdegree: @: warning: 3 path lines hold text that is no AS number, the first at line 2\n"},
         {"1: 1\n2: 1\n3: 1\n4: 1\n", "asdegree: @: warning: 3 path lines hold text that is no AS number, the first at line 2\n"}},
    };
}

std::string named(std::string s, const std::string &name)
{
    for (std::size_t at; (at = s.find("@:")) != std::string::npos;)
        s.replace(at, 1, name);
    return s;
}

void expectOutcome(const char *bin, const std::vector<std::string> &args, const std::string &input,
                   const Outcome &want, const std::string &name, const std::string &shown)
{
    const RunResult r = runArgs(bin, args, input);
    EXPECT_EQ(r.out, want.out) << shown;
    EXPECT_EQ(r.err, named(want.err, name)) << shown;
    EXPECT_EQ(r.status, want.status) << shown;
}

// Runs every row as a file, as standard input, and, where BASE is given, as
// the URL BASE + the file's name.
void runRows(const std::string &dir, const std::string &base)
{
    for (const Row &row : rows()) {
        std::string leaf = row.name;
        for (char &c : leaf)
            if (c == ' ')
                c = '-';
        const std::string path = dir + "/" + leaf + ".txt";
        writeFile(path, row.input);
        for (const bool aspaths : {true, false}) {
            const char *bin = aspaths ? ASPATHS_BIN : ASDEGREE_BIN;
            const Outcome &namedWant = aspaths ? row.aspathsNamed : row.asdegreeNamed;
            const Outcome &stdinWant = aspaths ? row.aspathsStdin : row.asdegreeStdin;
            const std::string who = std::string(aspaths ? "aspaths" : "asdegree") + ": " + row.name;
            std::vector<std::string> args = row.args;
            expectOutcome(bin, args, row.input, stdinWant, "standard input", who + ", standard input");
            if (base.empty()) {
                args.push_back(path);
                expectOutcome(bin, args, "", namedWant, path, who + ", file");
            } else {
                args.push_back(base + leaf + ".txt");
                expectOutcome(bin, args, "", namedWant, base + leaf + ".txt", who + ", URL");
            }
        }
    }
}

TEST(TextForm, FilesAndStandardInput)
{
    const std::string dir = tempPath("textform");
    ASSERT_EQ(runShell("rm -rf " + dir + " && mkdir " + dir).status, 0);
    runRows(dir, "");
    runShell("rm -rf " + dir);
}

// Text that is no AS number, and a route record, are seen whichever way the
// path lines are read: on threads, on one, for transit degree, sanitized.
TEST(TextForm, PathLinesReadAnyWay)
{
    const std::string file = tempPath("anyway.txt");
    writeFile(file, "1 2\n2x00 3\n1.5\t7\n" + std::string(100, ' ') + "7 8 9 AS10\n3 4\n");
    const std::string junk = "asdegree: " + file + ": warning: 3 path lines hold text that is no AS number, the first at line 2\n";
    writeFile(file + ".mixed", repeat("7 8 9\n", 20000) + "TABLE_DUMP2|2|B|4|5|6|7 8\n"); // past the first 64 KiB
    const std::string mixed = "asdegree: " + file + ".mixed: line 20001: a route record among path lines\n";
    for (const std::vector<std::string> &how :
         std::vector<std::vector<std::string>>{{}, {"-j1"}, {"-j3"}, {"--transit"}, {"--sanitize"}, {"--links"}}) {
        std::vector<std::string> args = how;
        args.push_back(file);
        const RunResult r = runArgs(ASDEGREE_BIN, args);
        EXPECT_EQ(r.err, junk) << (how.empty() ? "" : how[0]);
        EXPECT_EQ(r.status, 0) << (how.empty() ? "" : how[0]);
        args.back() += ".mixed";
        const RunResult m = runArgs(ASDEGREE_BIN, args);
        EXPECT_EQ(m.out, "") << (how.empty() ? "" : how[0]);
        EXPECT_EQ(m.err, mixed) << (how.empty() ? "" : how[0]);
        EXPECT_EQ(m.status, 1) << (how.empty() ? "" : how[0]);
        // Junk on the first line is counted too, and a first line that is
        // a comment does not make path lines "not route data".
        for (const char *first : {"AS701 5\n", "# links\n"}) {
            writeFile(file + ".first", first + std::string("1 2 3\n2 3 4\n"));
            args.back() = file + ".first";
            const RunResult f = runArgs(ASDEGREE_BIN, args);
            EXPECT_EQ(f.err, "asdegree: " + file + ".first: warning: 1 path lines hold text that is no AS number, the "
                             "first at line 1\n")
                << first << (how.empty() ? "" : how[0]);
            EXPECT_EQ(f.status, 0) << first;
            EXPECT_NE(f.out, "") << first;
        }
    }
    removeFile(file + ".first");
    removeFile(file);
    removeFile(file + ".mixed");
}

// The same rows as URLs, on a mirror of this test's own on 127.0.0.1,
// stopped by its process id.
TEST(TextForm, URLs)
{
    if (runShell("command -v python3").status != 0) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "python3 is missing";
        GTEST_SKIP() << "python3 is missing";
    }
    const std::string dir = tempPath("textform-url");
    ASSERT_EQ(runShell("rm -rf " + dir + " && mkdir -p " + dir + "/root").status, 0);
    const RunResult started = runShell("python3 " SOURCE_DIR "/tests/http_mirror.py " + dir + "/root " + dir +
                                       "/port > /dev/null 2>&1 & echo $!; for i in $(seq 100); do [ -s " + dir +
                                       "/port ] && break; sleep 0.1; done");
    const pid_t server = std::stoi(started.out);
    std::string port = readFile(dir + "/port");
    while (!port.empty() && (port.back() == '\n' || port.back() == ' '))
        port.pop_back();
    if (port.empty()) {
        kill(server, SIGTERM);
        FAIL() << "the mirror did not start";
    }
    runRows(dir + "/root", "http://127.0.0.1:" + port + "/");
    kill(server, SIGTERM);
    runShell("rm -rf " + dir);
}

} // namespace
