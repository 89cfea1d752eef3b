// --full-feed and --min-peers over RIB records as asdegree reads them: the
// heads of paths (sink.h), each route's links taken from the record's
// shared tail and from the path its session's route before began with,
// against the same records handed on whole, each path's links counted
// plainly. The records are made so that those caches are put to the test:
// a path seen again through another session, in the other family, after a
// selection or sanitizing dropped a route, across a second peer table.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adjacency.h"
#include "feed.h"
#include "mrt.h"
#include "mrt_sample.h"
#include "ranker.h"
#include "table_sink.h"

const char *programName = "feed_test";

namespace {

using namespace mrt;
using sample::path;

// Each route handed on whole, and the RIB entries, as a plain reader
// takes them.
struct WholeSink : SinkBase {
    static constexpr bool countsSessions = true, countsRibs = true;
    struct Route {
        SessionKey session;
        bool ipv6;
        std::vector<std::int64_t> path; // what sanitizing keeps of it
    };
    std::vector<Route> routes;
    RibPrefixes ribs;
    SessionKey current{};
    std::vector<std::int64_t> walk;

    struct Path {
        std::vector<std::int64_t> *asns;
        void asn(std::uint32_t as) { asns->push_back(as); }
    };
    Path beginPath(std::size_t)
    {
        walk.clear();
        return Path{&walk};
    }
    void endPath(Path &, std::size_t kept, std::uint64_t, std::uint64_t ipv6)
    {
        routes.push_back({current, ipv6 != 0, std::vector<std::int64_t>(walk.begin(), walk.begin() + kept)});
    }
    void session(std::uint32_t as, const PeerAddress &address, PeerRef) { current = SessionKey{as, address}; }
    void ribRecord() { ribs.record(); }
    void ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6, PeerRef) { ribs.entry(as, address, ipv6); }
};

static_assert(IsSink<WholeSink>::value, "the test's sink is a sink");

// Decodes the records of BYTES into SINK with SELECT.
template <class Sink>
void decodeAll(const Bytes &bytes, const Selection &select, Sink &sink)
{
    MRTState state;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = mrtHeader + get32(p + at + 8);
        if (get16(p + at + 4) == typeTableDumpV2 && get16(p + at + 6) == peerIndexTable)
            readPeerTable(state, select, p + at, size);
        else
            decodeRecord(state, select, p + at, size, sink);
        at += size;
    }
}

struct Options {
    bool fullFeed = false, transit = false, eachFamily = false;
    std::size_t minPeers = 0;
};

// What a run gives: the links with their peers (--min-peers), or the
// neighbours of each AS, for each family kept apart (the second only with
// --each-family).
struct Result {
    std::string peerLinks[2];
    std::map<std::int64_t, std::set<std::int64_t>> neighbours[2];
    bool operator==(const Result &o) const
    {
        return peerLinks[0] == o.peerLinks[0] && peerLinks[1] == o.peerLinks[1] &&
               neighbours[0] == o.neighbours[0] && neighbours[1] == o.neighbours[1];
    }
};

std::ostream &operator<<(std::ostream &out, const Result &r)
{
    for (int i = 0; i != 2; ++i) {
        out << "[" << i << "] " << r.peerLinks[i];
        for (const auto &[as, n] : r.neighbours[i]) {
            out << as << ":";
            for (const std::int64_t b : n)
                out << " " << b;
            out << "; ";
        }
    }
    return out;
}

// The table as a map, emptied.
std::map<std::int64_t, std::set<std::int64_t>> takeTable()
{
    compactAll();
    std::map<std::int64_t, std::set<std::int64_t>> graph;
    for (const auto &[as, list] : asv)
        graph[as].insert(list.begin(), list.end());
    clearTable();
    forgetRecordedPath();
    return graph;
}

// The plain computation: each route's path whole, its session judged as
// fullFeeds judges it.
Result reference(const Bytes &bytes, const Selection &select, const Options &o)
{
    WholeSink sink;
    decodeAll(bytes, select, sink);
    const auto full = fullFeeds(sink.ribs, FeedShare());
    PeerLinks links[2];
    links[0].k = links[1].k = o.minPeers;
    Result r;
    for (const WholeSink::Route &route : sink.routes) {
        if (o.fullFeed) {
            const auto it = full.find(route.session);
            if (it == full.end() || (it->second & (route.ipv6 ? fullIPv6 : fullIPv4)) == 0)
                continue;
        }
        const int to = route.ipv6 && o.eachFamily;
        const std::vector<std::int64_t> &p = route.path;
        if (o.minPeers != 0) {
            notePeerPath(links[to], p.data(), p.size(), route.session.as);
        } else if (o.transit) {
            for (std::size_t i = 1; i + 1 < p.size(); ++i)
                r.neighbours[to][p[i]].insert({p[i - 1], p[i + 1]});
        } else {
            for (std::size_t i = 1; i < p.size(); ++i) {
                r.neighbours[to][p[i - 1]].insert(p[i]);
                r.neighbours[to][p[i]].insert(p[i - 1]);
            }
        }
    }
    if (o.minPeers != 0)
        for (int i = 0; i != 2; ++i)
            appendPeerLinks(r.peerLinks[i], links[i]);
    return r;
}

