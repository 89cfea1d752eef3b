// The topology a paper can stand on: full-feed sessions (--full-feed, and
// aspaths --peers' full_feed column), links seen by several peers
// (--min-peers, and its links that merge), each against a plain
// computation over bgpdump's text of the same dumps (topology_reference.py),
// from the dumps and from that text alike.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mrt_sample.h"
#include "run.h"

namespace {

using namespace mrt;
using sample::path;

// A path from the peer PEER_AS for the prefix I of the table of SEED: a
// few ASNs of a small pool, so that peers share some links and not others;
// two prefixes in a row share a path, as in a real table. The pool holds
// a private ASN, for --sanitize; a path may hold a loop.
std::vector<std::uint32_t> pathFor(unsigned seed, unsigned peer, std::uint32_t peerAS, unsigned i)
{
    static const std::uint32_t pool[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 64512};
    std::uint32_t x = seed * 7919u + peer * 104729u + (i / 2) * 1299709u + 1;
    auto next = [&] {
        x = x * 1103515245u + 12345u;
        return (x >> 16) & 0x7fff;
    };
    std::vector<std::uint32_t> p{peerAS};
    for (unsigned n = 1 + next() % 3; n != 0; --n)
        p.push_back(pool[next() % (sizeof pool / sizeof *pool)]);
    return p;
}

// A RIB of seven sessions, then updates. The sessions, by their place in
// the peer table (IPv4 peers at 192.0.2.N, N their place from 1; IPv6
// ones at 2001:db8::), and the prefixes each gives of 20 IPv4 and 10 IPv6:
//   0  3356 at .1      20 IPv4          full
//   1  3356 at .2      16 IPv4          the same AS: 0.80, not full
//   2  200 at .3       17 IPv4          0.85 exactly: full
//   3  200 at ::       10 IPv6          full in IPv6
//   4  300 at .5        5 IPv4          not full
//   5  196615 at ::     8 IPv6          0.80 of IPv6: not full
//   6  400 at .7       18 IPv4, 3 IPv6  full in IPv4 only
// The updates come from 3356 at .1 (full: they count) and from 196615 at
// .1 (no table at all: they do not).
Bytes feedDump(unsigned seed)
{
    const std::vector<std::pair<unsigned, std::uint32_t>> peers = {{0, 3356}, {0, 3356}, {0, 200},   {1, 200},
                                                                   {0, 300},  {3, 196615}, {2, 400}};
    const unsigned ipv4[] = {20, 16, 17, 0, 5, 0, 18}, ipv6[] = {0, 0, 0, 10, 0, 8, 3};
    Bytes b = peerIndex(peers);
    for (unsigned family = 4; family <= 6; family += 2)
        for (unsigned i = 0; i != (family == 4 ? 20u : 10u); ++i) {
            std::vector<RibEntry> entries;
            for (unsigned peer = 0; peer != peers.size(); ++peer)
                if (i < (family == 4 ? ipv4 : ipv6)[peer])
                    entries.push_back({peer, attributes(path(pathFor(seed, peer, peers[peer].second, i)), 4)});
            b += family == 4 ? rib(ribIPv4, i, 16, v4(10, i), entries) : rib(ribIPv6, i, 32, v6(0x2001, i), entries);
        }
    b += bgp4mpRecord(message, bgpMessage(2, update({}, attributes(path({3356, 1005, 2000 + seed}), 2),
                                                    prefix(8, v4(11, 0)))));
    b += bgp4mpRecord(messageAS4, bgpMessage(2, update({}, attributes(path({196615, 3000 + seed, 1001}), 4),
                                                       prefix(8, v4(12, 0)))));
    return b;
}

struct Shards {
    std::vector<std::string> dumps, texts;
    Shards(unsigned n)
    {
        for (unsigned seed = 1; seed <= n; ++seed) {
            dumps.push_back(tempPath("dump" + std::to_string(seed)));
            texts.push_back(dumps.back() + ".txt");
            writeFile(dumps.back(), feedDump(seed));
            runShell("bgpdump -q -m " + dumps.back() + " > " + texts.back());
        }
    }
    ~Shards()
    {
        for (unsigned i = 0; i != dumps.size(); ++i) {
            removeFile(dumps[i]);
            removeFile(texts[i]);
        }
    }
};

std::string joined(const std::vector<std::string> &words)
{
    std::string s;
    for (const std::string &w : words)
        s += " " + w;
    return s;
}

// The plain computation over the text of the shards.
std::string reference(const std::string &what, const std::string &options, const Shards &shards)
{
    const RunResult r = runShell("python3 " REFERENCE_SCRIPT " " + what + " " + options + joined(shards.texts));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(Topology, PeersNameTheirFullFeeds)
{
    NEED_COMMANDS("bgpdump python3", "Debian packages bgpdump, python3");
    const Shards shards(1);
    const std::string expected = reference("peers", "", shards);
    ASSERT_NE(expected.find("3356\t192.0.2.1\t4\n"), std::string::npos) << expected;
    ASSERT_NE(expected.find("400\t192.0.2.7\t4\n"), std::string::npos) << expected;
    ASSERT_NE(expected.find("200\t2001:db8::\t6\n"), std::string::npos) << expected;
    for (const std::string &file : {shards.dumps[0], shards.texts[0]}) {
        const RunResult r = runShell(ASPATHS_BIN " --peers " + file +
                                     " | awk -F'\\t' 'NR > 1 { print $1 \"\\t\" $2 \"\\t\" $6 }' | LC_ALL=C sort -n");
        EXPECT_EQ(r.out, expected) << file;
    }
    // What --stats says of them: IPv4 3356 at .1, 200 and 400; IPv6 200.
    for (const std::string &file : {shards.dumps[0], shards.texts[0]}) {
        const std::string err = runArgs(ASDEGREE_BIN, {"--full-feed", "--stats", file}).err;
        EXPECT_NE(err.find(", full-feed sessions taken: 3 IPv4, 1 IPv6\n"), std::string::npos) << err;
    }
    // The header names the column; a selection leaves the judgement as it was.
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"--peers", "--peer-as=400", shards.dumps[0]}).out,
              "# peer_as\tpeer_address\tipv4_routes\tipv6_routes\twithdrawals\tfull_feed\n"
              "400\t192.0.2.7\t18\t3\t0\t4\n");
}

