#include "bzip2.h"
#include "fault.h"
#include "workers.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <exception>
#include <mutex>
#include <stdexcept>

#include <bzlib.h>

namespace {

using Byte = unsigned char;

constexpr std::uint64_t blockMagic = 0x314159265359ull, endMagic = 0x177245385090ull;
constexpr std::uint64_t mask48 = (std::uint64_t(1) << 48) - 1;

// The N bits (at most 56) of B from bit AT on, the first the highest; B has
// 8 readable bytes past every bit asked for.
std::uint64_t bitsAt(const Byte *b, std::uint64_t at, unsigned n)
{
    std::uint64_t w = 0;
    for (int i = 0; i != 8; ++i)
        w = w << 8 | b[at / 8 + i];
    return (w << (at % 8)) >> (64 - n);
}

// One piece of the data: the bits of one block (or of what only looked like
// one), wrapped as a stream of its own, and what became of it.
struct Segment {
    std::vector<Byte> raw;       // the bytes that hold its bits
    std::uint64_t from = 0, to = 0; // its bits in RAW
    std::uint64_t offset = 0;    // where RAW[0] stands in the data
    char level = '9';            // of its stream
    bool last = false;           // the last of its stream, before the end magic
    bool crcKnown = false;       // if LAST, the stream's CRC is whole:
    std::uint64_t streamCRC = 0; // that CRC
    std::uint64_t crcAt = 0;     // where it stands (a byte offset)
    bool cut = false;            // the data ended inside it
    // Set by the worker that decodes it.
    bool done = false, ok = false;
    bool outOfMemory = false; // memory ran out while it was decoded
    std::exception_ptr thrown; // anything else that ended its decoding, for the reader to throw
    std::vector<char> content;
};

// The CRC of SEGMENT's block, the 32 bits after its magic.
std::uint32_t blockCRC(const Segment &s)
{
    return static_cast<std::uint32_t>(bitsAt(s.raw.data(), s.from + 48, 32));
}

// Decodes SEGMENT as a stream of its own: its header, its bits, the end
// magic and, as the stream's CRC, the block's. True if libbz2 reads it
// whole and its CRC holds. A segment that the data's end cut short gets no
// end: its content is what libbz2 makes of it before it asks for more,
// which is a whole block, its CRC checked, or nothing.
bool decodeSegment(Segment &s)
{
    // A block whole before the data's end gives its content, as libbz2
    // reading the stream through gives it before it finds the end missing.
    if (decodeBzip2Block(s.raw.data(), s.raw.size(), s.from, s.to, unsigned(s.level - '0'), s.content, s.cut))
        return !s.cut;
    std::vector<Byte> stream = {'B', 'Z', 'h', Byte(s.level)};
    const std::uint64_t bits = s.to - s.from;
    stream.resize(4 + (bits + 80) / 8 + 2, 0);
    const Byte *raw = s.raw.data();
    const unsigned shift = s.from % 8;
    const std::size_t first = s.from / 8, whole = (bits + 7) / 8;
    for (std::size_t j = 0; j != whole; ++j)
        stream[4 + j] = Byte(raw[first + j] << shift | (shift ? raw[first + j + 1] >> (8 - shift) : 0));
    // Clear the bits past the block, then add the end magic and the CRC.
    std::uint64_t at = 32 + bits;
    if (at % 8)
        stream[at / 8] &= Byte(0xff << (8 - at % 8));
    auto put = [&](std::uint64_t value, unsigned n) {
        for (unsigned i = n; i-- != 0; ++at)
            if (value >> i & 1)
                stream[at / 8] |= Byte(0x80 >> (at % 8));
    };
    if (!s.cut) {
        put(endMagic, 48);
        put(blockCRC(s), 32);
    }
    stream.resize((at + 7) / 8);

    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
        return false;
    bz.next_in = reinterpret_cast<char *>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    s.content.clear();
    int ret = BZ_OK;
    while (ret == BZ_OK) {
        const std::size_t had = s.content.size();
        s.content.resize(had + (1 << 20));
        bz.next_out = s.content.data() + had;
        bz.avail_out = 1 << 20;
        ret = BZ2_bzDecompress(&bz);
        s.content.resize(had + (1 << 20) - bz.avail_out);
        if (ret == BZ_OK && bz.avail_in == 0 && bz.avail_out != 0)
            ret = BZ_UNEXPECTED_EOF; // all given, and no end
    }
    BZ2_bzDecompressEnd(&bz);
    if (s.cut && ret != BZ_UNEXPECTED_EOF)
        s.content.clear(); // not the end that was expected: nothing of it holds
    return ret == BZ_STREAM_END;
}

// SEGMENT A followed by B, the one segment they are if the magic between
// them came by chance.
std::shared_ptr<Segment> joined(const Segment &a, const Segment &b)
{
    auto s = std::make_shared<Segment>(b);
    const std::size_t lead = static_cast<std::size_t>(b.offset - a.offset);
    s->raw.assign(a.raw.begin(), a.raw.begin() + lead);
    s->raw.insert(s->raw.end(), b.raw.begin(), b.raw.end());
    s->from = a.from;
    s->to = lead * 8 + b.to;
    s->offset = a.offset;
    s->done = s->ok = false;
    s->content.clear();
    return s;
}

// The compressed data, read as it is needed: the bytes from BASE on.
struct Window {
    const CompressedSource *source = nullptr;
    std::vector<Byte> bytes;
    std::uint64_t base = 0;
    bool ended = false, failed = false;

