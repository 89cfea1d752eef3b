// The promise that status 0 and silence mean nothing was lost, tried on
// thousands of generated inputs: route records of every kind, path lines,
// link lines with their peers, junk, words in paths, cut last lines, empty
// inputs, and statistics files with bad lines. A small oracle knows what
// each input holds; both ways are checked:
// - a run that ends with status 0 and says nothing wrote (aspaths) or
//   ranked (asdegree) exactly what the oracle says;
// - no input with a line that cannot be read ends with status 0 and
//   nothing said.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.h"

namespace {

// A generated input and what the oracle knows of it.
struct Generated {
    std::string text;
    std::vector<std::vector<long>> ranked; // the paths a ranking is made of
    std::string written;                   // what aspaths writes
    bool unreadable = false;               // a line that cannot be read
    bool records = false;                  // route records, not path lines
    bool anyRecord = false;                // a line of a record type: the input is route records
    std::vector<std::vector<long>> strays; // path lines among them: path lines, if no record is
};

struct Generator {
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}

    int below(int n) { return int(rng() % unsigned(n)); }

    // A path of 1 to 5 ASNs from a small set, so that links repeat.
    std::vector<long> path()
    {
        std::vector<long> p;
        for (int n = 1 + below(5); n != 0; --n)
            p.push_back(1 + below(40));
        return p;
    }

    // P as the text of a path field, an ASN written twice now and then
    // (prepending), and what aspaths writes of it.
    static std::string shown(const std::vector<long> &p, std::mt19937 &rng, std::vector<long> &collapsed)
    {
        std::string s;
        collapsed.clear();
        for (long as : p) {
            for (int k = rng() % 4 == 0 ? 2 : 1; k != 0; --k)
                s += (s.empty() ? "" : " ") + std::to_string(as);
            if (collapsed.empty() || collapsed.back() != as)
                collapsed.push_back(as);
        }
        return s;
    }

    static std::string line(const std::vector<long> &p)
    {
        std::string s;
        for (long as : p)
            s += (s.empty() ? "" : " ") + std::to_string(as);
        return s;
    }

    // One line of route records into G.
    void recordLine(Generated &g, bool clean)
    {
        const std::string head = std::string(below(2) ? "BGP4MP" : "TABLE_DUMP2") + "|1577792407|";
        std::vector<long> collapsed;
        const int kind = clean ? below(5) : below(11);
        g.anyRecord = g.anyRecord || (kind != 4 && kind < 7);
        switch (kind) {
        case 0:
        case 1: { // a route, maybe ending at an AS set
            const std::string field = shown(path(), rng, collapsed);
            const bool set = below(5) == 0;
            g.text += head + (below(2) ? "A" : "B") + "|192.0.2.1|65531|10.0.0.0/8|" + field + (set ? " {7,8}" : "") +
                      "|IGP|192.0.2.1|0|0||NAG||\n";
            g.written += line(collapsed) + "\n";
            g.ranked.push_back(collapsed);
            break;
        }
        case 2: // a withdrawal
            g.text += "BGP4MP|1577792407|W|192.0.2.1|65531|10.0.0.0/8\n";
            g.written += "\n";
            break;
        case 3: // a state change: its new state is written as a path of one
            g.text += "BGP4MP|1577792407|STATE|192.0.2.1|65531|1|2\n";
            g.written += "2\n";
            g.ranked.push_back({2});
            break;
        case 4: // an empty line
            g.text += "\n";
            g.written += "\n";
            break;
        case 5: { // a word in the path
            const std::vector<long> p = path();
            g.text += head + "A|192.0.2.1|65531|10.0.0.0/8|" + line(p) + " AS" + std::to_string(p[0]) + " 5|IGP|\n";
            g.written += line(p) + "\n";
            g.ranked.push_back(p);
            g.unreadable = true;
            break;
        }
        case 6: { // a kind of record the format has not
            const std::vector<long> p = path();
            g.text += head + "Q|192.0.2.1|65531|10.0.0.0/8|" + line(p) + "|IGP|\n";
            g.written += line(p) + "\n";
            g.ranked.push_back(p);
            g.unreadable = true;
            break;
        }
        case 7: // markup
            g.text += "<html><body>404 Not Found</body></html>\n";
            g.written += "\n";
            g.unreadable = true;
            break;
        case 8: // a line with bars and no record type
            g.text += "Error | 404 | Not Found\n";
            g.written += "\n";
            g.unreadable = true;
            break;
        case 9: // a log line
            g.text += "2026-12-01 00:00:01 [info] logging to syslog\n";
            g.written += "\n";
            g.unreadable = true;
            break;
        default: { // a path line among them
            const std::vector<long> p = path();
            g.text += line(p) + "\n";
            g.written += "\n";
            g.strays.push_back(p);
            break;
        }
        }
    }

    // One path line into G: a path, a link with the peers that saw it, or
    // a line with text that is no AS number.
    void pathLine(Generated &g, bool clean)
    {
        switch (clean ? below(3) : below(5)) {
        case 0:
        case 1: {
            const std::vector<long> p = path();
            g.text += line(p) + "\n";
            g.ranked.push_back(p);
            break;
        }
        case 2: {
            const long a = 1 + below(40), b = 1 + below(40);
            g.text += std::to_string(a) + " " + std::to_string(b) + " @" + std::to_string(100 + below(5)) + "\n";
            g.ranked.push_back({a, b});
            break;
        }
        case 3: { // a word: the line is read up to it
            const std::vector<long> p = path();
            g.text += line(p) + " x" + std::to_string(below(9)) + " 7\n";
            g.ranked.push_back(p);
            g.unreadable = true;
            break;
        }
        default:
            g.text += "# links of rrc00\n";
            g.unreadable = true;
            break;
        }
    }

