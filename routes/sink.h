// What a decoder of routes hands on, and to what: a sink, a template
// parameter of the decoder, so that its calls are inline and each sink's
// code is compiled for it. The route library knows no line format and no
// table; the programs' sinks do. A sink is a struct with these members:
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
//   static constexpr bool countsSessions;
//       whether it is told of sessions and withdrawals, by the two below
//   void session(std::uint32_t peerAS, const PeerAddress &address);
//       the BGP session of the routes and withdrawals that follow
//   void withdrawn(std::uint64_t n);
//       N prefixes of that session withdrawn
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

#include "select.h"

#endif
