#include "pump.h"

#include <new>
#include <utility>

#include "fault.h"

namespace {

// The decompressing thread of IN for bzip2 straight from the source: its
// blocks on every core, from the first (the content the reader has had is
// made again, and left out).
void pumpBzip2(InputState &in, Pump &p)
{
    Decoder &d = *in.decoders[0];
    const Failure result = decodeBzip2Blocks(
        bzip2Source(in), [&](std::vector<char> &&content) { return p.full.push(std::move(content)); },
        inputThreadCount(), d.produced);
    // Elsewhere: reading the source failed, the input's failure saying why;
    // Stopped: the reader closed the input.
    if (result && result.kind != FailureKind::Elsewhere && result.kind != FailureKind::Stopped)
        in.failure = result;
    p.failed = result && result.kind != FailureKind::Stopped;
}

// The decompressing thread of IN: fills buffers, in order, until the
// content ends or reading fails, or the reader closes IN. However it ends,
// the queue is closed behind the last buffer; a failure other than the
// input's (memory running out) is thrown on, to the reader.
void pump(InputState &in, Pump &p)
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

} // namespace

void startPump(InputState &in)
{
    // bzip2 blocks are decoded again from the start: the state of the
    // stage that recognised the content is not needed.
    if (in.decoders[0]->keeping)
        stageEnd(in.decoders[0]->stage);
    in.pump = std::make_unique<Pump>();
    Pump &p = *in.pump;
    p.thread.start([&in, &p] { pump(in, p); });
}

bool nextBuffer(InputState &in, Pump &p)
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
