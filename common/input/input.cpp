#include "input.h"
#include "bzip2.h"
#include "fault.h"
#include "sniff.h"
#include "stages.h"
#include "workers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The threads the input layer may use.
unsigned inputThreads = 1;

// The first byte of a member, stream or frame of compressed data of kind C.
unsigned char firstByte(Compression c)
{
    switch (c) {
    case Compression::Gzip: return 0x1f;
    case Compression::Bzip2: return 'B';
    case Compression::Xz: return 0xfd;
    default: return 0x28;
    }
}

// Compressed input inside compressed input is undone this many times at most.
constexpr std::size_t maxDecoders = 4;

} // namespace

struct Decoder {
    Compression kind;
    Stage stage; // the library's state
    std::vector<unsigned char> in; // compressed bytes; [pos, end) not yet used
    std::size_t pos = 0, end = 0;
    std::uint64_t offset = 0;   // where in[0] stands in the compressed stream
    bool sourceDone = false;    // the compressed stream has ended
    bool memberDone = false;    // a gzip member or bzip2 stream has just ended
    bool finished = false;      // and nothing follows it
    // For bzip2 read on every core: the compressed bytes read so far, kept
    // from the first on, and the content made from them, so that the
    // blocks can be decoded again from the start once threads take over.
    bool keeping = false;
    std::vector<unsigned char> kept;
    std::uint64_t produced = 0;
    std::size_t keptUsed = 0;
    // On one thread, the blocks are decoded here, as they are asked for:
    // the piece of content being read out, from PIECE_USED on.
    Bzip2BlocksPtr blocks;
    std::vector<char> piece;
    std::size_t pieceUsed = 0;

    explicit Decoder(Compression c) : kind(c), stage(c) {}
};

