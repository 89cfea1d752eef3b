#include "mrt.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "asn.h"
#include "mrt_format.h"

namespace {

using namespace mrt;

// BGP path attribute types, and AS path segment types.
constexpr unsigned attrASPath = 2, attrMPReach = 14, attrMPUnreach = 15, attrAS4Path = 17;
constexpr unsigned asSet = 1, asSequence = 2, confedSet = 4;

// The attributes of a route that its path line needs.
struct Attributes {
    const Byte *asPath = nullptr, *as4Path = nullptr, *mpReach = nullptr, *mpUnreach = nullptr;
    std::size_t asPathLength = 0, as4PathLength = 0, mpReachLength = 0, mpUnreachLength = 0;
};

// How far a part of a record could be read.
enum class Parse {
    Sound,
    Damaged,  // what was read before the damage holds, and is used
    Unusable, // nothing of it is used: the converter gives no route for it
};

// Finds the attributes of interest in [P, P + LENGTH). Damaged if an
// attribute runs past the end (those before it are found) or MP_REACH_NLRI
// stands twice (the first holds); unusable if AS_PATH or AS4_PATH stands
// twice, which the converter cannot read at all.
Parse findAttributes(const Byte *p, std::size_t length, Attributes &a)
{
    const Byte *end = p + length;
    bool damaged = false;
    while (p != end) {
        if (end - p < 3)
            return Parse::Damaged;
        const unsigned flags = p[0], type = p[1];
        std::size_t size;
        if (flags & 0x10) {
            if (end - p < 4)
                return Parse::Damaged;
            size = get16(p + 2);
            p += 4;
        } else {
            size = p[2];
            p += 3;
        }
        if (std::size_t(end - p) < size)
            return Parse::Damaged;
        if (type == attrASPath || type == attrAS4Path) {
            const Byte *&where = type == attrASPath ? a.asPath : a.as4Path;
            if (where != nullptr)
                return Parse::Unusable;
            where = p;
            (type == attrASPath ? a.asPathLength : a.as4PathLength) = size;
        } else if (type == attrMPReach || type == attrMPUnreach) {
            const Byte *&where = type == attrMPReach ? a.mpReach : a.mpUnreach;
            damaged |= where != nullptr;
            if (where == nullptr) {
                where = p;
                (type == attrMPReach ? a.mpReachLength : a.mpUnreachLength) = size;
            }
        }
        p += size;
    }
    return damaged ? Parse::Damaged : Parse::Sound;
}

// Checks the AS path segments in [P, P + LENGTH), each ASN WIDTH bytes.
// False if a segment runs past the end. Sets BAD if a segment is of no type
// that BGP defines (the converter then prints no path at all), and adds to
// COUNT the path's length as RFC 6793 counts it for the AS4_PATH merge, in
// the converter's way: a set of either kind counts one, a sequence of
// either kind counts its ASNs.
bool checkSegments(const Byte *p, std::size_t length, unsigned width, bool &bad,
                   std::uint32_t &count)
{
    const Byte *end = p + length;
    while (p != end) {
        if (end - p < 2)
            return false;
        const unsigned type = p[0], n = p[1];
        if (std::size_t(end - p - 2) < std::size_t(n) * width)
            return false;
        if (type < asSet || type > confedSet)
            bad = true;
        count += type == asSet || type == confedSet ? 1 : n;
        p += 2 + std::size_t(n) * width;
    }
    return true;
}

// The most ASNs of a path line that are kept for sanitizing; a longer line
// is sanitized from its text.
constexpr std::size_t keptASNs = 64;

// How putASN takes the ASNs of a path: as a line of text; as a line, the
// ASNs kept too, for sanitizing; or as the ASNs alone, for a table.
enum class Take { Text, Kept, ASNs };

// A path line as it is written: the last ASN written, and whether the path
// has ended; where putASN keeps them, the ASNs written and where each
// begins, for sanitizing; or, taking the ASNs alone, the path they make.
// Default-initialised, so that the arrays cost nothing.
struct PathLine {
    char *out;
    std::vector<std::int64_t> *path;
    std::uint32_t last = 0;
    bool empty = true;
    bool ended = false;
    std::size_t count = 0; // ASNs written, if kept
    std::int64_t asns[keptASNs];
    char *starts[keptASNs];
};

// The decimal text of ASNs written lately, by a hash of the ASN: a table's
// paths name the same few thousand ASes over and over, and copying a text
// costs less than making it.
struct CachedText {
    std::uint32_t as = 0xffffffffu; // above every ASN written: no entry
    char text[12];                  // the digits, then the count of them last
};
CachedText textCache[1 << 12];

template <Take take>
inline void putASN(PathLine &line, std::uint32_t as)
{
    if (as > 2147483647u) {
        line.ended = true; // not a number that the path line can hold
        return;
    }
    if (!line.empty && as == line.last)
        return;
    if (take == Take::ASNs) {
        line.path->push_back(as);
        line.last = as;
        line.empty = false;
        return;
    }
    if (!line.empty)
        *line.out++ = ' ';
    if (take == Take::Kept) {
        if (line.count < keptASNs) {
            line.asns[line.count] = as;
            line.starts[line.count] = line.out;
        }
        ++line.count;
    }
    CachedText &c = textCache[(as * 2654435761u) >> 20];
    if (c.as != as) {
        c.as = as;
        c.text[11] = static_cast<char>(writeASN(c.text, static_cast<ASN>(as)) - c.text);
    }
    std::memcpy(line.out, c.text, 11);
    line.out += c.text[11];
    line.last = as;
    line.empty = false;
}

// Writes the AS_SEQUENCE segments of [P, P + LENGTH) up to the first segment
// of another type. The segments have been checked.
template <Take take>
void putSegments(PathLine &line, const Byte *p, std::size_t length, unsigned width)
{
    const Byte *end = p + length;
    while (p != end && !line.ended) {
        const unsigned type = p[0], n = p[1];
        p += 2;
        if (type != asSequence) {
            line.ended = true;
            return;
        }
        for (unsigned i = 0; i != n && !line.ended; ++i, p += width)
            putASN<take>(line, width == 4 ? get32(p) : get16(p));
    }
}

// Room for the path line of A: a 2-byte ASN takes at most 6 characters
// with its blank, a 4-byte one 12, and the merged path repeats no more ASNs
// than AS_PATH holds; putASN copies 11 characters for every ASN, which the
// last may leave standing up to 16 past the line.
inline std::size_t lineRoom(const Attributes &a)
{
    return 3 * (a.asPathLength + a.as4PathLength) + 16;
}

// Puts the ASNs of the path of a route with attributes A, its AS_PATH of
// ASNs WIDTH bytes wide, into LINE. Sessions of 2-byte ASNs carry the true
// path of 4-byte ASes in AS4_PATH: the converter merges the two, and so
// does this. A segment that runs past its attribute sets DAMAGED, and the
// path is empty, as the converter prints an error in place of the path.
template <Take take, unsigned width>
[[gnu::always_inline]] inline void walkRoute(PathLine &line, const Attributes &a, bool &damaged)
{
    std::uint32_t count = 0, count4 = 0;
    bool bad = false;
    if (a.asPath != nullptr && !checkSegments(a.asPath, a.asPathLength, width, bad, count))
        bad = damaged = true;
    const bool merge = width == 2 && a.as4Path != nullptr;
    if (merge && !checkSegments(a.as4Path, a.as4PathLength, 4, bad, count4))
        bad = damaged = true;
    if (bad) {
        // The converter prints an error in place of the path.
    } else if (merge && count >= count4) {
        // The leading ASes of AS_PATH that AS4_PATH lacks, then AS4_PATH.
        // The converter takes those leading ASes from the first segment
        // alone, over and over: so a first segment of 1 2 and three ASes
        // to take give 1 2 1. (An empty first segment would never end
        // there; here it gives nothing.)
        const std::uint32_t lead = count - count4;
        if (lead != 0) {
            const unsigned type = a.asPath[0], n = a.asPath[1];
            if (type != asSequence)
                line.ended = true;
            else if (n != 0)
                for (std::uint32_t i = 0; i != lead && !line.ended; ++i)
                    putASN<take>(line, get16(a.asPath + 2 + 2 * (i % n)));
        }
        putSegments<take>(line, a.as4Path, a.as4PathLength, 4);
    } else if (a.asPath != nullptr) {
        putSegments<take>(line, a.asPath, a.asPathLength, width);
    }
}

// Writes the path line of a route with attributes A, its AS_PATH of ASNs
// WIDTH bytes wide, at OUT, and returns its end. If SANITIZE, the line is
// sanitized (see sanitizedLength).
template <bool sanitize, unsigned width>
[[gnu::always_inline]] inline char *writeRoute(char *out, const Attributes &a, bool &damaged)
{
    PathLine line;
    line.out = out;
    walkRoute<sanitize ? Take::Kept : Take::Text, width>(line, a, damaged);
    if (sanitize) {
        if (line.count > keptASNs) {
            line.out = sanitizeLine(out, line.out);
        } else {
            const std::size_t k = sanitizedLength(line.asns, line.count);
            if (k != line.count)
                line.out = k == 0 ? out : line.starts[k] - 1; // before the blank
        }
    }
    *line.out++ = '\n';
    return line.out;
}

// The prefixes of a list, as far as it could be read.
struct Prefixes {
    std::uint64_t count = 0; // read whole
    bool damaged = false;    // a prefix too long for its address, or the end cut short
};

// Counts the prefixes in [P, END): a length in bits, then as many bytes as
// it needs, each after a 4-byte path identifier if ADD_PATH. As the
// converter does, a prefix longer than MAX_BITS is read and counted (and the
// list is damaged), and the list ends at a prefix whose bytes run past END.
Prefixes countPrefixes(const Byte *p, const Byte *end, unsigned maxBits, bool addPath)
{
    Prefixes list;
    const std::size_t id = addPath ? 4 : 0;
    while (p != end) {
        if (std::size_t(end - p) < id + 1) {
            list.damaged = true;
            break;
        }
        p += id;
        const unsigned bits = *p++;
        if (std::size_t(end - p) < (bits + 7) / 8) {
            list.damaged = true;
            break;
        }
        list.damaged |= bits > maxBits;
        p += (bits + 7) / 8;
        ++list.count;
    }
    return list;
}

// The prefixes that MP_REACH_NLRI (or, if UNREACH, MP_UNREACH_NLRI) of A
// carries for IPv4 or IPv6 unicast or multicast; other families give no
// route. Sets IPV6 for IPv6 ones.
Prefixes countReached(const Attributes &a, bool addPath, bool unreach, bool &ipv6)
{
    const Byte *p = unreach ? a.mpUnreach : a.mpReach;
    if (p == nullptr)
        return {};
    const Byte *end = p + (unreach ? a.mpUnreachLength : a.mpReachLength);
    const std::size_t head = unreach ? 3 : end - p < 4 ? 5 : 5u + p[3];
    if (std::size_t(end - p) < head)
        return {0, true};
    const unsigned afi = get16(p), safi = p[2];
    if ((afi != 1 && afi != 2) || safi < 1 || safi > 3)
        return {};
    ipv6 = afi == 2;
    return countPrefixes(p + head, end, ipv6 ? 128 : 32, addPath);
}

// One record being decoded: where its lines go, and what it has shown.
struct Record {
    MRTState &state;
    const Selection &select;
    const RouteOutput &to;
    bool damaged = false;
    // The record is not chosen for its time or peer: its routes are only
    // counted, as not selected, and its damage is not looked for.
    bool counting = false;
    // The session of the routes being read, where sessions are counted.
    std::uint32_t peerAS = 0;
    PeerAddress peerAddress;
};

// True if R's selection chooses the routes of peer AS at the address of
// 4 (or, if IPV6, 16) bytes at ADDRESS; notes the session where sessions
// are counted.
// ADDRESS is null where the record is too short to hold it: then no
// address is chosen, and the damage is found where the record is read.
inline bool sessionChosen(Record &r, std::uint32_t as, const Byte *address, bool ipv6)
{
    if (r.to.sessions != nullptr) {
        r.peerAS = as;
        r.peerAddress = address != nullptr ? addressAt(address, ipv6) : PeerAddress{};
    }
    if (!peerSelected(r.select, as))
        return false;
    return !selectsPeerAddress(r.select) ||
           (address != nullptr && peerAddressSelected(r.select, addressAt(address, ipv6)));
}

// Counts N withdrawals for R's session, where sessions are counted.
inline void countWithdrawals(Record &r, std::uint64_t n)
{
    if (r.to.sessions != nullptr && n != 0 && !r.counting)
        sessionOf(*r.to.sessions, r.peerAS, r.peerAddress).withdrawals += n;
}

// Hands the path of the routes with attributes A, ASNs WIDTH bytes wide, to
// R's path taker: its ASNs, sanitized if R's selection says so.
// The buffer for the next path taken on this thread: two in turn, so that
// a path stays as it is until the one after the next is taken.
std::vector<std::int64_t> &nextPathBuffer()
{
    thread_local std::vector<std::int64_t> paths[2];
    thread_local unsigned turn = 0;
    return paths[turn ^= 1];
}

template <unsigned width>
void takePath(Record &r, const Attributes &a, bool ipv4, bool ipv6)
{
    std::vector<std::int64_t> &path = nextPathBuffer();
    path.clear();
    PathLine line;
    line.path = &path;
    walkRoute<Take::ASNs, width>(line, a, r.damaged);
    std::size_t n = path.size();
    if (r.select.sanitize)
        n = sanitizedLength(path.data(), n);
    if (r.to.takeFamilyPath != nullptr)
        r.to.takeFamilyPath(path.data(), n, ipv4, ipv6);
    else
        r.to.takePath(path.data(), n);
}

// Counts IPV4 and IPV6 routes with attributes A, ASNs WIDTH bytes wide, for
// R's session; their path is read as for its line, so that its damage is
// found alike.
[[gnu::noinline]] void countSession(Record &r, const Attributes &a, unsigned width, std::uint64_t ipv4,
                                    std::uint64_t ipv6)
{
    SessionCounts &c = sessionOf(*r.to.sessions, r.peerAS, r.peerAddress);
    c.routes4 += ipv4;
    c.routes6 += ipv6;
    std::vector<std::int64_t> &path = nextPathBuffer();
    path.clear();
    PathLine line;
    line.path = &path;
    width == 4 ? walkRoute<Take::ASNs, 4>(line, a, r.damaged) : walkRoute<Take::ASNs, 2>(line, a, r.damaged);
}

// Writes the path line of the routes with attributes A, IPV4 of them to
// IPv4 prefixes and IPV6 to IPv6 ones, once for every route selected.
// Inlined where it is called: a RIB's entries are a route each.
[[gnu::always_inline]] inline void putRoutes(Record &r, const Attributes &a, unsigned width, std::uint64_t ipv4,
                                             std::uint64_t ipv6)
{
    const Selection &select = r.select;
    if (__builtin_expect(r.counting, 0)) {
        r.state.unselectedRoutes += ipv4 + ipv6;
        return;
    }
    if (__builtin_expect(!select.ipv4 || !select.ipv6, 0)) {
        if (!select.ipv4)
            r.state.unselectedRoutes += ipv4, ipv4 = 0;
        if (!select.ipv6)
            r.state.unselectedRoutes += ipv6, ipv6 = 0;
    }
    r.state.routes4 += ipv4;
    r.state.routes6 += ipv6;
    const std::uint64_t count = ipv4 + ipv6;
    if (count == 0)
        return;
    if (__builtin_expect(r.to.sessions != nullptr, 0))
        return countSession(r, a, width, ipv4, ipv6);
    if (r.to.lines == nullptr)
        return width == 4 ? takePath<4>(r, a, ipv4 != 0, ipv6 != 0) : takePath<2>(r, a, ipv4 != 0, ipv6 != 0);
    PathOutput &out = *r.to.lines;
    char *begin = roomFor(out, lineRoom(a));
    // One writer for each case, so that each is compiled for its own.
    const char *end = width == 4 ? (select.sanitize ? writeRoute<true, 4>(begin, a, r.damaged)
                                                    : writeRoute<false, 4>(begin, a, r.damaged))
                                 : (select.sanitize ? writeRoute<true, 2>(begin, a, r.damaged)
                                                    : writeRoute<false, 2>(begin, a, r.damaged));
    const std::size_t size = end - begin;
    out.used += size;
    if (count == 1)
        return;
    // Every prefix of a message has the same path: the line again and again,
    // from a copy, since making room may write out the first.
    static std::string line;
    line.assign(begin, size);
    for (std::uint64_t i = 1; i != count; ++i) {
        std::memcpy(roomFor(out, size), line.data(), size);
        out.used += size;
    }
}

// A BGP UPDATE message's body [P, END) from a session whose AS_PATH holds
// ASNs WIDTH bytes wide. MP_REACH_NLRI counts only if USE_MP_REACH. The
// converter writes the routes of the NLRI and of MP_REACH_NLRI read before
// any damage in them, and none if the lengths of the withdrawn routes or of
// the attributes run past the message.
void updatePaths(Record &r, const Byte *p, const Byte *end, unsigned width, bool addPath, bool useMPReach)
{
    if (end - p < 2 || std::size_t(end - p - 2) < get16(p)) {
        r.damaged = true;
        return;
    }
    const Byte *withdrawn = p + 2;
    p = withdrawn + get16(p);
    const Prefixes gone = countPrefixes(withdrawn, p, 32, addPath);
    r.state.withdrawals += r.counting ? 0 : gone.count;
    if (r.select.ipv4)
        countWithdrawals(r, gone.count);
    r.damaged |= gone.damaged;
    if (end - p < 2 || std::size_t(end - p - 2) < get16(p)) {
        r.damaged = true;
        return;
    }
    Attributes a;
    const Parse parse = findAttributes(p + 2, get16(p), a);
    r.damaged |= parse != Parse::Sound;
    if (parse == Parse::Unusable)
        return;
    const Prefixes nlri = countPrefixes(p + 2 + get16(p), end, 32, addPath);
    r.damaged |= nlri.damaged;
    if (!useMPReach)
        return putRoutes(r, a, width, nlri.count, 0);
    bool reachedIPv6 = false, unreachedIPv6 = false;
    const Prefixes reached = countReached(a, addPath, false, reachedIPv6);
    r.damaged |= reached.damaged;
    const std::uint64_t unreached = countReached(a, addPath, true, unreachedIPv6).count;
    r.state.withdrawals += r.counting ? 0 : unreached;
    if (unreachedIPv6 ? r.select.ipv6 : r.select.ipv4)
        countWithdrawals(r, unreached);
    putRoutes(r, a, width, nlri.count + (reachedIPv6 ? 0 : reached.count), reachedIPv6 ? reached.count : 0);
}

// TABLE_DUMP: one route, AS_PATH of 2-byte ASNs. SUBTYPE is the address
// family.
void tableDumpPaths(Record &r, const Byte *p, const Byte *end, unsigned subtype)
{
    const bool ipv6 = subtype == 2;
    const std::size_t address = ipv6 ? 16 : 4;
    // view, sequence, prefix, length, status, time, peer address, peer AS
    const std::size_t fixed = 2 + 2 + address + 1 + 1 + 4 + address + 2;
    if (std::size_t(end - p) < fixed + 2) {
        r.damaged = true;
        return;
    }
    if (!r.counting && !sessionChosen(r, get16(p + fixed - 2), p + fixed - 2 - address, ipv6)) {
        ++r.state.unselectedRecords;
        r.counting = true;
    }
    r.damaged |= p[4 + address] > 8 * address;
    p += fixed;
    std::size_t length = get16(p);
    p += 2;
    // The converter reads attributes up to the record's end, whatever their
    // length says.
    r.damaged |= length != std::size_t(end - p);
    length = std::min(length, std::size_t(end - p));
    Attributes a;
    const Parse parse = findAttributes(p, length, a);
    r.damaged |= parse != Parse::Sound;
    if (parse != Parse::Unusable)
        putRoutes(r, a, 2, ipv6 ? 0 : 1, ipv6 ? 1 : 0);
}

// TABLE_DUMP_V2 PEER_INDEX_TABLE: remembers the AS of every peer it lists
// whole.
void peerTable(Record &r, const Byte *p, const Byte *end)
{
    PeerTable &peers = r.state.peers;
    peers.as.clear();
    peers.address.clear();
    peers.chosen.clear();
    if (end - p < 6 || std::size_t(end - p - 6) < get16(p + 4)) {
        r.damaged = true;
        return;
    }
    p += 6 + get16(p + 4);
    if (end - p < 2) {
        r.damaged = true;
        return;
    }
    const unsigned count = get16(p);
    p += 2;
    for (unsigned i = 0; i != count; ++i) {
        if (end - p < 1) {
            r.damaged = true;
            return;
        }
        const unsigned type = p[0];
        const std::size_t size = 1 + 4 + (type & 1 ? 16 : 4) + (type & 2 ? 4 : 2);
        if (std::size_t(end - p) < size) {
            r.damaged = true;
            return;
        }
        const std::uint32_t as = type & 2 ? get32(p + size - 4) : get16(p + size - 2);
        const PeerAddress address = addressAt(p + 5, type & 1);
        peers.as.push_back(as);
        peers.address.push_back(address);
        peers.chosen.push_back(peerSelected(r.select, as) && peerAddressSelected(r.select, address));
        p += size;
    }
}

// TABLE_DUMP_V2 RIB_IPV4_UNICAST and RIB_IPV6_UNICAST, and their ADD-PATH
// forms: one route per entry, AS_PATH of 4-byte ASNs. As the converter does,
// an entry is read as far as its attributes go, the record's end at most,
// and the entries after an entry with damaged attributes are still read;
// an entry of a peer the table lacks gives no route.
void ribPaths(Record &r, const Byte *p, const Byte *end, bool ipv6, bool addPath)
{
    if (end - p < 5 || std::size_t(end - p - 5) < (p[4] + 7u) / 8) {
        r.damaged = true;
        return;
    }
    r.damaged |= p[4] > (ipv6 ? 128 : 32);
    p += 5 + (p[4] + 7) / 8;
    if (end - p < 2) {
        r.damaged = true;
        return;
    }
    const unsigned entries = get16(p);
    p += 2;
    const PeerTable &peers = r.state.peers;
    const std::size_t fixed = 2 + 4 + (addPath ? 4 : 0);
    for (unsigned i = 0; i != entries; ++i) {
        if (std::size_t(end - p) < fixed + 2) {
            r.damaged = true;
            return;
        }
        const unsigned peer = get16(p);
        p += fixed;
        std::size_t length = get16(p);
        p += 2;
        if (length > std::size_t(end - p)) {
            r.damaged = true;
            length = end - p;
        }
        if (peer >= peers.chosen.size()) {
            r.damaged = true;
        } else if (!peers.chosen[peer] && !r.counting) {
            ++r.state.unselectedRoutes;
        } else {
            if (r.to.sessions != nullptr) {
                r.peerAS = peers.as[peer];
                r.peerAddress = peers.address[peer];
            }
            Attributes a;
            const Parse parse = findAttributes(p, length, a);
            r.damaged |= parse != Parse::Sound;
            if (parse != Parse::Unusable)
                putRoutes(r, a, 4, ipv6 ? 0 : 1, ipv6 ? 1 : 0);
        }
        p += length;
    }
    r.damaged |= p != end; // bytes after the last entry
}

// BGP4MP and BGP4MP_ET messages: the routes of an UPDATE.
void bgp4mpPaths(Record &r, const Byte *p, const Byte *end, unsigned subtype)
{
    const bool as4 = subtype == 4 || subtype == 7 || subtype == 9 || subtype == 11;
    const bool addPath = subtype >= 8;
    const std::size_t asSize = as4 ? 4 : 2;
    if (std::size_t(end - p) < 2 * asSize + 4) {
        r.damaged = true;
        return;
    }
    // An address family other than IPv4 and IPv6 leaves the addresses'
    // length unknown; such records (old dumps have OPEN messages written so)
    // are passed over as the converter passes them over, without a word.
    const unsigned afi = get16(p + 2 * asSize + 2);
    if (afi != 1 && afi != 2)
        return;
    const std::size_t head = 2 * asSize + 4 + 2 * (afi == 1 ? 4 : 16);
    const Byte *address = std::size_t(end - p) < head ? nullptr : p + 2 * asSize + 4;
    if (!r.counting && !sessionChosen(r, as4 ? get32(p) : get16(p), address, afi == 2)) {
        ++r.state.unselectedRecords;
        r.counting = true;
    }
    // The BGP message: marker, length, type.
    if (std::size_t(end - p) < head + 19) {
        r.damaged = true;
        return;
    }
    p += head;
    for (int i = 0; i != 16; ++i)
        if (p[i] != 0xff) {
            r.damaged = true;
            return;
        }
    const std::size_t length = get16(p + 16);
    if (length < 19) {
        r.damaged = true;
        return;
    }
    // A message longer than its record is read to the record's end, as the
    // converter reads it.
    const Byte *messageEnd = p + std::min(length, std::size_t(end - p));
    r.damaged |= length > std::size_t(end - p);
    if (p[18] != 2)
        return; // not an UPDATE: no route
    updatePaths(r, p + 19, messageEnd, as4 ? 4 : 2, addPath, true);
}

// The BGP records of 1999-2000: BGP_UPDATE holds the peer's and the local
// AS and address, then an UPDATE without its header. Only its NLRI count.
void oldBGPPaths(Record &r, const Byte *p, const Byte *end)
{
    if (end - p < 12) {
        r.damaged = true;
        return;
    }
    if (!r.counting && !sessionChosen(r, get16(p), p + 2, false)) {
        ++r.state.unselectedRecords;
        r.counting = true;
    }
    updatePaths(r, p + 12, end, 2, false, false);
}

} // namespace

