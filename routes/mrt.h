// Binary MRT dumps: every route a record carries is handed to a sink as
// the AS path that the text of that route gives, as the converter prints it
// one line per route. "The converter", here and throughout the route
// library, is Debian's bgpdump -m: the text both programs read, and the
// reference that the decoders are held to.
//
// A route is one entry of a RIB record (TABLE_DUMP, and TABLE_DUMP_V2
// RIB_IPV4_UNICAST, RIB_IPV6_UNICAST and their ADD-PATH forms) or one
// prefix announced by a BGP UPDATE (BGP4MP and BGP4MP_ET messages, in the
// NLRI or in MP_REACH_NLRI for IPv4 and IPv6 unicast and multicast, and the
// 1999-2000 BGP records, in the NLRI). The path is AS_PATH, merged with
// AS4_PATH on 2-byte sessions as RFC 6793 says and the converter does; it
// ends at the first segment that is not an AS_SEQUENCE or at the first ASN
// above 2147483647, and repeats back to back are written once.
#ifndef MRT_H
#define MRT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mrt_format.h"
#include "select.h"
#include "sink.h"

// The peers of a PEER_INDEX_TABLE: the AS and address of each, and whether
// the selection chooses its routes; the table's number in its input.
struct PeerTable {
    std::uint32_t number = 0; // 1 for the first table read, 0 for none
    std::vector<std::uint32_t> as;
    std::vector<PeerAddress> address;
    std::vector<unsigned char> chosen;
};

// What one MRT input has shown so far.
struct MRTState {
    PeerTable peers;                   // the peers of the last PEER_INDEX_TABLE
    std::uint64_t skipped = 0;         // malformed records
    std::uint64_t firstSkipped = 0;    // the byte offset of the first of them
    // What was read, for --stats.
    std::uint64_t records = 0;         // records read, of every kind
    std::uint64_t routes4 = 0, routes6 = 0; // route lines written
    std::uint64_t withdrawals = 0;     // prefixes withdrawn
    std::uint64_t stateChanges = 0;    // BGP4MP state changes
    std::uint64_t unselectedRecords = 0; // records passed over whole for their peer or time
    std::uint64_t unselectedRoutes = 0;  // routes passed over for their family or peer
    std::uint64_t otherRecords = 0;    // records of kinds that carry no route
    std::uint64_t unassignedCuts = 0;  // paths --sanitize cut at an ASN no registry gave out
    std::uint32_t peerTables = 0;      // PEER_INDEX_TABLEs read
};

// The ref (see sink.h) of the peer at INDEX in TABLE.
inline PeerRef peerRef(const PeerTable &table, unsigned index)
{
    return PeerRef(table.number) << 32 | index;
}

// Counts in STATE the malformed record at byte AT, and keeps where the
// first in the input is, in whatever order records are decoded.
inline void countMalformed(MRTState &state, std::uint64_t at)
{
    if (state.skipped++ == 0 || at < state.firstSkipped)
        state.firstSkipped = at;
}

namespace mrt {

// True if records of TYPE and SUBTYPE can carry routes (or the peer table
// that RIB entries refer to); others are passed over unread.
bool carriesRoutes(unsigned type, unsigned subtype);

// Reads the PEER_INDEX_TABLE record [REC, REC + SIZE), header included,
// into STATE: the AS and address of every peer it lists whole, and whether
// SELECT chooses it. False if the record is damaged.
bool readPeerTable(MRTState &state, const Selection &select, const unsigned char *rec, std::size_t size);

// Hands to SINK (see sink.h) the routes in the record [REC, REC + SIZE),
// header included, that SELECT chooses, and reads a peer table into
// STATE. Returns false if the record contradicts itself (a length that
// runs past what holds it, a prefix longer than its address, a peer the
// peer table lacks, bytes left over): the routes read before the damage
// are handed on all the same, as the converter writes them, and nothing
// after it is guessed at.
template <class Sink>
bool decodeRecord(MRTState &state, const Selection &select, const unsigned char *rec, std::size_t size, Sink &sink);

} // namespace mrt

#include "mrt_decode.h"

#endif