namespace {

// Starts a gzip member or bzip2 stream in D. False if the library cannot.
bool startMember(Decoder &d)
{
    d.memberDone = false;
    return stageBegin(d.stage);
}

ssize_t fail(Input &in, FailureKind kind, const char *form = "", std::uint64_t at = 0)
{
    in.failure.kind = kind;
    in.failure.form = form;
    in.failure.at = at;
    return -1;
}

ssize_t failSystem(Input &in, int errnoValue)
{
    in.failure = systemFailure(errnoValue);
    return -1;
}

ssize_t readSource(Input &in, std::size_t depth, char *buf, std::size_t n);

// Refills D's compressed bytes from the stage below it, number INDEX.
// Returns false on failure, with IN.failure set.
bool refill(Input &in, std::size_t index, Decoder &d)
{
    const ssize_t r = readSource(in, index, reinterpret_cast<char *>(d.in.data()), d.in.size());
    if (r < 0)
        return false;
    d.offset += d.end;
    d.pos = 0;
    d.end = static_cast<std::size_t>(r);
    if (r == 0)
        d.sourceDone = true;
    if (d.keeping)
        d.kept.insert(d.kept.end(), d.in.begin(), d.in.begin() + d.end);
    return true;
}

// One call of the library on D: decompresses from D's bytes into [OUT,
// OUT + N). Stores how much was made in PRODUCED. False if the data is
// corrupt.
bool inflateSome(Decoder &d, char *out, std::size_t n, std::size_t &produced)
{
    const StageStep step = stageStep(d.stage, d.in.data() + d.pos, d.end - d.pos, out, n);
    d.memberDone = step.memberDone;
    d.pos += step.used;
    produced = step.made;
    return step.ok;
}

// Decompresses into BUF from the decoder number INDEX.
ssize_t decode(Input &in, std::size_t index, char *buf, std::size_t n)
{
    Decoder &d = *in.decoders[index];
    const char *what = compressionName(d.kind);
    for (;;) {
        if (d.finished)
            return 0;
        if (d.pos == d.end && !d.sourceDone && !refill(in, index, d))
            return -1;
        if (d.memberDone) {
            stageEnd(d.stage);
            if (d.pos == d.end) {
                if (d.sourceDone) {
                    d.finished = true;
                    return 0;
                }
                continue;
            }
            // Another member or stream may follow; anything else may not.
            if (d.in[d.pos] != firstByte(d.kind))
                return fail(in, FailureKind::TrailingGarbage, what, d.offset + d.pos);
            if (!startMember(d))
                return fail(in, FailureKind::OutOfMemory);
        }
        std::size_t produced = 0;
        if (!inflateSome(d, buf, n, produced))
            return fail(in, FailureKind::Corrupt, what, d.offset + d.pos);
        d.produced += produced;
        if (produced != 0)
            return static_cast<ssize_t>(produced);
        if (!d.memberDone && d.pos == d.end && d.sourceDone)
            return fail(in, FailureKind::CutShort, what, d.offset + d.end);
    }
}

// Reads into BUF from the stage at DEPTH: the file itself at depth 0, the
// decoder number DEPTH - 1 above it.
ssize_t readSource(Input &in, std::size_t depth, char *buf, std::size_t n)
{
    if (depth != 0)
        return decode(in, depth - 1, buf, n);
    if (in.download != nullptr) {
        const ssize_t r = readDownload(*in.download, buf, n, in.failure);
        if (r > 0)
            in.rawBytes.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
        return r;
    }
    for (;;) {
        if (faultHere("read", "read")) {
            return failSystem(in, EIO);
        }
        const ssize_t r = read(in.fd, buf, n);
        if (r >= 0) {
            in.rawBytes.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
            return r;
        }
        if (errno != EINTR)
            return failSystem(in, errno);
    }
}

// Reads from the stage at DEPTH into B until its form is decided, or it
// ends.
bool readAhead(Input &in, std::size_t depth, std::vector<char> &b, bool allowMRT)
{
    while (formUndecided({b.data(), b.size()}, allowMRT)) {
        const std::size_t had = b.size();
        b.resize(had + readBlock);
        const ssize_t r = readSource(in, depth, b.data() + had, readBlock);
        b.resize(had + (r > 0 ? r : 0));
        if (r < 0)
            return false;
        if (r == 0)
            break;
    }
    return true;
}

// Adds to IN a stage that undoes C, whose first bytes are AHEAD. False
// if memory ran out.
bool addStage(Input &in, Compression c, const std::vector<char> &ahead)
{
    in.decoders.push_back(std::make_unique<Decoder>(c));
    Decoder *d = in.decoders.back().get();
    d->in.resize(std::max(readBlock, ahead.size()));
    std::memcpy(d->in.data(), ahead.data(), ahead.size());
    d->end = ahead.size();
    // bzip2 straight from the file is decoded a block at a time (on every
    // core, with threads) once the content is known: keep what the first
    // blocks are made of.
    if (c == Compression::Bzip2 && in.decoders.size() == 1) {
        d->keeping = true;
        d->kept.assign(ahead.begin(), ahead.end());
    } else if (in.decoders[0]->keeping) {
        // Another form inside the bzip2: its content is not the input's,
        // so it is read through, as any stage below another.
        in.decoders[0]->keeping = false;
        std::vector<unsigned char>().swap(in.decoders[0]->kept);
    }
    return startMember(*d);
}

} // namespace

bool openInput(Input &in, const std::string &operand, bool allowMRT)
{
    if (operand == "-") {
        in.name = "standard input";
        in.fd = STDIN_FILENO;
    } else if (isURL(operand)) {
        in.name = operand;
        in.download = startDownload(operand);
    } else {
        in.name = operand;
        in.fd = open(operand.c_str(), O_RDONLY | O_CLOEXEC);
        if (in.fd < 0) {
            failSystem(in, errno);
            return false;
        }
        in.ownsFd = true;
    }
    // The name a file or a URL is held to; standard input, and what a
    // stage gives, are told by their content alone.
    const std::string name = in.download != nullptr ? urlPath(in.name) : in.ownsFd ? in.name : "";
    std::vector<char> ahead;
    Form form;
    for (;;) {
        if (!readAhead(in, in.decoders.size(), ahead, allowMRT))
            return false;
        form = sniff({ahead.data(), ahead.size()}, true, in.decoders.empty() ? name : "", allowMRT);
        if (form.kind == Form::Kind::NamedOtherwise) {
            in.failure.kind = FailureKind::NamedOtherwise;
            in.failure.form = form.promised;
            in.failure.detail = form.detail;
            return false;
        }
        if (form.kind != Form::Kind::Compressed)
            break;
        if (in.decoders.size() == maxDecoders) { // compressed this deep: what it holds is read as it is
            form = contentForm({ahead.data(), ahead.size()}, allowMRT);
            break;
        }
        if (!addStage(in, form.compression, ahead)) {
            fail(in, FailureKind::OutOfMemory);
            return false;
        }
        ahead.clear();
    }
    in.content = form.kind == Form::Kind::MRT ? Content::MRT : Content::Text;
    if (form.kind == Form::Kind::NotRouteData) {
        fail(in, FailureKind::NotRouteData);
        in.failure.detail = form.detail;
        return false;
    }
    in.head = std::move(ahead);
    in.headUsed = 0;
    return true;
}

