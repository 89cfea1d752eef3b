#include "rows.h"

#include <algorithm>
#include <numeric>

#include "adjacency.h"
#include "asn.h"

namespace {

// True if the entry at slot A ranks before the one at slot B: higher degree,
// or the same degree and the smaller ASN.
bool ranksBefore(std::size_t a, std::size_t b)
{
    const std::size_t da = asv[a].second.size(), db = asv[b].second.size();
    return da != db ? da > db : asv[a].first < asv[b].first;
}

// Every slot of the table, in order.
std::vector<std::size_t> allSlots()
{
    std::vector<std::size_t> slots(asv.size());
    std::iota(slots.begin(), slots.end(), std::size_t(0));
    return slots;
}

// Every slot of the table, in increasing order of its ASN.
std::vector<std::size_t> slotsByASN()
{
    std::vector<std::size_t> slots = allSlots();
    std::sort(slots.begin(), slots.end(), [](std::size_t a, std::size_t b) { return asv[a].first < asv[b].first; });
    return slots;
}

} // namespace

std::vector<std::size_t> rankedSlots(std::size_t top)
{
    // The order is total, since each ASN has one entry: the best TOP by a
    // partial sort are the report, in O(n log TOP) even for every AS.
    const std::size_t k = top == 0 ? asv.size() : std::min(asv.size(), top);
    std::vector<std::size_t> slots = allSlots();
    std::partial_sort(slots.begin(), slots.begin() + k, slots.end(), ranksBefore);
    slots.resize(k);
    return slots;
}

std::vector<RankedRow> rankedRows(std::size_t top, bool sharedRanks)
{
    std::vector<RankedRow> rows;
    for (const std::size_t slot : rankedSlots(top)) {
        const std::uint64_t degree = asv[slot].second.size();
        const bool tie = sharedRanks && !rows.empty() && rows.back().degree == degree;
        rows.push_back({tie ? rows.back().rank : rows.size() + 1, asv[slot].first, degree});
    }
    return rows;
}

void appendLinks(std::string &out)
{
    char line[32];
    for (std::size_t slot : slotsByASN()) {
        const ASN as = asv[slot].first;
        const std::vector<ASN> &list = asv[slot].second; // sorted, each once
        for (auto it = std::lower_bound(list.begin(), list.end(), as); it != list.end(); ++it) {
            char *p = writeASN(line, as);
            *p++ = ' ';
            p = writeASN(p, *it);
            *p++ = '\n';
            out.append(line, p);
        }
    }
}

void appendTransitLinks(std::string &out)
{
    char line[48];
    for (std::size_t slot : slotsByASN()) {
        const ASN as = asv[slot].first;
        for (const ASN neighbour : asv[slot].second) {
            // "B A B": A stands between B and B, and nothing else.
            char *p = writeASN(line, neighbour);
            *p++ = ' ';
            p = writeASN(p, as);
            *p++ = ' ';
            p = writeASN(p, neighbour);
            *p++ = '\n';
            out.append(line, p);
        }
    }
}