    // Reads more; false at the end or on failure.
    bool more()
    {
        if (ended)
            return false;
        const std::size_t had = bytes.size();
        bytes.resize(had + (1 << 20) + 8);
        const ssize_t r = (*source)(bytes.data() + had, 1 << 20);
        bytes.resize(had + (r > 0 ? std::size_t(r) : 0));
        if (r <= 0) {
            ended = true;
            failed = r < 0;
        }
        return r > 0;
    }
    // Makes the bytes up to offset END (exclusive) readable, 8 more if
    // there are; false if the data ends first.
    bool have(std::uint64_t end)
    {
        while (base + bytes.size() < end + 8)
            if (!more())
                break;
        return base + bytes.size() >= end;
    }
    std::uint64_t endOffset() const { return base + bytes.size(); }
    // Drops the bytes before offset AT.
    void drop(std::uint64_t at)
    {
        if (at <= base || at - base < (1u << 20))
            return;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at - base));
        base = at;
    }
    // The bits at bit AT, counted from the start of the data.
    std::uint64_t bits(std::uint64_t at, unsigned n)
    {
        Byte pad[16] = {};
        const std::size_t i = static_cast<std::size_t>(at / 8 - base);
        if (i + 8 <= bytes.size())
            return bitsAt(bytes.data() + i, at % 8, n);
        std::memcpy(pad, bytes.data() + i, bytes.size() - i);
        return bitsAt(pad, at % 8, n);
    }
};

// Cuts the data into segments, one after another.
struct Splitter {
    Window window;
    std::uint64_t streamAt = 0;  // where the stream being cut began (bytes)
    std::uint64_t blockAt = 0;   // the bit where the segment being cut begins
    char level = '9';
    bool inStream = false;
    bool finished = false;
    Failure error; // what is wrong with the data, once finished
};

// For every byte value, the magics that would put it third when they begin
// at a bit offset S within their first byte: bit 8M + S for the block
// magic (M 0) and the end magic (M 1). The third byte lies whole within a
// magic at every offset, so one look a byte rules most bytes out.
struct ThirdBytes {
    std::uint16_t hits[256] = {};
    ThirdBytes()
    {
        for (unsigned m = 0; m != 2; ++m)
            for (unsigned shift = 0; shift != 8; ++shift)
                hits[((m == 0 ? blockMagic : endMagic) >> (24 + shift)) & 0xff] |= std::uint16_t(1u << (8 * m + shift));
    }
};
const ThirdBytes thirdBytes;

// The first bit at or after FROM where a block or end magic begins, or the
// data's end (in bits) if none does; sets END if it is the end magic.
std::uint64_t findMagic(Splitter &sp, std::uint64_t from, bool &end)
{
    Window &w = sp.window;
    std::uint64_t byte = from / 8; // where a magic may begin
    for (;;) {
        // Magics that begin at BYTE and lie whole within the bytes at hand.
        const std::uint64_t limit = w.endOffset();
        for (; byte + 7 <= limit; ++byte) {
            const std::uint16_t hits = thirdBytes.hits[w.bytes[static_cast<std::size_t>(byte + 2 - w.base)]];
            if (hits == 0)
                continue;
            for (unsigned shift = 0; shift != 8; ++shift) {
                const std::uint64_t at = byte * 8 + shift;
                if (at < from || !(hits >> shift & 0x101))
                    continue;
                if (byte * 8 + shift + 48 > limit * 8)
                    break;
                const std::uint64_t v = w.bits(at, 48) & mask48;
                if (v == blockMagic || v == endMagic) {
                    end = v == endMagic;
                    return at;
                }
            }
        }
        if (!w.more()) {
            // The last few bytes, a bit at a time.
            for (std::uint64_t at = std::max(from, byte * 8); at + 48 <= limit * 8; ++at) {
                const std::uint64_t v = w.bits(at, 48) & mask48;
                if (v == blockMagic || v == endMagic) {
                    end = v == endMagic;
                    return at;
                }
            }
            return w.endOffset() * 8; // the data ended
        }
        w.drop(sp.blockAt / 8);
    }
}

