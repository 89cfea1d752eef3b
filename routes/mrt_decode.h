// The decoding of MRT records, for any sink: the templates of mrt.h. A
// decoder takes its sink as a template parameter, so that the calls to it
// are inline and each sink's code is compiled for it (see sink.h).
#ifndef MRT_DECODE_H
#define MRT_DECODE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mrt_format.h"
#include "select.h"

namespace mrt {
namespace detail {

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
Parse findAttributes(const Byte *p, std::size_t length, Attributes &a);

// Checks the AS path segments in [P, P + LENGTH), each ASN WIDTH bytes.
// False if a segment runs past the end. Sets BAD if a segment is of no type
// that BGP defines (the converter then prints no path at all), and adds to
// COUNT the path's length as RFC 6793 counts it for the AS4_PATH merge, in
// the converter's way: a set of either kind counts one, a sequence of
// either kind counts its ASNs.
inline bool checkSegments(const Byte *p, std::size_t length, unsigned width, bool &bad, std::uint32_t &count)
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

// The prefixes of a list, as far as it could be read.
struct Prefixes {
    std::uint64_t count = 0; // read whole
    bool damaged = false;    // a prefix too long for its address, or the end cut short
};

// Counts the prefixes in [P, END): a length in bits, then as many bytes as
// it needs, each after a 4-byte path identifier if ADD_PATH. As the
// converter does, a prefix longer than MAX_BITS is read and counted (and the
// list is damaged), and the list ends at a prefix whose bytes run past END.
Prefixes countPrefixes(const Byte *p, const Byte *end, unsigned maxBits, bool addPath);

// The prefixes that MP_REACH_NLRI (or, if UNREACH, MP_UNREACH_NLRI) of A
// carries for IPv4 or IPv6 unicast or multicast; other families give no
// route. Sets IPV6 for IPv6 ones.
Prefixes countReached(const Attributes &a, bool addPath, bool unreach, bool &ipv6);

// The ASNs of a path, for sanitizing: kept on each thread, and reused.
std::vector<std::int64_t> &keptPath();

// The ASNs of a path kept for sanitizing: the first few here and, past
// them, all of them in keptPath(). Default-initialised, so that the array
// costs nothing.
struct KeptASNs {
    static constexpr std::size_t held = 64;
    std::int64_t asns[held];
    std::vector<std::int64_t> *more = nullptr;

    // Keeps AS, the ASN number I of the path.
    [[gnu::always_inline]] void keep(std::size_t i, std::uint32_t as)
    {
        if (i < held) {
            asns[i] = as;
            return;
        }
        keepMore(as);
    }

    // keep, past the first few.
    [[gnu::noinline]] void keepMore(std::uint32_t as)
    {
        if (more == nullptr) {
            more = &keptPath();
            more->assign(asns, asns + held);
        }
        more->push_back(as);
    }

