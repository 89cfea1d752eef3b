#include "mrt_read.h"

#include <string>


using namespace mrt;

namespace framing {

Failure recordCutShort(std::uint64_t at, std::uint64_t claimed, std::uint64_t held)
{
    Failure f;
    f.kind = FailureKind::CutShort;
    f.form = "MRT record";
    f.at = at;
    f.detail = held < mrtHeader ? std::to_string(held) + " bytes of its 12-byte header"
                                : "its header claims " + std::to_string(claimed) + " bytes of body, and " +
                                      std::to_string(held - mrtHeader) + " follow";
    return f;
}

Failure cutShortAt(const char *p, std::uint64_t at, std::uint64_t held)
{
    return recordCutShort(at, held < mrtHeader ? 0 : get32(reinterpret_cast<const Byte *>(p) + 8), held);
}

void countPassedOver(MRTState &state, unsigned type, unsigned subtype)
{
    if (isStateChange(type, subtype))
        ++state.stateChanges;
    else
        ++state.otherRecords;
}

void mergeState(MRTState &into, const MRTState &from)
{
    if (from.skipped != 0) {
        countMalformed(into, from.firstSkipped);
        into.skipped += from.skipped - 1;
    }
    into.routes4 += from.routes4;
    into.routes6 += from.routes6;
    into.withdrawals += from.withdrawals;
    into.stateChanges += from.stateChanges;
    into.unselectedRecords += from.unselectedRecords;
    into.unselectedRoutes += from.unselectedRoutes;
    into.otherRecords += from.otherRecords;
    into.unassignedCuts += from.unassignedCuts;
}

namespace {

// Cuts the whole records of B.data from POS to END into B's parts, from
// PART_FROM on: records passed over are dropped, a peer table is read
// here, as the records after it refer to it. Leaves POS at the first
// record not whole.
void cutRecords(SharedInput &si, Block &b, std::size_t end, std::size_t &pos, std::size_t &partFrom)
{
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
                return;
        }
        if (end - pos < mrtHeader)
            return;
        const Byte *h = reinterpret_cast<const Byte *>(b.data + pos);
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
            return;
        ++si.reading.records;
        if (type == typeTableDumpV2 && subtype == peerIndexTable) {
            if (pos != partFrom)
                b.parts.push_back({partFrom, pos, si.peers});
            if (!readPeerTable(si.reading, *si.select, h, size))
                countMalformed(si.reading, b.base + pos);
            si.peers = std::make_shared<PeerTable>(si.reading.peers);
            partFrom = pos + size;
        }
        pos += size;
    }
}

// The input has ended with bytes [POS, END) of B not cut: a record cut
// short, if there are any, or one passed over and not all there.
void endRecords(SharedInput &si, const Block &b, std::size_t end, std::size_t pos)
{
    si.ended = true;
    if (si.skip != 0)
        setInputError(*si.in, recordCutShort(si.skipAt, si.skipLength, mrtHeader + si.skipLength - si.skip));
    else if (end != pos) {
        // A record whose header is whole counts, as it does for readMRT.
        si.reading.records += end - pos >= mrtHeader;
        setInputError(*si.in, cutShortAt(b.data + pos, b.base + pos, end - pos));
    } else {
        return;
    }
    si.ok = false;
}

// Reads N bytes of IN from AT into BUF, fewer only where the input ends
// first. Returns how many, or -1 with FAILURE set.
ssize_t fillAt(Input &in, char *buf, std::size_t n, std::uint64_t at, Failure &failure)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = readInputAt(in, buf + got, n - got, at + got, failure);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// B holds a whole block of SI read by offset, [0, END) of it cut up to
// POS, where a record begins that the block does not hold whole: its
// header, and if it is to be decoded the rest of it, are read after END
// and it is cut. The next block then passes over the bytes of it that it
// holds. False, with SI ended, if reading fails or the input ends first.
bool completeRecord(SharedInput &si, Block &b, std::size_t end, std::size_t &pos, std::size_t &partFrom)
{
    const std::size_t blockEnd = end;
    // Reads up to TO, the room growing at most twice over at a time, so
    // that a length that lies costs no more than the bytes that are there.
    auto readUpTo = [&](std::size_t to) {
        while (end < to) {
            const std::size_t next = std::min(to, std::max(end + readBlock, 2 * end));
            b.bytes.resize(next);
            b.data = b.bytes.data();
            Failure failure;
            const ssize_t n = fillAt(*si.in, b.bytes.data() + end, next - end, b.base + end, failure);
            if (n < 0) {
                setInputError(*si.in, failure);
                si.ok = false;
                si.ended = true;
                return false;
            }
            end += static_cast<std::size_t>(n);
            if (end < next) {
                endRecords(si, b, end, pos); // cut short
                return false;
            }
        }
        return true;
    };
    if (end - pos < mrtHeader && !readUpTo(pos + mrtHeader))
        return false;
    const Byte *h = reinterpret_cast<const Byte *>(b.data + pos);
    const std::uint64_t size = mrtHeader + std::uint64_t(get32(h + 8));
    if (carriesRoutes(get16(h + 4), get16(h + 6)) && size > end - pos && !readUpTo(pos + size))
        return false;
    cutRecords(si, b, end, pos, partFrom);
    // The bytes after the block's end that it has taken, the next blocks
    // pass over; the record's place says where it began, if the input ends
    // inside it after all.
    if (si.skip == 0) {
        si.skipAt = b.base + pos - size;
        si.skipLength = size - mrtHeader;
    }
    si.skip += end - blockEnd;
    return true;
}

} // namespace

