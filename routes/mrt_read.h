// MRT records cut from an input, on one thread or on every one, and
// handed to the decoder with a sink; what an input held and where it was
// damaged, said.
#ifndef MRT_READ_H
#define MRT_READ_H

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fault.h"
#include "input.h"
#include "ledger.h"
#include "mrt.h"
#include "mrt_format.h"
#include "progress.h"
#include "select.h"
#include "workers.h"

// Reads the MRT records of IN to its end and hands the routes SELECT
// chooses to SINK (see sink.h), calling its beforeRead() before every
// read. Malformed records are counted in STATE. Returns false, with
// IN.failure set, if reading fails or the input ends inside a record.
// PROGRESS, if not null, is shown before every read.
template <class Sink>
bool readMRT(Input &in, MRTState &state, const Selection &select, Sink &sink, Progress *progress = nullptr);

// readMRT on THREADS threads, for IN not compressed and a consumer to whom
// the order of the routes does not matter: the threads take turns reading
// the next block of records and cutting it after its last whole record
// (a regular file's blocks are read at once, each by offset, and cut in
// turn), then each decodes its block at once, on the core that read it,
// into a sink of its own that MAKE_SINK() makes; its batchDone() is called
// after each block.
template <class MakeSink>
bool readMRTOnThreads(Input &in, MRTState &state, const Selection &select, unsigned threads, MakeSink makeSink,
                      Progress *progress = nullptr);

// The failure of an input whose STATE counts malformed records: how many,
// and where the first was; none if there were none. WRITTEN, for a program
// that writes every sound route, says that those before the damage were
// written too.
Failure malformedRecords(const MRTState &state, bool written = false);

// The accounts of an MRT input that STATE counts: its routes read; its
// withdrawals, state changes, routes not selected and records of kinds
// that carry no route passed over; its malformed records unreadable.
Ledger mrtLedger(const MRTState &state);

// The time of the first record of an MRT input whose content begins with
// AHEAD: its header's; false if AHEAD holds no whole header.
bool mrtFirstTime(std::string_view ahead, std::int64_t &seconds);

// What an MRT input held, as STATE counts it, in one line for --stats; its
// routes are TAKEN ("written", "ranked"); with ASSIGNED (--assigned), how
// many paths were cut at an ASN no registry gave out.
std::string mrtStats(const MRTState &s, const char *taken, bool assigned = false);