// A session that gives two paths to each prefix (ADD-PATH) counts each
// prefix once toward its share of the largest table: beside one that gives
// the same prefixes once each, both are full.
TEST(Topology, AddPathPrefixesCountOnce)
{
    std::string text;
    for (int i = 0; i != 10; ++i) {
        const std::string prefix = "10." + std::to_string(i) + ".0.0/16";
        for (int id : {1, 2})
            text += "TABLE_DUMP2_AP|1|B|192.0.2.1|100|" + prefix + "|" + std::to_string(id) + "|100 " +
                    std::to_string(200 + id) + " 300|IGP\n";
        text += "TABLE_DUMP2|1|B|192.0.2.2|400|" + prefix + "|400 500 300|IGP\n";
    }
    const std::string file = tempPath("addpath.txt");
    writeFile(file, text);
    const RunResult r = runArgs(ASDEGREE_BIN, {"--full-feed", "--stats", file});
    EXPECT_NE(r.err.find(", full-feed sessions taken: 2 IPv4, 0 IPv6\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0);
    removeFile(file);
}

TEST(Topology, RankingsAsThePlainComputation)
{
    NEED_COMMANDS("bgpdump python3", "Debian packages bgpdump, python3");
    const Shards shards(1);
    const std::vector<std::string> optionSets = {
        "",
        "--full-feed",
        "--full-feed=0.8",
        "--full-feed=1",
        "--full-feed=.85 -6",
        "--min-peers=1",
        "--min-peers=2",
        "--min-peers=3",
        "--min-peers=2 -4 --sanitize",
        "--full-feed --min-peers=2",
        "--full-feed --min-peers=2 --sanitize",
        "--full-feed --transit",
        "--full-feed=0.8 --transit -4",
    };
    std::string before;
    for (const std::string &options : optionSets) {
        const std::string expected = reference("rank", options, shards);
        EXPECT_NE(expected, "") << options;
        EXPECT_NE(expected, before) << options << ": the option changes nothing here, and so proves nothing";
        before = expected;
        for (const std::string &file : {shards.dumps[0], shards.texts[0]})
            for (const char *threads : {"-j 1", "-j 2"}) {
                const RunResult r = runShell(ASDEGREE_BIN " -n 0 " + std::string(threads) + " " + options + " " + file);
                EXPECT_EQ(r.out, expected) << options << " " << file;
                EXPECT_EQ(r.err, "") << options << " " << file;
                EXPECT_EQ(r.status, 0) << options << " " << file;
            }
    }
}

// --each-family: the ranking of each family, as -4 and -6 give them.
TEST(Topology, EachFamily)
{
    NEED_COMMANDS("bgpdump python3", "Debian packages bgpdump, python3");
    const Shards shards(2);
    for (const std::string &options : {std::string("--full-feed"), std::string("--min-peers=2"),
                                       std::string("--full-feed --min-peers=2 --sanitize")}) {
        const std::string expected = "# IPv4\n" + reference("rank", options + " -4", shards) + "# IPv6\n" +
                                     reference("rank", options + " -6", shards);
        for (const std::vector<std::string> *files : {&shards.dumps, &shards.texts})
            EXPECT_EQ(runShell(ASDEGREE_BIN " --each-family -n 0 " + options + joined(*files)).out, expected)
                << options;
    }
}

// The links of each shard, merged, rank as one run over every shard, for
// several K, and with --full-feed.
TEST(Topology, ShardsMergeExactly)
{
    NEED_COMMANDS("bgpdump python3", "Debian packages bgpdump, python3");
    const Shards shards(3);
    for (const std::string &options :
         {std::string("--min-peers=1"), std::string("--min-peers=2"), std::string("--min-peers=3"),
          std::string("--min-peers=5"), std::string("--full-feed --min-peers=2"), std::string("--full-feed")}) {
        const std::string expected = reference("rank", options, shards);
        EXPECT_EQ(runShell(ASDEGREE_BIN " -n 0 " + options + joined(shards.dumps)).out, expected) << options;
        std::string links;
        for (const std::string &dump : shards.dumps)
            links += runShell(ASDEGREE_BIN " --links " + options + " " + dump).out;
        const std::string reduce = options.find("--min-peers") != std::string::npos
                                       ? options.substr(options.find("--min-peers"))
                                       : std::string();
        const RunResult merged = runArgs(ASDEGREE_BIN, {"-n", "0", reduce.empty() ? "-q" : reduce}, links);
        EXPECT_EQ(merged.out, expected) << options;
        EXPECT_EQ(merged.status, 0) << merged.err;
    }
}

// Lines of links with their peers are path lines to any reader: no junk,
// the same links; and a reduce needs them.
TEST(Topology, PeerLinksAreClean)
{
    const std::string links = tempPath("links");
    writeFile(links, "1 2 @5,7\n2 3 @5\n3 4 @5 \n");
    for (const char *threads : {"-j1", "-j2"}) {
        const RunResult r = runArgs(ASDEGREE_BIN, {threads, "--stats", links});
        EXPECT_EQ(r.out, "2: 2\n3: 2\n1: 1\n4: 1\n");
        EXPECT_EQ(r.err, "asdegree: " + links + ": path lines: 3 lines, 3 new links, 0 with text that is no AS number\n");
    }
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--min-peers=2", links}).out, "1: 1\n2: 1\n");
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--min-peers=1", "--links", links}).out, "1 2 @5+\n2 3 @5+\n3 4 @5+\n");
    // Links cut at K peers say so: the same K or a smaller one merges
    // exactly, a larger one is an error naming both; a plain reader ranks them.
    writeFile(links, "1 2 @5,7+\n2 3 @5\n3 4 @6,8+\n");
    for (const char *threads : {"-j1", "-j2"}) {
        const RunResult plain = runArgs(ASDEGREE_BIN, {threads, links});
        EXPECT_EQ(plain.out, "2: 2\n3: 2\n1: 1\n4: 1\n");
        EXPECT_EQ(plain.err, "");
    }
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--min-peers=2", links}).out, "1: 1\n2: 1\n3: 1\n4: 1\n");
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--min-peers=1", links}).out, "2: 2\n3: 2\n1: 1\n4: 1\n");
    const RunResult larger = runArgs(ASDEGREE_BIN, {"--min-peers=3", links});
    EXPECT_EQ(larger.out, "");
    EXPECT_EQ(larger.err, "asdegree: " + links +
                              ": line 1: links written with --min-peers=2 keep 2 peers each, and cannot be ranked with "
                              "--min-peers=3: give --min-peers=2 or less, or write the links again with --min-peers=3\n");
    EXPECT_EQ(larger.status, 1);
    writeFile(links, "1 2\n1 2 @5,x\n");
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {links}).err,
              "asdegree: " + links + ": warning: 1 path lines hold text that is no AS number, the first at line 2\n");
    removeFile(links);
}