// The thread that decompresses ahead of the reader of an input: the
// buffers it has filled, in order, and those read out, for it to fill
// again. Its destructor stops and joins it.
struct Pump {
    // Buffers decompressed ahead of the reader, at the most: memory stays
    // at a few times readBlock whatever the input.
    static constexpr std::size_t ahead = 4;

    BoundedQueue<std::vector<char>> full{ahead};  // content decompressed, in order
    BoundedQueue<std::vector<char>> spare{ahead}; // buffers read out, for reuse
    bool failed = false;       // reading failed (the input's failure says why); set before full closes
    std::vector<char> current; // the buffer being read out, from USED on
    std::size_t used = 0;
    Workers thread; // last: joined first

    ~Pump() { stopQueue(full, thread); } // the reader has closed the input
};

namespace {

// The compressed bytes of IN's bzip2 from the start: those kept, then the
// rest of the file.
CompressedSource bzip2Source(Input &in)
{
    return [&in](unsigned char *buf, std::size_t n) -> ssize_t {
        Decoder &d = *in.decoders[0];
        if (d.keptUsed != d.kept.size()) {
            const std::size_t k = std::min(n, d.kept.size() - d.keptUsed);
            std::memcpy(buf, d.kept.data() + d.keptUsed, k);
            d.keptUsed += k;
            return static_cast<ssize_t>(k);
        }
        if (d.sourceDone)
            return 0;
        return readSource(in, 0, reinterpret_cast<char *>(buf), n);
    };
}

// The decompressing thread of IN for bzip2 straight from the file: its
// blocks on every core, from the first (the content the reader has had is
// made again, and left out).
void pumpBzip2(Input &in, Pump &p)
{
    Decoder &d = *in.decoders[0];
    const Failure result = decodeBzip2Blocks(
        bzip2Source(in), [&](std::vector<char> &&content) { return p.full.push(std::move(content)); }, inputThreads,
        d.produced);
    // Elsewhere: reading the file failed, the input's failure saying why;
    // Stopped: the reader closed the input.
    if (result && result.kind != FailureKind::Elsewhere && result.kind != FailureKind::Stopped)
        in.failure = result;
    p.failed = result && result.kind != FailureKind::Stopped;
}

// The decompressing thread of IN: fills buffers, in order, until the
// content ends or reading fails, or the reader closes IN. However it ends,
// the queue is closed behind the last buffer; a failure other than the
// input's (memory running out) is thrown on, to the reader.
void pump(Input &in, Pump &p)
{
    ClosesQueue<std::vector<char>> closes{p.full};
    if (in.decoders[0]->keeping)
        return pumpBzip2(in, p);
    for (;;) {
        if (faultHere("pump", "memory"))
            throw std::bad_alloc();
        std::vector<char> buf;
        p.spare.tryPop(buf);
        buf.resize(readBlock);
        const ssize_t r = readSource(in, in.decoders.size(), buf.data(), buf.size());
        if (r <= 0) {
            p.failed = r < 0;
            return;
        }
        buf.resize(static_cast<std::size_t>(r));
        if (!p.full.push(std::move(buf)))
            return;
    }
}

// Makes the next of P's buffers the current one, once the current one is
// read out. False if there is none: the thread has stopped, and what it
// threw is thrown here.
bool nextBuffer(Input &in, Pump &p)
{
    if (p.used != p.current.size())
        return true;
    if (!in.decoders[0]->keeping) // kept for the thread to fill again
        p.spare.tryPush(std::move(p.current));
    p.used = 0;
    if (p.full.pop(p.current))
        return true;
    p.current.clear();
    p.thread.join(); // every buffer before the end read out
    return false;
}

// pull for bzip2 straight from the file on one thread: its blocks decoded
// here, as they are asked for (the content the reader has had is made
// again, and left out).
ssize_t pullBzip2(Input &in, char *buf, std::size_t n)
{
    Decoder &d = *in.decoders[0];
    if (d.blocks == nullptr) {
        stageEnd(d.stage);
        d.blocks = startBzip2Blocks(bzip2Source(in), 0, d.produced);
    }
    if (d.pieceUsed == d.piece.size()) {
        Failure end;
        d.pieceUsed = 0;
        if (!nextBzip2Content(*d.blocks, d.piece, end)) {
            d.piece.clear();
            if (!end)
                return 0;
            if (end.kind != FailureKind::Elsewhere)
                in.failure = end;
            return -1;
        }
    }
    const std::size_t k = std::min(n, d.piece.size() - d.pieceUsed);
    std::memcpy(buf, d.piece.data() + d.pieceUsed, k);
    d.pieceUsed += k;
    return static_cast<ssize_t>(k);
}

// Reads up to N bytes of IN's content after its head into BUF: from the
// decompressing thread where there is one (started here, for compressed
// input, if threads may be used), else directly.
ssize_t pull(Input &in, char *buf, std::size_t n)
{
    if (in.pump == nullptr) {
        if (inputThreads < 2 && !in.decoders.empty() && in.decoders[0]->keeping)
            return pullBzip2(in, buf, n);
        if (inputThreads < 2 || in.decoders.empty())
            return readSource(in, in.decoders.size(), buf, n);
        // bzip2 blocks are decoded again from the start: the state of the
        // decoder that recognised the content is not needed.
        if (in.decoders[0]->keeping)
            stageEnd(in.decoders[0]->stage);
        in.pump = std::make_unique<Pump>();
        Pump &p = *in.pump;
        p.thread.start([&in, &p] { pump(in, p); });
    }
    Pump &p = *in.pump;
    if (!nextBuffer(in, p))
        return p.failed ? -1 : 0;
    const std::size_t k = std::min(n, p.current.size() - p.used);
    std::memcpy(buf, p.current.data() + p.used, k);
    p.used += k;
    return static_cast<ssize_t>(k);
}

} // namespace

