#include "ranker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

#include "adjacency.h"
#include "asn.h"
#include "window.h"

namespace {

// How many bytes [BEGIN, END) ends with that the line kept in KEPT ends
// with too.
std::size_t sharedLength(const char *begin, const char *end, const KeptLine &kept)
{
    const char *last = kept.text.data();
    const std::size_t n = end - begin, m = kept.size;
    std::size_t same = 0;
    // Eight bytes at a time from the back; the first difference from the
    // back is the highest differing byte of the two words.
    while (same + 8 <= n && same + 8 <= m) {
        const std::uint64_t x = load8(end - same - 8) ^ load8(last + m - same - 8);
        if (x != 0)
            return same + __builtin_clzll(x) / 8;
        same += 8;
    }
    while (same < n && same < m && begin[n - 1 - same] == last[m - 1 - same])
        ++same; // the last few bytes
    return same;
}

// Where in [BEGIN, END) the tail that the line shares with KEPT begins:
// the first number from which on the two are the same text and that starts
// a token in both. END if there is none.
const char *sharedTail(const char *begin, const char *end, const KeptLine &kept)
{
    const char *last = kept.text.data();
    const std::size_t n = end - begin, m = kept.size;
    for (std::size_t s = n - sharedLength(begin, end, kept); s < n; ++s) {
        const std::size_t t = m - (n - s);
        if ((s == 0 || isBlank(begin[s - 1])) && (t == 0 || isBlank(last[t - 1])) && !isBlank(begin[s]))
            return begin + s;
    }
    return end;
}

// Keeps the line [BEGIN, END) in KEPT.
void keep(KeptLine &kept, const char *begin, const char *end, bool recorded)
{
    kept.size = end - begin;
    if (kept.text.size() < kept.size)
        kept.text.resize(std::max(2 * kept.text.size(), kept.size));
    if (kept.size != 0)
        std::memcpy(kept.text.data(), begin, kept.size);
    kept.recorded = recorded;
}

const char *skipBlanks(const char *p, const char *end)
{
    while (p != end && isBlank(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// readPathLine for any line, a number at a time; LINK records a link.
template <void (*link)(ASN, ASN)>
void readLineByNumbers(const char *begin, const char *end, KeptLine &last)
{
    const char *known = last.recorded ? sharedTail(begin, end, last) : end;
    ASN previous, current;
    const char *p = skipBlanks(begin, end);
    bool whole = p >= known; // all its pairs are the last line's
    if (!whole && (p = readASN(p, end, previous)) != nullptr) {
        for (;;) {
            p = skipBlanks(p, end);
            const char *token = p;
            if ((p = readASN(p, end, current)) == nullptr) {
                whole = token == end;
                break;
            }
            link(previous, current);
            if (token >= known) { // the rest are pairs of the last line
                whole = true;
                break;
            }
            previous = current;
        }
    }
    keep(last, begin, end, whole);
}

// The value of the 1 to 8 digits P[FIRST..LAST], LAST < 64, where the 64
// bytes at P may be read: the 8 bytes that end with them, shifted so that
// they stand last of eight, the bytes before them cleared.
inline ASN digitRun(const char *p, std::size_t first, std::size_t last)
{
    const std::size_t at = last >= 7 ? last - 7 : 0;
    std::uint64_t x = (load8(p + at) ^ 0x3030303030303030ull) << (8 * (7 - (last - at)));
    x &= ~std::uint64_t(0) << (8 * (7 - (last - first)));
    return static_cast<ASN>(lastDigitsValue(x));
}

} // namespace

namespace {

// readPathLine, LINK recording each link: a plain line from masks of its
// bytes, any other by readLineByNumbers.
template <void (*link)(ASN, ASN)>
bool readLineByMasks(const char *begin, const char *end, KeptLine &last)
{
    // Nearly every line is a plain line: at most a window long, of digits
    // and spaces only, no number of more than 8 digits. Its numbers are
    // found all at once from masks of its bytes, not a byte at a time.
    const std::size_t n = end - begin;
    if (n > windowSize) {
        readLineByNumbers<link>(begin, end, last);
        return false;
    }
    const std::uint64_t line = bitsBelow(n);
    const std::uint64_t digits = digitMask(begin) & line;
    std::uint64_t eight = digits & digits >> 1;
    eight &= eight >> 2;
    eight &= eight >> 4; // the starts of 8 digits in a row
    if ((digits | (equalMask(begin, ' ') & line)) != line || (eight & digits >> 8) != 0) {
        readLineByNumbers<link>(begin, end, last);
        return false;
    }
    std::uint64_t starts = digits & ~(digits << 1), ends = digits & ~(digits >> 1);
    // The numbers to read: those before the tail shared with the last line,
    // and the first of it. That tail begins with the first number after
    // the first shared byte, where the byte before is a blank in both lines;
    // or with a number at that byte, if the last line begins there (else
    // the byte before it differs from this line's space).
    if (last.recorded) {
        const std::size_t same = sharedLength(begin, end, last), from = n - same;
        std::uint64_t tail = starts & ~bitsBelow(from + 1);
        if (same == last.size)
            tail |= starts & bitsBelow(from + 1) & ~bitsBelow(from);
        tail &= 0 - tail; // its first number
        starts = (starts & (tail - 1)) | tail;
    }
    if (starts != 0) {
        ASN previous = digitRun(begin, __builtin_ctzll(starts), __builtin_ctzll(ends));
        for (;;) {
            starts &= starts - 1;
            ends &= ends - 1;
            if (starts == 0)
                break;
            const ASN current = digitRun(begin, __builtin_ctzll(starts), __builtin_ctzll(ends));
            link(previous, current);
            previous = current;
        }
    }
    std::memcpy(last.text.data(), begin, windowSize); // the whole window: one copy of fixed length
    last.size = n;
    last.recorded = true;
    return true;
}

} // namespace

bool readPathLine(const char *begin, const char *end, KeptLine &last)
{
    return readLineByMasks<recordLink>(begin, end, last);
}

namespace {

// How many ASNs the path ASNS[0..N) ends with that LAST[0..M) ends with too.
inline std::size_t sharedTailLength(const std::int64_t *asns, std::size_t n, const std::int64_t *last, std::size_t m)
{
    std::size_t shared = 0;
    while (shared < n && shared < m && asns[n - 1 - shared] == last[m - 1 - shared])
        ++shared;
    return shared;
}

// The links of a path of N ASNs whose last SHARED are shared with the path
// before, that are looked up: links 1 to this (link I joins ASN I - 1 and
// ASN I), the first that reaches the shared tail among them.
inline std::size_t linksNotShared(std::size_t n, std::size_t shared)
{
    return shared != 0 ? n - shared : n - (n != 0);
}

} // namespace

namespace {

// The path recordPath recorded last, every pair of it in the table: its
// first recordedLength ASNs.
std::vector<std::int64_t> recordedPath;
std::size_t recordedLength = 0;

// Keeps the path ASNS[0..N), just recorded whole, as the one recorded last.
inline void keepRecorded(const std::int64_t *asns, std::size_t n)
{
    if (recordedPath.size() < n)
        recordedPath.resize(std::max(n, 2 * recordedPath.size()));
    // A path is a few ASNs: copied one by one, not by a call.
    std::int64_t *last = recordedPath.data();
    for (std::size_t i = 0; i != n; ++i)
        last[i] = asns[i];
    recordedLength = n;
}

} // namespace

void forgetRecordedPath()
{
    recordedLength = 0;
}

void recordPath(const std::int64_t *asns, std::size_t n)
{
    // The routes of a table come grouped by prefix, and the paths to one
    // prefix end alike: the pairs of the tail this path shares with the
    // last are in the table already, all but the first that reaches it.
    const std::size_t shared = sharedTailLength(asns, n, recordedPath.data(), recordedLength);
    KeyLook look(knownLinks);
    for (std::size_t i = 1, links = linksNotShared(n, shared); i <= links; ++i)
        recordLink(static_cast<ASN>(asns[i - 1]), static_cast<ASN>(asns[i]), look);
    keepRecorded(asns, n);
}

void recordHead(const std::int64_t *asns, std::size_t n)
{
    KeyLook look(knownLinks);
    for (std::size_t i = 1; i < n; ++i)
        recordLink(static_cast<ASN>(asns[i - 1]), static_cast<ASN>(asns[i]), look);
    recordedLength = 0; // the next path has no recorded one to compare with
}

namespace {

// Records NEIGHBOR as a transit neighbour of AS, unless the set in front of
// the table (knownLinks, which a transit table uses for its own keys: the
// AS in the high half) holds it already. LOOK is a look into that set,
// taken again here once a key is added.
inline void recordTransit(ASN as, ASN neighbor, KeyLook &look)
{
    const std::uint64_t key = std::uint64_t(static_cast<std::uint32_t>(as)) << 32 | static_cast<std::uint32_t>(neighbor);
    std::size_t slot;
    if (__builtin_expect(key == noLink, 0)) {
        insertNeighbor(as, neighbor);
    } else if (!look.find(key, slot)) {
        addKey(knownLinks, key, slot);
        look.take(knownLinks);
        insertNeighbor(as, neighbor);
    }
}

} // namespace

void recordTransitPath(const std::int64_t *asns, std::size_t n)
{
    // As recordPath does: the paths to one prefix end alike, and an AS
    // whose neighbours on both sides lie in the tail this path shares with
    // the last has its transit neighbours in the table already. AS I (1 to
    // N - 2) stands between I - 1 and I + 1; those with I - 1 in the shared
    // tail, from N - SHARED on, are passed over: I runs to N - SHARED.
    const std::size_t shared = sharedTailLength(asns, n, recordedPath.data(), recordedLength);
    KeyLook look(knownLinks);
    for (std::size_t i = 1, end = std::min(n - shared + 1, n - (n != 0)); i < end; ++i) {
        recordTransit(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i - 1]), look);
        recordTransit(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i + 1]), look);
    }
    keepRecorded(asns, n);
}

