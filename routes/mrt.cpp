/*
 * Reads the parts of BGP data inside MRT records that route decoding needs. Path attributes are
 * scanned once to find where the AS paths and the multiprotocol reach and unreach lists lie.
 * Prefix lists are counted rather than stored, with damage flagged. Peer index tables are read
 * into the shared state, which later RIB entries index by peer number. A per-thread buffer holds
 * long paths for sanitizing.
 */
#include "mrt.h"

#include <vector>

namespace mrt {
namespace detail {

Parse findAttributes(const Byte *p, std::size_t length, Attributes &a)
{
    const Byte *end = p + length;
    bool damaged = false;
    while (p != end) {
        if (end - p < 3)
            return Parse::Damaged;
        const unsigned flags = p[0], type = p[1];
        std::size_t size;
        // Flag 0x10 is the extended-length bit, which gives a 2-byte length and a 4-byte header.
        // For example, flags 0x50 read size from p[2..3].
        if (flags & 0x10) {
            if (end - p < 4)
                return Parse::Damaged;
            size = get16(p + 2);
            p += 4;
        } else {
            size = p[2];
            p += 3;
        }
        if (std::size_t(end - p) < size)
            return Parse::Damaged;
        // A second AS_PATH or AS4_PATH makes the whole block unusable. A second MP attribute only
        // marks damage: the first is kept and scanning goes on.
        if (type == attrASPath || type == attrAS4Path) {
            const Byte *&where = type == attrASPath ? a.asPath : a.as4Path;
            if (where != nullptr)
                return Parse::Unusable;
            where = p;
            (type == attrASPath ? a.asPathLength : a.as4PathLength) = size;
        } else if (type == attrMPReach || type == attrMPUnreach) {
            const Byte *&where = type == attrMPReach ? a.mpReach : a.mpUnreach;
            damaged |= where != nullptr;
            if (where == nullptr) {
                where = p;
                (type == attrMPReach ? a.mpReachLength : a.mpUnreachLength) = size;
            }
        }
        p += size;
    }
    return damaged ? Parse::Damaged : Parse::Sound;
}


Prefixes countPrefixes(const Byte *p, const Byte *end, unsigned maxBits, bool addPath)
{
    Prefixes list;
    const std::size_t id = addPath ? 4 : 0;
    while (p != end) {
        if (std::size_t(end - p) < id + 1) {
            list.damaged = true;
            break;
        }
        // Skips the 4-byte ADD-PATH identifier before the length byte.
        p += id;
        const unsigned bits = *p++;
        // A prefix of 25 bits needs (25+7)/8 = 4 bytes.
        if (std::size_t(end - p) < (bits + 7) / 8) {
            list.damaged = true;
            break;
        }
        // An over-long prefix is still skipped and counted, only flagging damage.
        list.damaged |= bits > maxBits;
        p += (bits + 7) / 8;
        ++list.count;
    }
    return list;
}

Prefixes countReached(const Attributes &a, bool addPath, bool unreach, bool &ipv6)
{
    const Byte *p = unreach ? a.mpUnreach : a.mpReach;
    if (p == nullptr)
        return {};
    const Byte *end = p + (unreach ? a.mpUnreachLength : a.mpReachLength);
    // MP_UNREACH has AFI and SAFI, which take 3 bytes. MP_REACH adds a next-hop length at p[3],
    // the next hop and a reserved byte, so p[3] = 4 gives 9. Under 4 bytes, head 5 fails the check
    // below as damage.
    const std::size_t head = unreach ? 3 : end - p < 4 ? 5 : 5u + p[3];
    if (std::size_t(end - p) < head)
        return {0, true};
    const unsigned afi = get16(p), safi = p[2];
    // Families other than IPv4 and IPv6 with SAFI 1 to 3 give no prefixes but are not damage.
    if ((afi != 1 && afi != 2) || safi < 1 || safi > 3)
        return {};
    ipv6 = afi == 2;
    return countPrefixes(p + head, end, ipv6 ? 128 : 32, addPath);
}

std::vector<std::int64_t> &keptPath()
{
    // One vector per thread, reused so its capacity survives across paths.
    thread_local std::vector<std::int64_t> path;
    return path;
}

} // namespace detail

bool readPeerTable(MRTState &state, const Selection &select, const Byte *rec, std::size_t size)
{
    const Byte *p = rec + mrtHeader, *end = rec + size;
    PeerTable &peers = state.peers;
    // The number advances and the vectors are cleared before parsing, so a damaged table leaves no
    // peers from an earlier one.
    peers.number = ++state.peerTables;
    peers.as.clear();
    peers.address.clear();
    peers.chosen.clear();
    if (end - p < 6 || std::size_t(end - p - 6) < get16(p + 4)) {
        return false;
    }
    // Skips the 4-byte collector ID and the length-prefixed view name.
    p += 6 + get16(p + 4);
    if (end - p < 2) {
        return false;
    }
    const unsigned count = get16(p);
    p += 2;
    for (unsigned i = 0; i != count; ++i) {
        if (end - p < 1) {
            return false;
        }
        const unsigned type = p[0];
        // Bit 0 selects a 16-byte address and bit 1 a 4-byte AS. After the type byte come 4 bytes
        // of ID. Type 3 gives 25 bytes, and type 0 gives 11.
        const std::size_t size = 1 + 4 + (type & 1 ? 16 : 4) + (type & 2 ? 4 : 2);
        if (std::size_t(end - p) < size) {
            return false;
        }
        const std::uint32_t as = type & 2 ? get32(p + size - 4) : get16(p + size - 2);
        const PeerAddress address = addressAt(p + 5, type & 1);
        peers.as.push_back(as);
        peers.address.push_back(address);
        peers.chosen.push_back(peerSelected(select, as) && peerAddressSelected(select, address));
        p += size;
    }
    return true;
}

bool carriesRoutes(unsigned type, unsigned subtype)
{
    switch (type) {
    case typeBGP:
        return subtype == bgpUpdate;
    case typeTableDump:
        return subtype == tableDumpIPv4 || subtype == tableDumpIPv6;
    case typeTableDumpV2:
        return subtype == peerIndexTable || subtype == ribIPv4Unicast || subtype == ribIPv6Unicast ||
               subtype == ribIPv4UnicastAddPath || subtype == ribIPv6UnicastAddPath;
    case typeBGP4MP:
    case typeBGP4MPET:
        return subtype == message || subtype == messageAS4 ||
               (subtype >= messageLocal && subtype <= messageAS4LocalAddPath);
    default:
        return false;
    }
}

} // namespace mrt
