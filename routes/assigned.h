// The ASNs that the registries have given out, from their statistics
// files, so that --sanitize can end a path at a number nobody holds.
#ifndef ASSIGNED_H
#define ASSIGNED_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Ranges of ASNs, [first, last] each, sorted, apart and not touching; and
// once merged, a bit for each ASN below the end of BITS, set if a range
// holds it: the registries give out ASNs below a few hundred thousand, so
// that a path's ASN is one look, not a search.
struct AssignedASNs {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::vector<std::uint64_t> bits;
};

// The most ASNs that AssignedASNs::bits covers: 2 MiB of bits.
constexpr std::uint32_t assignedBitsCap = std::uint32_t(1) << 24;

// True if AS lies in a range of ASSIGNED.
inline bool assignedASN(const AssignedASNs &assigned, std::uint32_t as)
{
    if (as / 64 < assigned.bits.size())
        return assigned.bits[as / 64] >> (as % 64) & 1;
    const auto &r = assigned.ranges;
    // The first range that ends at AS or after it.
    const auto at = std::lower_bound(r.begin(), r.end(), as,
                                     [](const std::pair<std::uint32_t, std::uint32_t> &range, std::uint32_t v) {
                                         return range.second < v;
                                     });
    return at != r.end() && at->first <= as;
}

// Adds the ASNs that the statistics file FILE (gzip'd or not, as any
// input) gives as "allocated" or "assigned" to ASSIGNED: the RIRs'
// delegated-*-extended files and the NRO's combined one, lines
// "registry|cc|asn|start|count|date|status[|...]". Comments, the version
// and summary lines, and the ipv4 and ipv6 records are passed over. A file
// that cannot be read, or that holds no asn record, is Fatal, naming it;
// its first wrong line (see readStatsLine) is Fatal, naming "FILE:LINE".
// mergeRanges makes the ranges ready to look up, once every file is read.
void readAssigned(const std::string &file, AssignedASNs &assigned);

// Sorts the ranges of ASSIGNED, merges those that overlap or touch, and
// sets its bits.
void mergeRanges(AssignedASNs &assigned);

// A statistics line LINE read into RANGE, if it gives ASNs out: Taken; an
// asn record of ASNs not given out: Record; Passed (an empty line, a
// comment, the version or a summary line, an ipv4 or ipv6 record); or
// Wrong, WHY saying how: a line of no record type (asn, ipv4, ipv6), too
// few fields, a status none of allocated, assigned, available, reserved and
// ianapool, or an asn record whose start or count is no number.
enum class StatsLine { Taken, Record, Passed, Wrong };
StatsLine readStatsLine(const std::string &line, std::pair<std::uint32_t, std::uint32_t> &range, std::string &why);

#endif
