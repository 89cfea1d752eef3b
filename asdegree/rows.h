// The compacted table as rows: the ranking (rank, ASN, degree), best
// first, ties to the smaller ASN; and the links, written as path lines that
// merge. report.* writes the rows as text, CSV or JSON.
#ifndef ROWS_H
#define ROWS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most rows a ranking holds unless asked for another number.
constexpr std::size_t reportSize = 10;

// The slots of the TOP entries of highest degree in the compacted table
// (all of them if TOP is 0, or if the table holds fewer), best first, ties
// to the smaller ASN.
std::vector<std::size_t> rankedSlots(std::size_t top);

// A row of a ranking: the place, from 1, the AS and its degree.
struct RankedRow {
    std::size_t rank;
    std::int32_t asn;
    std::uint64_t degree;
};

// The rows of the TOP entries of highest degree in the compacted table
// (all of them if TOP is 0, or if the table holds fewer), best first, ties
// to the smaller ASN. Each row's rank is its place (1, 2, 3, 4), or with
// SHARED_RANKS that of the first row of its degree (1, 2, 2, 4).
std::vector<RankedRow> rankedRows(std::size_t top, bool sharedRanks = false);

// Appends to OUT every distinct link of the compacted table once, "A B"
// with A <= B, sorted by A and then B: path lines that give the same
// table, so that reports over many inputs can be merged.
void appendLinks(std::string &out);

// Appends to OUT one path line "B A B" for every transit neighbour B of
// every AS A of the compacted table, sorted by A and then B: lines that
// give the same table when read again, so that transit reports merge.
void appendTransitLinks(std::string &out);

#endif
