// The adjacency table: for every AS seen in a pair, the ASes recorded as its
// neighbours. It is the whole state of asdegree.
#ifndef ADJACENCY_H
#define ADJACENCY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "asn.h"

// An entry: an AS and its neighbour list. Between compactions the list is
// unsorted and may repeat an ASN; right after one it is sorted (signed order)
// and holds each ASN once.
using Entry = std::pair<ASN, std::vector<ASN>>;

// All entries, in order of first sight: the first AS given an entry has
// slot 0, the next slot 1, and so on.
extern std::vector<Entry> asv;

// A key drawn at random for each run, mixed into every ASN with the
// finaliser of a 64-bit hash: input chosen in advance (multiples of a bucket
// count, arithmetic progressions) cannot know which ASes will share a bucket.
extern const std::uint64_t hashKey;

// V mixed with the key by the finaliser of a 64-bit hash.
inline std::uint64_t keyedHash(std::uint64_t v)
{
    v ^= hashKey;
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    return v;
}

// The hash of an ASN in asindex: keyed, so that no input can be built to
// pile its ASes into one run of cells (with the identity hash, multiples of
// the table's size all collide).
inline std::size_t hashASN(ASN as) noexcept
{
    return static_cast<std::size_t>(keyedHash(static_cast<std::uint32_t>(as)));
}

// The type of asindex: a hash map from ASN to slot, open addressing. Each
// cell holds an AS and its slot side by side, so that a look costs one miss
// of the cache where a map of nodes costs two or three (the ASes of a full
// table are far more than a cache holds); linear probing from the top bits
// of hashASN, kept at most half full. A free cell holds slot -1.
struct ASIndex {
    struct Cell {
        ASN as;
        std::int32_t slot;
    };
    static constexpr unsigned firstBits = 10;
    std::vector<Cell> cells = std::vector<Cell>(std::size_t(1) << firstBits, Cell{0, -1});
    unsigned shift = 64 - firstBits; // 64 less the bits of a cell's index
    std::size_t count = 0;

    std::size_t size() const { return count; }

    // The slot of AS; -1 if it has none.
    std::int32_t find(ASN as) const
    {
        const std::size_t mask = cells.size() - 1;
        for (std::size_t i = hashASN(as) >> shift;; i = (i + 1) & mask) {
            const Cell c = cells[i];
            if (c.slot < 0)
                return -1;
            if (c.as == as)
                return c.slot;
        }
    }

    // The slot of AS, which has one: std::out_of_range if it has none.
    std::int32_t at(ASN as) const;

    // Maps AS, which has no slot yet, to SLOT.
    void emplace(ASN as, std::int32_t slot);

    // Makes room for N ASes in all, so that it holds them without growing.
    void reserve(std::size_t n);

    // Forgets every AS, back to the first size.
    void clear();
};

// Maps every AS that has an entry to its slot. Kept only while input is
// read: once entries are removed, its slots are stale and it is not read.
extern ASIndex asindex;

// A list is compacted once it holds more than this many elements, or more
// than twice its length right after its previous compaction if that is more.
constexpr std::size_t compactThreshold = 5000;

// Records NEIGHBOR as a neighbour of AS, in this one direction. On return the
// list touched holds at most max(5000, 2 * its distinct neighbours) elements.
void insertNeighbor(ASN as, ASN neighbor);

// Records A and B as neighbours of each other: (A, B), then (B, A).
void insertOnePair(ASN a, ASN b);

// The most links the set in front of the table holds: 64 MiB of it.
constexpr std::size_t knownLinksCap = std::size_t(1) << 22;

// A random odd number drawn for each run, the multiplier that picks a
// key's slot in a KeySet: multiplying by it and keeping the top bits
// spreads any set of keys chosen without knowing it (multiply-shift
// hashing), at the cost of one multiplication.
extern const std::uint64_t slotMultiplier;

// A set of 64-bit keys, open addressing: linear probing, kept at most
// three quarters full, so that a table's links (some 100,000) fit in a
// megabyte or two, near the size of a core's own cache on machines of
// today; the slot is picked by multiply-shift with slotMultiplier, so that
// no input can pile its keys into one run of slots. A free slot holds
// noLink, a key the set never holds. It grows to twice its size once three
// quarters full, up to CAP keys; past that, addKey adds no more.
constexpr std::uint64_t noLink = ~std::uint64_t(0);
struct KeySet {
    static constexpr unsigned firstBits = 12;
    std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(std::size_t(1) << firstBits, noLink);
    unsigned shift = 64 - firstBits; // 64 less the bits of a slot's index
    std::size_t count = 0;
    std::size_t cap;
    explicit KeySet(std::size_t cap) : cap(cap) {}
};

