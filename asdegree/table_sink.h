// Where the paths of routes go in asdegree: a route decoder hands each path
// to a sink, which hands its ASNs to a taker. The takers are three types,
// one chosen for each input, never changed while it is read:
//
//   DirectTaker   records the links (or transit neighbours) in the table
//                 at once, on the one thread that reads;
//   ThreadTaker   notes them on any number of decoding threads, each in a
//                 set of its own, and passes on those new to it after each
//                 block (ranker.h);
//   BatchTaker    hands the paths to the table's own thread in batches,
//                 where a DirectTaker records them in the order they came.
//
// With --each-family a FamilyTaker stands before one of them: IPv4 routes
// go to it, IPv6 ones to a set of links of their own.
#ifndef TABLE_SINK_H
#define TABLE_SINK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "fault.h"
#include "ranker.h"
#include "select.h"
#include "sink.h"
#include "workers.h"

// A taker hands a path ASNS[0..N) on; IPV4 and IPV6 say whether its routes
// go to prefixes of each family (only FamilyTaker and FeedTaker ask), and
// done() comes after each block of records a decoding thread has handed
// on. One that wantsSession (FeedTaker, feed.h) is told the session of the
// routes that follow, and the entries of RIB records. DirectTaker,
// ThreadTaker and FeedTaker also take a path's head (sink.h): for links,
// those of the head's ASNs are new, for transit those of the ASNs between
// two of them; one that countsTails (FeedTaker) is told the tail.

struct DirectTaker {
    static constexpr bool wantsSession = false;
    static constexpr bool countsTails = false;
    bool transit = false;
    void take(const std::int64_t *asns, std::size_t n, bool = true, bool = false) const
    {
        transit ? recordTransitPath(asns, n) : recordPath(asns, n);
    }
    bool takesHeads() const { return true; }
    std::size_t sharedInHead() const { return transit ? 2 : 1; }
    void takeHead(const std::int64_t *asns, std::size_t n, std::size_t, bool, bool) const
    {
        transit ? recordTransitHead(asns, n) : recordHead(asns, n);
    }
    void keepShared() const {}
    void done() const {}
};

struct ThreadTaker {
    static constexpr bool wantsSession = false;
    static constexpr bool countsTails = false;
    bool transit = false;
    void take(const std::int64_t *asns, std::size_t n, bool = true, bool = false) const
    {
        transit ? noteTransitPath(asns, n) : notePath(asns, n);
    }
    bool takesHeads() const { return true; }
    std::size_t sharedInHead() const { return transit ? 2 : 1; }
    void takeHead(const std::int64_t *asns, std::size_t n, std::size_t, bool, bool) const
    {
        transit ? noteTransitPath(asns, n) : noteHead(asns, n);
    }
    void keepShared() const {}
    void done() const { passOnLinks(); }
};

// Whether TAKER takes a path's head.
template <class Taker, class = void>
struct TakesHeads : std::false_type {};
template <class Taker>
struct TakesHeads<Taker, std::void_t<decltype(&Taker::takeHead)>> : std::true_type {};

// Whether TAKER is told the tail of a path's head.
template <class Taker, class = void>
struct CountsTails : std::false_type {};
template <class Taker>
struct CountsTails<Taker, std::enable_if_t<Taker::countsTails>> : std::true_type {};

// The table's own thread, while routes are read with threads to spare:
// the paths go to it in batches, each path its length and then its ASNs,
// and a DirectTaker records them in the order they came. Its destructor
// stops it; finish() waits until every path is recorded, and throws what
// the thread threw.
struct TableThread {
    // A batch holds about this many numbers; a few batches wait at the most.
    static constexpr std::size_t batchSize = 1 << 16, batchesAhead = 4;

    BoundedQueue<std::vector<std::int64_t>> full{batchesAhead};      // batches to record, in order
    BoundedQueue<std::vector<std::int64_t>> spare{batchesAhead + 2}; // recorded, for reuse
    std::vector<std::int64_t> filling; // the batch being filled
    Workers worker;                    // last: joined first

    explicit TableThread(DirectTaker direct)
    {
        worker.start([this, direct] { record(direct); });
    }
    ~TableThread() { stopQueue(full, worker); }

    void handOver()
    {
        // Refused only once the table's thread has failed: finish says why.
        full.push(std::move(filling));
        filling.clear();
        spare.tryPop(filling);
    }

