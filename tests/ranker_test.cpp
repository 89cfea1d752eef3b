// Path lines into the table, checked against the plain reading of the same
// lines: lines read a window at a time, lines that are not, and lines that
// share their tails with the line before.
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adjacency.h"
#include "feed.h"
#include "ranker.h"
#include "reference.h"
#include "workers.h"

const char *programName = "ranker_test";

namespace {

using Graph = std::map<std::int32_t, std::set<std::int32_t>>;

// The neighbours of every AS once LINES are read in order, each with
// digits in the window past its end.
Graph readAll(const std::vector<std::string> &lines)
{
    clearTable();
    KeptLine last;
    for (const std::string &line : lines) {
        const std::string padded = line + std::string(64, '7');
        readPathLine(padded.data(), padded.data() + line.size(), last);
    }
    compactAll();
    Graph graph;
    for (const auto &[as, list] : asv)
        graph[as].insert(list.begin(), list.end());
    clearTable();
    return graph;
}

Graph referenceAll(const std::vector<std::string> &lines)
{
    Graph graph;
    for (const std::string &line : lines)
        referencePairs(line, graph);
    return graph;
}

TEST(PathLines, AsReadOneNumberAtATime)
{
    const std::string sixtyFour = "1000001 2000002 3000003 4000004 5000005 6000006 7000007 80000008";
    const struct {
        const char *name;
        std::vector<std::string> lines;
    } cases[] = {
        {"a window exactly", {sixtyFour, "9 " + sixtyFour.substr(8)}},
        {"one byte past a window", {sixtyFour + "9", "1 " + sixtyFour + "9"}},
        {"8 digits and 9", {"12345678 87654321 1", "123456789 1 2", "5 123456789 1 2"}},
        {"10 digits, out of range", {"4200000001 4294967295 7", "1 2 4294967296 3"}},
        {"blanks around", {"  1 2  ", "1  2", "3 2  "}},
        {"a tail across a tab", {"1 2 3\t4", "5 3\t4", "6 5 3\t4"}},
        {"a tail after a line read in part", {"1 2 x 3 4", "5 3 4"}},
        {"a tail from inside a number", {"12 3", "2 3", "1 2 3"}},
        {"the last line's tail, then its end", {"1 2 3", "2 3", "3", "4 3"}},
        {"a line again", {"7 8 9", "7 8 9", "6 7 8 9"}},
        {"an empty line, then a tail", {"1 2 3", "", "4 2 3"}},
        {"leading zeros", {"0001 02 3", "00000000002 3"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readAll(c.lines), referenceAll(c.lines)) << c.name;
}

// Lines like a table's, many sharing their tails with the line before, of
// every length around a window, with now and then a number of up to ten
// digits, a second blank, a tab, a sign or a letter.
TEST(PathLines, RandomTablesAsReadOneNumberAtATime)
{
    std::mt19937 rng(7);
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    const std::vector<std::string> odd = {"  ", "\t", " +", " -", " x", " 1x"};
    for (int table = 0; table != 40; ++table) {
        std::vector<std::string> lines;
        std::vector<std::string> tokens;
        for (int n = 0; n != 500; ++n) {
            if (tokens.empty() || below(10) < 3) {
                tokens.clear();
                for (unsigned k = below(14); k-- > 0;) {
                    const unsigned digits = 1 + (below(8) == 0 ? below(10) : below(6));
                    std::string t = std::to_string(1 + below(9));
                    while (t.size() < digits)
                        t += char('0' + below(10));
                    tokens.push_back(t);
                }
            } else { // a new head on the last line's tail
                tokens.erase(tokens.begin(), tokens.begin() + below(unsigned(tokens.size()) + 1));
                for (unsigned k = below(4); k-- > 0;)
                    tokens.insert(tokens.begin(), std::to_string(1 + below(400)));
            }
            std::string line = below(20) == 0 ? " " : "";
            for (std::size_t i = 0; i != tokens.size(); ++i)
                line += (i == 0 ? "" : below(40) == 0 ? odd[below(unsigned(odd.size()))] : " ") + tokens[i];
            lines.push_back(line);
        }
        ASSERT_EQ(readAll(lines), referenceAll(lines)) << "table " << table;
    }
}

// The index of --full-feed and --min-peers: every key keeps the place it
// was given first while the index grows many times, the free-slot key
// included; and a link keeps the K smallest peers that saw it, whatever
// their order.
TEST(Feed, KeyIndexAndPeers)
{
    std::mt19937_64 random(7);
    KeyIndex index;
    std::map<std::uint64_t, std::uint32_t> places;
    for (int i = 0; i != 200000; ++i) {
        const std::uint64_t key = i == 5000 ? noLink : random() % 150000 * 0x9E3779B97F4A7C15ull;
        const std::uint32_t place = placeOf(index, key);
        const auto [at, fresh] = places.emplace(key, place);
        ASSERT_EQ(at->second, place) << i;
        if (fresh) {
            ASSERT_EQ(place, places.size() - 1);
        }
    }
    for (const auto &[key, place] : places)
        EXPECT_EQ(index.keys[place], key);

    for (std::size_t k : {1, 2, 3}) {
        PeerLinks links;
        links.k = k;
        std::vector<std::uint32_t> peers = {9, 4, 7, 4, 1, 8, 1, 3};
        std::shuffle(peers.begin(), peers.end(), random);
        for (const std::uint32_t peer : peers)
            addPeer(links, linkKey(1, 2), peer);
        addPeer(links, linkKey(3, 2), 5);
        std::string out;
        appendPeerLinks(out, links);
        const std::string smallest[] = {"", "1", "1,3", "1,3,4"};
        // Cut at K: marked, so that a larger K is refused.
        EXPECT_EQ(out, "1 2 @" + smallest[k] + "+\n2 3 @5" + (k == 1 ? "+" : "") + "\n") << k;
    }
}

// The table of paths noted on threads, with their links passed on in
// batches while others are noted, is the table of the same paths recorded
// one by one; for links and for transit, on a table that held some of the
// ASes and links before. Enough links that batches are recorded while the
// threads still note, ordered by where asindex looks for each AS, into an
// index that grows on the way.
TEST(Threads, NotedPathsMakeTheTableOfRecordedOnes)
{
    std::mt19937 rng(11);
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    std::vector<std::vector<std::int64_t>> paths(80000);
    for (std::vector<std::int64_t> &p : paths) {
        for (unsigned k = 2 + below(7); k-- > 0;) {
            const std::int64_t as = below(4) == 0 ? below(50) : below(150000);
            if (p.empty() || p.back() != as)
                p.push_back(as);
        }
    }
    const std::size_t before = 500; // recorded before the threads start
    for (const bool transit : {false, true}) {
        auto record = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i != to; ++i)
                transit ? recordTransitPath(paths[i].data(), paths[i].size())
                        : recordPath(paths[i].data(), paths[i].size());
        };
        auto graph = [] {
            compactAll();
            Graph g;
            for (const auto &[as, list] : asv)
                g[as].insert(list.begin(), list.end());
            clearTable();
            forgetRecordedPath();
            return g;
        };
        record(0, paths.size());
        const Graph alone = graph();
        record(0, before);
        {
            Workers threads;
            for (std::size_t t = 0; t != 2; ++t)
                threads.start([&, t] {
                    for (std::size_t i = before + t; i < paths.size(); i += 2) {
                        transit ? noteTransitPath(paths[i].data(), paths[i].size())
                                : notePath(paths[i].data(), paths[i].size());
                        if (i % 64 < 2)
                            passOnLinks();
                    }
                    passOnLinks();
                });
            threads.join();
        }
        recordPassedLinks();
        EXPECT_EQ(graph(), alone) << (transit ? "transit" : "links");
    }
}

} // namespace