ssize_t takeInput(Input &in, std::vector<char> &buf, std::size_t &from)
{
    if (in.headUsed != in.head.size() || in.pump == nullptr)
        return noBuffer;
    Pump &p = *in.pump;
    if (!nextBuffer(in, p))
        return p.failed ? -1 : 0;
    from = p.used;
    std::swap(buf, p.current);
    p.used = p.current.size(); // what buf was: read out, for the thread to fill again
    return static_cast<ssize_t>(buf.size() - from);
}

Input::Input() = default;

Input::~Input()
{
    closeInput(*this);
}

void setInputThreads(unsigned n)
{
    inputThreads = std::max(1u, n);
}

ssize_t readInput(Input &in, char *buf, std::size_t n)
{
    if (in.headUsed != in.head.size()) {
        const std::size_t k = std::min(n, in.head.size() - in.headUsed);
        std::memcpy(buf, in.head.data() + in.headUsed, k);
        in.headUsed += k;
        if (in.headUsed == in.head.size()) {
            in.head.clear();
            in.head.shrink_to_fit();
            in.headUsed = 0;
        }
        return static_cast<ssize_t>(k);
    }
    return pull(in, buf, n);
}

bool peekInput(Input &in, std::size_t n, std::string_view &ahead)
{
    while (in.head.size() - in.headUsed < n) {
        const std::size_t had = in.head.size();
        in.head.resize(had + readBlock);
        const ssize_t r = pull(in, in.head.data() + had, readBlock);
        in.head.resize(had + (r > 0 ? r : 0));
        if (r < 0)
            return false;
        if (r == 0)
            break;
    }
    ahead = std::string_view(in.head.data() + in.headUsed, std::min(n, in.head.size() - in.headUsed));
    return true;
}

void closeInput(Input &in)
{
    if (in.download != nullptr)
        stopDownload(*in.download); // so that a decompressing thread waits for it no more
    in.pump.reset(); // stopped and joined
    in.decoders.clear();
    if (in.ownsFd)
        close(in.fd);
    in.fd = -1;
    in.ownsFd = false;
    in.download.reset(); // stopped and joined
}

std::uint64_t inputSize(const Input &in)
{
    if (in.download != nullptr)
        return downloadSize(*in.download);
    struct stat st;
    if (in.fd >= 0 && fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode))
        return static_cast<std::uint64_t>(st.st_size);
    return 0;
}