void recordTransitHead(const std::int64_t *asns, std::size_t n)
{
    KeyLook look(knownLinks);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        recordTransit(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i - 1]), look);
        recordTransit(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i + 1]), look);
    }
    recordedLength = 0; // the next path has no recorded one to compare with
}

namespace {

// What each thread that notes paths keeps: the links it has seen (the key
// of a link, its two ASNs in either order; or, for transit, an AS and its
// neighbour in that order), in an open-addressing set that stops growing at
// a few megabytes, and those it has not yet passed on.
struct Noted {
    KeySet seen{(std::size_t(1) << 20) / 4 * 3}; // at most 8 MiB
    std::vector<std::pair<ASN, ASN>> fresh;
    const std::int64_t *last = nullptr; // the path noted before, where its decoder keeps it
    std::size_t lastSize = 0;
    bool transit = false;
};
thread_local Noted noted;

// True if KEY is new to T, this thread's set, adding it; true also for
// noLink, and for every key not held once the set is full. LOOK is a look
// into that set, taken again here once a key is added, for a caller that
// looks up many keys in a row.
inline bool firstSight(Noted &t, KeyLook &look, std::uint64_t key)
{
    if (__builtin_expect(key == noLink, 0))
        return true;
    std::size_t slot;
    if (look.find(key, slot))
        return false;
    addKey(t.seen, key, slot);
    look.take(t.seen);
    return true;
}

// Adds KEY, a link's, to T's set at the free SLOT that a look gave, and
// holds its link to be passed on. Out of line: most links are not new.
[[gnu::noinline]] void noteNewLink(Noted &t, std::uint64_t key, std::size_t slot)
{
    addKey(t.seen, key, slot);
    t.fresh.emplace_back(static_cast<ASN>(key >> 32), static_cast<ASN>(static_cast<std::uint32_t>(key)));
}

// Notes in T links 1 to LINKS of the path ASNS (link I joins ASN I - 1 and
// ASN I), those new to it held to be passed on. A decoder's ASNs are below
// 2^31: no key is noLink.
inline void noteLinksOf(Noted &t, const std::int64_t *asns, std::size_t links)
{
    KeyLook look(t.seen);
    for (std::size_t i = 1; i <= links; ++i) {
        const std::uint64_t key = linkKey(static_cast<ASN>(asns[i - 1]), static_cast<ASN>(asns[i]));
        std::size_t slot;
        if (!look.find(key, slot)) {
            noteNewLink(t, key, slot);
            look.take(t.seen);
        }
    }
}

} // namespace