    // The N ASNs kept.
    const std::int64_t *data(std::size_t n) const { return n <= held ? asns : more->data(); }
};

// A path as it is walked: the last ASN handed on (at first one above any
// ASN handed on, so that the first is never taken for a repeat), whether
// the path has ended, and how many ASNs it has; with sanitize, where its
// ASNs are kept, a bit for each of them (by its last six bits), the bits
// found set again (where an ASN may stand twice), and where the first
// reserved one stands (~0 for none). Scalars only, so that they stay in
// registers.
struct PathWalk {
    std::uint32_t last = ~std::uint32_t(0);
    bool ended = false;
    std::size_t count = 0;
    KeptASNs *kept = nullptr;
    std::uint64_t seen = 0, again = 0;
    std::size_t reserved = ~std::size_t(0);
};

// True if AS, at most 2147483647, is reserved (see reservedASN). Most
// ASNs, all those of four bytes here, are above every reserved one but
// those above 2147483647.
inline bool reservedWalkedASN(std::uint32_t as)
{
    constexpr std::uint32_t runFirst = reservedRanges[2].first,
                            runLast = reservedRanges[std::size(reservedRanges) - 1].last;
    if (__builtin_expect(as > runLast, 1))
        return false;
    return as >= runFirst || as == reservedRanges[1].first || as == reservedRanges[0].first;
}

// Hands AS on to PATH as its next ASN, unless it repeats the one before; an
// ASN above 2147483647 ends the path.
template <bool sanitize, class Path>
[[gnu::always_inline]] inline void putASN(Path &path, PathWalk &w, std::uint32_t as)
{
    if (as > 2147483647u) {
        w.ended = true; // not a number that a path line can hold
        return;
    }
    if (as == w.last)
        return;
    if (sanitize) {
        w.kept->keep(w.count, as);
        const std::uint64_t bit = std::uint64_t(1) << (as & 63);
        w.again |= w.seen & bit;
        w.seen |= bit;
        if (__builtin_expect(reservedWalkedASN(as), 0) && w.reserved > w.count)
            w.reserved = w.count;
    }
    ++w.count;
    path.asn(as);
    w.last = as;
}

// The first of the ASNS before CUT that ASSIGNED does not hold, if any,
// else CUT; a path cut there, before the end N, counted in UNASSIGNED as
// sanitizedLength counts it. Out of line: --assigned is for few runs.
[[gnu::noinline]] inline std::size_t cutUnassigned(const std::int64_t *asns, std::size_t cut, std::size_t n,
                                                   const AssignedASNs &assigned, std::uint64_t &unassigned)
{
    for (std::size_t i = 0; i != cut; ++i)
        if (!assignedASN(assigned, static_cast<std::uint32_t>(asns[i]))) {
            cut = i;
            break;
        }
    if (cut < n)
        countUnassignedCut(asns[cut], &assigned, unassigned);
    return cut;
}

// What sanitizing keeps of the walk W: nothing if it has a LOOP; else all
// up to the first of its first N ASNs that is reserved or, with ASSIGNED,
// not given out by it (ASNS, its ASNs, are read only then), or all W.count
// if none is. What sanitizedLength keeps, counted in UNASSIGNED as it
// counts.
[[gnu::always_inline]] inline std::size_t sanitizedWalk(const PathWalk &w, bool loop, std::size_t n,
                                                        const AssignedASNs *assigned, std::uint64_t *unassigned,
                                                        const std::int64_t *asns)
{
    if (__builtin_expect(loop, 0))
        return assigned != nullptr ? loopKept(asns[0], assigned, unassigned) : 0;
    std::size_t cut = std::min(w.reserved, n);
    if (__builtin_expect(assigned != nullptr, 0))
        cut = cutUnassigned(asns, cut, n, *assigned, *unassigned);
    return cut == n ? w.count : cut;
}

// What sanitizing keeps of the whole walk W (all of it without SANITIZE).
template <bool sanitize>
[[gnu::always_inline]] inline std::size_t keptOfWalk(const PathWalk &w, const AssignedASNs *assigned,
                                                     std::uint64_t *unassigned)
{
    if (!sanitize)
        return w.count;
    const std::int64_t *asns = w.kept->data(w.count);
    const bool loop = w.again != 0 && hasLoop(asns, w.count);
    return sanitizedWalk(w, loop, w.count, assigned, unassigned, asns);
}


// Hands on the AS_SEQUENCE segments of [P, P + LENGTH) up to the first
// segment of another type. The segments have been checked.
template <bool sanitize, class Path>
[[gnu::always_inline]] inline void putSegments(Path &path, PathWalk &w, const Byte *p, std::size_t length,
                                               unsigned width)
{
    const Byte *end = p + length;
    while (p != end && !w.ended) {
        const unsigned type = p[0], n = p[1];
        p += 2;
        if (type != asSequence) {
            w.ended = true;
            return;
        }
        for (unsigned i = 0; i != n && !w.ended; ++i, p += width)
            putASN<sanitize>(path, w, width == 4 ? get32(p) : get16(p));
    }
}

// Hands the ASNs of the path of a route with attributes A, its AS_PATH of
// ASNs WIDTH bytes wide, to PATH. Sessions of 2-byte ASNs carry the true
// path of 4-byte ASes in AS4_PATH: the converter merges the two, and so
// does this. A segment that runs past its attribute sets DAMAGED, and the
// path is empty, as the converter prints an error in place of the path.
template <bool sanitize, unsigned width, class Path>
[[gnu::always_inline]] inline void walkRoute(Path &path, PathWalk &w, const Attributes &a, bool &damaged)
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
                w.ended = true;
            else if (n != 0)
                for (std::uint32_t i = 0; i != lead && !w.ended; ++i)
                    putASN<sanitize>(path, w, get16(a.asPath + 2 + 2 * (i % n)));
        }
        putSegments<sanitize>(path, w, a.as4Path, a.as4PathLength, 4);
    } else if (a.asPath != nullptr) {
        putSegments<sanitize>(path, w, a.asPath, a.asPathLength, width);
    }
}

