// The route library in process: MRT records, made byte by byte, decoded
// into a sink of the test's own, which writes down every call a decoder
// makes. What each record gives is worked out by hand.
#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mrt.h"
#include "mrt_sample.h"

namespace {

using namespace mrt;
using sample::path;

// Writes down what the decoder hands on: each path as "ASNs|kept|ipv4|ipv6",
// each session and withdrawal.
struct WritingSink : SinkBase {
    static constexpr bool countsSessions = true;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> asns;

    struct Path {
        std::vector<std::uint32_t> *asns;
        void asn(std::uint32_t as) { asns->push_back(as); }
    };
    Path beginPath(std::size_t)
    {
        asns.clear();
        return Path{&asns};
    }
    void endPath(Path &, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        std::string s;
        for (const std::uint32_t as : asns)
            s += (s.empty() ? "" : " ") + std::to_string(as);
        calls.push_back(s + "|" + std::to_string(kept) + "|" + std::to_string(ipv4) + "|" + std::to_string(ipv6));
    }
    void session(std::uint32_t as, const PeerAddress &) { calls.push_back("session " + std::to_string(as)); }
    void withdrawn(std::uint64_t n) { calls.push_back("withdrawn " + std::to_string(n)); }
};

static_assert(IsSink<WritingSink>::value, "the test's sink is a sink");

// Decodes the records of BYTES, one after another, into SINK; the records
// that were damaged, by their place.
template <class Sink>
std::vector<std::size_t> decodeAll(const Bytes &bytes, MRTState &state, Sink &sink,
                                   const Selection &select = Selection())
{
    std::vector<std::size_t> damaged;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
        const std::size_t size = mrtHeader + get32(p + at + 8);
        const unsigned type = get16(p + at + 4), subtype = get16(p + at + 6);
        const bool ok = type == typeTableDumpV2 && subtype == peerIndexTable
                            ? readPeerTable(state, select, p + at, size)
                            : decodeRecord(state, select, p + at, size, sink);
        if (!ok)
            damaged.push_back(i);
        at += size;
    }
    return damaged;
}

TEST(Decode, RecordsIntoASink)
{
    const Bytes v4two = prefix(8, v4(10, 0)) + prefix(16, v4(10, 1));
    const struct {
        const char *name;
        Bytes records;
        std::vector<std::string> calls;
    } cases[] = {
        {"a RIB entry of each peer, prepending once",
         peerIndex({{0, 3356}, {2, 196615}}) +
             rib(ribIPv4, 0, 8, v4(10, 0),
                 {{0, attributes(path({3356, 1299, 1299, 7}), 4)}, {1, attributes(path({196615, 6939}), 4)}}),
         {"session 3356", "3356 1299 7|3|1|0", "session 196615", "196615 6939|2|1|0"}},
        {"an UPDATE of two families, and a withdrawal",
         bgp4mpRecord(messageAS4, bgpMessage(2, update(prefix(8, v4(12, 0)),
                                                       attributes(path({196615, 1}), 4,
                                                                  mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8)))),
                                                       v4two))),
         {"session 196615", "withdrawn 1", "196615 1|2|2|1"}},
        {"a path that ends at a set", tableDumpRoute(1, 8, v4(10, 0), attributes({{asSequence, {3356, 174}}, {asSet, {5, 6}}}, 2)),
         {"session 3356", "3356 174|2|1|0"}},
    };
    for (const auto &c : cases) {
        MRTState state;
        WritingSink sink;
        EXPECT_TRUE(decodeAll(c.records, state, sink).empty()) << c.name;
        EXPECT_EQ(sink.calls, c.calls) << c.name;
    }
}