// The paths of routes recorded as transit neighbours, the tails they share
// with the path before passed over, against every AS between two of each
// path counted plainly: paths to a prefix that end alike, one that is the
// tail of the one before, the same path again, one cut short before its
// end (as --sanitize cuts it), and one recorded after the path before is
// forgotten (as a new table forgets it).
TEST(Transit, SharedTailsPassedOver)
{
    std::mt19937 rng(17);
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    std::vector<std::vector<std::int64_t>> paths;
    std::vector<std::int64_t> tail = {1, 2, 3};
    for (int k = 0; k != 20000; ++k) {
        if (below(8) == 0) { // a new prefix: a new origin and tail
            tail.clear();
            for (unsigned n = 1 + below(4); n-- > 0;)
                tail.push_back(1 + below(300));
        }
        std::vector<std::int64_t> p;
        const unsigned shape = below(6);
        if (shape == 0 && !paths.empty()) {
            p = paths.back(); // the same again
        } else if (shape == 1 && !paths.empty() && paths.back().size() > 1) {
            p.assign(paths.back().begin() + 1, paths.back().end()); // the tail of the one before
        } else {
            for (unsigned n = below(5); n-- > 0;)
                p.push_back(1 + below(300));
            p.insert(p.end(), tail.begin(), tail.end());
        }
        p.erase(std::unique(p.begin(), p.end()), p.end());
        paths.push_back(p);
    }
    Graph want;
    std::vector<std::size_t> kept(paths.size());
    for (std::size_t k = 0; k != paths.size(); ++k) {
        const std::vector<std::int64_t> &p = paths[k];
        kept[k] = k % 7 == 3 && !p.empty() ? below(unsigned(p.size())) : p.size(); // cut short, now and then
        for (std::size_t i = 1; i + 1 < kept[k]; ++i) {
            want[std::int32_t(p[i])].insert(std::int32_t(p[i - 1]));
            want[std::int32_t(p[i])].insert(std::int32_t(p[i + 1]));
        }
    }
    clearTable();
    forgetRecordedPath();
    for (std::size_t k = 0; k != paths.size(); ++k) {
        if (k % 1000 == 999)
            forgetRecordedPath();
        recordTransitPath(paths[k].data(), kept[k]);
    }
    compactAll();
    Graph got;
    for (const auto &[as, list] : asv)
        got[as].insert(list.begin(), list.end());
    clearTable();
    forgetRecordedPath();
    EXPECT_EQ(got, want);
}
