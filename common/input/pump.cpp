#include "pump.h"

#include <new>
#include <utility>

#include "fault.h"
#include "input.h"

void startPump(Pump &p, PumpFill fill)
{
    // Fills buffers, in order, until the content ends or reading fails, or
    // the reader closes the input. However it ends, the queue is closed
    // behind the last buffer; a failure other than the input's (memory
    // running out) is thrown on, to the reader.
    p.thread.start([&p, fill = std::move(fill)] {
        ClosesQueue<std::vector<char>> closes{p.full};
        for (;;) {
            if (faultHere("pump", "memory"))
                throw std::bad_alloc();
            std::vector<char> buf;
            p.spare.tryPop(buf);
            buf.resize(readBlock);
            const ssize_t r = fill(buf.data(), buf.size());
            if (r <= 0) {
                p.failed = r < 0;
                return;
            }
            buf.resize(static_cast<std::size_t>(r));
            if (!p.full.push(std::move(buf)))
                return;
        }
    });
}

void startPump(Pump &p, PumpProduce produce)
{
    p.reuse = false;
    p.thread.start([&p, produce = std::move(produce)] {
        ClosesQueue<std::vector<char>> closes{p.full};
        p.failed = !produce([&p](std::vector<char> &&piece) { return p.full.push(std::move(piece)); });
    });
}

bool nextBuffer(Pump &p)
{
    if (p.used != p.current.size())
        return true;
    if (p.reuse) // kept for the thread to fill again
        p.spare.tryPush(std::move(p.current));
    p.used = 0;
    if (p.full.pop(p.current))
        return true;
    p.current.clear();
    p.thread.join(); // every buffer before the end read out
    return false;
}