void notePath(const std::int64_t *asns, std::size_t n)
{
    Noted &t = noted;
    noteLinksOf(t, asns, linksNotShared(n, sharedTailLength(asns, n, t.last, t.lastSize)));
    t.last = asns; // as it is until the next path is noted
    t.lastSize = n;
}

void noteHead(const std::int64_t *asns, std::size_t n)
{
    Noted &t = noted;
    noteLinksOf(t, asns, n - (n != 0));
    t.lastSize = 0; // the next path has no whole one to compare with
}

void noteTransitPath(const std::int64_t *asns, std::size_t n)
{
    Noted &t = noted;
    t.transit = true;
    KeyLook look(t.seen);
    auto note = [&](ASN as, ASN neighbor) {
        const std::uint64_t key = std::uint64_t(static_cast<std::uint32_t>(as)) << 32 | static_cast<std::uint32_t>(neighbor);
        if (firstSight(t, look, key))
            t.fresh.emplace_back(as, neighbor);
    };
    for (std::size_t i = 1; i + 1 < n; ++i) {
        note(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i - 1]));
        note(static_cast<ASN>(asns[i]), static_cast<ASN>(asns[i + 1]));
    }
}

namespace {

void noteLink(ASN a, ASN b)
{
    Noted &t = noted;
    KeyLook look(t.seen);
    if (firstSight(t, look, linkKey(a, b)))
        t.fresh.emplace_back(a, b);
}

} // namespace

