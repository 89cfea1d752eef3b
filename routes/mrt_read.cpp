#include "mrt_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "mrt_format.h"

using namespace mrt;

namespace {

// The message for an input that ends inside the record at byte AT, whose
// header claims a body of LENGTH bytes (or is itself cut short, if
// HEADER_CUT), when LEFT bytes of the record were there.
std::string cutShortMessage(std::uint64_t at, bool headerCut, std::uint64_t length, std::uint64_t left)
{
    std::string m = "cut short: the input ends inside the MRT record at byte " + std::to_string(at);
    if (headerCut)
        return m + ": " + std::to_string(left) + " bytes of its 12-byte header";
    return m + ": its header claims " + std::to_string(length) + " bytes of body, and " +
           std::to_string(left < mrtHeader ? 0 : left - mrtHeader) + " follow";
}

} // namespace

namespace {

// Counts in STATE a record of TYPE and SUBTYPE that carries no route.
void countPassedOver(MRTState &state, unsigned type, unsigned subtype)
{
    if ((type == typeBGP4MP || type == typeBGP4MPET) && (subtype == 0 || subtype == 5))
        ++state.stateChanges;
    else
        ++state.otherRecords;
}

// Adds the counts of FROM to INTO.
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

// A block of whole records that one thread read, and the peer tables its
// parts refer to: records [from, to) of BYTES with the table PEERS.
struct Part {
    std::size_t from, to;
    std::shared_ptr<const PeerTable> peers;
};
struct Block {
    std::vector<char> bytes;
    std::uint64_t base = 0; // where BYTES[0] stands in the input
    std::vector<Part> parts;
};

// An input whose records the threads read in turn: each takes the next
// block, cuts it after its last whole record and keeps the rest for the
// next, then decodes its records while another reads.
struct SharedInput {
    std::mutex lock; // held while a block is read and cut
    Input *in = nullptr;
    const Selection *select = nullptr;
    const RouteOutput *out = nullptr;
    std::vector<char> carry;  // the start of a record that the last block cut
    std::uint64_t offset = 0; // where CARRY[0] stands
    // A record passed over unread, not yet all read: its bytes to come, and
    // where it began, for the message if the input ends first.
    std::uint64_t skip = 0, skipAt = 0, skipLength = 0;
    bool ended = false, ok = true, failed = false;
    MRTState reading; // what reading shows: records, and the peer tables
    std::shared_ptr<const PeerTable> peers = std::make_shared<PeerTable>();
};

// Reads the next block of SI into B, its parts cut; false once there is
// none (SI.ended, and SI.ok false if the input failed or ended inside a
// record, IN.error saying why).
bool readBlockOf(SharedInput &si, Block &b)
{
    if (si.ended)
        return false;
    b.bytes.resize(std::max(readBlock, 2 * si.carry.size()));
    std::copy(si.carry.begin(), si.carry.end(), b.bytes.begin());
    std::size_t end = si.carry.size(), pos = 0, partFrom = 0;
    b.base = si.offset;
    b.parts.clear();
    auto cutShort = [&](std::uint64_t at, bool headerCut, std::uint64_t length, std::uint64_t left) {
        si.in->error = cutShortMessage(at, headerCut, length, left);
        si.ok = false;
    };
    for (;;) {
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
                if (!recordPaths(si.reading, *si.select, h, size, *si.out) && si.reading.skipped++ == 0)
                    si.reading.firstSkipped = b.base + pos;
                si.peers = std::make_shared<PeerTable>(si.reading.peers);
                partFrom = pos + size;
            }
            pos += size;
        }
        if (n == 0) { // the end of the input: nothing may be left
            si.ended = true;
            if (si.skip != 0)
                cutShort(si.skipAt, false, si.skipLength, mrtHeader + si.skipLength - si.skip);
            else if (end - pos != 0 && end - pos < mrtHeader)
                cutShort(b.base + pos, true, 0, end - pos);
            else if (end != pos)
                cutShort(b.base + pos, false, get32(reinterpret_cast<const Byte *>(b.bytes.data() + pos) + 8),
                         end - pos);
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

// One of the threads that read SI: blocks in turn, each decoded with a
// state of its own (on its own stack, so that no other thread's counts
// share its cache lines), added to TOTAL at the end.
void readAndDecode(SharedInput &si, MRTState &total)
{
    MRTState state;
    const Selection &select = *si.select;
    const RouteOutput &out = *si.out;
    Block b;
    const PeerTable *peers = nullptr;
    try {
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(si.lock);
                if (!readBlockOf(si, b)) {
                    mergeState(total, state);
                    return;
                }
            }
            for (const Part &part : b.parts) {
                if (part.peers.get() != peers) {
                    state.peers = *part.peers;
                    peers = part.peers.get();
                }
                for (std::size_t at = part.from; at < part.to;) {
                    const Byte *rec = reinterpret_cast<const Byte *>(b.bytes.data() + at);
                    const std::size_t size = mrtHeader + get32(rec + 8);
                    const unsigned type = get16(rec + 4), subtype = get16(rec + 6);
                    if (carriesRoutes(type, subtype) && !(type == typeTableDumpV2 && subtype == peerIndexTable) &&
                        !recordPaths(state, select, rec, size, out)) {
                        const std::uint64_t where = b.base + at;
                        if (state.skipped++ == 0 || where < state.firstSkipped)
                            state.firstSkipped = where;
                    }
                    at += size;
                }
            }
            if (out.batchDone != nullptr)
                out.batchDone();
        }
    } catch (const std::bad_alloc &) {
        std::lock_guard<std::mutex> hold(si.lock);
        si.failed = si.ended = true;
    }
}