// Hands SINK the path of routes with attributes A, its AS_PATH of ASNs
// WIDTH bytes wide, for IPV4 routes to IPv4 prefixes and IPV6 to IPv6
// ones; with SANITIZE, the ASNs kept of it are those sanitizedLength keeps,
// and with CHECKS_ASSIGNED those it keeps with the ASNs ASSIGNED gives
// out, a path cut at one it does not counted in UNASSIGNED.
template <bool sanitize, unsigned width, bool checksAssigned = false, class Sink>
[[gnu::always_inline]] inline void handPath(Sink &sink, const Attributes &a, bool &damaged, std::uint64_t ipv4,
                                            std::uint64_t ipv6, const AssignedASNs *assigned = nullptr,
                                            std::uint64_t *unassigned = nullptr)
{
    PathWalk w;
    KeptASNs kept;
    if (sanitize)
        w.kept = &kept;
    // The path object is the sink's, on this stack, so that what it writes
    // through stays in registers.
    auto path = sink.beginPath(a.asPathLength + a.as4PathLength);
    walkRoute<sanitize, width>(path, w, a, damaged);
    sink.endPath(path, keptOfWalk<sanitize>(w, checksAssigned ? assigned : nullptr, unassigned), ipv4, ipv6);
}

// The paths to one prefix mostly end alike: the same ASes from the
// origin up to where the peers' ways part. For a sink that takes a path's
// head (see sink.h), the entries of a RIB record are walked only as far as
// their AS_PATH differs from that of the record's shared path, one handed
// on before in the record: SHARED holds it, its ASNs as the record has
// them (one AS_SEQUENCE segment of 4-byte ASNs, N of them), how many of
// them, counted from the last back, stand from where its walk ended on (an
// ASN above 2147483647 ends a path; 0 if it ran to the end), and, for a
// sink that counts tails, which of them its walk handed on: bit F of
// PASSED stands for the ASN F places before the last, set for a repeat and
// for each ASN from where the walk ended on. Every pair of neighbours of
// its walk has been handed on, and with --sanitize it was kept whole and
// ran to its end.
struct SharedPath {
    const Byte *asns = nullptr;
    std::size_t n = 0, cutFromEnd = 0;
    std::uint64_t passed = 0;
};

// What the walk of a record's heads needs beside its sink, with
// --sanitize: the ASNs that registries gave out (null for all), and where a
// path cut at one they did not is counted.
struct HeadWalk {
    const AssignedASNs *assigned = nullptr;
    std::uint64_t *unassigned = nullptr;
};

// How many ASNs the ASNs of 4 bytes A[0..N) end with that B[0..M) ends
// with too, compared two at a time from the end.
[[gnu::always_inline]] inline std::size_t sharedASNs(const Byte *a, std::size_t n, const Byte *b, std::size_t m)
{
    const std::size_t most = 4 * std::min(n, m); // bytes
    const Byte *aEnd = a + 4 * n, *bEnd = b + 4 * m;
    std::size_t same = 8; // bytes, once the next two ASNs are found alike
    for (; same <= most; same += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, aEnd - same, 8);
        std::memcpy(&y, bEnd - same, 8);
        if (x != y) {
            // Which of the two ASNs differs: the later stands at the higher
            // address.
            const std::uint64_t later = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? (x ^ y) >> 32 : (x ^ y) << 32;
            return (same - 8) / 4 + (later == 0);
        }
    }
    same -= 8;
    if (same < most && std::memcmp(aEnd - same - 4, bEnd - same - 4, 4) == 0)
        same += 4;
    return same / 4;
}

// The bits below bit N, N at most 64.
inline std::uint64_t lowBits(std::size_t n)
{
    return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
}