// A selection keeps what it chooses, and --sanitize's cut shows as KEPT.
TEST(Decode, SelectionAndSanitizing)
{
    const Bytes records = peerIndex({{0, 3356}, {0, 174}}) +
                          rib(ribIPv4, 0, 8, v4(10, 0),
                              {{0, attributes(path({3356, 64512, 7}), 4)}, {1, attributes(path({174, 2}), 4)}});
    Selection select;
    select.peers = {174};
    MRTState state;
    WritingSink sink;
    decodeAll(records, state, sink, select);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"session 174", "174 2|2|1|0"}));
    EXPECT_EQ(state.unselectedRoutes, 1u);
    Selection sanitize;
    sanitize.sanitize = true;
    MRTState again;
    WritingSink cut;
    decodeAll(records, again, cut, sanitize);
    EXPECT_EQ(cut.calls, (std::vector<std::string>{"session 3356", "3356 64512 7|1|1|0", "session 174", "174 2|2|1|0"}));
}

// A record that contradicts itself is damaged: the routes before the damage
// are handed on, and nothing after it.
TEST(Decode, DamageKeepsWhatCameBefore)
{
    const Bytes peers = peerIndex({{0, 3356}, {0, 174}});
    Bytes damaged = peers + rib(ribIPv4, 0, 8, v4(10, 0),
                                {{0, attributes(path({3356, 1}), 4)}, {1, attributes(path({174, 2}), 4)}});
    // The RIB record claims three entries, and holds two: after its header,
    // the sequence number (4 bytes) and the prefix (2), the count's low byte.
    damaged[peers.size() + mrtHeader + 4 + 2 + 1] = 3;
    MRTState state;
    WritingSink sink;
    EXPECT_EQ(decodeAll(damaged, state, sink), (std::vector<std::size_t>{1}));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"session 3356", "3356 1|2|1|0", "session 174", "174 2|2|1|0"}));
}

// The writing sink without sessions, as the sinks of asdegree's links are.
struct PathsSink : WritingSink {
    static constexpr bool countsSessions = false;
};

// A sink that takes a path's head, as asdegree's links do: a head is
// written down as a path is, marked "head".
struct HeadSink : PathsSink {
    static constexpr bool mayTakeHeads = true;
    bool takesHeads() const { return true; }
    void endHead(Path &p, std::size_t n, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        endPath(p, n, ipv4, ipv6);
        calls.back() = "head " + calls.back();
    }
};

static_assert(IsSink<HeadSink>::value, "the test's sink is a sink");

// The ASNs of a call "ASNS|kept|ipv4|ipv6", and the rest of it.
std::pair<std::vector<std::string>, std::string> splitCall(const std::string &call)
{
    const std::size_t bar = call.find('|');
    std::istringstream words(call.substr(0, bar));
    std::vector<std::string> asns;
    for (std::string w; words >> w;)
        asns.push_back(w);
    return {asns, call.substr(bar)};
}