    void finish()
    {
        if (!filling.empty())
            handOver();
        full.close();
        worker.join();
    }

private:
    // Records the batches in order, until they end. A failure (memory
    // running out) closes the queue, so that nothing waits for this thread,
    // and reaches finish.
    void record(DirectTaker direct)
    {
        ClosesQueue<std::vector<std::int64_t>> closes{full};
        for (std::vector<std::int64_t> batch; full.pop(batch);) {
            if (faultHere("table", "memory"))
                throw std::bad_alloc();
            for (std::size_t at = 0; at < batch.size();) {
                const std::size_t n = static_cast<std::size_t>(batch[at]);
                direct.take(batch.data() + at + 1, n);
                at += 1 + n;
            }
            batch.clear();
            spare.tryPush(std::move(batch));
        }
    }
};

struct BatchTaker {
    static constexpr bool wantsSession = false;
    TableThread *table;
    void take(const std::int64_t *asns, std::size_t n, bool = true, bool = false) const
    {
        std::vector<std::int64_t> &f = table->filling;
        const std::size_t at = f.size();
        f.resize(at + 1 + n);
        f[at] = static_cast<std::int64_t>(n);
        for (std::size_t i = 0; i != n; ++i) // a few ASNs: copied one by one, not by a call
            f[at + 1 + i] = asns[i];
        if (f.size() >= TableThread::batchSize)
            table->handOver();
    }
    void done() const {}
};

// --each-family: the paths of IPv4 routes to TAKER, those of IPv6 routes
// to SIX, a set of links kept apart from the table.
template <class Taker>
struct FamilyTaker {
    static constexpr bool wantsSession = false;
    Taker four;
    LinkSet *six;
    bool transit = false;
    void take(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) const
    {
        if (ipv4)
            four.take(asns, n);
        if (ipv6)
            noteLinks(*six, asns, n, transit);
    }
    void done() const { four.done(); }
};

// The sink of a route decoder: each path, as its ASNs, to TAKER.
template <class Taker>
struct PathSink : SinkBase {
    Taker taker;

    // The path being read, and the one before it: two buffers in turn, so
    // that a taker may compare a path with the one before without a copy.
    // Each is kept long enough for the path it is given at its beginning,
    // so that an ASN is written without a check of room.
    std::vector<std::int64_t> paths[2];
    unsigned turn = 0;

    explicit PathSink(Taker t) : taker(t) {}

    struct Path {
        std::int64_t *begin, *at;
        void asn(std::uint32_t as) { *at++ = as; }
    };
    // An ASN takes two bytes of the path's attributes at the least.
    [[gnu::always_inline]] Path beginPath(std::size_t wire)
    {
        turn ^= 1;
        std::vector<std::int64_t> &room = paths[turn];
        if (room.size() < wire / 2 + 1)
            room.resize(std::max(wire / 2 + 1, 2 * room.size()));
        return Path{room.data(), room.data()};
    }
    void endPath(Path &p, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        taker.take(p.begin, kept, ipv4 != 0, ipv6 != 0);
    }

    static constexpr bool mayTakeHeads = TakesHeads<Taker>::value;
    bool takesHeads() const
    {
        if constexpr (mayTakeHeads)
            return taker.takesHeads();
        return false;
    }
    std::size_t sharedInHead() const
    {
        if constexpr (mayTakeHeads)
            return taker.sharedInHead();
        return 1;
    }
    void endHead(Path &p, std::size_t n, std::size_t tail, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        if constexpr (mayTakeHeads)
            taker.takeHead(p.begin, n, tail, ipv4 != 0, ipv6 != 0);
    }
    void keepShared()
    {
        if constexpr (mayTakeHeads)
            taker.keepShared();
    }
    static constexpr bool countsTails = CountsTails<Taker>::value;
    void batchDone() { taker.done(); }

    static constexpr bool countsSessions = Taker::wantsSession, countsRibs = Taker::wantsSession;
    void session(std::uint32_t as, const PeerAddress &address, PeerRef peer)
    {
        if constexpr (Taker::wantsSession)
            taker.session(as, address, peer);
    }
    void ribRecord()
    {
        if constexpr (Taker::wantsSession)
            taker.ribRecord();
    }
    void ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6, PeerRef peer)
    {
        if constexpr (Taker::wantsSession)
            taker.ribEntry(as, address, ipv6, peer);
    }
};

#endif