bool readBlockAt(SharedInput &si, Block &b, Progress *progress)
{
    std::uint64_t at, ticket;
    {
        std::lock_guard<std::mutex> hold(si.lock);
        if (si.ended)
            return false;
        ticket = si.claimed++;
        at = si.claim;
        si.claim += readBlock;
    }
    b.bytes.resize(readBlock);
    b.data = b.bytes.data();
    b.base = at;
    b.parts.clear();
    Failure failure;
    const ssize_t n = fillAt(*si.in, b.bytes.data(), readBlock, at, failure);
    std::unique_lock<std::mutex> hold(si.lock);
    si.cutTurn.wait(hold, [&] { return si.turn == ticket || si.ended; });
    if (si.ended)
        return false;
    if (progress != nullptr)
        progressUpdate(*progress, si.reading.records);
    if (n < 0) {
        setInputError(*si.in, failure);
        si.ok = false;
        si.ended = true;
    } else {
        const std::size_t end = static_cast<std::size_t>(n);
        std::size_t pos = 0, partFrom = 0;
        cutRecords(si, b, end, pos, partFrom);
        if (end < readBlock) // the end of the input
            endRecords(si, b, end, pos);
        else if (pos != end)
            completeRecord(si, b, end, pos, partFrom);
        if (pos != partFrom)
            b.parts.push_back({partFrom, pos, si.peers});
    }
    ++si.turn;
    hold.unlock();
    si.cutTurn.notify_all();
    return !b.parts.empty() || !si.ended;
}

bool readBlockOf(SharedInput &si, Block &b, Progress *progress)
{
    if (si.ended)
        return false;
    b.bytes.resize(std::max(readBlock, 2 * si.carry.size()));
    b.data = b.bytes.data();
    std::copy(si.carry.begin(), si.carry.end(), b.bytes.begin());
    std::size_t end = si.carry.size(), pos = 0, partFrom = 0;
    b.base = si.offset;
    b.parts.clear();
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
        cutRecords(si, b, end, pos, partFrom);
        if (n == 0) { // the end of the input: nothing may be left
            endRecords(si, b, end, pos);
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
        if (end == b.bytes.size()) {
            b.bytes.resize(2 * b.bytes.size()); // a record longer than the block
            b.data = b.bytes.data();
        }
    }
    if (pos != partFrom)
        b.parts.push_back({partFrom, pos, si.peers});
    si.carry.assign(b.bytes.begin() + static_cast<std::ptrdiff_t>(pos), b.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    si.offset = b.base + pos;
    return !b.parts.empty() || !si.ended;
}

ssize_t readMore(Input &in, Held &h, std::uint64_t want)
{
    if (h.begin == h.end) {
        std::size_t from = 0;
        const ssize_t n = takeInput(in, h.buf, from);
        if (n != noBuffer) {
            if (n > 0) {
                h.base = h.base + h.end - from;
                h.begin = from;
                h.end = from + static_cast<std::size_t>(n);
            }
            return n;
        }
    }
    if (h.end == h.buf.size()) {
        if (h.begin != 0) {
            std::memmove(h.buf.data(), h.buf.data() + h.begin, h.end - h.begin);
            h.base += h.begin;
            h.end -= h.begin;
            h.begin = 0;
        } else {
            h.buf.resize(2 * h.buf.size()); // only ever once full of a record
        }
    }
    std::size_t room = h.buf.size() - h.end;
    if (inputDecompressedAhead(in) && want < room)
        room = static_cast<std::size_t>(want);
    const ssize_t n = readInput(in, h.buf.data() + h.end, room);
    if (n > 0)
        h.end += static_cast<std::size_t>(n);
    return n;
}

} // namespace framing

Failure malformedRecords(const MRTState &state, bool written)
{
    Failure f;
    if (state.skipped == 0)
        return f;
    f.kind = FailureKind::Damaged;
    f.at = state.firstSkipped;
    f.detail = "skipped " + std::to_string(state.skipped) + " malformed MRT record" + (state.skipped == 1 ? "" : "s") +
               ", the first at byte " + std::to_string(state.firstSkipped) +
               (written ? " (the routes before the damage were written)" : "");
    return f;
}

Ledger mrtLedger(const MRTState &state)
{
    Ledger l;
    l.read = state.routes4 + state.routes6;
    notePassed(l, Passed::Withdrawal, state.withdrawals);
    notePassed(l, Passed::StateChange, state.stateChanges);
    notePassed(l, Passed::Unselected, state.unselectedRoutes + state.unselectedRecords);
    notePassed(l, Passed::Other, state.otherRecords);
    l.unreadable = state.skipped;
    l.firstAt = state.firstSkipped;
    l.byOffset = true;
    l.firstWhy = "a malformed MRT record";
    l.routeData = state.records != 0;
    return l;
}

std::string mrtStats(const MRTState &s, const char *taken, bool assigned)
{
    auto n = [](std::uint64_t v) { return std::to_string(v); };
    return "mrt: " + n(s.records) + " records, " + n(s.routes4 + s.routes6) + " routes " + taken + " (" +
           n(s.routes4) + " IPv4, " + n(s.routes6) + " IPv6), " + n(s.withdrawals) + " withdrawals, " +
           n(s.stateChanges) + " state changes, " + n(s.skipped) + " malformed, " + n(s.otherRecords) +
           " other records, " + n(s.unselectedRecords) + " records and " + n(s.unselectedRoutes) +
           " routes not selected" +
           (assigned ? ", " + n(s.unassignedCuts) + " paths cut at an unassigned ASN" : std::string());
}

bool mrtFirstTime(std::string_view ahead, std::int64_t &seconds)
{
    if (ahead.size() < mrtHeader)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(ahead.data());
    seconds = std::int64_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]);
    return true;
}