// The entries of a RIB record walked only as far as their paths differ
// from one handed on before in the record: each head begins its path, and
// every pair of neighbours of the path beyond the head was in a path
// handed on before it in the same record. Paths of few ASNs, so that they
// often end alike: repeats where head and tail meet, ASNs that end a path
// (above 2147483647) before, in or after the part in common, sets and
// second segments, empty paths, peers left out by a selection or not in
// the table, attributes that run past their end or name AS_PATH twice,
// records cut short or with bytes after their entries.
TEST(Decode, HeadsOfPathsThatEndAlike)
{
    std::mt19937 rng(7);
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    const std::uint32_t alphabet[] = {1, 2, 3, 4, 5, 2147483647u, 2147483648u, 4200000001u};
    auto asn = [&] { return alphabet[below(below(4) == 0 ? 8 : 5)]; };
    auto run = [&](std::size_t n) {
        std::vector<std::uint32_t> r(n);
        for (auto &a : r)
            a = asn();
        return r;
    };
    const Bytes peers = peerIndex({{2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 15}});
    std::size_t heads = 0, records = 0;
    for (int round = 0; round != 3000; ++round) {
        const std::vector<std::uint32_t> tail = run(below(5));
        std::vector<RibEntry> entries;
        for (unsigned e = 0, count = 1 + below(10); e != count; ++e) {
            std::vector<std::uint32_t> asns = run(below(5));
            // The record's tail, the last few ASNs of it, or others.
            const unsigned pick = below(5);
            const std::vector<std::uint32_t> end =
                pick < 3 ? tail : pick == 3 ? std::vector<std::uint32_t>(tail.end() - below(unsigned(tail.size()) + 1), tail.end())
                                            : run(below(4));
            asns.insert(asns.end(), end.begin(), end.end());
            if (!asns.empty() && below(5) == 0)
                asns.insert(asns.end(), below(3), asns.back()); // prepended
            Path shape = path(asns);
            if (below(10) == 0)
                shape.push_back({below(2) == 0 ? asSet : asSequence, run(1 + below(2))});
            Bytes attrs = attributes(shape, 4);
            if (below(20) == 0)
                attrs.pop_back(); // the last attribute runs past the end
            else if (below(20) == 0)
                attrs += attrs; // AS_PATH twice: no route
            entries.push_back({below(7), attrs}); // peer 6: not in the table
        }
        // Now and then damaged: cut short, or bytes after the last entry.
        Bytes body = ribBody(0, prefix(8, v4(10, 0)), entries, false);
        if (round % 10 == 3)
            body.resize(body.size() - std::min<std::size_t>(body.size(), 1 + below(20)));
        else if (round % 10 == 6)
            body += Bytes(1 + below(3), '\x01');
        const Bytes records_ = peers + record(tableDumpV2, ribIPv4, body);
        Selection select;
        if (round % 5 == 0)
            select.peers = {10, 11, 12, 14};
        MRTState plainState, headState;
        PathsSink plain;
        HeadSink taking;
        EXPECT_EQ(decodeAll(records_, headState, taking, select), decodeAll(records_, plainState, plain, select));
        ASSERT_EQ(taking.calls.size(), plain.calls.size());
        EXPECT_EQ(headState.routes4, plainState.routes4);
        EXPECT_EQ(headState.unselectedRoutes, plainState.unselectedRoutes);
        std::set<std::pair<std::string, std::string>> before; // the pairs of the paths handed on
        for (std::size_t i = 0; i != plain.calls.size(); ++i) {
            const std::string &whole = plain.calls[i], &got = taking.calls[i];
            if (got.rfind("head ", 0) != 0) {
                EXPECT_EQ(got, whole);
            } else {
                ++heads;
                const auto [full, rest] = splitCall(whole);
                const auto [head, headRest] = splitCall(got.substr(5));
                ASSERT_FALSE(head.empty()) << got;
                ASSERT_LE(head.size(), full.size()) << got << " of " << whole;
                EXPECT_TRUE(std::equal(head.begin(), head.end(), full.begin())) << got << " of " << whole;
                EXPECT_EQ(headRest.substr(headRest.find('|', 1)), rest.substr(rest.find('|', 1))) << got;
                for (std::size_t k = head.size(); k < full.size(); ++k)
                    EXPECT_TRUE(before.count({full[k - 1], full[k]})) << "pair " << full[k - 1] << " " << full[k]
                                                                     << " of " << whole << ", head " << got;
            }
            const auto [full, rest] = splitCall(whole);
            for (std::size_t k = 1; k < full.size(); ++k)
                before.insert({full[k - 1], full[k]});
        }
        records += 1;
    }
    EXPECT_GT(heads, std::size_t(records)); // the case is common, not only possible
    // --sanitize reads each path whole.
    Selection sanitize;
    sanitize.sanitize = true;
    MRTState state;
    HeadSink taking;
    decodeAll(peers + rib(ribIPv4, 0, 8, v4(10, 0),
                          {{0, attributes(path({10, 1, 2}), 4)}, {1, attributes(path({11, 1, 2}), 4)}}),
              state, taking, sanitize);
    EXPECT_EQ(taking.calls, (std::vector<std::string>{"10 1 2|3|1|0", "11 1 2|3|1|0"}));
}

} // namespace
