// The thread that decompresses an input ahead of its reader, and the
// buffers it hands over, in order, on a bounded queue. Private to the input
// layer.
#ifndef PUMP_H
#define PUMP_H

#include <cstddef>
#include <vector>

#include "input_parts.h"
#include "workers.h"

// Its destructor stops and joins the thread.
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

// Starts IN's decompressing thread, IN.pump.
void startPump(InputState &in);

// Makes the next of P's buffers the current one, once the current one is
// read out. False if there is none: the thread has stopped, and what it
// threw is thrown here.
bool nextBuffer(InputState &in, Pump &p);

#endif
