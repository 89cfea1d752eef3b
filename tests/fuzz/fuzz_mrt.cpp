// The MRT decoder on records of any content: the input is cut into records
// by their headers, as a dump is, and each is decoded. Nothing may be read
// outside a record, and every line made, of a sound record or of the sound
// part of a damaged one, must be a path line: numbers of at
// most 2147483647, one blank apart, no number twice in a row. The paths
// the decoder hands to a table instead (as asdegree takes them) must be
// those of the lines, the same ones, each of its lines one of them; and
// where the table takes a path's head, each head with the tail it shares
// with the record's shared path must be its path, as sanitizing keeps it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "line_sink.h"
#include "mrt.h"
#include "sessions.h"

const char *programName = "fuzz_mrt";

namespace {

// Aborts unless [P, END) is whole path lines.
void checkLines(const char *p, const char *end)
{
    while (p != end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
        if (nl == nullptr)
            std::abort(); // a line without its end
        std::uint64_t last = ~0ull;
        for (const char *token = p; token != nl;) {
            const char *stop = token;
            std::uint64_t value = 0;
            while (stop != nl && *stop >= '0' && *stop <= '9' && value <= 2147483647u)
                value = value * 10 + (*stop++ - '0');
            if (stop == token || value > 2147483647u || (*token == '0' && stop - token > 1) || value == last)
                std::abort(); // not a number, too large, leading zeros, a repeat
            last = value;
            if (stop != nl && (*stop != ' ' || stop + 1 == nl))
                std::abort(); // not one blank between two numbers
            token = stop == nl ? nl : stop + 1;
        }
        p = nl + 1;
    }
}

// Takes the paths of the record being decoded, as a table would, as lines.
struct TakenSink : SinkBase {
    std::set<std::string> taken;
    std::vector<std::vector<std::int64_t>> paths; // in order
    std::vector<std::int64_t> path;

    struct Path {
        std::vector<std::int64_t> *asns;
        void asn(std::uint32_t as) { asns->push_back(as); }
    };
    Path beginPath(std::size_t)
    {
        path.clear();
        return Path{&path};
    }
    void endPath(Path &, std::size_t kept, std::uint64_t, std::uint64_t)
    {
        std::string line;
        for (std::size_t i = 0; i != kept; ++i)
            line += (i == 0 ? "" : " ") + std::to_string(path[i]);
        taken.insert(line);
        paths.emplace_back(path.begin(), path.begin() + kept);
    }
};

// Takes a path's head where it may, as asdegree's sinks do, with REACH
// ASNs of the shared tail: each path in order, a head made whole from the
// record's shared path and its tail. Aborts where the protocol is broken:
// a head whose last ASNs are not those before the tail in the shared path,
// a shared path not kept whole.
struct HeadSink : TakenSink {
    static constexpr bool mayTakeHeads = true;
    static constexpr bool countsTails = true;
    std::size_t reach = 1;
    std::vector<std::int64_t> shared;
    bool lastWhole = false;
    bool takesHeads() const { return true; }
    std::size_t sharedInHead() const { return reach; }
    void endPath(Path &p, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        TakenSink::endPath(p, kept, ipv4, ipv6);
        lastWhole = kept == path.size();
    }
    void endHead(Path &p, std::size_t n, std::size_t tail, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        std::size_t held = 0;
        while (held < n && tail + held < shared.size() && path[n - 1 - held] == shared[shared.size() - tail - 1 - held])
            ++held;
        if (n != path.size() || held == 0 || (tail != 0 && held < reach))
            std::abort();
        path.insert(path.end(), shared.end() - tail, shared.end());
        TakenSink::endPath(p, path.size(), ipv4, ipv6);
        lastWhole = true;
    }
    void keepShared()
    {
        if (!lastWhole)
            std::abort();
        shared = paths.back();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO) >= 0;
    (void)quiet;
    MRTState state;
    PathOutput out;
    // A choice of routes and sanitizing, from the input's length.
    Selection select;
    select.sanitize = size & 1;
    select.ipv4 = !(size & 2);
    select.ipv6 = !select.ipv4 || !(size & 4); // never neither
    if (size & 8)
        select.peers = {3356, 196615};
    if (size & 16)
        select.until = 1733900000;
    if (size & 32) {
        static const char text[] = "192.0.2.1";
        PeerAddress a;
        parseAddress(text, text + sizeof text - 1, a);
        select.peerIPs = {a};
        select.notPeerIPs = size & 64;
    }
    if (select.sanitize && (size & 128)) {
        // ASNs given out: the common ones of 16 and 32 bits, not all.
        static const auto assigned = [] {
            auto a = std::make_shared<AssignedASNs>();
            a->ranges = {{1, 30000}, {131072, 400000}};
            mergeRanges(*a);
            return a;
        }();
        select.assigned = assigned;
    }
    for (std::size_t at = 0; size - at >= mrtHeader;) {
        const std::uint64_t length = std::uint64_t(data[at + 8]) << 24 | data[at + 9] << 16 |
                                     data[at + 10] << 8 | data[at + 11];
        if (length > size - at - mrtHeader)
            break;
        // The record alone in a buffer of its own size: reading past it is caught.
        std::uint8_t *record = static_cast<std::uint8_t *>(std::malloc(mrtHeader + length));
        std::memcpy(record, data + at, mrtHeader + length);
        const std::size_t before = out.used;
        const std::uint64_t routesBefore = state.routes4 + state.routes6;
        bool lines;
        if (select.sanitize) {
            LineSink<true> sink(out);
            lines = mrt::decodeRecord(state, select, record, mrtHeader + length, sink);
        } else {
            LineSink<false> sink(out);
            lines = mrt::decodeRecord(state, select, record, mrtHeader + length, sink);
        }
        TakenSink taker;
        MRTState again = state;
        const bool paths = mrt::decodeRecord(again, select, record, mrtHeader + length, taker);
        const std::set<std::string> &taken = taker.taken;
        for (const std::size_t reach : {1, 2}) {
            HeadSink heads;
            heads.reach = reach;
            MRTState headState = state;
            if (mrt::decodeRecord(headState, select, record, mrtHeader + length, heads) != paths ||
                headState.routes4 != again.routes4 || headState.routes6 != again.routes6 ||
                headState.unselectedRoutes != again.unselectedRoutes || headState.unassignedCuts != again.unassignedCuts ||
                heads.paths != taker.paths)
                std::abort();
        }
        // The sessions of the record: as many routes as the lines, and the
        // record judged the same.
        Sessions sessions;
        MRTState counted = state;
        RibPrefixes ribs;
        SessionSink counter{sessions, ribs};
        const bool sessionsOk = mrt::decodeRecord(counted, select, record, mrtHeader + length, counter);
        std::free(record);
        std::uint64_t sessionRoutes = 0;
        for (const auto &session : sessions)
            sessionRoutes += session.second.routes4 + session.second.routes6;
        if (lines != paths || lines != sessionsOk || sessionRoutes != state.routes4 + state.routes6 - routesBefore)
            std::abort();
        if (out.used >= before)
            checkLines(out.buf.get() + before, out.buf.get() + out.used);
        std::set<std::string> written;
        for (const char *p = out.buf.get() + before, *end = out.buf.get() + out.used; p != end;) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
            written.emplace(p, nl);
            p = nl + 1;
        }
        if (written != taken)
            std::abort();
        out.used = 0;
        at += mrtHeader + length;
    }
    return 0;
}
