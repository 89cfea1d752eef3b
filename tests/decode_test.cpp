// The route library in process: MRT records, made byte by byte, decoded
// into a sink of the test's own, which writes down every call a decoder
// makes. What each record gives is worked out by hand.
#include <string>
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
std::vector<std::size_t> decodeAll(const Bytes &bytes, MRTState &state, WritingSink &sink,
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

} // namespace