// What the framing shares between its templates and its own code.
namespace framing {

using namespace mrt;

// An MRT record at byte AT cut short: its header claims CLAIMED bytes of
// body, and HELD bytes of the record were there (its header cut short if
// fewer than 12).
Failure recordCutShort(std::uint64_t at, std::uint64_t claimed, std::uint64_t held);

// The failure for an input that ends HELD bytes into the record at P, byte
// AT of the input: its header's claim, where the header is whole.
Failure cutShortAt(const char *p, std::uint64_t at, std::uint64_t held);

// Counts in STATE a record of TYPE and SUBTYPE that carries no route.
void countPassedOver(MRTState &state, unsigned type, unsigned subtype);

// Adds the counts of FROM to INTO.
void mergeState(MRTState &into, const MRTState &from);

// A block of whole records that one thread read, and the peer tables its
// parts refer to: records [from, to) of BYTES with the table PEERS.
struct Part {
    std::size_t from, to;
    std::shared_ptr<const PeerTable> peers;
};
struct Block {
    std::vector<char> bytes;
    const char *data = nullptr; // BYTES' data, as the records were cut
    std::uint64_t base = 0;     // where BYTES[0] stands in the input
    std::vector<Part> parts;
};

// An input whose records the threads read in turn: each takes the next
// block, cuts it after its last whole record and keeps the rest for the
// next, then decodes its records while another reads. A regular file is
// read by offset instead: each thread claims the next block and reads it
// while others read theirs; the blocks are cut in the order claimed, each
// after the record that crosses its end, read whole by its thread.
struct SharedInput {
    std::mutex lock; // held while a block is claimed, or read and cut
    Input *in = nullptr;
    const Selection *select = nullptr;
    std::vector<char> carry;  // the start of a record that the last block cut
    std::uint64_t offset = 0; // where CARRY[0] stands
    // A record passed over unread, not yet all read: its bytes to come, and
    // where it began, for the message if the input ends first.
    std::uint64_t skip = 0, skipAt = 0, skipLength = 0;
    bool ended = false, ok = true;
    MRTState reading; // what reading shows: records, and the peer tables
    std::shared_ptr<const PeerTable> peers = std::make_shared<PeerTable>();
    // Read by offset: where the next block to claim begins, how many have
    // been claimed, and the number of the one to cut next.
    bool positioned = false;
    std::uint64_t claim = 0, claimed = 0, turn = 0;
    std::condition_variable cutTurn; // told when TURN moves on, or ENDED is set
};

// Reads the next block of SI into B, its parts cut; false once there is
// none (SI.ended, and SI.ok false if the input failed or ended inside a
// record, IN.failure saying why). PROGRESS, if not null, is shown before
// every read. Called with SI.lock held.
bool readBlockOf(SharedInput &si, Block &b, Progress *progress);

// readBlockOf for SI read by offset, called without SI.lock: the block is
// claimed and cut under it, read outside it.
bool readBlockAt(SharedInput &si, Block &b, Progress *progress);

// One of the threads that read SI, with a sink that MAKE_SINK makes: blocks
// in turn, each decoded with a state of its own (on its own stack, so that
// no other thread's counts share its cache lines), added to TOTAL at the
// end. A failure ends the reading of every thread, and is thrown on.
template <class MakeSink>
void readAndDecode(SharedInput &si, MRTState &total, MakeSink &makeSink, Progress *progress)
{
    MRTState state;
    const Selection &select = *si.select;
    Block b;
    const PeerTable *peers = nullptr;
    try {
        auto sink = makeSink();
        for (;;) {
            bool more;
            if (si.positioned) {
                more = readBlockAt(si, b, progress);
            } else {
                std::lock_guard<std::mutex> hold(si.lock);
                more = readBlockOf(si, b, progress);
            }
            if (!more) {
                std::lock_guard<std::mutex> hold(si.lock);
                mergeState(total, state);
                return;
            }
            if (faultHere("records", "memory"))
                throw std::bad_alloc();
            for (const Part &part : b.parts) {
                if (part.peers.get() != peers) {
                    state.peers = *part.peers;
                    peers = part.peers.get();
                }
                for (std::size_t at = part.from; at < part.to;) {
                    const Byte *rec = reinterpret_cast<const Byte *>(b.data + at);
                    const std::size_t size = mrtHeader + get32(rec + 8);
                    const unsigned type = get16(rec + 4), subtype = get16(rec + 6);
                    if (carriesRoutes(type, subtype) && !(type == typeTableDumpV2 && subtype == peerIndexTable) &&
                        !decodeRecord(state, select, rec, size, sink))
                        countMalformed(state, b.base + at);
                    at += size;
                }
            }
            sink.batchDone();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> hold(si.lock);
            si.ended = true;
        }
        si.cutTurn.notify_all();
        throw;
    }
}

} // namespace framing

template <class MakeSink>
bool readMRTOnThreads(Input &in, MRTState &state, const Selection &select, unsigned threads, MakeSink makeSink,
                      Progress *progress)
{
    using namespace framing;
    SharedInput si;
    si.in = &in;
    si.select = &select;
    si.positioned = positionedInput(in, si.claim);
    si.offset = si.claim;
    MRTState decoded; // the counts of every thread, added under SI.lock
    Workers pool;
    try {
        for (unsigned i = 0; i != threads; ++i)
            pool.start([&] { readAndDecode(si, decoded, makeSink, progress); });
    } catch (...) { // a thread that could not start: the others stop too
        {
            std::lock_guard<std::mutex> hold(si.lock);
            si.ended = true;
        }
        si.cutTurn.notify_all();
        throw;
    }
    pool.join();
    mergeState(state, si.reading);
    state.records += si.reading.records;
    state.peers = si.reading.peers;
    mergeState(state, decoded);
    return si.ok;
}

