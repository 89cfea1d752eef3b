#include "series.h"

#include <cstring>

#include "adjacency.h"

namespace {

// The links of the compacted table as keys: each link once (see linkKey),
// or with TRANSIT each AS with each of its transit neighbours (the AS in
// the high half), as recordKeys takes them back.
std::vector<std::uint64_t> tableKeys(bool transit)
{
    std::vector<std::uint64_t> keys;
    for (const Entry &e : asv) {
        const ASN as = e.first;
        if (transit) {
            for (const ASN b : e.second)
                keys.push_back(std::uint64_t(static_cast<std::uint32_t>(as)) << 32 | static_cast<std::uint32_t>(b));
        } else {
            for (auto it = std::lower_bound(e.second.begin(), e.second.end(), as); it != e.second.end(); ++it)
                keys.push_back(linkKey(as, *it));
        }
    }
    return keys;
}

void recordKeys(const std::vector<std::uint64_t> &keys, bool transit)
{
    KeyLook look(knownLinks);
    for (const std::uint64_t k : keys) {
        const ASN a = static_cast<ASN>(static_cast<std::uint32_t>(k >> 32)),
                  b = static_cast<ASN>(static_cast<std::uint32_t>(k));
        if (transit)
            insertNeighbor(a, b);
        else
            recordLink(a, b, look);
    }
}

// What a bucket's state is written as: the counts, then each array.
struct Counts {
    std::uint64_t table, ipv6, peerKeys[2], peers[2];
};

template <class T>
void put(std::vector<char> &out, const std::vector<T> &v)
{
    const char *p = reinterpret_cast<const char *>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
}

template <class T>
void get(const char *&p, std::vector<T> &v, std::uint64_t n)
{
    v.resize(n);
    if (n != 0)
        std::memcpy(v.data(), p, n * sizeof(T));
    p += n * sizeof(T);
}

} // namespace

Bucket &bucketOf(Series &series, std::int64_t t)
{
    const std::int64_t start = bucketStart(t, series.step);
    Bucket &b = series.buckets[start];
    b.start = start;
    return b;
}

void setAside(Series &series, Bucket &b, const TableState &state)
{
    compactAll();
    const std::vector<std::uint64_t> table = tableKeys(state.transit);
    const std::vector<std::uint64_t> ipv6(state.ipv6Links->keys.begin(), state.ipv6Links->keys.end());
    const PeerLinks *peers = state.feed->peerLinks;
    Counts counts{table.size(), ipv6.size(), {peers[0].index.keys.size(), peers[1].index.keys.size()},
                  {peers[0].peers.size(), peers[1].peers.size()}};
    std::vector<char> out(reinterpret_cast<const char *>(&counts), reinterpret_cast<const char *>(&counts + 1));
    put(out, table);
    put(out, ipv6);
    for (int f = 0; f != 2; ++f) {
        put(out, peers[f].index.keys);
        put(out, peers[f].peers);
    }
    b.at = appendTemp(series.file, out.data(), out.size());
    b.bytes = out.size();
    b.setAside = true;
}

void clearState(const TableState &state)
{
    clearTable();
    forgetRecordedPath();
    state.ipv6Links->keys.clear();
    for (PeerLinks &l : state.feed->peerLinks)
        l = PeerLinks{l.k, {}, {}};
    *state.last = KeptLine{};
}

void takeBack(const Series &series, const Bucket &b, const TableState &state)
{
    std::vector<char> in(b.bytes);
    readTemp(series.file, b.at, in.data(), in.size());
    const char *p = in.data();
    Counts counts;
    std::memcpy(&counts, p, sizeof counts);
    p += sizeof counts;
    std::vector<std::uint64_t> keys;
    get(p, keys, counts.table);
    recordKeys(keys, state.transit);
    get(p, keys, counts.ipv6);
    state.ipv6Links->keys.insert(keys.begin(), keys.end());
    for (int f = 0; f != 2; ++f) {
        PeerLinks &l = state.feed->peerLinks[f];
        get(p, keys, counts.peerKeys[f]);
        for (const std::uint64_t k : keys)
            placeOf(l.index, k);
        get(p, l.peers, counts.peers[f]);
    }
}
