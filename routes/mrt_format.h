// The parts of the MRT format that decoding and framing both read: the
// byte order of its numbers, and its record types.
#ifndef MRT_FORMAT_H
#define MRT_FORMAT_H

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

} // namespace mrt

#endif
