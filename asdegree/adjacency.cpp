#include "adjacency.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform.h"

const std::uint64_t hashKey = randomKey();
const std::uint64_t slotMultiplier = randomKey() | 1;

std::vector<Entry> asv;
ASIndex asindex;

std::int32_t ASIndex::at(ASN as) const
{
    const std::int32_t slot = find(as);
    if (slot < 0)
        throw std::out_of_range("ASIndex::at: no such AS");
    return slot;
}

namespace {

// Puts AS and SLOT into the first free cell of INDEX from where AS's look
// begins.
void place(ASIndex &index, ASN as, std::int32_t slot)
{
    const std::size_t mask = index.cells.size() - 1;
    std::size_t i = hashASN(as) >> index.shift;
    while (index.cells[i].slot >= 0)
        i = (i + 1) & mask;
    index.cells[i] = {as, slot};
}

// Gives INDEX 2^BITS cells, every AS it holds placed again.
void resize(ASIndex &index, unsigned bits)
{
    std::vector<ASIndex::Cell> old(std::size_t(1) << bits, ASIndex::Cell{0, -1});
    old.swap(index.cells);
    index.shift = 64 - bits;
    for (const ASIndex::Cell c : old)
        if (c.slot >= 0)
            place(index, c.as, c.slot);
}

} // namespace

void ASIndex::emplace(ASN as, std::int32_t slot)
{
    if (2 * (count + 1) > cells.size())
        resize(*this, 64 - shift + 1); // twice the cells
    place(*this, as, slot);
    ++count;
}

void ASIndex::reserve(std::size_t n)
{
    unsigned bits = 64 - shift;
    while ((std::size_t(1) << bits) < 2 * n)
        ++bits;
    if (bits != 64 - shift)
        resize(*this, bits);
}

void ASIndex::clear()
{
    cells.assign(std::size_t(1) << firstBits, Cell{0, -1});
    shift = 64 - firstBits;
    count = 0;
}

