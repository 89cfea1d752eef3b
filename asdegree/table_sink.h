// The sink of asdegree: each path a route decoder hands on goes, as its
// ASNs, to a function that records its links (in the table, in a thread's
// own set, or in a batch for the table's thread).
#ifndef TABLE_SINK_H
#define TABLE_SINK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "select.h"
#include "sink.h"

struct PathSink : SinkBase {
    // Takes each path; or, if TAKE_FAMILY is set, it does, told whether the
    // routes of the path go to IPv4 prefixes, to IPv6 ones, or to both.
    void (*take)(const std::int64_t *asns, std::size_t n) = nullptr;
    void (*takeFamily)(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) = nullptr;
    // Called after each block of records a worker has decoded, if set.
    void (*done)() = nullptr;

    // The path being read, and the one before it: two buffers in turn, so
    // that a taker may compare a path with the one before without a copy.
    std::vector<std::int64_t> paths[2];
    unsigned turn = 0;

    struct Path {
        std::vector<std::int64_t> *asns;
        void asn(std::uint32_t as) { asns->push_back(as); }
    };
    Path beginPath(std::size_t)
    {
        turn ^= 1;
        paths[turn].clear();
        return Path{&paths[turn]};
    }
    void endPath(Path &p, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        if (takeFamily != nullptr)
            takeFamily(p.asns->data(), kept, ipv4 != 0, ipv6 != 0);
        else
            take(p.asns->data(), kept);
    }

    void batchDone()
    {
        if (done != nullptr)
            done();
    }
};

#endif
