// What a decoder of routes hands on, and to what: a sink, a template
// parameter of the decoder, so that its calls are inline and each sink's
// code is compiled for it. The route library knows no line format and no
// table; the programs' sinks do. A sink is a struct, built on SinkBase
// for the members it does not need, with these members:
//
//   Path beginPath(std::size_t wire);
//       a path begins; WIRE bounds its length, in bytes of AS_PATH and
//       AS4_PATH (an ASN takes two bytes there at least). Path is the
//       sink's own type, a value the decoder keeps on its stack while the
//       path is walked, so that what it writes through stays in registers:
//   void Path::asn(std::uint32_t as);
//       the path's ASNs in order: none repeats the one before, none is above
//       2147483647 (the path has ended there)
//   void endPath(Path &path, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6);
//       the path is whole: it is the path of IPV4 routes to IPv4 prefixes
//       and IPV6 to IPv6 ones (at least one route); its first KEPT ASNs
//       are what --sanitize keeps of it (all of them without)
//   static constexpr bool mayTakeHeads;
//       whether it may take a path's head, by the members below:
//   bool takesHeads();
//       whether it takes them for this input, now and until its end
//   std::size_t sharedInHead();
//       how many ASNs of the tail a head shares with the record's shared
//       path it holds, 1 or 2: 1 for a sink of links (the head ends with the
//       first ASN in common), 2 for one of transit neighbours (and the next)
//   void endHead(Path &path, std::size_t n, std::size_t tail, std::uint64_t ipv4, std::uint64_t ipv6);
//       as endPath, for a path of which only its first N ASNs were walked:
//       the rest of its walk is the last TAIL ASNs of the walk of the
//       record's shared path (see keepShared), whose ASN before them is the
//       head's last, so that each pair of neighbours beyond the head is one
//       of that path's and has been handed on already (for a sink of links,
//       only those of the N ASNs are new). The path is kept whole: with
//       --sanitize, sanitizing keeps all of it. TAIL is counted only for a
//       sink that countsTails (0 for others)
//   void keepShared();
//       the path handed on last (by endPath or endHead) becomes the
//       record's shared path, for the heads that follow in the record; a
//       record begins with none
//   static constexpr bool countsTails;
//       whether endHead is told TAIL
//   static constexpr bool countsSessions;
//       whether it is told of sessions and withdrawals, by the two below
//   void session(std::uint32_t peerAS, const PeerAddress &address, PeerRef peer);
//       the BGP session of the routes and withdrawals that follow; PEER its
//       place in the input's peer index table (see PeerRef)
//   void withdrawn(std::uint64_t n);
//       N prefixes of that session withdrawn
//   static constexpr bool countsRibs;
//       whether it is told of the entries of RIB records, by the two below,
//       whatever the selection chooses and whatever their attributes hold
//   void ribRecord();
//       a RIB record begins: the entries that follow are one prefix's
//   void ribEntry(std::uint32_t peerAS, const PeerAddress &address, bool ipv6, PeerRef peer);
//       the session of peer AS at ADDRESS (PEER) holds that prefix, IPv6 or
//       not
//   void beforeRead();
//       the framing is about to read more input, and may wait for it
//   void batchDone();
//       a worker has handed on every route of a block of records
//
// Every call for one input comes from one thread, or, when records are
// decoded on several, each thread has a sink of its own.
#ifndef SINK_H
#define SINK_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "select.h"

// Where a session stands in the peer index tables of an input: the table's
// number (from 1, in the order read) in the high half, the peer's index in
// it in the low half; noPeerRef where a record names its peer itself. Two
// routes of one ref are of one session, so a sink may keep what it found
// for a session by its ref, instead of looking up its AS and address again.
using PeerRef = std::uint64_t;
constexpr PeerRef noPeerRef = 0;

// The members a sink need not have, doing nothing: a sink takes them by
// deriving from this (no virtual call: the decoder knows the sink's type).
struct SinkBase {
    static constexpr bool mayTakeHeads = false;
    bool takesHeads() const { return false; }
    std::size_t sharedInHead() const { return 1; }
    template <class Path>
    void endHead(Path &, std::size_t, std::size_t, std::uint64_t, std::uint64_t) {}
    void keepShared() {}
    static constexpr bool countsTails = false;
    static constexpr bool countsSessions = false;
    void session(std::uint32_t, const PeerAddress &, PeerRef) {}
    void withdrawn(std::uint64_t) {}
    static constexpr bool countsRibs = false;
    void ribRecord() {}
    void ribEntry(std::uint32_t, const PeerAddress &, bool, PeerRef) {}
    void beforeRead() {}
    void batchDone() {}
};

// True if SINK has every member a decoder calls, of the kinds it calls.
template <class Sink, class = void>
struct IsSink : std::false_type {};
template <class Sink>
struct IsSink<Sink, std::void_t<decltype(std::declval<Sink &>().beginPath(std::size_t())),
                                decltype(std::declval<decltype(std::declval<Sink &>().beginPath(std::size_t())) &>()
                                             .asn(std::uint32_t())),
                                decltype(std::declval<Sink &>().endPath(
                                    std::declval<decltype(std::declval<Sink &>().beginPath(std::size_t())) &>(),
                                    std::size_t(), std::uint64_t(), std::uint64_t())),
                                decltype(bool(Sink::countsSessions)),
                                decltype(std::declval<Sink &>().session(std::uint32_t(), std::declval<PeerAddress &>(),
                                                                        PeerRef())),
                                decltype(std::declval<Sink &>().withdrawn(std::uint64_t())),
                                decltype(bool(Sink::countsRibs)), decltype(std::declval<Sink &>().ribRecord()),
                                decltype(std::declval<Sink &>().ribEntry(std::uint32_t(), std::declval<PeerAddress &>(),
                                                                         bool(), PeerRef())),
                                decltype(std::declval<Sink &>().beforeRead()),
                                decltype(std::declval<Sink &>().batchDone())>> : std::true_type {};

#endif