// True if one of the ASNs H[0..N) stands among the ASNs of 4 bytes
// T[0..M), as a record has them.
inline bool standsAmong(const std::int64_t *h, std::size_t n, const Byte *t, std::size_t m)
{
    for (std::size_t i = 0; i != n; ++i)
        for (std::size_t j = 0; j != m; ++j)
            if (get32(t + 4 * j) == std::uint64_t(h[i]))
                return true;
    return false;
}

// A bit for each of the ASNs of 4 bytes T[0..M) (by its last six bits, in
// its last byte), as PathWalk has them.
inline std::uint64_t bitsOf(const Byte *t, std::size_t m)
{
    std::uint64_t bits = 0;
    std::size_t j = 0;
    for (; j + 2 <= m; j += 2) // two at a time: a few, mostly
        bits |= std::uint64_t(1) << (t[4 * j + 3] & 63) | std::uint64_t(1) << (t[4 * j + 7] & 63);
    if (j != m)
        bits |= std::uint64_t(1) << (t[4 * j + 3] & 63);
    return bits;
}

// handPath<SANITIZE, 4>, with the ASNs given out of H.
template <bool sanitize, class Sink>
[[gnu::always_inline]] inline void handWholePath(Sink &sink, const Attributes &a, bool &damaged, std::uint64_t ipv4,
                                                 std::uint64_t ipv6, const HeadWalk &h)
{
    if (sanitize && h.assigned != nullptr)
        handPath<true, 4, true>(sink, a, damaged, ipv4, ipv6, h.assigned, h.unassigned);
    else
        handPath<sanitize, 4>(sink, a, damaged, ipv4, ipv6);
}

// handWholePath for a sink that takes a path's head, SHARED the record's
// shared path: a path of one AS_SEQUENCE segment whose ASNs end as SHARED's
// do is walked up to the first of the ASNs they have in common (and on
// into them, to hold REACH of them, or all if fewer), and handed on as a
// head (endHead): its pairs of neighbours from there on were those of
// SHARED's walk. A path of that form handed on whole becomes SHARED, and
// so does a head; with SANITIZE, only one that sanitizing keeps whole and
// that runs to its end. Sanitizing a head needs no more than the head:
// the ASNs in common hold none that sanitizing cuts at, and none twice
// (the shared path was kept whole), so the path is cut where its head is,
// and has a loop where an ASN of its head stands twice or one of its own
// stands in the rest; where the bits of the walk say one may.
template <bool sanitize, std::size_t reach, class Sink>
[[gnu::always_inline]] inline void handSharedPath(Sink &sink, const Attributes &a, bool &damaged, std::uint64_t ipv4,
                                                  std::uint64_t ipv6, SharedPath &shared, const HeadWalk &h)
{
    constexpr bool tails = Sink::countsTails;
    const Byte *p = a.asPath;
    // (A route without AS_PATH has a length of 0 here.) The ASNs a walk
    // passed over are told of for 64 at most.
    if (a.asPathLength < 2 || a.asPathLength != 2 + 4 * std::size_t(p[1]) || p[0] != asSequence || (tails && p[1] > 64))
        return handWholePath<sanitize>(sink, a, damaged, ipv4, ipv6, h);
    const std::size_t n = p[1];
    const Byte *asns = p + 2;
    std::size_t same = shared.asns != nullptr ? sharedASNs(asns, n, shared.asns, shared.n) : 0;
    if (same <= shared.cutFromEnd)
        same = 0; // the walk of SHARED ended before the ASNs in common
    PathWalk w;
    KeptASNs kept;
    if (sanitize)
        w.kept = &kept;
    std::uint64_t passed = 0; // as SharedPath's, for the ASNs walked
    auto path = sink.beginPath(a.asPathLength);
    // Walks the ASN at I: false if it ended the path.
    auto step = [&](std::size_t i) __attribute__((always_inline)) {
        const std::size_t before = w.count;
        putASN<sanitize>(path, w, get32(asns + 4 * i));
        if (tails && w.count == before)
            passed |= std::uint64_t(1) << (n - 1 - i);
        return !w.ended;
    };
    // The path handed on whole, its walk ended at I (N if it ran to the end).
    auto whole = [&](std::size_t i) __attribute__((always_inline)) {
        const std::size_t keep = keptOfWalk<sanitize>(w, h.assigned, h.unassigned);
        sink.endPath(path, keep, ipv4, ipv6);
        if (!sanitize || (keep == w.count && i == n)) {
            shared = {asns, n, n - i, tails ? passed | lowBits(n - i) : 0};
            sink.keepShared();
        }
    };
    // Up to the first ASN in common, if any.
    const std::size_t walked = same != 0 ? n - same + 1 : n;
    std::size_t i = 0;
    for (; i != walked; ++i)
        if (!step(i))
            return whole(i);
    if (same == 0)
        return whole(n);
    // The first ASN in common stands last in the walk so far, handed on
    // there or a repeat of the head's last; the head goes on as far as the
    // sink asks.
    const std::size_t atFirst = w.count;
    if (reach > 1)
        for (; i != n && w.count < atFirst + reach - 1; ++i)
            if (!step(i))
                return whole(i);
    if (sanitize) {
        const std::int64_t *walkedASNs = kept.data(w.count);
        const std::size_t own = atFirst - 1; // its own ASNs, but one the first in common repeats
        const bool loop = (w.again | (w.seen & bitsOf(asns + 4 * i, n - i))) != 0 &&
                          (hasLoop(walkedASNs, w.count) || standsAmong(walkedASNs, own, asns + 4 * i, n - i));
        const std::size_t keep = sanitizedWalk(w, loop, own, h.assigned, h.unassigned, walkedASNs);
        if (keep != w.count) {
            sink.endPath(path, keep, ipv4, ipv6); // cut in its head: all it keeps was walked
            return;
        }
    }
    // The walk of the rest: the shared path's from the same place on.
    const std::size_t rest = n - i;
    const std::uint64_t restPassed = tails ? shared.passed & lowBits(rest) : 0;
    std::size_t tail = tails ? rest : 0;
    for (std::uint64_t x = restPassed; x != 0; x &= x - 1)
        --tail; // few are passed over, most often none
    shared = {asns, n, shared.cutFromEnd, restPassed | passed};
    sink.endHead(path, w.count, tail, ipv4, ipv6);
    sink.keepShared();
}

