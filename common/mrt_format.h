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

// Record types, and the subtypes that carry routes.
constexpr unsigned typeBGP = 5, typeTableDump = 12, typeTableDumpV2 = 13, typeBGP4MP = 16,
                   typeBGP4MPET = 17;
constexpr unsigned peerIndexTable = 1;

// The largest subtype MRT defines for TYPE, or -1 for a type it does not.
constexpr int maxSubtype(unsigned type)
{
    switch (type) {
    case typeBGP: return 7; // 1999-2000
    case 11: return 1;      // OSPFv2
    case typeTableDump: return 2;
    case typeTableDumpV2: return 12;
    case typeBGP4MP: return 11;
    case typeBGP4MPET: return 11;
    case 32: case 33: case 48: case 49: return 0; // IS-IS, OSPFv3
    default: return -1;
    }
}

} // namespace mrt

// The header of an MRT record is this long; its body length follows at 8.
constexpr std::size_t mrtHeader = 12;

#endif