// readMRT on THREADS threads, each reading blocks in turn and decoding
// them at once: the bytes are decoded on the core that read them.
bool readMRTOnThreads(Input &in, MRTState &state, const Selection &select, const RouteOutput &out,
                      unsigned threads)
{
    SharedInput si;
    si.in = &in;
    si.select = &select;
    si.out = &out;
    MRTState decoded; // the counts of every thread, added under SI.lock
    std::vector<std::thread> pool;
    try {
        for (unsigned i = 0; i != threads; ++i)
            pool.emplace_back(readAndDecode, std::ref(si), std::ref(decoded));
    } catch (...) { // a thread that could not start: the others stop too
        {
            std::lock_guard<std::mutex> hold(si.lock);
            si.ended = true;
        }
        for (std::thread &t : pool)
            t.join();
        throw;
    }
    for (std::thread &t : pool)
        t.join();
    if (si.failed)
        throw std::bad_alloc();
    mergeState(state, si.reading);
    state.records += si.reading.records;
    state.peers = si.reading.peers;
    mergeState(state, decoded);
    return si.ok;
}

} // namespace

bool readMRT(Input &in, MRTState &state, const Selection &select, const RouteOutput &out, Progress *progress,
             unsigned workers)
{
    if (workers > 1 && out.lines == nullptr && in.decoders.empty())
        return readMRTOnThreads(in, state, select, out, workers);
    std::vector<char> buf(readBlock);
    std::size_t begin = 0, end = 0; // the bytes of buf not yet decoded
    std::uint64_t base = 0;         // where buf[0] stands in the input
    // Reads more of the input after what is held, making room first, at
    // least WANT bytes if there are. Returns the bytes read, 0 at the end,
    // -1 on failure. Where another thread decompresses, a buffer it has
    // filled becomes buf once buf is used up, and only what a record cut
    // in two lacks is copied.
    auto more = [&](std::uint64_t want) -> ssize_t {
        if (out.lines != nullptr)
            flushPaths(*out.lines);
        if (progress != nullptr)
            progressUpdate(*progress, state.routes4 + state.routes6);
        if (begin == end) {
            std::size_t from = 0;
            const ssize_t n = takeInput(in, buf, from);
            if (n != noBuffer) {
                if (n > 0) {
                    base = base + end - from;
                    begin = from;
                    end = from + static_cast<std::size_t>(n);
                }
                return n;
            }
        }
        if (end == buf.size()) {
            if (begin != 0) {
                std::memmove(buf.data(), buf.data() + begin, end - begin);
                base += begin;
                end -= begin;
                begin = 0;
            } else {
                buf.resize(2 * buf.size()); // only ever once full of a record
            }
        }
        std::size_t room = buf.size() - end;
        if (in.pump != nullptr && want < room)
            room = static_cast<std::size_t>(want);
        const ssize_t n = readInput(in, buf.data() + end, room);
        if (n > 0)
            end += static_cast<std::size_t>(n);
        return n;
    };
    auto cutShort = [&](std::uint64_t at, bool headerCut, std::uint64_t length, std::uint64_t left) {
        in.error = cutShortMessage(at, headerCut, length, left);
        return false;
    };
    for (;;) {
        while (end - begin < mrtHeader) {
            const ssize_t n = more(mrtHeader - (end - begin));
            if (n < 0)
                return false;
            if (n == 0)
                return end == begin || cutShort(base + begin, true, 0, end - begin);
        }
        const Byte *h = reinterpret_cast<const Byte *>(buf.data() + begin);
        const std::uint64_t length = get32(h + 8), size = mrtHeader + length;
        const unsigned type = get16(h + 4), subtype = get16(h + 6);
        ++state.records;
        if (!carriesRoutes(type, subtype)) {
            countPassedOver(state, type, subtype);
            // Passed over unread, and never held whole.
            const std::uint64_t at = base + begin;
            std::uint64_t left = size;
            for (;;) {
                const std::size_t k = std::min<std::uint64_t>(left, end - begin);
                begin += k;
                left -= k;
                if (left == 0)
                    break;
                base += end;
                begin = end = 0;
                const ssize_t n = more(left);
                if (n < 0)
                    return false;
                if (n == 0)
                    return cutShort(at, false, length, size - left);
            }
            continue;
        }
        while (end - begin < size) {
            const ssize_t n = more(size - (end - begin));
            if (n < 0)
                return false;
            if (n == 0)
                return cutShort(base + begin, false, length, end - begin);
        }
        const Byte *rec = reinterpret_cast<const Byte *>(buf.data() + begin);
        if (!recordPaths(state, select, rec, size, out)) {
            if (state.skipped++ == 0)
                state.firstSkipped = base + begin;
        }
        begin += size;
    }
}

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