// The slot where the look for KEY begins in a set whose SHIFT is given.
inline std::size_t firstSlot(std::uint64_t key, unsigned shift)
{
    return static_cast<std::size_t>((key * slotMultiplier) >> shift);
}

// Looks into a KeySet for key after key, its layout held in registers
// between them (a call that may add a key would make the compiler read it
// again for every key): taken again with take() once a key is added.
struct KeyLook {
    const std::uint64_t *slots;
    std::size_t mask;
    unsigned shift;
    std::uint64_t multiplier;

    explicit KeyLook(const KeySet &set) { take(set); }
    void take(const KeySet &set)
    {
        slots = set.slots.data();
        mask = set.slots.size() - 1;
        shift = set.shift;
        multiplier = slotMultiplier;
    }

    // True if KEY, not noLink, is in the set; if not, SLOT is the free
    // slot where the look for it ended, for addKey.
    bool find(std::uint64_t key, std::size_t &slot) const
    {
        std::size_t i = static_cast<std::size_t>((key * multiplier) >> shift);
        for (; slots[i] != noLink; i = (i + 1) & mask)
            if (slots[i] == key)
                return true;
        slot = i;
        return false;
    }
};

// True if KEY is in SET; if not, SLOT is the free slot where the look for
// it ended, for addKey.
inline bool findKey(const KeySet &set, std::uint64_t key, std::size_t &slot)
{
    return KeyLook(set).find(key, slot);
}

// Puts KEY, not in SET, at the free SLOT that findKey gave, unless SET
// holds CAP keys already.
void addKey(KeySet &set, std::uint64_t key, std::size_t slot);

// Empties SET, back to its first size.
void clearKeys(KeySet &set);

// The links recorded so far, each by its key: the two ASNs of a link in
// either order give one key. The one link whose key is noLink is kept
// aside.
extern KeySet knownLinks;

// The key of the link between A and B.
inline std::uint64_t linkKey(ASN a, ASN b)
{
    const std::uint32_t x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    // A conditional move, not a branch: which of the two is smaller is
    // anybody's guess.
    const std::uint32_t low = x < y ? x : y, high = x ^ y ^ low;
    return std::uint64_t(low) << 32 | high;
}

// recordLink for a link not in the set, whose key goes to the free SLOT
// where the look for it ended.
void recordNewLink(ASN a, ASN b, std::size_t slot);

// recordLink for the link whose key is noLink.
void recordRareLink(ASN a, ASN b);

// Adds the link between A and B to the links recorded so far, for one who
// records it next: false if it is there already, and so in the table.
// Once the set is full, true for every link not in it.
bool markLinkKnown(ASN a, ASN b);

// Records A and B as neighbours of each other, through insertOnePair,
// unless the link between them has been recorded before. A full table
// names the same link over and over (a hundred times and more on average):
// the links recorded so far are kept in a set of their own, up to
// knownLinksCap of them, and a repeat costs one look there, made here where
// recordLink is called. Once the set is full, a link not in it is passed
// on as it comes; the lists' compaction drops repeats, so the result is the
// same.
// LOOK is a look into knownLinks, taken again here once a link is added,
// for a caller that records many links in a row.
inline void recordLink(ASN a, ASN b, KeyLook &look)
{
    const std::uint64_t key = linkKey(a, b);
    if (__builtin_expect(key == noLink, 0)) {
        recordRareLink(a, b);
        return;
    }
    std::size_t slot;
    if (!look.find(key, slot)) {
        recordNewLink(a, b, slot);
        look.take(knownLinks);
    }
}
inline void recordLink(ASN a, ASN b)
{
    KeyLook look(knownLinks);
    recordLink(a, b, look);
}

// Sorts LIST in signed order and removes repeated ASNs in place. Its first
// SORTED elements must already be sorted and free of repeats.
void compactList(std::vector<ASN> &list, std::size_t sorted = 0);

// Compacts every list, so that each list's length is its AS's degree.
void compactAll();

// Empties the table, and the set of links in front of it.
void clearTable();

#endif
