// The BGP sessions of an input, for aspaths --peers: each peer AS and
// address that gave routes or withdrew them, with what it gave.
#ifndef SESSIONS_H
#define SESSIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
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
        std::uint64_t h = k.as * 0x9E3779B97F4A7C15ull ^ k.address.ipv6;
        for (unsigned char b : k.address.bytes)
            h = (h ^ b) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct SessionCounts {
    std::uint64_t routes4 = 0, routes6 = 0, withdrawals = 0;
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
// address, IPv4 routes, IPv6 routes and withdrawals, separated by tabs;
// most routes first, then by peer AS and address.
void appendSessions(std::string &out, const Sessions &sessions);

#endif
