// The sinks of aspaths: a route's path as a path line, written straight
// into the output block; and the routes counted by session, for --peers.
#ifndef LINE_SINK_H
#define LINE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "asn.h"
#include "path_output.h"
#include "select.h"
#include "sessions.h"
#include "sink.h"

// The decimal text of ASNs written lately, by a hash of the ASN: a table's
// paths name the same few thousand ASes over and over, and copying a text
// costs less than making it.
struct CachedText {
    std::uint32_t as = 0xffffffffu; // above every ASN written: no entry
    char text[12];                  // the digits, then the count of them last
};

// The cache of this process's path lines.
extern CachedText textCache[1 << 12];

// Where in the path line [BEGIN, END) the ASN after the first KEPT ends
// (the blank before it): what is left of a sanitized line too long for the
// starts kept.
char *afterASNs(char *begin, char *end, std::size_t kept);

// Writes the line [BEGIN, BEGIN + SIZE) of OUT ROUTES - 1 times more: every
// prefix of a message has the same path.
void repeatLine(PathOutput &out, const char *begin, std::size_t size, std::uint64_t routes);

// Writes each path as its path line into OUT, once for every route; with
// SANITIZE, the line ends after the ASNs --sanitize keeps.
template <bool sanitize>
struct LineSink : SinkBase {
    // The most ASNs of a line whose starts are kept, for sanitizing.
    static constexpr std::size_t keptStarts = 64;

    PathOutput &out;

    explicit LineSink(PathOutput &o) : out(o) {}

    // Where the first ASNs of a line begin, for sanitizing; nothing
    // without. Default-initialised, so that the array costs nothing.
    struct Starts {
        char *at[keptStarts];
    };
    struct NoStarts {};

    // A line as it is written: where it begins and has come to, its ASNs,
    // and, if sanitizing, where each begins.
    struct Path {
        char *begin, *at;
        std::size_t count = 0;
        std::conditional_t<sanitize, Starts, NoStarts> starts;

        [[gnu::always_inline]] void asn(std::uint32_t as)
        {
            if (count != 0)
                *at++ = ' ';
            if constexpr (sanitize)
                if (count < keptStarts)
                    starts.at[count] = at;
            ++count;
            CachedText &c = textCache[(as * 2654435761u) >> 20];
            if (c.as != as) {
                c.as = as;
                c.text[11] = static_cast<char>(writeASN(c.text, static_cast<ASN>(as)) - c.text);
            }
            std::memcpy(at, c.text, 11);
            at += c.text[11];
        }
    };

    // A 2-byte ASN takes at most 6 characters with its blank, a 4-byte one
    // 12, and the merged path repeats no more ASNs than AS_PATH holds; asn
    // copies 11 characters for every ASN, which the last may leave standing
    // up to 16 past the line.
    [[gnu::always_inline]] Path beginPath(std::size_t wire)
    {
        Path p;
        p.begin = p.at = roomFor(out, 3 * wire + 16);
        return p;
    }

    [[gnu::always_inline]] void endPath(Path &p, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        if constexpr (sanitize)
            if (kept != p.count)
                p.at = kept == 0 ? p.begin : kept < keptStarts ? p.starts.at[kept] - 1 : afterASNs(p.begin, p.at, kept);
        *p.at++ = '\n';
        out.used += p.at - p.begin;
        if (ipv4 + ipv6 != 1)
            repeatLine(out, p.begin, p.at - p.begin, ipv4 + ipv6);
    }

    void beforeRead() { flushPaths(out); }
};

// Counts the routes and withdrawals of each session into SESSIONS.
struct SessionSink : SinkBase {
    Sessions &sessions;
    RibPrefixes &ribs; // the prefixes of each session in the input's RIB records
    std::uint32_t peerAS = 0;
    PeerAddress address;

    SessionSink(Sessions &s, RibPrefixes &r) : sessions(s), ribs(r) {}

    SessionCounts &counts() { return sessionOf(sessions, peerAS, address); }

    struct Path {
        void asn(std::uint32_t) {}
    };
    Path beginPath(std::size_t) { return {}; }
    void endPath(Path &, std::size_t, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        SessionCounts &c = counts();
        c.routes4 += ipv4;
        c.routes6 += ipv6;
    }

    static constexpr bool countsSessions = true;
    void session(std::uint32_t as, const PeerAddress &a, PeerRef)
    {
        peerAS = as;
        address = a;
    }
    void withdrawn(std::uint64_t n) { counts().withdrawals += n; }
    static constexpr bool countsRibs = true;
    void ribRecord() { ribs.record(); }
    void ribEntry(std::uint32_t as, const PeerAddress &a, bool ipv6, PeerRef) { ribs.entry(as, a, ipv6); }
};

#endif
