// Which routes a study keeps, and what it keeps of their paths: the address
// family, the peers, a time window, and the sanitizing of paths. The same
// choices hold for MRT dumps and for the text route records made from them,
// so that a dump and its text give the same lines.
#ifndef SELECT_H
#define SELECT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assigned.h"

// The address of a BGP peer, IPv4 or IPv6, in network byte order (an IPv4
// address in the first four bytes, the rest zero). Addresses compare as
// numbers, IPv4 ones before IPv6 ones, whatever text named them.
struct PeerAddress {
    bool ipv6 = false;
    unsigned char bytes[16] = {};
};

inline bool operator<(const PeerAddress &a, const PeerAddress &b)
{
    if (a.ipv6 != b.ipv6)
        return b.ipv6;
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) < 0;
}

inline bool operator==(const PeerAddress &a, const PeerAddress &b)
{
    return a.ipv6 == b.ipv6 && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// The address of the 4 (or, if IPV6, 16) bytes at P.
inline PeerAddress addressAt(const unsigned char *p, bool ipv6)
{
    PeerAddress a;
    a.ipv6 = ipv6;
    std::memcpy(a.bytes, p, ipv6 ? 16 : 4);
    return a;
}

// Reads the text [BEGIN, END) as an IPv4 or IPv6 address into A. False if
// it is neither.
bool parseAddress(const char *begin, const char *end, PeerAddress &a);

// The text of A: dotted decimal, or IPv6 in its shortest form.
std::string addressText(const PeerAddress &a);

struct Selection {
    bool ipv4 = true, ipv6 = true;     // the families of the routes kept
    std::vector<std::uint32_t> peers;  // sorted; the peer ASes named
    bool notPeers = false;             // the peers named are the ones left out
    std::vector<PeerAddress> peerIPs;  // sorted; the peer addresses named
    bool notPeerIPs = false;           // the addresses named are the ones left out
    std::int64_t since = std::numeric_limits<std::int64_t>::min(); // since <= time
    std::int64_t until = std::numeric_limits<std::int64_t>::max(); // time < until
    bool sanitize = false;             // loops dropped, paths cut at reserved ASNs
    std::vector<std::string> assignedFiles; // --assigned: the registries' statistics files
    std::shared_ptr<const AssignedASNs> assigned; // their ASNs given out, once read; null for none
    std::string shown;                 // the options that choose routes, as given, for messages
};

// True if SELECT chooses routes by family, peer or time: then only what is
// plainly a route gives a line.
bool selects(const Selection &select);

inline bool timeSelected(const Selection &select, std::int64_t t)
{
    return select.since <= t && t < select.until;
}

// True if SELECT chooses the routes of peer AS AS.
inline bool peerSelected(const Selection &select, std::uint32_t as)
{
    if (select.peers.empty() && !select.notPeers)
        return true;
    return std::binary_search(select.peers.begin(), select.peers.end(), as) != select.notPeers;
}

// True if SELECT chooses the routes of the peer at ADDRESS.
inline bool peerAddressSelected(const Selection &select, const PeerAddress &address)
{
    if (select.peerIPs.empty() && !select.notPeerIPs)
        return true;
    return std::binary_search(select.peerIPs.begin(), select.peerIPs.end(), address) != select.notPeerIPs;
}

// True if SELECT chooses peers by their address.
inline bool selectsPeerAddress(const Selection &select)
{
    return !select.peerIPs.empty() || select.notPeerIPs;
}

// Adds the addresses of TEXT, "ADDR[,ADDR]...", IPv4 or IPv6, to LIST.
// False if TEXT is not such a list.
bool parseAddressList(const char *text, std::vector<PeerAddress> &list);

// If SELECT chooses routes and chose none (SELECTED 0) of the ROUTES routes
// of an input, what to warn of; empty if not.
std::string noneSelected(const Selection &select, std::uint64_t selected, std::uint64_t routes);

// For --stats with --assigned in SELECT, ", N paths cut at an unassigned
// ASN" for N UNASSIGNED; "" without.
std::string unassignedStats(const Selection &select, std::uint64_t unassigned);

// Reads the files of --assigned into SELECT.assigned (see readAssigned):
// Fatal if one cannot be read or is wrong.
void readAssignedFiles(Selection &select);

// Adds the ASNs of TEXT, "ASN[,ASN]...", each 0 to 4294967295, to PEERS.
// False if TEXT is not such a list.
bool parsePeerList(const char *text, std::vector<std::uint32_t> &peers);

// The ASNs that no real network holds, each range with the document that
// sets it apart, in increasing order. Everything above 2147483647 is left
// out as well (see reservedASN): none of it is allocated, and 4200000000 to
// 4294967294 (RFC 6996, private use) and 4294967295 (RFC 7300, last ASN)
// lie there.
struct Reserved {
    std::uint32_t first, last;
    const char *why;
};
inline constexpr Reserved reservedRanges[] = {
    {0, 0, "RFC 7607: AS 0"},
    {23456, 23456, "RFC 6793: AS_TRANS"},
    {64496, 64511, "RFC 5398: documentation"},
    {64512, 65534, "RFC 6996: private use"},
    {65535, 65535, "RFC 7300: last 16-bit ASN"},
    {65536, 65551, "RFC 5398: documentation"},
    {65552, 131071, "IANA: reserved"},
};

// True if the ranges from FIRST on touch one another, each beginning where
// the one before ends.
constexpr bool rangesTouch(std::size_t first)
{
    for (std::size_t i = first + 1; i < std::size(reservedRanges); ++i)
        if (reservedRanges[i].first != reservedRanges[i - 1].last + 1)
            return false;
    return true;
}
static_assert(reservedRanges[0].first == reservedRanges[0].last &&
                  reservedRanges[1].first == reservedRanges[1].last && rangesTouch(2),
              "reservedASN reads the ranges as two ASNs and one run");

// True if AS cannot be a real network's: the reserved, private-use,
// documentation and unallocated numbers, and all above 2147483647. A test
// for each ASN sanitized: the ranges are two single ASNs and one run.
inline bool reservedASN(std::uint32_t as)
{
    constexpr std::uint32_t runFirst = reservedRanges[2].first,
                            runLast = reservedRanges[std::size(reservedRanges) - 1].last;
    return as == reservedRanges[0].first || as == reservedRanges[1].first || as - runFirst <= runLast - runFirst ||
           as > 2147483647u;
}

// True if an ASN stands twice among ASNS[0..N), repeats back to back
// taken once: a loop. A bit for each ASN seen (by its last six bits) rules
// most out at once; where one is set already, the ASNs before are compared.
inline bool hasLoop(const std::int64_t *asns, std::size_t n)
{
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i != n; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << (asns[i] & 63);
        if (seen & bit)
            for (std::size_t j = 0; j != i; ++j)
                if (asns[j] == asns[i])
                    return true;
        seen |= bit;
    }
    return false;
}