// One record being decoded: its sink, and what it has shown.
template <class Sink>
struct Record {
    MRTState &state;
    const Selection &select;
    Sink &sink;
    bool damaged = false;
    // The record is not chosen for its time or peer: its routes are only
    // counted, as not selected, and its damage is not looked for.
    bool counting = false;
};

// True if R's selection chooses the routes of peer AS at the address of
// 4 (or, if IPV6, 16) bytes at ADDRESS; tells a sink that counts sessions
// whose routes follow. ADDRESS is null where the record is too short to
// hold it: then no address is chosen, and the damage is found where the
// record is read.
template <class Sink>
inline bool sessionChosen(Record<Sink> &r, std::uint32_t as, const Byte *address, bool ipv6)
{
    if constexpr (Sink::countsSessions)
        r.sink.session(as, address != nullptr ? addressAt(address, ipv6) : PeerAddress{}, noPeerRef);
    if (!peerSelected(r.select, as))
        return false;
    return !selectsPeerAddress(r.select) ||
           (address != nullptr && peerAddressSelected(r.select, addressAt(address, ipv6)));
}

// Tells a sink that counts sessions of N withdrawals.
template <class Sink>
inline void countWithdrawals(Record<Sink> &r, std::uint64_t n)
{
    if constexpr (Sink::countsSessions)
        if (n != 0 && !r.counting)
            r.sink.withdrawn(n);
}

// handPath<true, WIDTH> with --assigned, which goes with --sanitize: the
// path also ends before an ASN that no registry gave out. Out of line, so
// that the common case stays as small as it was.
template <unsigned width, class Sink>
[[gnu::noinline]] void handAssigned(Record<Sink> &r, const Attributes &a, std::uint64_t ipv4, std::uint64_t ipv6)
{
    handPath<true, width, true>(r.sink, a, r.damaged, ipv4, ipv6, r.select.assigned.get(), &r.state.unassignedCuts);
}