// True if a stream header begins at byte AT.
bool headerAt(Splitter &sp, std::uint64_t at)
{
    Window &w = sp.window;
    if (!w.have(at + 4))
        return false;
    const Byte *b = w.bytes.data() + static_cast<std::size_t>(at - w.base);
    return std::memcmp(b, "BZh", 3) == 0 && b[3] >= '1' && b[3] <= '9';
}

// True if a magic begins at byte AT.
bool magicAt(Splitter &sp, std::uint64_t at)
{
    Window &w = sp.window;
    if (!w.have(at + 6))
        return false;
    const std::uint64_t v = w.bits(at * 8, 48) & mask48;
    return v == blockMagic || v == endMagic;
}

// The segment of the bits [FROM, TO) of the window.
std::shared_ptr<Segment> cutSegment(Splitter &sp, std::uint64_t from, std::uint64_t to)
{
    Window &w = sp.window;
    auto s = std::make_shared<Segment>();
    const std::uint64_t first = from / 8, last = (to + 7) / 8;
    w.have(last);
    const std::size_t i = static_cast<std::size_t>(first - w.base);
    const std::size_t n = static_cast<std::size_t>(std::min(last, w.endOffset()) - first);
    s->raw.assign(w.bytes.begin() + i, w.bytes.begin() + i + n);
    s->raw.resize(n + 8, 0); // readable past its end
    s->from = from - first * 8;
    s->to = to - first * 8;
    s->offset = first;
    s->level = sp.level;
    return s;
}

// The failure of KIND at byte AT of the bzip2 data, unless reading the
// data failed first: that failure is the source's to say.
Failure bzip2Failure(FailureKind kind, std::uint64_t at)
{
    Failure f;
    f.kind = kind;
    f.form = "bzip2";
    f.at = at;
    return f;
}

Failure failedAt(const Window &w, FailureKind kind, std::uint64_t at)
{
    return bzip2Failure(w.failed ? FailureKind::Elsewhere : kind, at);
}

// At the start of a stream, where SP.streamAt is: the data ends here, or
// garbage follows, or a stream header and its first magic. False once the
// data is all read or found damaged (SP.finished, and SP.error says what
// is wrong, if anything); true with SP in the stream, or past a stream
// without blocks.
bool enterStream(Splitter &sp)
{
    Window &w = sp.window;
    if (!w.have(sp.streamAt + 1)) {
        sp.finished = true;
        sp.error = failedAt(w, FailureKind::None, 0);
        return false;
    }
    if (!headerAt(sp, sp.streamAt)) {
        sp.finished = true;
        sp.error = failedAt(w, FailureKind::TrailingGarbage, sp.streamAt);
        return false;
    }
    if (!magicAt(sp, sp.streamAt + 4)) {
        sp.finished = true;
        // As libbz2 reads a magic: a byte at a time, up to the first byte
        // that neither magic has there.
        std::uint64_t wrong = sp.streamAt + 4;
        const std::uint64_t magic =
            w.have(wrong + 1) && w.bytes[static_cast<std::size_t>(wrong - w.base)] == 0x17 ? endMagic : blockMagic;
        for (int k = 5;
             k >= 0 && w.have(wrong + 1) && w.bytes[static_cast<std::size_t>(wrong - w.base)] == Byte(magic >> (8 * k));
             --k)
            ++wrong;
        sp.error = !w.have(wrong + 1) ? failedAt(w, FailureKind::CutShort, w.endOffset())
                                      : failedAt(w, FailureKind::Corrupt, wrong + 1);
        return false;
    }
    sp.level = static_cast<char>(w.bytes[static_cast<std::size_t>(sp.streamAt - w.base) + 3]);
    sp.blockAt = (sp.streamAt + 4) * 8;
    sp.inStream = true;
    if ((w.bits(sp.blockAt, 48) & mask48) == endMagic) { // a stream without blocks
        sp.streamAt = (sp.blockAt + 48 + 32 + 7) / 8;
        sp.inStream = false;
    }
    return true;
}