bool notePathLine(const char *begin, const char *end)
{
    thread_local KeptLine last;
    return readLineByMasks<noteLink>(begin, end, last);
}

namespace {

// The links that the threads have passed on and the table does not yet
// hold: (A, B) for the link between A and B, or, for transit, (AS,
// NEIGHBOUR). A thread adds its own under passedLock; the table is written
// under tableLock, taken first where a thread holds both.
std::vector<std::pair<ASN, ASN>> passedLinks;
bool passedTransit = false;
std::mutex passedLock, tableLock;

// Links are recorded once this many are waiting. A thread that finds the
// table being written leaves its own to wait with the rest, up to four
// times as many.
constexpr std::size_t passedBatch = std::size_t(1) << 16;

// Below this many entries a batch is recorded in the order it came.
constexpr std::size_t sortedBatch = std::size_t(1) << 12;

// An entry of the table to record: an AS in the high half, its neighbour
// in the low half.
inline std::uint64_t entryOf(ASN as, ASN neighbor)
{
    return std::uint64_t(static_cast<std::uint32_t>(as)) << 32 | static_cast<std::uint32_t>(neighbor);
}
inline ASN asOf(std::uint64_t entry) { return static_cast<ASN>(static_cast<std::uint32_t>(entry >> 32)); }
inline ASN neighborOf(std::uint64_t entry) { return static_cast<ASN>(static_cast<std::uint32_t>(entry)); }

// Sorts ENTRIES by the cell of asindex where the look for their AS begins
// (the top bits of its hash, whatever the index's size): two passes of a
// radix sort on the top 32 bits. SCRATCH is working room.
void sortByCell(std::vector<std::uint64_t> &entries, std::vector<std::uint64_t> &scratch)
{
    static std::uint32_t count[1 << 16];
    scratch.resize(entries.size());
    for (const unsigned shift : {32u, 48u}) {
        auto digit = [shift](std::uint64_t e) { return static_cast<unsigned>(hashASN(asOf(e)) >> shift) & 0xffff; };
        std::fill(std::begin(count), std::end(count), 0);
        for (const std::uint64_t e : entries)
            ++count[digit(e)];
        std::uint32_t sum = 0;
        for (std::uint32_t &c : count) {
            const std::uint32_t k = c;
            c = sum;
            sum += k;
        }
        for (const std::uint64_t e : entries)
            scratch[count[digit(e)]++] = e;
        entries.swap(scratch);
    }
}

// Records LINKS in the table, each link as its two entries (one for
// transit). A link recorded before (passed on by another thread too, or
// again by a thread whose set is full) is passed over, as recordLink
// passes it over; a transit neighbour is recorded again, and compaction
// drops the repeat. A large batch goes in ordered by the cell of asindex
// where each AS is looked for: the neighbours of an AS are appended one
// after another, the index is walked from one end to the other instead of
// at random, and the new ASes' lists are made one after another. The
// index is given room for the new ASes first: filled in that order, an
// index that grew on the way would crowd them all into its first cells.
void recordBatch(const std::vector<std::pair<ASN, ASN>> &links, bool transit)
{
    static std::vector<std::uint64_t> entries, scratch; // kept: their pages stay touched
    // A batch's worth at a time, so that the room to sort them stays small
    // however many wait.
    for (std::size_t from = 0; from < links.size(); from += passedBatch) {
        entries.clear();
        for (std::size_t i = from, to = std::min(links.size(), from + passedBatch); i != to; ++i) {
            const auto [a, b] = links[i];
            if (transit) {
                entries.push_back(entryOf(a, b));
            } else if (markLinkKnown(a, b)) {
                entries.push_back(entryOf(a, b));
                entries.push_back(entryOf(b, a));
            }
        }
        if (entries.size() >= sortedBatch) {
            sortByCell(entries, scratch);
            std::size_t fresh = 0;
            for (std::size_t i = 0; i != entries.size(); ++i)
                if ((i == 0 || asOf(entries[i]) != asOf(entries[i - 1])) && asindex.find(asOf(entries[i])) < 0)
                    ++fresh;
            asindex.reserve(asindex.size() + fresh);
        }
        for (const std::uint64_t e : entries)
            insertNeighbor(asOf(e), neighborOf(e));
    }
}

} // namespace