namespace framing {

// The bytes of an input that readMRT holds: BUF[BEGIN, END) not yet
// decoded, BUF[0] at BASE in the input.
struct Held {
    std::vector<char> buf = std::vector<char>(readBlock);
    std::size_t begin = 0, end = 0;
    std::uint64_t base = 0;
};

// Reads more of IN after what H holds, making room first, at least WANT
// bytes if there are. Returns the bytes read, 0 at the end, -1 on failure.
// Where another thread decompresses, a buffer it has filled becomes H.buf
// once H.buf is used up, and only what a record cut in two lacks is
// copied.
ssize_t readMore(Input &in, Held &h, std::uint64_t want);

// Passes over the record at H.begin, SIZE bytes with a body of LENGTH,
// never held whole, reading with MORE as readMore reads. False if reading
// fails or the input ends first (IN.failure says why).
template <class More>
bool passOver(Input &in, Held &h, std::uint64_t size, std::uint64_t length, More &more)
{
    const std::uint64_t at = h.base + h.begin;
    std::uint64_t left = size;
    for (;;) {
        const std::size_t k = std::min<std::uint64_t>(left, h.end - h.begin);
        h.begin += k;
        left -= k;
        if (left == 0)
            return true;
        h.base += h.end;
        h.begin = h.end = 0;
        const ssize_t n = more(left);
        if (n < 0)
            return false;
        if (n == 0) {
            setInputError(in, recordCutShort(at, length, size - left));
            return false;
        }
    }
}

// Holds at least N bytes in H from H.begin on, reading with MORE. False if
// reading fails, or the input ends first (IN.failure says why, unless it
// ends with nothing held and N is a header's length: the end of the
// records, and OK says so).
template <class More>
bool hold(Input &in, Held &h, std::uint64_t n, More &more, bool &ok)
{
    while (h.end - h.begin < n) {
        const ssize_t r = more(n - (h.end - h.begin));
        if (r < 0) {
            ok = false;
            return false;
        }
        if (r == 0) {
            ok = n == mrtHeader && h.end == h.begin;
            if (!ok)
                setInputError(in, cutShortAt(h.buf.data() + h.begin, h.base + h.begin, h.end - h.begin));
            return false;
        }
    }
    return true;
}

} // namespace framing

template <class Sink>
bool readMRT(Input &in, MRTState &state, const Selection &select, Sink &sink, Progress *progress)
{
    using namespace framing;
    Held h;
    auto more = [&](std::uint64_t want) -> ssize_t {
        sink.beforeRead();
        if (progress != nullptr)
            progressUpdate(*progress, state.routes4 + state.routes6);
        return readMore(in, h, want);
    };
    for (bool ok = true;;) {
        if (!hold(in, h, mrtHeader, more, ok))
            return ok;
        const Byte *head = reinterpret_cast<const Byte *>(h.buf.data() + h.begin);
        const std::uint64_t length = get32(head + 8), size = mrtHeader + length;
        const unsigned type = get16(head + 4), subtype = get16(head + 6);
        ++state.records;
        if (!carriesRoutes(type, subtype)) {
            countPassedOver(state, type, subtype);
            if (!passOver(in, h, size, length, more))
                return false;
            continue;
        }
        if (!hold(in, h, size, more, ok))
            return false;
        const Byte *rec = reinterpret_cast<const Byte *>(h.buf.data() + h.begin);
        if (!decodeRecord(state, select, rec, size, sink))
            countMalformed(state, h.base + h.begin);
        h.begin += size;
    }
}

#endif
