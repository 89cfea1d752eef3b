// What the lines of a path-line input hold beside path lines: route
// records, whose routes would be lost, and text that is no AS number,
// which only ends its line's reading.
#ifndef LINE_CHECK_H
#define LINE_CHECK_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "io.h"
#include "records.h"
#include "window.h"

// A line's place that no line has: the first of none.
constexpr LineSpot noSpot{UINT64_MAX, UINT64_MAX};

inline bool before(LineSpot a, LineSpot b)
{
    return a.block != b.block ? a.block < b.block : a.line < b.line;
}

// The lines of a path-line input that are not path lines, seen on any
// number of threads at once.
struct PathLineCheck {
    std::atomic<std::uint64_t> junk{0}; // lines with text that is no AS number
    std::mutex lock;
    LineSpot firstJunk = noSpot;
    LineSpot firstRecord = noSpot; // the first route record
    std::uint64_t unassigned = 0;  // paths --sanitize cut at an ASN no registry gave out (one thread)

    // Looks at the line [BEGIN, END) at SPOT, whose window may be read past
    // END: a path line costs a mask or two, anything else takes the lock.
    void see(const char *begin, const char *end, LineSpot spot)
    {
        if (onlyPathBytes(begin, end))
            return;
        // The peers that saw a link, after it, are no junk.
        if (const char *at = static_cast<const char *>(std::memchr(begin, '@', end - begin));
            at != nullptr && onlyPathBytes(begin, at) && peersTail(at, end))
            return;
        // A "|" behind no record type ("Error | 404") is junk, not a route record.
        const bool record = std::memchr(begin, '|', end - begin) != nullptr &&
                            recordLine({begin, std::size_t(end - begin)}) != RecordLine::UnknownType;
        if (!record)
            junk.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> hold(lock);
        LineSpot &first = record ? firstRecord : firstJunk;
        if (before(spot, first))
            first = spot;
    }
};

#endif