void passOnLinks()
{
    Noted &t = noted;
    if (t.fresh.empty())
        return;
    std::unique_lock<std::mutex> hold(passedLock);
    passedLinks.insert(passedLinks.end(), t.fresh.begin(), t.fresh.end());
    passedTransit = t.transit;
    t.fresh.clear();
    if (passedLinks.size() < passedBatch)
        return;
    std::unique_lock<std::mutex> table(tableLock, std::try_to_lock);
    if (!table.owns_lock()) {
        if (passedLinks.size() < 4 * passedBatch)
            return; // the thread writing the table takes them next
        hold.unlock();
        table.lock();
        hold.lock();
    }
    std::vector<std::pair<ASN, ASN>> batch;
    batch.swap(passedLinks);
    const bool transit = passedTransit;
    hold.unlock();
    recordBatch(batch, transit);
}

void recordPassedLinks()
{
    std::lock_guard<std::mutex> table(tableLock);
    std::lock_guard<std::mutex> hold(passedLock);
    recordBatch(passedLinks, passedTransit);
    passedLinks.clear();
}

bool readTransitLine(const char *begin, const char *end)
{
    // The last two ASNs of the line, a repeat back to back taken once.
    ASN before = 0, previous = 0;
    int seen = 0;
    return end == forEachPathASN(begin, end, [&](ASN current, const char *, const char *) {
        if (seen >= 2) {
            insertNeighbor(previous, before);
            insertNeighbor(previous, current);
        }
        before = previous;
        previous = current;
        seen += seen < 2;
    });
}

std::uint64_t countLinks(bool transit)
{
    compactAll();
    std::uint64_t ends = 0, loops = 0;
    for (const Entry &e : asv) {
        ends += e.second.size();
        loops += std::binary_search(e.second.begin(), e.second.end(), e.first);
    }
    // Each link stands in the lists of both its ASes, a loop in one.
    return transit ? ends : (ends + loops) / 2;
}

void noteLinks(LinkSet &set, const std::int64_t *asns, std::size_t n, bool transit)
{
    forEachPathKey(asns, n, transit, [&](std::uint64_t key) { set.keys.insert(key); });
}

void recordLinks(const LinkSet &set, bool transit)
{
    for (const std::uint64_t k : set.keys) {
        const ASN a = static_cast<ASN>(static_cast<std::uint32_t>(k >> 32)), b = static_cast<ASN>(static_cast<std::uint32_t>(k));
        if (transit)
            insertNeighbor(a, b);
        else
            recordLink(a, b);
    }
}
