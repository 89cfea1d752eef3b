// The thread that decompresses an input ahead of its reader, and the
// buffers it hands over, in order, on a bounded queue. It knows nothing of
// the input: it is given where its buffers come from. Private to the input
// layer.
#ifndef PUMP_H
#define PUMP_H

#include <cstddef>
#include <functional>
#include <vector>

#include <sys/types.h>

#include "workers.h"

// Where the thread's buffers come from: FILL reads up to N bytes of content
// into BUF (how many, 0 at the end, -1 on a failure that the input keeps);
// or PRODUCE makes whole pieces itself, hands each to GIVE in order (GIVE is
// false once the reader has gone) and returns false if it failed.
using PumpFill = std::function<ssize_t(char *buf, std::size_t n)>;
using PumpGive = std::function<bool(std::vector<char> &&piece)>;
using PumpProduce = std::function<bool(const PumpGive &give)>;

// Its destructor stops and joins the thread.
struct Pump {
    // Buffers decompressed ahead of the reader, at the most: memory stays
    // at a few times readBlock whatever the input.
    static constexpr std::size_t ahead = 4;

    BoundedQueue<std::vector<char>> full{ahead};  // content decompressed, in order
    BoundedQueue<std::vector<char>> spare{ahead}; // buffers read out, for FILL to reuse
    bool reuse = true;         // buffers read out go back to the thread (not a producer's pieces)
    bool failed = false;       // reading failed (the input's failure says why); set before full closes
    std::vector<char> current; // the buffer being read out, from USED on
    std::size_t used = 0;
    Workers thread; // last: joined first

    ~Pump() { stopQueue(full, thread); } // the reader has closed the input
};

// Starts P's thread, filling buffers from FILL, or taking PRODUCE's pieces.
void startPump(Pump &p, PumpFill fill);
void startPump(Pump &p, PumpProduce produce);

// Makes the next of P's buffers the current one, once the current one is
// read out. False if there is none: the thread has stopped, and what it
// threw is thrown here.
bool nextBuffer(Pump &p);

#endif
