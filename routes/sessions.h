// The BGP sessions of an input, for aspaths --peers: each peer AS and
// address that gave routes or withdrew them, with what it gave.
#ifndef SESSIONS_H
#define SESSIONS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "select.h"

struct SessionKey {
    std::uint32_t as;
    PeerAddress address;
    bool operator==(const SessionKey &o) const { return as == o.as && address == o.address; }
};

struct SessionKeyHash {
    std::size_t operator()(const SessionKey &k) const
    {
        // The address as two words: a hash of a few multiplications, for
        // a lookup per RIB entry.
        std::uint64_t lo, hi;
        std::memcpy(&lo, k.address.bytes, 8);
        std::memcpy(&hi, k.address.bytes + 8, 8);
        std::uint64_t h = (k.as ^ std::uint64_t(k.address.ipv6) << 32) * 0x9E3779B97F4A7C15ull;
        h = (h ^ lo) * 0xff51afd7ed558ccdull;
        h = (h ^ hi) * 0xc4ceb9fe1a85ec53ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

// The families a session is full-feed in, as bits.
constexpr unsigned fullIPv4 = 1, fullIPv6 = 2;

struct SessionCounts {
    std::uint64_t routes4 = 0, routes6 = 0, withdrawals = 0;
    unsigned fullFeed = 0; // fullIPv4 and fullIPv6, in any input
};

// Every session seen, however many inputs it spans: memory follows
// sessions, not routes.
using Sessions = std::unordered_map<SessionKey, SessionCounts, SessionKeyHash>;

// The counts of the session of peer AS at ADDRESS, made if new.
inline SessionCounts &sessionOf(Sessions &sessions, std::uint32_t as, const PeerAddress &address)
{
    return sessions[SessionKey{as, address}];
}

// Appends to OUT a header line, then one line per session: peer AS, peer
// address, IPv4 routes, IPv6 routes, withdrawals and the families it is
// full-feed in ("4", "6", "4,6" or "-"), separated by tabs; most routes
// first, then by peer AS and address.
void appendSessions(std::string &out, const Sessions &sessions);

// A full feed: a session whose prefixes of a family, in the RIB records of
// one input, number at least the share NUM/DEN of the most that any
// session of that input gives in that family. The share lies in (0, 1].
struct FeedShare {
    std::uint64_t num = 85, den = 100;
};

// Reads TEXT, a decimal fraction in (0, 1] ("0.85", ".9", "1"), into
// SHARE exactly. False if it is none.
bool parseFeedShare(const char *text, FeedShare &share);

// The prefixes each session holds in the RIB records of one input, each
// counted once, whatever the selection chooses.
struct RibPrefixes {
    struct Count {
        std::uint64_t prefixes[2] = {0, 0}; // IPv4, IPv6
        std::uint64_t lastRecord = 0;       // the record that counted last, from 1
        std::string lastPrefix;             // in text, the prefix that counted last
    };
    std::unordered_map<SessionKey, Count, SessionKeyHash> sessions;
    std::uint64_t records = 0; // RIB records read, or RIB lines in text

    // A RIB record begins.
    void record() { ++records; }
    // The session of C holds the prefix of the record read last (IPv6 or
    // not): counted once however many entries it has there.
    void entry(Count &c, bool ipv6)
    {
        if (c.lastRecord != records) {
            c.lastRecord = records;
            ++c.prefixes[ipv6];
        }
    }
    void entry(std::uint32_t as, const PeerAddress &address, bool ipv6)
    {
        entry(sessions[SessionKey{as, address}], ipv6);
    }
    // In text, LINE counted if it is a RIB entry (see ribLine): its
    // session holds its prefix (a line of a prefix the session gave just
    // before, an ADD-PATH route, counts once).
    void line(std::string_view line);
};

// The families (fullIPv4, fullIPv6) in which each session of RIBS is a
// full feed at SHARE, by its key.
std::unordered_map<SessionKey, unsigned, SessionKeyHash> fullFeeds(const RibPrefixes &ribs, FeedShare share);

// "4", "6", "4,6" or "-", for the families FULL.
const char *familiesText(unsigned full);

#endif