namespace {

// For each slot, the length of its list right after its last compaction
// (0 if never compacted): the list's sorted, repeat-free prefix.
std::vector<std::uint32_t> sortedLength;

// A small direct-mapped cache of asindex: (ASN, slot + 1), 0 when empty.
// The ASes of a table are few and a few of them stand in most paths, so
// most lookups end here, in memory the processor keeps close.
constexpr int cacheBits = 13;
std::pair<ASN, std::int32_t> slotCache[1 << cacheBits];

inline std::size_t cacheIndex(ASN as)
{
    return (static_cast<std::uint32_t>(as) * 2654435769u) >> (32 - cacheBits);
}

void forgetSlots()
{
    std::fill(std::begin(slotCache), std::end(slotCache), std::pair<ASN, std::int32_t>{});
}

// Working storage for compaction, kept between calls so that compacting a
// large list again costs no allocation.
std::vector<std::uint32_t> radixScratch;
std::vector<ASN> mergeScratch;

// Below this many elements std::sort beats a radix sort.
constexpr std::size_t radixMinimum = 256;

// Maps an ASN to an unsigned key with the same order.
inline std::uint32_t sortKey(ASN v)
{
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

// Sorts [FIRST, LAST) in signed order: a least-significant-digit radix sort
// of three 11-bit digits that skips every digit all elements share.
void radixSort(ASN *first, ASN *last)
{
    const std::size_t n = last - first;
    std::uint32_t *a = reinterpret_cast<std::uint32_t *>(first);
    std::uint32_t differ = 0; // the bits in which some key differs from the first
    const std::uint32_t key0 = sortKey(first[0]);
    for (std::size_t i = 0; i != n; ++i) {
        a[i] = sortKey(first[i]);
        differ |= a[i] ^ key0;
    }
    radixScratch.resize(n);
    std::uint32_t *b = radixScratch.data();
    static std::uint32_t count[2048];
    for (int shift = 0; shift < 32; shift += 11) {
        if (((differ >> shift) & 2047) == 0)
            continue; // every element has this digit
        std::memset(count, 0, sizeof count);
        for (std::size_t i = 0; i != n; ++i)
            ++count[(a[i] >> shift) & 2047];
        std::uint32_t sum = 0;
        for (std::uint32_t &c : count) {
            const std::uint32_t k = c;
            c = sum;
            sum += k;
        }
        for (std::size_t i = 0; i != n; ++i)
            b[count[(a[i] >> shift) & 2047]++] = a[i];
        std::swap(a, b);
    }
    std::uint32_t *out = reinterpret_cast<std::uint32_t *>(first);
    for (std::size_t i = 0; i != n; ++i)
        out[i] = a[i] ^ 0x80000000u;
}

void sortASNs(ASN *first, ASN *last)
{
    if (static_cast<std::size_t>(last - first) < radixMinimum)
        std::sort(first, last);
    else
        radixSort(first, last);
}

} // namespace

void compactList(std::vector<ASN> &list, std::size_t sorted)
{
    ASN *begin = list.data();
    ASN *mid = begin + sorted;
    // Paths that share a stretch append the same neighbour many times in a
    // row: dropping those runs first leaves far less to sort.
    ASN *tail = std::unique(mid, begin + list.size());
    sortASNs(mid, tail);
    tail = std::unique(mid, tail);
    if (sorted == 0 || mid == tail) {
        list.resize(tail - begin);
        return;
    }
    // Merge the sorted prefix and the sorted tail, each free of repeats,
    // keeping one of every ASN they share.
    mergeScratch.resize(tail - begin);
    ASN *out = mergeScratch.data();
    const ASN *i = begin, *j = mid;
    while (i != mid && j != tail) {
        if (*i < *j)
            *out++ = *i++;
        else if (*j < *i)
            *out++ = *j++;
        else
            *out++ = *i++, ++j;
    }
    out = std::copy(i, static_cast<const ASN *>(mid), out);
    out = std::copy(j, static_cast<const ASN *>(tail), out);
    const std::size_t merged = out - mergeScratch.data();
    if (merged != sorted) // otherwise the tail brought nothing new
        std::copy(mergeScratch.data(), out, begin);
    list.resize(merged);
}

namespace {

// The room a new list is made with: 24 bytes, what glibc's smallest chunk
// holds.
constexpr std::size_t firstRoom = 24 / sizeof(ASN);

// The length at which the list at SLOT is compacted: over 5000 elements, and
// over twice its length right after its last compaction.
std::size_t compactionLength(std::int32_t slot)
{
    return std::max<std::size_t>(compactThreshold, 2 * std::size_t(sortedLength[slot])) + 1;
}

// The slot of AS, through the cache in front of asindex; -1 if AS has none.
std::int32_t findSlot(ASN as)
{
    std::pair<ASN, std::int32_t> &cached = slotCache[cacheIndex(as)];
    if (cached.first == as && cached.second != 0)
        return cached.second - 1;
    const std::int32_t slot = asindex.find(as);
    if (slot >= 0)
        cached = {as, slot + 1};
    return slot;
}

} // namespace

void insertNeighbor(ASN as, ASN neighbor)
{
    const std::int32_t slot = findSlot(as);
    if (slot < 0) {
        const std::int32_t fresh = static_cast<std::int32_t>(asv.size());
        asindex.emplace(as, fresh);
        slotCache[cacheIndex(as)] = {as, fresh + 1};
        // Most ASes have a neighbour or two: their list is made with room
        // for the few that the allocator's smallest chunk holds anyway, so
        // that the second neighbour costs no new allocation.
        std::vector<ASN> list;
        list.reserve(firstRoom);
        list.push_back(neighbor);
        asv.emplace_back(as, std::move(list));
        sortedLength.push_back(0);
        return; // a one-element list is never over the threshold
    }
    // Compaction is decided by the list's length alone. Growth asks for no
    // more room than that length needs, so that the room stays near it
    // where the library gives what is asked for; whatever it gives, the
    // length is what bounds the list.
    std::vector<ASN> &list = asv[slot].second;
    const std::size_t limit = compactionLength(slot);
    if (list.size() == list.capacity())
        list.reserve(std::min(std::max<std::size_t>(2 * list.capacity(), 4), limit));
    list.push_back(neighbor);
    if (list.size() >= limit) {
        compactList(list, sortedLength[slot]);
        sortedLength[slot] = list.size();
    }
}

void insertOnePair(ASN a, ASN b)
{
    insertNeighbor(a, b);
    insertNeighbor(b, a);
}

KeySet knownLinks(knownLinksCap);

namespace {

// Whether the one link whose key is noLink has been recorded.
bool knownNoLink = false;

} // namespace

void addKey(KeySet &set, std::uint64_t key, std::size_t slot)
{
    if (set.count == set.cap)
        return;
    set.slots[slot] = key;
    if (4 * ++set.count <= 3 * set.slots.size())
        return;
    // Twice the size, so that a free slot is always left.
    std::vector<std::uint64_t> old(2 * set.slots.size(), noLink);
    old.swap(set.slots);
    --set.shift;
    const std::size_t mask = set.slots.size() - 1;
    for (const std::uint64_t k : old) {
        if (k == noLink)
            continue;
        std::size_t i = firstSlot(k, set.shift);
        while (set.slots[i] != noLink)
            i = (i + 1) & mask;
        set.slots[i] = k;
    }
}

void clearKeys(KeySet &set)
{
    set.slots.assign(std::size_t(1) << KeySet::firstBits, noLink);
    set.shift = 64 - KeySet::firstBits;
    set.count = 0;
}

void recordNewLink(ASN a, ASN b, std::size_t slot)
{
    addKey(knownLinks, linkKey(a, b), slot);
    insertOnePair(a, b);
}

void recordRareLink(ASN a, ASN b)
{
    if (markLinkKnown(a, b))
        insertOnePair(a, b);
}

bool markLinkKnown(ASN a, ASN b)
{
    const std::uint64_t key = linkKey(a, b);
    if (key == noLink) {
        if (knownNoLink)
            return false;
        knownNoLink = true;
        return true;
    }
    std::size_t slot;
    if (findKey(knownLinks, key, slot))
        return false;
    addKey(knownLinks, key, slot);
    return true;
}

void compactAll()
{
    // The lists lie anywhere in the heap: each is a miss of the cache,
    // and the misses overlap if the list a few slots on is asked for now.
    constexpr std::size_t ahead = 8;
    for (std::size_t slot = 0; slot != asv.size(); ++slot) {
        if (slot + ahead < asv.size())
            __builtin_prefetch(asv[slot + ahead].second.data());
        compactList(asv[slot].second, sortedLength[slot]);
        sortedLength[slot] = asv[slot].second.size();
    }
}

void clearTable()
{
    clearKeys(knownLinks);
    knownNoLink = false;
    asv.clear();
    asindex.clear();
    sortedLength.clear();
    forgetSlots();
}