bool carriesRoutes(unsigned type, unsigned subtype)
{
    switch (type) {
    case typeBGP:
        return subtype == 1;
    case typeTableDump:
        return subtype == 1 || subtype == 2;
    case typeTableDumpV2:
        return subtype == peerIndexTable || subtype == 2 || subtype == 4 || subtype == 8 ||
               subtype == 10;
    case typeBGP4MP:
    case typeBGP4MPET:
        return subtype == 1 || subtype == 4 || (subtype >= 6 && subtype <= 11);
    default:
        return false;
    }
}

bool recordPaths(MRTState &state, const Selection &select, const Byte *rec, std::size_t size, const RouteOutput &out)
{
    const unsigned type = get16(rec + 4), subtype = get16(rec + 6);
    const Byte *p = rec + mrtHeader, *end = rec + size;
    Record r{state, select, out, false, false, 0, {}};
    if (type == typeTableDumpV2 && subtype == peerIndexTable) {
        peerTable(r, p, end);
        return !r.damaged;
    }
    // The time of every route is its record's.
    if (!timeSelected(select, get32(rec))) {
        ++state.unselectedRecords;
        r.counting = true;
    }
    switch (type) {
    case typeBGP:
        oldBGPPaths(r, p, end);
        break;
    case typeTableDump:
        tableDumpPaths(r, p, end, subtype);
        break;
    case typeTableDumpV2:
        ribPaths(r, p, end, subtype == 4 || subtype == 10, subtype >= 8);
        break;
    case typeBGP4MPET:
        if (end - p < 4)
            r.damaged = true;
        else
            bgp4mpPaths(r, p + 4, end, subtype);
        break;
    default:
        bgp4mpPaths(r, p, end, subtype);
    }
    return r.counting || !r.damaged;
}