// Hands R's sink the path of the routes with attributes A, IPV4 of them to
// IPv4 prefixes and IPV6 to IPv6 ones, that the selection chooses.
// Inlined where it is called: a RIB's entries are a route each.
template <class Sink>
[[gnu::always_inline]] inline void putRoutes(Record<Sink> &r, const Attributes &a, unsigned width, std::uint64_t ipv4,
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
    if (ipv4 + ipv6 == 0)
        return;
    // One walker for each case, so that each is compiled for its own; with
    // --assigned (only with --sanitize), out of line.
    if (width == 4)
        !select.sanitize ? handPath<false, 4>(r.sink, a, r.damaged, ipv4, ipv6)
        : __builtin_expect(select.assigned == nullptr, 1)
            ? handPath<true, 4>(r.sink, a, r.damaged, ipv4, ipv6)
            : handAssigned<4>(r, a, ipv4, ipv6);
    else
        !select.sanitize ? handPath<false, 2>(r.sink, a, r.damaged, ipv4, ipv6)
        : __builtin_expect(select.assigned == nullptr, 1)
            ? handPath<true, 2>(r.sink, a, r.damaged, ipv4, ipv6)
            : handAssigned<2>(r, a, ipv4, ipv6);
}

// A BGP UPDATE message's body [P, END) from a session whose AS_PATH holds
// ASNs WIDTH bytes wide. MP_REACH_NLRI counts only if USE_MP_REACH. The
// converter writes the routes of the NLRI and of MP_REACH_NLRI read before
// any damage in them, and none if the lengths of the withdrawn routes or of
// the attributes run past the message.
template <class Sink>
void updatePaths(Record<Sink> &r, const Byte *p, const Byte *end, unsigned width, bool addPath, bool useMPReach)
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
template <class Sink>
void tableDumpPaths(Record<Sink> &r, const Byte *p, const Byte *end, unsigned subtype)
{
    const bool ipv6 = subtype == tableDumpIPv6;
    const std::size_t address = ipv6 ? 16 : 4;
    // view, sequence, prefix, length, status, time, peer address, peer AS
    const std::size_t fixed = 2 + 2 + address + 1 + 1 + 4 + address + 2;
    if (std::size_t(end - p) < fixed + 2) {
        r.damaged = true;
        return;
    }
    if constexpr (Sink::countsRibs) {
        r.sink.ribRecord();
        r.sink.ribEntry(get16(p + fixed - 2), addressAt(p + fixed - 2 - address, ipv6), ipv6, noPeerRef);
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

// ribPaths' entries, ENTRIES of them from P on, each FIXED bytes before its
// attributes' length, for a sink that takes heads where the record is
// chosen, its family too: what ribPaths does then, with SANITIZE what
// --sanitize asks, its counts kept in registers and none of the cases it
// cannot meet; REACH is the sink's sharedInHead().
template <bool sanitize, std::size_t reach, class Sink>
[[gnu::noinline]] void ribHeads(Record<Sink> &r, const Byte *p, const Byte *end, unsigned entries, std::size_t fixed,
                                bool ipv6)
{
    const PeerTable &table = r.state.peers;
    const unsigned char *chosen = table.chosen.data();
    const std::size_t peers = table.chosen.size();
    std::uint64_t routes = 0, unselected = 0;
    bool damaged = false, cut = false;
    SharedPath shared;
    const HeadWalk walk{r.select.assigned.get(), &r.state.unassignedCuts};
    if constexpr (Sink::countsRibs)
        r.sink.ribRecord();
    for (unsigned i = 0; i != entries; ++i) {
        if (std::size_t(end - p) < fixed + 2) {
            damaged = cut = true;
            break;
        }
        const unsigned peer = get16(p);
        p += fixed;
        std::size_t length = get16(p);
        p += 2;
        if (length > std::size_t(end - p)) {
            damaged = true;
            length = end - p;
        }
        if constexpr (Sink::countsRibs)
            if (peer < peers)
                r.sink.ribEntry(table.as[peer], table.address[peer], ipv6, peerRef(table, peer));
        if (peer >= peers) {
            damaged = true;
        } else if (!chosen[peer]) {
            ++unselected;
        } else {
            if constexpr (Sink::countsSessions)
                r.sink.session(table.as[peer], table.address[peer], peerRef(table, peer));
            Attributes a;
            const Parse parse = findAttributes(p, length, a);
            damaged |= parse != Parse::Sound;
            if (parse != Parse::Unusable) {
                ++routes;
                handSharedPath<sanitize, reach>(r.sink, a, damaged, ipv6 ? 0 : 1, ipv6 ? 1 : 0, shared, walk);
            }
        }
        p += length;
    }
    if (!cut)
        damaged |= p != end; // bytes after the last entry
    (ipv6 ? r.state.routes6 : r.state.routes4) += routes;
    r.state.unselectedRoutes += unselected;
    r.damaged |= damaged;
}

// TABLE_DUMP_V2 RIB_IPV4_UNICAST and RIB_IPV6_UNICAST, and their ADD-PATH
// forms: one route per entry, AS_PATH of 4-byte ASNs. As the converter does,
// an entry is read as far as its attributes go, the record's end at most,
// and the entries after an entry with damaged attributes are still read;
// an entry of a peer the table lacks gives no route.
template <class Sink>
void ribPaths(Record<Sink> &r, const Byte *p, const Byte *end, bool ipv6, bool addPath)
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
    if constexpr (Sink::mayTakeHeads)
        if (r.sink.takesHeads() && !r.counting && (ipv6 ? r.select.ipv6 : r.select.ipv4)) {
            // One walker for each case, as putRoutes has.
            const bool two = r.sink.sharedInHead() != 1;
            if (!r.select.sanitize)
                return two ? ribHeads<false, 2>(r, p, end, entries, fixed, ipv6)
                           : ribHeads<false, 1>(r, p, end, entries, fixed, ipv6);
            return two ? ribHeads<true, 2>(r, p, end, entries, fixed, ipv6)
                       : ribHeads<true, 1>(r, p, end, entries, fixed, ipv6);
        }
    if constexpr (Sink::countsRibs)
        r.sink.ribRecord();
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
        if constexpr (Sink::countsRibs)
            if (peer < peers.chosen.size())
                r.sink.ribEntry(peers.as[peer], peers.address[peer], ipv6, peerRef(peers, peer));
        if (peer >= peers.chosen.size()) {
            r.damaged = true;
        } else if (!peers.chosen[peer] && !r.counting) {
            ++r.state.unselectedRoutes;
        } else {
            if constexpr (Sink::countsSessions)
                r.sink.session(peers.as[peer], peers.address[peer], peerRef(peers, peer));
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
template <class Sink>
void bgp4mpPaths(Record<Sink> &r, const Byte *p, const Byte *end, unsigned subtype)
{
    const bool as4 = messageHasAS4(subtype);
    const bool addPath = messageAddsPath(subtype);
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
template <class Sink>
void oldBGPPaths(Record<Sink> &r, const Byte *p, const Byte *end)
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

} // namespace detail

template <class Sink>
bool decodeRecord(MRTState &state, const Selection &select, const Byte *rec, std::size_t size, Sink &sink)
{
    static_assert(IsSink<Sink>::value, "a sink lacks a member the decoder calls: see sink.h");
    const unsigned type = get16(rec + 4), subtype = get16(rec + 6);
    const Byte *p = rec + mrtHeader, *end = rec + size;
    if (type == typeTableDumpV2 && subtype == peerIndexTable)
        return readPeerTable(state, select, rec, size);
    detail::Record<Sink> r{state, select, sink};
    // The time of every route is its record's.
    if (!timeSelected(select, get32(rec))) {
        ++state.unselectedRecords;
        r.counting = true;
    }
    switch (type) {
    case typeBGP:
        detail::oldBGPPaths(r, p, end);
        break;
    case typeTableDump:
        detail::tableDumpPaths(r, p, end, subtype);
        break;
    case typeTableDumpV2:
        detail::ribPaths(r, p, end, ribIsIPv6(subtype), ribHasAddPath(subtype));
        break;
    case typeBGP4MPET:
        if (end - p < 4)
            r.damaged = true;
        else
            detail::bgp4mpPaths(r, p + 4, end, subtype);
        break;
    default:
        detail::bgp4mpPaths(r, p, end, subtype);
    }
    return r.counting || !r.damaged;
}

} // namespace mrt

#endif
