// The path lines aspaths has made and not yet written.
#ifndef PATH_OUTPUT_H
#define PATH_OUTPUT_H

#include <cstddef>
#include <memory>

#include "io.h"

// Its buffer is left as the allocator gives it, not zeroed: a page of it is
// touched only once a line is written there, so that a small input does
// not pay for a megabyte of page faults.
struct PathOutput {
    std::size_t size = 1 << 20; // of buf
    std::unique_ptr<char[]> buf{new char[size]};
    std::size_t used = 0;       // bytes of buf that hold lines
};

// Writes the lines held in OUT; a failure ends the program.
inline void flushPaths(PathOutput &out)
{
    if (out.used == 0)
        return;
    writeOut(out.buf.get(), out.used);
    out.used = 0;
}

// Returns where the next line goes, with room for N characters after it:
// the lines held are written first if the room is not there.
inline char *roomFor(PathOutput &out, std::size_t n)
{
    if (out.size - out.used < n) {
        flushPaths(out);
        if (out.size < n) {
            out.buf.reset(new char[n]);
            out.size = n;
        }
    }
    return out.buf.get() + out.used;
}

#endif