TEST(Topology, Errors)
{
    const std::string updates = tempPath("updates"), lines = tempPath("lines");
    writeFile(updates, bgp4mpRecord(message, bgpMessage(2, update({}, attributes(path({3356, 1}), 2),
                                                                  prefix(8, v4(11, 0))))));
    writeFile(lines, "1 2 @3\n1 2 3\n");
    const std::string tryHelp = "Try 'asdegree --help' for more information.\n";
    const std::vector<ArgCase> cases = {
        {{"--full-feed", "UPDATES"}, "", "",
         "asdegree: UPDATES: no RIB record in it: --full-feed tells a full feed only from a table dump, not from "
         "updates\n",
         1},
        {{"--full-feed"}, "BGP4MP|1|A|192.0.2.1|1|10.0.0.0/8|1 2|IGP\n", "",
         "asdegree: standard input: no RIB record in it: --full-feed tells a full feed only from a table dump, not "
         "from updates\n",
         1},
        {{"--full-feed"}, "1 2\n", "",
         "asdegree: standard input: AS path lines: --full-feed tells a full feed from the RIB records of a dump (an "
         "MRT dump or text route records)\n",
         1},
        {{"--min-peers=2", "LINES"}, "", "",
         "asdegree: LINES: line 2: a path line carries no peer, and --min-peers counts the peers that saw a link: "
         "give it routes, or the links that asdegree --min-peers --links writes\n",
         1},
        {{"--min-peers=2", "--transit"}, "", "",
         "asdegree: options '--min-peers' and '--transit' cannot be given together: transit needs whole paths, and "
         "--min-peers keeps links\n" + tryHelp,
         2},
    };
    std::vector<ArgCase> all = cases;
    for (const char *share : {"0", "0.0", "1.01", "2", "", ".", "-0.5", "0.85x", "0.1234567890123456789"})
        all.push_back({{std::string("--full-feed=") + share}, "", "",
                       std::string("asdegree: invalid share of the largest table: '") + share +
                           "' (a fraction above 0, at most 1, as 0.85)\n" + tryHelp,
                       2});
    for (const char *k : {"0", "x", "1001", ""})
        all.push_back({{std::string("--min-peers=") + k}, "", "",
                       std::string("asdegree: invalid number of peers: '") + k + "' (1 to 1000)\n" + tryHelp, 2});
    expectArguments(ASDEGREE_BIN, all, {{"UPDATES", updates}, {"LINES", lines}});
    removeFile(updates);
    removeFile(lines);
}

} // namespace
