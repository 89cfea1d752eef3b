#include "mrt_read.h"

#include <cstdio>
#include <string>

#include "io.h"

using namespace mrt;

namespace framing {

void countPassedOver(MRTState &state, unsigned type, unsigned subtype)
{
    if ((type == typeBGP4MP || type == typeBGP4MPET) && (subtype == 0 || subtype == 5))
        ++state.stateChanges;
    else
        ++state.otherRecords;
}

void mergeState(MRTState &into, const MRTState &from)
{
    if (from.skipped != 0 && (into.skipped == 0 || from.firstSkipped < into.firstSkipped))
        into.firstSkipped = from.firstSkipped;
    into.skipped += from.skipped;
    into.routes4 += from.routes4;
    into.routes6 += from.routes6;
    into.withdrawals += from.withdrawals;
    into.stateChanges += from.stateChanges;
    into.unselectedRecords += from.unselectedRecords;
    into.unselectedRoutes += from.unselectedRoutes;
    into.otherRecords += from.otherRecords;
}

bool readBlockOf(SharedInput &si, Block &b, Progress *progress)
{
    if (si.ended)
        return false;
    b.bytes.resize(std::max(readBlock, 2 * si.carry.size()));
    std::copy(si.carry.begin(), si.carry.end(), b.bytes.begin());
    std::size_t end = si.carry.size(), pos = 0, partFrom = 0;
    b.base = si.offset;
    b.parts.clear();
    auto cutShort = [&](std::uint64_t at, std::uint64_t length, std::uint64_t held) {
        si.in->failure = recordCutShort(at, length, held);
        si.ok = false;
    };
    for (;;) {
        if (progress != nullptr)
            progressUpdate(*progress, si.reading.records);
        const ssize_t n = readInput(*si.in, b.bytes.data() + end, b.bytes.size() - end);
        if (n < 0) {
            si.ok = false;
            si.ended = true;
            break;
        }
        end += static_cast<std::size_t>(n);
        // Whole records from POS on.
        for (;;) {
            if (si.skip != 0) {
                const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(si.skip, end - pos));
                si.skip -= k;
                // Bytes of a record passed over: dropped, not decoded.
                if (pos != partFrom)
                    b.parts.push_back({partFrom, pos, si.peers});
                pos += k;
                partFrom = pos;
                if (si.skip != 0)
                    break;
            }
            if (end - pos < mrtHeader)
                break;
            const Byte *h = reinterpret_cast<const Byte *>(b.bytes.data() + pos);
            const std::uint64_t length = get32(h + 8), size = mrtHeader + length;
            const unsigned type = get16(h + 4), subtype = get16(h + 6);
            if (!carriesRoutes(type, subtype)) {
                ++si.reading.records;
                countPassedOver(si.reading, type, subtype);
                if (size > end - pos) { // passed over, and never held whole
                    si.skip = size;
                    si.skipAt = b.base + pos;
                    si.skipLength = length;
                    continue;
                }
                pos += size; // in the block; the decoders pass it over
                continue;
            }
            if (size > end - pos)
                break;
            ++si.reading.records;
            if (type == typeTableDumpV2 && subtype == peerIndexTable) {
                // Read here: the records after it refer to it.
                if (pos != partFrom)
                    b.parts.push_back({partFrom, pos, si.peers});
                if (!readPeerTable(si.reading, *si.select, h, size) && si.reading.skipped++ == 0)
                    si.reading.firstSkipped = b.base + pos;
                si.peers = std::make_shared<PeerTable>(si.reading.peers);
                partFrom = pos + size;
            }
            pos += size;
        }
        if (n == 0) { // the end of the input: nothing may be left
            si.ended = true;
            if (si.skip != 0)
                cutShort(si.skipAt, si.skipLength, mrtHeader + si.skipLength - si.skip);
            else if (end - pos != 0 && end - pos < mrtHeader)
                cutShort(b.base + pos, 0, end - pos);
            else if (end != pos)
                cutShort(b.base + pos, get32(reinterpret_cast<const Byte *>(b.bytes.data() + pos) + 8), end - pos);
            break;
        }
        if (!b.parts.empty() || pos != partFrom)
            break; // records to decode
        // Nothing yet but bytes passed over, or the start of a record: the
        // rest is kept, and more read after it.
        std::memmove(b.bytes.data(), b.bytes.data() + pos, end - pos);
        b.base += pos;
        end -= pos;
        pos = partFrom = 0;
        if (end == b.bytes.size())
            b.bytes.resize(2 * b.bytes.size()); // a record longer than the block
    }
    if (pos != partFrom)
        b.parts.push_back({partFrom, pos, si.peers});
    si.carry.assign(b.bytes.begin() + static_cast<std::ptrdiff_t>(pos), b.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    si.offset = b.base + pos;
    return !b.parts.empty() || !si.ended;
}

} // namespace framing

bool reportMalformed(const Input &in, const MRTState &state)
{
    if (state.skipped == 0)
        return true;
    std::fprintf(stderr, "%s: %s: skipped %llu malformed MRT record%s, the first at byte %llu\n", programName,
                 in.name.c_str(), static_cast<unsigned long long>(state.skipped), state.skipped == 1 ? "" : "s",
                 static_cast<unsigned long long>(state.firstSkipped));
    return false;
}

void reportMRTStats(const Input &in, const MRTState &s)
{
    std::fprintf(stderr,
                 "%s: %s: mrt: %llu records, %llu routes written (%llu IPv4, %llu IPv6), %llu withdrawals, "
                 "%llu state changes, %llu malformed, %llu other records, %llu records and %llu routes not "
                 "selected\n",
                 programName, in.name.c_str(), (unsigned long long)s.records,
                 (unsigned long long)(s.routes4 + s.routes6), (unsigned long long)s.routes4,
                 (unsigned long long)s.routes6, (unsigned long long)s.withdrawals,
                 (unsigned long long)s.stateChanges, (unsigned long long)s.skipped,
                 (unsigned long long)s.otherRecords, (unsigned long long)s.unselectedRecords,
                 (unsigned long long)s.unselectedRoutes);
}