// What asdegree's feed makes of the records, through heads.
template <bool full>
Result fed(const Bytes &bytes, const Selection &select, const Options &o)
{
    Feed f;
    f.fullFeed = o.fullFeed;
    f.minPeers = o.minPeers;
    f.transit = o.transit;
    f.eachFamily = o.eachFamily;
    for (PeerLinks &l : f.peerLinks)
        l.k = o.minPeers;
    clearTable();
    forgetRecordedPath();
    LinkSet ipv6Links;
    {
        FeedInput input;
        PathSink<FeedTaker<full>> sink(FeedTaker<full>{&f, &input});
        decodeAll(bytes, select, sink);
    }
    std::uint64_t sessions4, sessions6;
    endFeedInput(f, ipv6Links, sessions4, sessions6);
    Result r;
    if (o.minPeers != 0) {
        for (int i = 0; i != 2; ++i)
            appendPeerLinks(r.peerLinks[i], f.peerLinks[i]);
        clearTable();
        return r;
    }
    r.neighbours[0] = takeTable();
    recordLinks(ipv6Links, o.transit);
    r.neighbours[1] = takeTable();
    return r;
}

// A dump of RIB records: peers (some of one AS, some at one IPv6 address,
// so that two places in the table are one session), each with a way up of
// its own that its paths mostly begin with; records of either family, each
// with a tail its paths mostly end with; ASNs from a small pool, reserved
// ones and repeats among them, one above 2147483647 now and then, a set at
// the end, a path too long to be held; now and then a second peer table,
// the peers in another order.
Bytes randomDump(std::mt19937 &rng)
{
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    const std::uint32_t pool[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 64512, 23456, 0};
    auto asn = [&] { return pool[below(below(6) == 0 ? 15 : 12)]; };
    const unsigned peerCount = 3 + below(6);
    std::vector<std::pair<unsigned, std::uint32_t>> peers;
    std::vector<std::vector<std::uint32_t>> ways(peerCount);
    for (unsigned i = 0; i != peerCount; ++i) {
        peers.emplace_back(below(3) == 0 ? 3 : 2, 100 + below(4));
        for (unsigned k = below(4); k-- > 0;)
            ways[i].push_back(asn());
    }
    Bytes b = peerIndex(peers);
    for (unsigned r = 0; r != 40; ++r) {
        if (r == 20 && below(3) == 0) { // a second table: the same peers, in another order
            std::vector<unsigned> order(peerCount);
            for (unsigned i = 0; i != peerCount; ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<std::pair<unsigned, std::uint32_t>> again;
            std::vector<std::vector<std::uint32_t>> againWays;
            for (unsigned i : order) {
                again.push_back(peers[i]);
                againWays.push_back(ways[i]);
            }
            peers = again;
            ways = againWays;
            b += peerIndex(peers);
        }
        std::vector<std::uint32_t> tail;
        for (unsigned k = below(5); k-- > 0;)
            tail.push_back(asn());
        std::vector<RibEntry> entries;
        for (unsigned i = 0; i != peerCount; ++i) {
            if (below(4) == 0)
                continue;
            std::vector<std::uint32_t> asns{peers[i].second};
            if (below(5) != 0)
                asns.insert(asns.end(), ways[i].begin(), ways[i].end());
            for (unsigned k = below(3); k-- > 0;)
                asns.push_back(asn());
            if (below(4) != 0)
                asns.insert(asns.end(), tail.begin() + (below(3) == 0 ? below(unsigned(tail.size()) + 1) : 0), tail.end());
            if (below(6) == 0) {
                const std::size_t k = below(unsigned(asns.size()));
                asns.insert(asns.begin() + k, 1 + below(2), asns[k]); // prepended
            }
            if (below(30) == 0)
                asns.insert(asns.begin() + below(unsigned(asns.size())), 4200000001u);
            if (below(40) == 0)
                for (std::uint32_t k = 0; k != 70; ++k)
                    asns.push_back(1000 + k); // too long to hold
            Path shape = path(asns);
            if (below(15) == 0)
                shape.push_back({asSet, {asn(), asn()}});
            entries.push_back({i, attributes(shape, 4)});
        }
        if (below(3) == 0)
            std::shuffle(entries.begin(), entries.end(), rng);
        b += r % 3 == 2 ? rib(ribIPv6, r, 32, v6(0x2001, r), entries) : rib(ribIPv4, r, 16, v4(10, r), entries);
    }
    return b;
}

// Each option and selection, over many dumps: the same result through
// heads as whole.
TEST(Feed, HeadsTakeWhatWholePathsGive)
{
    std::mt19937 rng(23);
    auto assigned = std::make_shared<AssignedASNs>();
    assigned->ranges = {{1, 10}, {100, 103}, {1000, 1100}}; // 11 and 12 are nobody's
    mergeRanges(*assigned);
    std::vector<Options> optionSets;
    for (const bool eachFamily : {false, true}) {
        optionSets.push_back({true, false, eachFamily, 0});
        optionSets.push_back({true, true, eachFamily, 0});
        for (const std::size_t k : {1, 2, 3}) {
            optionSets.push_back({false, false, eachFamily, k});
            optionSets.push_back({true, false, eachFamily, k});
        }
    }
    std::size_t checked = 0;
    for (int round = 0; round != 150; ++round) {
        const Bytes dump = randomDump(rng);
        for (int s = 0; s != 5; ++s) {
            Selection select;
            select.sanitize = s >= 2;
            if (s == 3)
                select.assigned = assigned;
            if (s == 1 || s == 4)
                select.peers = {100, 102}; // the others dropped
            if (s == 4)
                select.ipv6 = false;
            for (const Options &o : optionSets) {
                const Result want = reference(dump, select, o);
                const Result got = o.fullFeed ? fed<true>(dump, select, o) : fed<false>(dump, select, o);
                ASSERT_EQ(got, want) << "round " << round << ", selection " << s << ", full " << o.fullFeed
                                     << ", transit " << o.transit << ", each family " << o.eachFamily << ", K "
                                     << o.minPeers;
                checked += !want.peerLinks[0].empty() || !want.neighbours[0].empty();
            }
        }
    }
    EXPECT_GT(checked, 1000u); // most runs rank something
}

} // namespace