// The next segment of the data, or null once it is all cut (SP.error then
// says what is wrong with it, if anything).
std::shared_ptr<Segment> nextSegment(Splitter &sp)
{
    Window &w = sp.window;
    while (!sp.finished) {
        if (!sp.inStream) {
            if (!enterStream(sp))
                return nullptr;
            if (!sp.inStream)
                continue;
        }
        // The block from BLOCK_AT runs to the next magic that is a block's,
        // or the end magic of its stream: one that a stream header or the
        // data's end follows. Another end magic may be one by chance.
        std::uint64_t from = sp.blockAt + 48 + 32;
        std::uint64_t endAt = 0, garbageAt = 0; // the first end magic seen, and where its stream would end
        for (;;) {
            bool end = false;
            const std::uint64_t at = findMagic(sp, from, end);
            if (at >= w.endOffset() * 8) {
                // The data ends inside the block, or after an end magic
                // that garbage followed, or one whose CRC is cut short.
                sp.finished = true;
                const Failure cut = failedAt(w, FailureKind::CutShort, w.endOffset());
                if (endAt != 0) {
                    auto s = cutSegment(sp, sp.blockAt, endAt);
                    s->last = true;
                    s->crcKnown = garbageAt != 0;
                    s->streamCRC = s->crcKnown ? w.bits(endAt + 48, 32) : 0;
                    s->crcAt = (endAt + 48) / 8;
                    sp.error = garbageAt != 0 ? failedAt(w, FailureKind::TrailingGarbage, garbageAt) : cut;
                    return s;
                }
                auto s = cutSegment(sp, sp.blockAt, w.endOffset() * 8);
                s->cut = true;
                sp.error = cut;
                return s;
            }
            if (!end) {
                auto s = cutSegment(sp, sp.blockAt, at);
                sp.blockAt = at;
                return s;
            }
            const std::uint64_t streamEnd = (at + 48 + 32 + 7) / 8;
            const bool whole = w.have(streamEnd);
            const bool dataEnds = whole && !w.have(streamEnd + 1) && !w.failed;
            if (whole && (dataEnds || headerAt(sp, streamEnd))) {
                auto s = cutSegment(sp, sp.blockAt, at);
                s->last = s->crcKnown = true;
                s->streamCRC = w.bits(at + 48, 32);
                s->crcAt = (at + 48) / 8;
                sp.streamAt = streamEnd;
                sp.inStream = false;
                return s;
            }
            if (endAt == 0) {
                endAt = at;
                garbageAt = whole ? streamEnd : 0;
            }
            from = at + 1;
        }
    }
    return nullptr;
}

// The pool that decodes segments: the segments handed to it, and its
// threads. A segment decoded is marked done under LOCK, and CHANGED tells
// whoever waits for it.
struct Pool {
    BoundedQueue<std::shared_ptr<Segment>> queue{std::size_t(-1)};
    std::mutex lock;
    std::condition_variable changed;
    Workers threads; // last: joined first

    ~Pool() { stopQueue(queue, threads); }
};

// Marks S decoded, as OK or not, or not for want of memory, or not for
// what THROWN says.
void finish(Pool &pool, Segment &s, bool ok, bool outOfMemory, std::exception_ptr thrown = nullptr)
{
    std::lock_guard<std::mutex> hold(pool.lock);
    s.ok = ok;
    s.outOfMemory = outOfMemory;
    s.thrown = std::move(thrown);
    s.done = true;
    pool.changed.notify_all();
}

void work(Pool &pool)
{
    for (std::shared_ptr<Segment> s; pool.queue.pop(s);) {
        // Memory that runs out is the segment's to report: whoever waits
        // for it says so, in order.
        // Anything else is the reader's to throw: a segment never
        // finished would leave it waiting for ever.
        try {
            if (faultHere("bzip2", "memory"))
                throw std::bad_alloc();
            if (faultHere("bzip2", "error"))
                throw std::runtime_error("made to fail on purpose");
            finish(pool, *s, decodeSegment(*s), false);
        } catch (const std::bad_alloc &) {
            finish(pool, *s, false, true);
        } catch (...) {
            finish(pool, *s, false, false, std::current_exception());
        }
    }
}

} // namespace

struct Bzip2Blocks {
    CompressedSource source;
    Splitter sp;
    Pool pool;
    bool inline_ = false; // no threads: segments are decoded as they are cut
    // Segments cut and handed to the pool, in order; a few per thread.
    std::deque<std::shared_ptr<Segment>> pending;
    std::size_t ahead = 2;
    std::uint32_t combined = 0; // the CRC of the stream's blocks so far
    std::uint64_t skip = 0;
    bool ending = false; // the content is all given: END is what follows
    Failure end;
};

