#include "input.h"
#include "input_parts.h"
#include "pump.h"
#include "sniff.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <unistd.h>

namespace {

// The threads the input layer may use.
unsigned inputThreads = 1;

// The first byte of a member, stream or frame of compressed data of kind C.
unsigned char firstByte(Compression c)
{
    return static_cast<unsigned char>(magicOf(c).bytes[0]);
}

// Compressed input inside compressed input is undone this many times at most.
constexpr std::size_t maxDecoders = 4;

} // namespace

unsigned inputThreadCount()
{
    return inputThreads;
}

namespace {

// Starts a gzip member or bzip2 stream in D. False if the library cannot.
bool startMember(Decoder &d)
{
    d.memberDone = false;
    return stageBegin(d.stage);
}

ssize_t fail(InputState &in, FailureKind kind, const char *form = "", std::uint64_t at = 0)
{
    in.failure.kind = kind;
    in.failure.form = form;
    in.failure.at = at;
    return -1;
}

// Refills D's compressed bytes from the stage below it, number INDEX.
// Returns false on failure, with IN.failure set.
bool refill(InputState &in, std::size_t index, Decoder &d)
{
    const ssize_t r = readSource(in, index, reinterpret_cast<char *>(d.in.data()), d.in.size());
    if (r < 0)
        return false;
    d.offset += d.end;
    d.pos = 0;
    d.end = static_cast<std::size_t>(r);
    if (r == 0)
        d.sourceDone = true;
    if (index == 0 && in.blocks != nullptr)
        in.blocks->kept.insert(in.blocks->kept.end(), d.in.begin(), d.in.begin() + d.end);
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
ssize_t decode(InputState &in, std::size_t index, char *buf, std::size_t n)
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

} // namespace

ssize_t readSource(InputState &in, std::size_t depth, char *buf, std::size_t n)
{
    if (depth != 0)
        return decode(in, depth - 1, buf, n);
    const ssize_t r = sourceRead(in.source, buf, n, in.failure);
    if (r > 0)
        in.rawBytes.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
    return r;
}

namespace {

// Reads from the stage at DEPTH into B until its form is decided, or it
// ends.
bool readAhead(InputState &in, std::size_t depth, std::vector<char> &b, bool allowMRT)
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
bool addStage(InputState &in, Compression c, const std::vector<char> &ahead)
{
    in.decoders.push_back(std::make_unique<Decoder>(c));
    Decoder *d = in.decoders.back().get();
    d->in.resize(std::max(readBlock, ahead.size()));
    std::memcpy(d->in.data(), ahead.data(), ahead.size());
    d->end = ahead.size();
    // A codec that decodes straight from its source, many blocks at once
    // (bzip2, on every core with threads), does so from the file once the
    // content is known: keep what the first blocks are made of.
    if (stageReadsBlocks(d->stage) && in.decoders.size() == 1) {
        in.blocks = std::make_unique<BlockReading>();
        in.blocks->kept.assign(ahead.begin(), ahead.end());
    } else {
        // Another form inside it: its content is not the input's, so it is
        // read through, as any stage below another.
        in.blocks.reset();
    }
    return startMember(*d);
}

} // namespace

bool openInput(Input &input, const std::string &operand, bool allowMRT)
{
    InputState &in = *input.state;
    in.name = operand == "-" ? "standard input" : operand;
    const bool url = isURL(operand);
    if (operand == "-")
        openDescriptor(in.source, STDIN_FILENO);
    else if (url)
        openDownloadSource(in.source, operand);
    else if (!openFileSource(in.source, operand, in.failure))
        return false;
    // The name a file or a URL is held to; standard input, and what a
    // stage gives, are told by their content alone.
    const std::string name = !in.source.named ? "" : url ? urlPath(operand) : operand;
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

void openInputAsIs(Input &input, int fd)
{
    InputState &in = *input.state;
    in.name = "standard input";
    openDescriptor(in.source, fd);
}

CompressedSource keptSource(InputState &in)
{
    return [&in](unsigned char *buf, std::size_t n) -> ssize_t {
        BlockReading &b = *in.blocks;
        if (b.keptUsed != b.kept.size()) {
            const std::size_t k = std::min(n, b.kept.size() - b.keptUsed);
            std::memcpy(buf, b.kept.data() + b.keptUsed, k);
            b.keptUsed += k;
            return static_cast<ssize_t>(k);
        }
        if (in.decoders[0]->sourceDone)
            return 0;
        return readSource(in, 0, reinterpret_cast<char *>(buf), n);
    };
}

namespace {

// pull for a first stage read a block at a time, on one thread: its
// blocks decoded here, as they are asked for (the content the reader has
// had is made again, and left out).
ssize_t pullBlocks(InputState &in, char *buf, std::size_t n)
{
    Decoder &d = *in.decoders[0];
    BlockReading &b = *in.blocks;
    if (b.reader.blocks == nullptr) {
        stageEnd(d.stage);
        startBlocks(d.stage, b.reader, keptSource(in), 0, d.produced);
    }
    if (b.pieceUsed == b.piece.size()) {
        Failure end;
        b.pieceUsed = 0;
        if (!nextBlocks(b.reader, b.piece, end)) {
            b.piece.clear();
            if (!end)
                return 0;
            if (end.kind != FailureKind::Elsewhere)
                in.failure = end;
            return -1;
        }
    }
    const std::size_t k = std::min(n, b.piece.size() - b.pieceUsed);
    std::memcpy(buf, b.piece.data() + b.pieceUsed, k);
    b.pieceUsed += k;
    return static_cast<ssize_t>(k);
}

// Starts IN's decompressing thread, IN.pump: a first stage read a block
// at a time decoded so on every core, from the first (the content the
// reader has had is made again, and left out; the state of the stage that
// recognised it is not needed), anything else read through its stages.
void startInputPump(InputState &in)
{
    in.pump = std::make_unique<Pump>();
    Decoder &first = *in.decoders[0];
    if (in.blocks == nullptr) {
        startPump(*in.pump, [&in](char *buf, std::size_t n) { return readSource(in, in.decoders.size(), buf, n); });
        return;
    }
    stageEnd(first.stage);
    startPump(*in.pump, [&in](const PumpGive &give) {
        Decoder &d = *in.decoders[0];
        BlockReader &reader = in.blocks->reader;
        startBlocks(d.stage, reader, keptSource(in), std::max(1u, inputThreadCount()), d.produced);
        std::vector<char> content;
        Failure end;
        while (nextBlocks(reader, content, end))
            if (!give(std::move(content)))
                return true; // the reader closed the input
        // Elsewhere: reading the source failed, the input's failure saying why.
        if (end && end.kind != FailureKind::Elsewhere)
            in.failure = end;
        return !end;
    });
}

// Reads up to N bytes of IN's content after its head into BUF: from the
// decompressing thread where there is one (started here, for compressed
// input, if threads may be used), else directly.
ssize_t pull(InputState &in, char *buf, std::size_t n)
{
    if (in.pump == nullptr) {
        if (inputThreads < 2 && in.blocks != nullptr)
            return pullBlocks(in, buf, n);
        if (inputThreads < 2 || in.decoders.empty())
            return readSource(in, in.decoders.size(), buf, n);
        startInputPump(in);
    }
    Pump &p = *in.pump;
    if (!nextBuffer(p))
        return p.failed ? -1 : 0;
    const std::size_t k = std::min(n, p.current.size() - p.used);
    std::memcpy(buf, p.current.data() + p.used, k);
    p.used += k;
    return static_cast<ssize_t>(k);
}

} // namespace

ssize_t takeInput(Input &input, std::vector<char> &buf, std::size_t &from)
{
    InputState &in = *input.state;
    if (in.headUsed != in.head.size() || in.pump == nullptr)
        return noBuffer;
    Pump &p = *in.pump;
    if (!nextBuffer(p))
        return p.failed ? -1 : 0;
    from = p.used;
    std::swap(buf, p.current);
    p.used = p.current.size(); // what buf was: read out, for the thread to fill again
    return static_cast<ssize_t>(buf.size() - from);
}

InputState::InputState() = default;
InputState::~InputState() = default;

Input::Input() : state(std::make_unique<InputState>()) {}

Input::~Input()
{
    closeInput(*this);
}

void setInputThreads(unsigned n)
{
    inputThreads = std::max(1u, n);
}

ssize_t readInput(Input &input, char *buf, std::size_t n)
{
    InputState &in = *input.state;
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

bool positionedInput(Input &input, std::uint64_t &next)
{
    InputState &in = *input.state;
    std::uint64_t at = 0;
    if (!in.decoders.empty() || in.pump != nullptr || !sourcePosition(in.source, at))
        return false;
    // Every byte read so far came from the file, the content from its start.
    const std::uint64_t read = in.rawBytes.load(std::memory_order_relaxed);
    if (read > at)
        return false;
    // What was read ahead and not handed out is read again where it lies.
    const std::size_t held = in.head.size() - in.headUsed;
    in.contentStart = at - read;
    next = read - held;
    in.head.clear();
    in.head.shrink_to_fit();
    in.headUsed = 0;
    in.rawBytes.fetch_sub(held, std::memory_order_relaxed);
    return true;
}

ssize_t readInputAt(Input &input, char *buf, std::size_t n, std::uint64_t at, Failure &failure)
{
    InputState &in = *input.state;
    const ssize_t r = sourceReadAt(in.source, buf, n, in.contentStart + at, failure);
    if (r > 0)
        in.rawBytes.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
    return r;
}

bool peekInput(Input &input, std::size_t n, std::string_view &ahead)
{
    InputState &in = *input.state;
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

void closeInput(Input &input)
{
    InputState &in = *input.state;
    sourceStop(in.source); // so that a decompressing thread waits for it no more
    in.pump.reset();       // stopped and joined
    in.blocks.reset();     // the block decoders' threads too
    in.decoders.clear();
    closeSource(in.source); // a download stopped and joined
}

std::uint64_t inputSize(const Input &in)
{
    return sourceSize(in.state->source);
}

bool inputNamed(const Input &in)
{
    return in.state->source.named;
}

bool inputOpened(const Input &in)
{
    return sourceOpened(in.state->source);
}

bool inputCompressed(const Input &in)
{
    return !in.state->decoders.empty();
}

std::size_t inputStages(const Input &in)
{
    return in.state->decoders.size();
}

bool inputDecompressedAhead(const Input &in)
{
    return in.state->pump != nullptr;
}

const std::string &inputName(const Input &in)
{
    return in.state->name;
}

Content inputContent(const Input &in)
{
    return in.state->content;
}

const Failure &inputError(const Input &in)
{
    return in.state->failure;
}

void setInputError(Input &in, const Failure &failure)
{
    in.state->failure = failure;
}

void refuseFirstLine(Input &in, std::string_view ahead)
{
    Failure &f = in.state->failure;
    f.kind = FailureKind::NotRouteData;
    f.detail = "its first line is \"" + firstLineShown(ahead) + "\"";
}

std::uint64_t inputBytesRead(const Input &in)
{
    return in.state->rawBytes.load(std::memory_order_relaxed);
}

bool inputLineUnended(const Input &in)
{
    return in.state->unendedLine;
}

void markLineUnended(Input &in)
{
    in.state->unendedLine = true;
}
