// Which routes a study keeps, and what it keeps of their paths: the address
// family, the peers, a time window, and the sanitizing of paths. The same
// choices hold for MRT dumps and for the text route records made from them,
// so that a dump and its text give the same lines.
#ifndef SELECT_H
#define SELECT_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct Selection {
    bool ipv4 = true, ipv6 = true;     // the families of the routes kept
    std::vector<std::uint32_t> peers;  // sorted; the peer ASes named
    bool notPeers = false;             // the peers named are the ones left out
    std::int64_t since = std::numeric_limits<std::int64_t>::min(); // since <= time
    std::int64_t until = std::numeric_limits<std::int64_t>::max(); // time < until
    bool sanitize = false;             // loops dropped, paths cut at reserved ASNs
};

// True if SELECT chooses routes by family, peer or time: then only what is
// plainly a route gives a line.
bool selects(const Selection &select);

inline bool timeSelected(const Selection &select, std::int64_t t)
{
    return select.since <= t && t < select.until;
}

bool peerSelected(const Selection &select, std::uint32_t as);

// Adds the ASNs of TEXT, "ASN[,ASN]...", each 0 to 4294967295, to PEERS.
// False if TEXT is not such a list.
bool parsePeerList(const char *text, std::vector<std::uint32_t> &peers);

// Reads TEXT as a time: Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00
// or 2026-12-01T06:00:00, each with an optional Z. False if it is none of
// these (an offset or a fraction included).
bool parseTime(const char *text, std::int64_t &seconds);

// True if AS cannot be a real network's: the reserved, private-use,
// documentation and unallocated numbers, and all above 2147483647.
bool reservedASN(std::uint32_t as);

// Sanitizes the path line [BEGIN, END) (no newline) in place and returns its
// new end: a line in which an ASN stands twice (the line has no repeats back
// to back) becomes empty; otherwise the line ends before its first reserved
// or negative ASN.
char *sanitizeLine(char *begin, char *end);

#endif