namespace {

void dispatch(Bzip2Blocks &b, const std::shared_ptr<Segment> &s)
{
    if (b.inline_) {
        s->ok = decodeSegment(*s);
        s->done = true;
        return;
    }
    b.pool.queue.push(std::shared_ptr<Segment>(s));
}

void waitFor(Bzip2Blocks &b, const std::shared_ptr<Segment> &s)
{
    std::unique_lock<std::mutex> hold(b.pool.lock);
    b.pool.changed.wait(hold, [&] { return s->done; });
}

// The next piece of content of B, into CONTENT; false once there is none,
// with B.end set.
bool nextPiece(Bzip2Blocks &b, std::vector<char> &content)
{
    Splitter &sp = b.sp;
    for (;;) {
        if (b.ending)
            return false;
        while (b.pending.size() < b.ahead) {
            auto s = nextSegment(sp);
            if (!s)
                break;
            b.pending.push_back(s);
            dispatch(b, s);
        }
        if (b.pending.empty()) {
            b.ending = true;
            b.end = sp.error;
            return false;
        }
        std::shared_ptr<Segment> s = b.pending.front();
        b.pending.pop_front();
        waitFor(b, s);
        if (s->outOfMemory)
            throw std::bad_alloc(); // not damage: said as what it is
        if (s->thrown)
            std::rethrow_exception(s->thrown);

        // A segment that fails may be the first part of a block that a
        // magic by chance cut in two: joined with the next, it is decoded
        // here, as often as it takes, up to its stream's end.
        while (!s->ok && !s->last && !s->cut) {
            std::shared_ptr<Segment> next;
            if (!b.pending.empty()) {
                next = b.pending.front();
                b.pending.pop_front();
                waitFor(b, next);
            } else {
                next = nextSegment(sp);
                if (!next)
                    break;
            }
            s = joined(*s, *next);
            s->ok = decodeSegment(*s);
        }
        if (s->cut && !s->content.empty() && b.skip < s->content.size()) {
            // A last block whole, its stream's end cut short.
            content.assign(s->content.begin() + static_cast<std::ptrdiff_t>(b.skip), s->content.end());
            b.skip = 0;
            b.ending = true;
            b.end = sp.error;
            return true;
        }
        if (!s->ok) {
            b.ending = true;
            b.end = s->cut || sp.error.kind == FailureKind::Elsewhere ? sp.error : bzip2Failure(FailureKind::Corrupt, s->offset);
            return false;
        }
        b.combined = (b.combined << 1 | b.combined >> 31) ^ blockCRC(*s);
        content = std::move(s->content);
        if (b.skip != 0) {
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(b.skip, content.size()));
            content.erase(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(k));
            b.skip -= k;
        }
        if (s->last) {
            if (s->crcKnown && b.combined != s->streamCRC) {
                b.ending = true;
                b.end = bzip2Failure(FailureKind::Corrupt, s->crcAt);
            }
            b.combined = 0;
        }
        if (s->cut) { // whole after all, but the data ends with no end magic
            b.ending = true;
            b.end = sp.error;
        }
        if (!content.empty())
            return true;
    }
}

} // namespace

Bzip2BlocksPtr startBzip2Blocks(CompressedSource source, unsigned threads, std::uint64_t skip)
{
    Bzip2BlocksPtr b(std::make_unique<Bzip2Blocks>().release());
    b->source = std::move(source);
    b->sp.window.source = &b->source;
    b->inline_ = threads == 0;
    b->ahead = 2 * std::max(1u, threads);
    b->skip = skip;
    for (unsigned i = 0; i < threads; ++i) {
        Pool &pool = b->pool;
        pool.threads.start([&pool] { work(pool); });
    }
    return b;
}

bool nextBzip2Content(Bzip2Blocks &b, std::vector<char> &content, Failure &end)
{
    try {
        if (nextPiece(b, content))
            return true;
    } catch (const std::bad_alloc &) {
        b.ending = true;
        b.end = Failure{};
        b.end.kind = FailureKind::OutOfMemory;
    }
    end = b.end;
    return false;
}

void Bzip2BlocksEnd::operator()(Bzip2Blocks *b) const
{
    // The pool's destructor stops its threads and joins them.
    std::unique_ptr<Bzip2Blocks> owned(b);
}

Failure decodeBzip2Blocks(const CompressedSource &source, const ContentSink &sink, unsigned threads,
                          std::uint64_t skip)
{
    Bzip2BlocksPtr b = startBzip2Blocks(source, std::max(1u, threads), skip);
    std::vector<char> content;
    Failure end;
    while (nextBzip2Content(*b, content, end))
        if (!sink(std::move(content))) {
            end.kind = FailureKind::Stopped;
            return end;
        }
    return end;
}
