// One record damaged in each way the MRT decoder tells apart, and the path
// lines it must give. The rule is the converter's: the routes read before
// the damage are written, nothing after it in that record is guessed at,
// and the record is reported. Each dump is the damaged record (after a peer
// table where it needs one, before the records that show what the damage
// leaves) and then a sound UPDATE, which gives "9 8": the records after a
// damaged one are still read.
//
// mrt_test checks aspaths against this table; interop_test checks the
// table against bgpdump, but for the rows marked, where the converter
// crashes, stops or reads past the record: there no route is written.
#ifndef MRT_DAMAGED_H
#define MRT_DAMAGED_H

#include <vector>

#include "mrt_sample.h"

namespace damaged {

using namespace mrt;
using sample::path;

struct Case {
    const char *name;
    Bytes before;  // sound records before the damaged one
    Bytes record;  // the damaged record
    Bytes after;   // sound records after it
    const char *paths; // every path line of the dump
    bool converterDiffers = false; // see the comment of the row
};

// The record that ends every dump.
inline Bytes trailer()
{
    return bgp4mpRecord(messageAS4, bgpMessage(2, update({}, attributes(path({9, 9, 8}), 4), prefix(8, v4(12, 0)))));
}

inline Bytes update4(const Bytes &withdrawn, const Bytes &attrs, const Bytes &nlri, unsigned afi = 1)
{
    return bgp4mpRecord(messageAS4, bgpMessage(2, update(withdrawn, attrs, nlri)), afi);
}

// The record REC with its body length set to that of its bytes, plus EXTRA.
inline Bytes withBodyLength(Bytes rec, std::size_t extra = 0)
{
    const std::uint32_t length = std::uint32_t(rec.size() - 12 + extra);
    for (int i = 0; i != 4; ++i)
        rec[8 + i] = char(length >> (24 - 8 * i));
    return rec;
}

// A RIB entry of peer PEER with the attribute bytes ATTRS, whose length
// says CLAIMED (their own length if 0).
inline Bytes ribEntry(unsigned peer, const Bytes &attrs, std::size_t claimed = 0)
{
    Bytes b;
    put16(b, peer), put32(b, timestamp), put16(b, unsigned(claimed != 0 ? claimed : attrs.size()));
    return b + attrs;
}

inline std::vector<Case> cases()
{
    const Bytes attrs = attributes(path({3356, 2}), 4);
    const Bytes two = prefix(8, v4(10, 0)) + prefix(16, v4(10, 1));
    const Bytes peers = peerIndex({{0, 3356}, {3, 70000}});
    const Bytes v6attrs = attributes(path({196615, 6939}), 4, mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8))));
    Bytes asPathPast = attrs;
    asPathPast[6] = 40; // AS_PATH runs past the attributes
    Bytes segmentPast = attrs;
    segmentPast[8] = 3; // a segment of three ASNs holding two
    Bytes as4Past = attributes(path({3356, 23456, 1299}), 2, as4Path(path({196615, 1299})));
    as4Past[as4Past.size() - 9] = 5; // AS4_PATH's segment of five holding two
    const Bytes sound = bgpMessage(2, update({}, attrs, two));
    Bytes badMarker = sound, shortLength = sound, longLength = sound;
    badMarker[3] = 0;
    shortLength[16] = 0, shortLength[17] = 18;
    longLength[17] += 10;
    Bytes withdrawnPast = update({}, attrs, two), attributesPast = withdrawnPast;
    withdrawnPast[1] = char(200);
    attributesPast[3] = char(200);
    Bytes nextHopPast = v6attrs;
    nextHopPast[nextHopPast.size() - 26 + 3] = 100; // MP_REACH_NLRI's value is 26 bytes
    const Bytes td = tableDumpRoute(1, 8, v4(10, 0), attributes(path({3356, 2}), 2));
    Bytes td33 = td, tdLong = td;
    td33[12 + 8] = 33;
    tdLong[td.size() - attributes(path({3356, 2}), 2).size() - 1] += 4;
    const Bytes ribHead = [] { Bytes b; put32(b, 1); return b + prefix(8, v4(11, 0)); }();
    auto ribOf = [&](const Bytes &head, unsigned count, const Bytes &entries, unsigned subtype = ribIPv4) {
        Bytes b = head;
        put16(b, count);
        return record(tableDumpV2, subtype, b + entries);
    };
    const Bytes entry0 = ribEntry(0, attrs), entry1 = ribEntry(1, attrs);
    // An entry whose last attribute is AS_PATH.
    const Bytes pathLast = ribEntry(1, attribute(0x40, 1, Bytes(1, '\0')) + attribute(0x40, 2, segments(path({3356, 2}), 4)));
    Bytes cutPeers = peers;
    cutPeers.resize(cutPeers.size() - 3); // the second peer's AS cut
    Bytes v4Head33, v6Head129;
    put32(v4Head33, 1), v4Head33 += "\x21" + v4(1, 2, 3, 4) + "\x05";
    put32(v6Head129, 1), v6Head129 += "\x81" + Bytes(17, '\x20');
    const Bytes addPathMessage = bgpMessage(2, update({}, attributes(path({3356, 2}), 4), prefix(8, v4(10, 0), 7) + Bytes(3, '\0')));

    return {
        // Attributes: those before the damage hold.
        {"an attribute header cut short", {}, update4({}, attrs + "\x40\x05", two), {}, "3356 2\n3356 2\n9 8\n"},
        {"an extended length cut short", {}, update4({}, attrs + "\x50\x05\x01", two), {}, "3356 2\n3356 2\n9 8\n"},
        {"AS_PATH past the attributes: no path", {}, update4({}, asPathPast, two), {}, "\n\n9 8\n"},
        {"a segment past AS_PATH: no path", {}, update4({}, segmentPast, two), {}, "\n\n9 8\n"},
        {"a segment past AS4_PATH: no path", {}, bgp4mpRecord(message, bgpMessage(2, update({}, as4Past, two))), {}, "\n\n9 8\n"},
        // The converter stops on an assertion.
        {"AS_PATH twice", {}, update4({}, attrs + attribute(0x40, 2, segments(path({1, 2}), 4)), two), {}, "9 8\n", true},
        {"AS4_PATH twice", {},
         bgp4mpRecord(message, bgpMessage(2, update({}, attributes(path({3356, 23456}), 2, as4Path(path({3356, 7})) + as4Path(path({3356, 7}))), two))),
         {}, "9 8\n", true},
        {"MP_REACH_NLRI twice: the first holds", {},
         update4({}, v6attrs + mpReach(2, 1, prefix(32, v6(0x2001, 0xdb9))), two, 2), {}, "196615 6939\n196615 6939\n196615 6939\n9 8\n"},
        // Prefixes: each read whole is a route, one too long for its
        // address too; the list ends where one runs out.
        {"NLRI cut inside its second prefix", {}, update4({}, attrs, prefix(8, v4(10, 0)) + "\x10\x0b"), {}, "3356 2\n9 8\n"},
        {"an IPv4 prefix of 33 bits", {}, update4({}, attrs, prefix(8, v4(10, 0)) + prefix(33, v4(1, 2, 3, 4) + "\x05") + prefix(8, v4(11, 0))),
         {}, "3356 2\n3356 2\n3356 2\n9 8\n"},
        {"ADD-PATH identifiers in a plain record", {}, update4({}, attrs, Bytes("\x00\x00\x00\x02\x18\xac\x11\x00", 8)), {},
         "3356 2\n3356 2\n3356 2\n3356 2\n9 8\n"},
        // The converter reads a prefix from past the list for the identifier
        // cut short, and writes a route for it.
        {"an ADD-PATH identifier cut short", {}, bgp4mpRecord(messageAS4AddPath, addPathMessage), {}, "3356 2\n9 8\n", true},
        {"an IPv6 prefix of 129 bits", {}, update4({}, attributes(path({196615, 6939}), 4, mpReach(2, 1, "\x81" + Bytes(17, '\x20'))), {}, 2),
         {}, "196615 6939\n9 8\n"},
        {"MP_REACH_NLRI cut inside its second prefix", {},
         update4({}, attributes(path({196615, 6939}), 4, mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8)) + "\x30\x20\x01")), {}, 2), {},
         "196615 6939\n9 8\n"},
        {"a next hop past MP_REACH_NLRI: the NLRI hold", {}, update4({}, nextHopPast, two, 2), {}, "196615 6939\n196615 6939\n9 8\n"},
        {"NLRI cut short, MP_REACH_NLRI sound", {}, update4({}, v6attrs, prefix(8, v4(10, 0)) + "\x21\x01", 2), {},
         "196615 6939\n196615 6939\n9 8\n"},
        {"a withdrawn prefix of 33 bits", {}, update4(prefix(8, v4(10, 0)) + prefix(33, v4(1, 2, 3, 4) + "\x05"), attrs, two), {},
         "3356 2\n3356 2\n9 8\n"},
        {"withdrawn routes cut inside a prefix", {}, update4(prefix(8, v4(10, 0)) + "\x10\x0b", attrs, two), {}, "3356 2\n3356 2\n9 8\n"},
        // The message cannot be split: no route.
        {"withdrawn routes past the message", {}, bgp4mpRecord(messageAS4, bgpMessage(2, withdrawnPast)), {}, "9 8\n"},
        {"attributes past the message", {}, bgp4mpRecord(messageAS4, bgpMessage(2, attributesPast)), {}, "9 8\n"},
        {"a BGP4MP record too short for its addresses", {}, record(bgp4mp, messageAS4, Bytes(6, '\0')), {}, "9 8\n"},
        {"a BGP4MP record ending inside the BGP header", {},
         withBodyLength(bgp4mpRecord(messageAS4, sound).substr(0, 12 + 20 + 10)), {}, "9 8\n"},
        {"a BGP marker not all ones", {}, bgp4mpRecord(messageAS4, badMarker), {}, "9 8\n"},
        {"a BGP length under 19", {}, bgp4mpRecord(messageAS4, shortLength), {}, "9 8\n"},
        {"a BGP length past the record: read to its end", {}, bgp4mpRecord(messageAS4, longLength), {}, "3356 2\n3356 2\n9 8\n"},
        // The converter stops reading the file.
        {"a BGP4MP_ET record too short for its microseconds", {}, record(bgp4mpET, messageAS4, "\x00\x01"), {}, "9 8\n", true},
        {"a BGP record too short for its addresses", {}, record(bgp, 1, Bytes(5, '\0')), {}, "9 8\n"},
        {"a BGP record's NLRI prefix of 33 bits", {},
         oldBGPUpdate(update({}, attributes(path({3356, 2}), 2), prefix(8, v4(10, 0)) + prefix(33, v4(1, 2, 3, 4) + "\x05"))), {},
         "3356 2\n3356 2\n9 8\n"},
        // TABLE_DUMP: the attributes are read to the record's end.
        {"a TABLE_DUMP prefix of 33 bits", {}, td33, {}, "3356 2\n9 8\n"},
        {"TABLE_DUMP attributes past the record", {}, tdLong, {}, "3356 2\n9 8\n"},
        {"bytes after the TABLE_DUMP attributes", {}, withBodyLength(td + Bytes(2, '\0')), {}, "3356 2\n9 8\n"},
        {"AS_PATH past the TABLE_DUMP attributes", {}, tableDumpRoute(1, 8, v4(10, 0), asPathPast), {}, "\n9 8\n"},
        // The converter reads the fields past the record, and writes a route
        // with an empty path.
        {"a TABLE_DUMP record too short", {}, withBodyLength(td.substr(0, 30)), {}, "9 8\n", true},
        // TABLE_DUMP_V2: the peers listed whole hold.
        {"a peer table cut inside its second peer", {}, withBodyLength(cutPeers), ribOf(ribHead, 1, entry0), "3356 2\n9 8\n"},
        {"a RIB record with no peer table", {}, ribOf(ribHead, 1, entry0), {}, "9 8\n"},
        // Entries: each is read as far as its length goes, the record's
        // end at most; the entries after a damaged one still count.
        {"bytes after the last entry", peers, ribOf(ribHead, 1, entry0 + Bytes(2, '\0')), {}, "3356 2\n9 8\n"},
        {"fewer entries than the record holds", peers, ribOf(ribHead, 1, entry0 + entry1), {}, "3356 2\n9 8\n"},
        {"an entry's attributes one byte past the record, inside its last AS_PATH", peers,
         ribOf(ribHead, 2, entry0 + pathLast.substr(0, pathLast.size() - 1)), {}, "3356 2\n\n9 8\n"},
        {"an entry's attributes past the record", peers, ribOf(ribHead, 2, entry0 + entry1.substr(0, entry1.size() - 3)), {},
         "3356 2\n3356 2\n9 8\n"},
        {"AS_PATH past an entry's attributes", peers, ribOf(ribHead, 3, entry0 + ribEntry(1, asPathPast) + entry1), {},
         "3356 2\n\n3356 2\n9 8\n"},
        {"a segment past an entry's AS_PATH", peers, ribOf(ribHead, 3, entry0 + ribEntry(1, segmentPast) + entry1), {},
         "3356 2\n\n3356 2\n9 8\n"},
        {"a RIB prefix of 33 bits", peers, ribOf(v4Head33, 1, entry0), {}, "3356 2\n9 8\n"},
        {"a RIB prefix of 129 bits", peers, ribOf(v6Head129, 1, entry1, ribIPv6), {}, "3356 2\n9 8\n"},
        {"a RIB prefix past the record", peers, record(tableDumpV2, ribIPv4, Bytes("\0\0\0\1\x18\x0a", 6)), {}, "9 8\n"},
        // The converter reads an entry from the bytes past the record, and
        // writes a route with an empty path for it.
        {"more entries than the record holds", peers, ribOf(ribHead, 3, entry0 + entry1), {}, "3356 2\n3356 2\n9 8\n", true},
        // The converter stops on an assertion.
        {"a peer index beyond the table", peers, ribOf(ribHead, 3, entry0 + ribEntry(5, attrs) + entry1), {},
         "3356 2\n3356 2\n9 8\n", true},
        {"AS_PATH twice in an entry", peers,
         ribOf(ribHead, 2, entry0 + ribEntry(1, attrs + attribute(0x40, 2, segments(path({1, 2}), 4)))),
         {}, "3356 2\n9 8\n", true},
    };
}

} // namespace damaged

#endif
