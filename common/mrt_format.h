// The parts of the MRT format that recognising a dump, framing its records
// and decoding them all read: the byte order of its numbers, its record
// header, and its record types.
#ifndef MRT_FORMAT_H
#define MRT_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace mrt {

using Byte = unsigned char;

inline unsigned get16(const Byte *p) { return unsigned(p[0]) << 8 | p[1]; }
inline std::uint32_t get32(const Byte *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Record types.
constexpr unsigned typeBGP = 5, typeOSPFv2 = 11, typeTableDump = 12, typeTableDumpV2 = 13, typeBGP4MP = 16,
                   typeBGP4MPET = 17, typeISIS = 32, typeISISET = 33, typeOSPFv3 = 48, typeOSPFv3ET = 49;

// The subtypes that the decoders read, by type (RFC 6396, RFC 8050 for
// ADD-PATH; BGP's of 1999-2000 as the converter reads them).
constexpr unsigned bgpUpdate = 1;                         // BGP
constexpr unsigned tableDumpIPv4 = 1, tableDumpIPv6 = 2; // TABLE_DUMP: its subtype is the AFI
constexpr unsigned peerIndexTable = 1, ribIPv4Unicast = 2, ribIPv6Unicast = 4, // TABLE_DUMP_V2
    ribIPv4UnicastAddPath = 8, ribIPv6UnicastAddPath = 10;
constexpr unsigned stateChange = 0, message = 1, messageAS4 = 4, stateChangeAS4 = 5, // BGP4MP, BGP4MP_ET
    messageLocal = 6, messageAS4Local = 7, messageAddPath = 8, messageAS4AddPath = 9, messageLocalAddPath = 10,
    messageAS4LocalAddPath = 11;

// True for the TABLE_DUMP_V2 RIB subtypes of IPv6, and of ADD-PATH.
constexpr bool ribIsIPv6(unsigned subtype) { return subtype == ribIPv6Unicast || subtype == ribIPv6UnicastAddPath; }
constexpr bool ribHasAddPath(unsigned subtype) { return subtype >= ribIPv4UnicastAddPath; }

// True for the BGP4MP message subtypes with 4-byte ASNs, and with ADD-PATH.
constexpr bool messageHasAS4(unsigned subtype)
{
    return subtype == messageAS4 || subtype == messageAS4Local || subtype == messageAS4AddPath ||
           subtype == messageAS4LocalAddPath;
}
constexpr bool messageAddsPath(unsigned subtype) { return subtype >= messageAddPath; }

// True for a BGP4MP state change, of 2-byte or 4-byte ASNs.
constexpr bool isStateChange(unsigned type, unsigned subtype)
{
    return (type == typeBGP4MP || type == typeBGP4MPET) && (subtype == stateChange || subtype == stateChangeAS4);
}

// The largest subtype MRT defines for TYPE, or -1 for a type it does not.
constexpr int maxSubtype(unsigned type)
{
    switch (type) {
    case typeBGP: return 7; // 1999-2000
    case typeOSPFv2: return 1;
    case typeTableDump: return tableDumpIPv6;
    case typeTableDumpV2: return 12;
    case typeBGP4MP: return messageAS4LocalAddPath;
    case typeBGP4MPET: return messageAS4LocalAddPath;
    case typeISIS: case typeISISET: case typeOSPFv3: case typeOSPFv3ET: return 0;
    default: return -1;
    }
}

} // namespace mrt

// The header of an MRT record is this long; its body length follows at 8.
constexpr std::size_t mrtHeader = 12;

#endif
