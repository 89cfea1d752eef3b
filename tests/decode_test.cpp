// The route library in process: MRT records, made byte by byte, decoded
// into a sink of the test's own, which writes down every call a decoder
// makes. What each record gives is worked out by hand.
#include <algorithm>
#include <random>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mrt.h"
#include "mrt_sample.h"

const char *programName = "decode_test";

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
    void session(std::uint32_t as, const PeerAddress &, PeerRef) { calls.push_back("session " + std::to_string(as)); }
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

// A sink that takes a path's head, as asdegree's do, holding REACH ASNs of
// the shared tail: it keeps the record's shared path as keepShared says,
// and writes a head down as the path it stands for, the head and then the
// shared path's last TAIL ASNs, marked "head". What the protocol forbids
// is written down in FAULTS.
struct HeadSink : PathsSink {
    static constexpr bool mayTakeHeads = true;
    static constexpr bool countsTails = true;
    std::size_t reach = 1;
    std::vector<std::uint32_t> last, shared; // the walks handed on last and kept shared
    bool lastWhole = false;                  // the last was kept whole
    std::vector<std::string> faults;

    bool takesHeads() const { return true; }
    std::size_t sharedInHead() const { return reach; }
    void endPath(Path &p, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        PathsSink::endPath(p, kept, ipv4, ipv6);
        last = asns;
        lastWhole = kept == asns.size();
    }
    void endHead(Path &p, std::size_t n, std::size_t tail, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        // The head's last ASN stands just before the tail in the shared
        // path, and so do the REACH before it unless the path ends first.
        std::size_t held = 0;
        while (held < n && tail + held < shared.size() && asns[n - 1 - held] == shared[shared.size() - tail - 1 - held])
            ++held;
        if (n != asns.size() || held == 0 || (tail != 0 && held < reach))
            faults.push_back("a head of " + std::to_string(n) + " and a tail of " + std::to_string(tail));
        asns.insert(asns.end(), shared.end() - std::min(tail, shared.size()), shared.end());
        PathsSink::endPath(p, asns.size(), ipv4, ipv6);
        calls.back() = "head " + calls.back();
        last = asns;
        lastWhole = true;
    }
    void keepShared()
    {
        if (!lastWhole)
            faults.push_back("a shared path not kept whole");
        shared = last;
    }
};

static_assert(IsSink<HeadSink>::value, "the test's sink is a sink");

// A path's call "ASNS|kept|ipv4|ipv6" as what it keeps: its first KEPT
// ASNs, and the rest. (A path cut in its head is walked no further.)
std::string keptPart(const std::string &call)
{
    const std::size_t bar = call.find('|');
    std::size_t kept = std::stoul(call.substr(bar + 1)), end = 0;
    for (; kept != 0 && end != std::string::npos; --kept)
        end = call.find_first_of(" |", end + (end != 0));
    return call.substr(0, std::min(end, bar)) + call.substr(bar);
}

// The entries of a RIB record walked only as far as their paths differ
// from the record's shared path: each head, with the shared path's tail,
// is the path a sink that takes none is handed, and what --sanitize keeps
// of it, for heads of links and of transit neighbours (one ASN of the tail
// more). Paths of few ASNs, so that they often end alike and loop: repeats
// where head and tail meet, ASNs that end a path (above 2147483647) before,
// in or after the part in common, reserved and unassigned ones, sets and
// second segments, empty paths, peers left out by a selection or not in
// the table, attributes that run past their end or name AS_PATH twice,
// records cut short or with bytes after their entries.
TEST(Decode, HeadsOfPathsThatEndAlike)
{
    std::mt19937 rng(7);
    auto below = [&](unsigned n) { return unsigned(rng() % n); };
    const std::uint32_t alphabet[] = {1, 2, 3, 4, 5, 2147483647u, 2147483648u, 4200000001u, 64512, 0};
    auto asn = [&] { return alphabet[below(below(4) == 0 ? 10 : 5)]; };
    auto run = [&](std::size_t n) {
        std::vector<std::uint32_t> r(n);
        for (auto &a : r)
            a = asn();
        return r;
    };
    auto assigned = std::make_shared<AssignedASNs>();
    assigned->ranges = {{1, 4}, {2147483647u, 2147483647u}}; // 5 is nobody's
    mergeRanges(*assigned);
    const Bytes peers = peerIndex({{2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 15}});
    std::size_t heads[3] = {}, records = 0;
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
            if (!asns.empty() && below(5) == 0) {
                const std::size_t k = below(unsigned(asns.size()));
                asns.insert(asns.begin() + k, 1 + below(2), asns[k]); // prepended, anywhere
            }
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
        for (int method = 0; method != 3; ++method) {
            Selection select;
            if (round % 5 == 0)
                select.peers = {10, 11, 12, 14};
            select.sanitize = method != 0;
            if (method == 2)
                select.assigned = assigned;
            MRTState plainState;
            PathsSink plain;
            const std::vector<std::size_t> damaged = decodeAll(records_, plainState, plain, select);
            for (const std::size_t reach : {1, 2}) {
                MRTState headState;
                HeadSink taking;
                taking.reach = reach;
                EXPECT_EQ(decodeAll(records_, headState, taking, select), damaged);
                EXPECT_EQ(taking.faults, std::vector<std::string>());
                EXPECT_EQ(headState.routes4, plainState.routes4);
                EXPECT_EQ(headState.unselectedRoutes, plainState.unselectedRoutes);
                EXPECT_EQ(headState.unassignedCuts, plainState.unassignedCuts);
                ASSERT_EQ(taking.calls.size(), plain.calls.size());
                for (std::size_t i = 0; i != plain.calls.size(); ++i) {
                    const std::string &got = taking.calls[i];
                    const bool head = got.rfind("head ", 0) == 0;
                    heads[method] += head;
                    EXPECT_EQ(keptPart(head ? got.substr(5) : got), keptPart(plain.calls[i]))
                        << "method " << method << ", reach " << reach;
                }
            }
        }
        records += 1;
    }
    // The case is common, not only possible, with and without --sanitize
    // (which drops many of these paths, for loops).
    EXPECT_GT(heads[0], records);
    EXPECT_GT(heads[1], records / 4);
    EXPECT_GT(heads[2], records / 4);
}

} // namespace