    Generated input()
    {
        Generated g;
        const int kind = below(10);
        if (kind == 0)
            return g; // empty
        g.records = kind <= 6;
        const bool clean = below(2) == 0;
        const int lines = 1 + below(kind == 1 ? 3 : 12);
        for (int i = 0; i != lines; ++i)
            g.records ? recordLine(g, clean) : pathLine(g, clean);
        // Path lines stand among route records only where there is one.
        if (g.anyRecord)
            g.unreadable = g.unreadable || !g.strays.empty();
        else
            g.ranked.insert(g.ranked.end(), g.strays.begin(), g.strays.end());
        // Now and then a last line cut short: its newline taken off.
        if (below(8) == 0 && !g.text.empty() && g.text.back() == '\n' && g.text.size() > 1 &&
            g.text[g.text.size() - 2] != '\n') {
            g.text.pop_back();
            g.unreadable = true;
        }
        return g;
    }
};

// The ranking of PATHS as asdegree prints it: the ten ASes with the most
// distinct neighbours, ties to the smaller ASN.
std::string ranking(const std::vector<std::vector<long>> &paths)
{
    std::map<long, std::set<long>> neighbours;
    for (const std::vector<long> &p : paths)
        for (std::size_t i = 1; i < p.size(); ++i) {
            neighbours[p[i - 1]].insert(p[i]);
            neighbours[p[i]].insert(p[i - 1]);
        }
    std::vector<std::pair<long, long>> rows; // (-degree, ASN)
    for (const auto &[as, n] : neighbours)
        rows.push_back({-long(n.size()), as});
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (std::size_t i = 0; i != rows.size() && i != 10; ++i)
        out += std::to_string(rows[i].second) + ": " + std::to_string(-rows[i].first) + "\n";
    return out;
}

TEST(Ledger, SilenceMeansNothingWasLost)
{
    Generator gen(40);
    const std::string file = tempPath("generated.txt");
    int silent = 0, said = 0;
    for (int i = 0; i != 1200; ++i) {
        const Generated g = gen.input();
        const bool named = i % 3 != 0;
        if (named)
            writeFile(file, g.text);
        for (const bool aspaths : {true, false}) {
            if (aspaths && !g.records)
                continue; // aspaths reads routes; path lines are asdegree's
            const RunResult r = named ? runArgs(aspaths ? ASPATHS_BIN : ASDEGREE_BIN, {file})
                                      : runArgs(aspaths ? ASPATHS_BIN : ASDEGREE_BIN, {}, g.text);
            const std::string what = (aspaths ? "aspaths on " : "asdegree on ") +
                                     std::string(named ? "a file:\n" : "standard input:\n") + g.text;
            if (r.status == 0 && r.err.empty()) {
                ++silent;
                EXPECT_FALSE(g.unreadable) << what;
                EXPECT_EQ(r.out, aspaths ? g.written : ranking(g.ranked)) << what;
            } else {
                ++said;
            }
        }
    }
    removeFile(file);
    // Both ways were tried often.
    EXPECT_GT(silent, 300);
    EXPECT_GT(said, 300);
}

// A statistics file with one bad line among good ones, wherever it
// stands, gives no ranking and names that line.
TEST(Ledger, StatisticsFilesWithBadLines)
{
    std::mt19937 rng(41);
    const std::string stats = tempPath("stats"), route = "TABLE_DUMP2|1|B|192.0.2.1|174|10.0.0.0/8|174 1299|IGP\n";
    const char *good[] = {"2|arin|20261201|3|19830101|20261130|+0000", "arin|*|asn|*|3|summary", "# a comment", "",
                          "arin|US|asn|174|1|19901213|assigned|e", "ripencc|SE|asn|1299|1|19930901|allocated|e",
                          "arin|US|ipv4|8.0.0.0|256|19921201|allocated|e", "apnic|JP|asn|3356|1|20000101|reserved"};
    const char *bad[] = {"arin|US|asn|17x|1|19901213|assigned", "arin|US|asn|3333|1|19901213|allocatd|e",
                         "garbage line here", "arin|US|asm|174|1|19901213|assigned", "arin|US|asn|174|1|19901213",
                         "<p>Not Found</p>"};
    for (int i = 0; i != 40; ++i) {
        std::vector<std::string> lines;
        for (int n = 2 + int(rng() % 6); n != 0; --n)
            lines.push_back(good[rng() % (sizeof good / sizeof *good)]);
        lines.push_back("arin|US|asn|174|1|19901213|assigned"); // an asn record, so that only the bad line is wrong
        const std::size_t at = rng() % (lines.size() + 1);
        const std::string wrong = bad[rng() % (sizeof bad / sizeof *bad)];
        lines.insert(lines.begin() + long(at), wrong);
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        writeFile(stats, text);
        for (const char *bin : {ASPATHS_BIN, ASDEGREE_BIN}) {
            const RunResult r = runArgs(bin, {"--sanitize", "--assigned=" + stats}, route);
            EXPECT_EQ(r.status, 1) << text;
            EXPECT_EQ(r.out, "") << text;
            EXPECT_NE(r.err.find(stats + ":" + std::to_string(at + 1) + ": "), std::string::npos) << r.err << text;
        }
    }
    removeFile(stats);
}

} // namespace
