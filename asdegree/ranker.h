// The work of asdegree around the adjacency table: a path line into pairs,
// and the report of the ASes of highest degree.
#ifndef RANKER_H
#define RANKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "adjacency.h"


// The path line read last, kept so that the next can skip the pairs they
// share.
struct KeptLine {
    std::vector<char> text = std::vector<char>(64); // its bytes, in the first SIZE of TEXT
    std::size_t size = 0;
    bool recorded = false;  // every pair of it is in the table
};

// Records every pair of neighbouring ASNs on the path line [BEGIN, END),
// whose first 64 bytes may be read even where they pass END (as they may
// in a line from forEachLine). Reading the line stops at its end or at its
// first failed read.
//
// The lines of a table come grouped by prefix, and the paths to one prefix
// end alike: a line whose tail (from a number on) is the tail of LAST, if
// LAST was recorded whole, needs no pair of that tail but its first, so its
// reading stops there. LAST is then set to this line.
//
// Returns true if the line was plain (digits and blanks, at most 64 bytes,
// no number of more than 8 digits): nothing in it ended its reading early.
bool readPathLine(const char *begin, const char *end, KeptLine &last);

// Records every pair of neighbouring ASNs of the path ASNS[0..N), one
// decoded from a route: no ASN stands twice back to back in it. As
// readPathLine does, the pairs of the tail it shares with the path before
// are not looked up again.
void recordPath(const std::int64_t *asns, std::size_t n);

// Records the pairs of neighbouring ASNs of ASNS[0..N), the head of a path
// decoded from a route whose other pairs have been recorded (see sink.h).
void recordHead(const std::int64_t *asns, std::size_t n);

// Forgets the path recordPath recorded last, so that the next is recorded
// whole: for a table that has been emptied.
void forgetRecordedPath();

// Records the transit neighbours of the path ASNS[0..N), as
// readTransitLine does those of a line.
void recordTransitPath(const std::int64_t *asns, std::size_t n);

// Records the transit neighbours of the ASNs between two others of
// ASNS[0..N), the head of a path decoded from a route (see sink.h) whose
// other transit neighbours have been recorded.
void recordTransitHead(const std::int64_t *asns, std::size_t n);

// For paths decoded on several threads at once: notePath and
// noteTransitPath, on any thread, do what recordPath and recordTransitPath
// do, but each thread keeps the links it has seen in a set of its own and
// only holds those new to it; passOnLinks, on the same thread, passes
// those on, and they are recorded in the table in batches, one thread at a
// time; recordPassedLinks, once the threads are done, records the rest.
// The table comes out the same whatever the threads and the order of the
// paths. notePath compares a path with the one before where that one
// stands: ASNS must stay as they are until the next path is noted on the
// thread, as the MRT decoder keeps them. Their ASNs are a decoder's, none
// above 2147483647.
void notePath(const std::int64_t *asns, std::size_t n);
void noteTransitPath(const std::int64_t *asns, std::size_t n);
// notePath for the head of a path, as recordHead records one; a head's
// transit neighbours are noted as a path's are (noteTransitPath compares
// no path with the one before).
void noteHead(const std::int64_t *asns, std::size_t n);
void passOnLinks();
void recordPassedLinks();
// readPathLine on any thread, as notePath notes, with a last line of the
// thread's own.
bool notePathLine(const char *begin, const char *end);

// Records the transit neighbours of the path line [BEGIN, END), read as
// readPathLine reads it, a repeat back to back taken once: every AS that
// stands between two others has both as transit neighbours, in the table's
// one direction (insertNeighbor), so that its degree there is its transit
// degree and an AS that never stands between two has no entry. Returns
// true if all of the line was read: nothing in it ended its reading early.
bool readTransitLine(const char *begin, const char *end);

// Links kept apart from the table, to be ranked after it: for the second
// address family of one read. Each link once (its two ASNs in either
// order), or for transit, each AS and its transit neighbour in that order.
struct LinkSet {
    std::unordered_set<std::uint64_t> keys;
};

// Calls NOTE(key) for each key of the path ASNS[0..N): its links (see
// linkKey), or with TRANSIT each AS that stands between two, with each of
// them (the AS in the high half, its transit neighbour in the low).
template <class Note>
inline void forEachPathKey(const std::int64_t *asns, std::size_t n, bool transit, Note note)
{
    if (!transit) {
        for (std::size_t i = 1; i < n; ++i)
            note(linkKey(static_cast<ASN>(asns[i - 1]), static_cast<ASN>(asns[i])));
        return;
    }
    auto key = [](std::int64_t a, std::int64_t b) {
        return std::uint64_t(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
    };
    for (std::size_t i = 1; i + 1 < n; ++i) {
        note(key(asns[i], asns[i - 1]));
        note(key(asns[i], asns[i + 1]));
    }
}

// Adds the links of the path ASNS[0..N) to SET: its pairs of neighbours,
// or with TRANSIT each AS that stands between two with both of them, as
// recordPath and recordTransitPath record them.
void noteLinks(LinkSet &set, const std::int64_t *asns, std::size_t n, bool transit);

// Records the links of SET in the table, as they were noted.
void recordLinks(const LinkSet &set, bool transit);

// Compacts every list and returns how many distinct links the table holds
// (with TRANSIT, how many transit neighbours, all ASes together).
std::uint64_t countLinks(bool transit);

#endif