// How many of the N ASNs of a path, repeats back to back taken once, a
// sanitized path keeps: none if an ASN stands twice apart (a loop), else
// those before the first reserved or negative one, or with ASSIGNED, the
// first that no registry gave out (N if there is none).
inline std::size_t sanitizedLength(const std::int64_t *asns, std::size_t n, const AssignedASNs *assigned = nullptr)
{
    // A loop: an ASN twice. A bit for each ASN seen (by its last six bits)
    // rules most out at once; where one is set already, the ASNs before are
    // compared.
    std::uint64_t seen = 0;
    std::size_t kept = n;
    for (std::size_t i = 0; i != n; ++i) {
        const std::int64_t as = asns[i];
        const std::uint64_t bit = std::uint64_t(1) << (as & 63);
        if (seen & bit)
            for (std::size_t j = 0; j != i; ++j)
                if (asns[j] == as)
                    return 0;
        seen |= bit;
        if (kept == n && (as < 0 || reservedASN(static_cast<std::uint32_t>(as))))
            kept = i;
    }
    if (__builtin_expect(assigned != nullptr, 0))
        for (std::size_t i = 0; i != kept; ++i)
            if (!assignedASN(*assigned, static_cast<std::uint32_t>(asns[i])))
                return i;
    return kept;
}

// Counts in UNASSIGNED a path cut before AS, with ASSIGNED, if AS is not
// reserved but no registry of ASSIGNED gave it out.
inline void countUnassignedCut(std::int64_t as, const AssignedASNs *assigned, std::uint64_t &unassigned)
{
    if (assigned != nullptr)
        unassigned += as >= 0 && !reservedASN(static_cast<std::uint32_t>(as)) &&
                      !assignedASN(*assigned, static_cast<std::uint32_t>(as));
}

// sanitizedLength, counting in UNASSIGNED a path cut at an ASN that is
// not reserved, but that no registry of ASSIGNED gave out.
inline std::size_t sanitizedLength(const std::int64_t *asns, std::size_t n, const AssignedASNs *assigned,
                                   std::uint64_t &unassigned)
{
    const std::size_t kept = sanitizedLength(asns, n, assigned);
    if (kept < n)
        countUnassignedCut(asns[kept], assigned, unassigned);
    return kept;
}

// What sanitizedLength keeps of a path that begins with FIRST and has a
// loop: nothing, counted as it counts a path cut at its first ASN.
inline std::size_t loopKept(std::int64_t first, const AssignedASNs *assigned, std::uint64_t *unassigned)
{
    if (assigned != nullptr)
        countUnassignedCut(first, assigned, *unassigned);
    return 0;
}

// Sanitizes the path line [BEGIN, END) (no newline) in place and returns its
// new end, as sanitizedLength says with ASSIGNED; counts in UNASSIGNED a
// line cut at an ASN that no registry gave out.
char *sanitizeLine(char *begin, char *end, const AssignedASNs *assigned, std::uint64_t &unassigned);

#endif
