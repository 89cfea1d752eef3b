#include "feed.h"

#include <algorithm>
#include <cstring>

#include "adjacency.h"
#include "asn.h"
#include "records.h"
#include "select.h"

namespace {

// INDEX with twice the slots, its keys where they now go.
void grow(KeyIndex &index)
{
    std::vector<KeyIndex::Slot> slots(index.slots.size() * 2);
    --index.shift;
    const std::size_t mask = slots.size() - 1;
    for (const KeyIndex::Slot &s : index.slots)
        if (s.key != noLink) {
            std::size_t i = firstSlot(s.key, index.shift);
            while (slots[i].key != noLink)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    index.slots.swap(slots);
}

} // namespace

std::uint32_t newPlace(KeyIndex &index, std::uint64_t key)
{
    if (__builtin_expect(key == noLink, 0)) {
        if (!index.holdsNoLink) {
            index.holdsNoLink = true;
            index.noLinkPlace = static_cast<std::uint32_t>(index.keys.size());
            index.keys.push_back(key);
        }
        return index.noLinkPlace;
    }
    for (;;) {
        KeyIndex::Slot *const slots = index.slots.data();
        const std::size_t mask = index.slots.size() - 1;
        std::size_t i = firstSlot(key, index.shift);
        for (; slots[i].key != noLink; i = (i + 1) & mask)
            if (slots[i].key == key)
                return slots[i].place;
        if (4 * (index.keys.size() + 1) <= 3 * index.slots.size()) {
            const std::uint32_t place = static_cast<std::uint32_t>(index.keys.size());
            slots[i] = KeyIndex::Slot{key, place};
            index.keys.push_back(key);
            return place;
        }
        grow(index);
    }
}

void insertPeer(PeerLinks &links, std::size_t at, std::uint32_t peer)
{
    const std::size_t k = links.k;
    if (at >= links.peers.size())
        links.peers.resize(at + 1 + k);
    std::uint32_t *const count = &links.peers[at], *const list = count + 1;
    if (*count == k && peer >= list[k - 1])
        return;
    std::uint32_t *const place = std::lower_bound(list, list + *count, peer);
    if (place != list + *count && *place == peer)
        return;
    if (*count == k) {
        std::move_backward(place, list + k - 1, list + k); // the largest drops out
    } else {
        std::move_backward(place, list + *count, list + *count + 1);
        ++*count;
    }
    *place = peer;
}

void addPeer(PeerLinks &links, std::uint64_t key, std::uint32_t peer)
{
    addPeerAt(links, placeOf(links.index, key), peer);
}

void notePeerPath(PeerLinks &links, const std::int64_t *asns, std::size_t n, std::uint32_t peer)
{
    forEachPathKey(asns, n, false, [&](std::uint64_t key) { addPeer(links, key, peer); });
}

namespace {

// The two ASNs of a link's KEY, the smaller (signed) first.
std::pair<ASN, ASN> linkOf(std::uint64_t key)
{
    const ASN a = static_cast<ASN>(static_cast<std::uint32_t>(key >> 32)),
              b = static_cast<ASN>(static_cast<std::uint32_t>(key));
    return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
}

} // namespace

void recordSeenLinks(const PeerLinks &links)
{
    const std::vector<std::uint64_t> &keys = links.index.keys;
    for (std::size_t place = 0; place != keys.size(); ++place)
        if (links.peers[place * (links.k + 1)] >= links.k) {
            const auto [a, b] = linkOf(keys[place]);
            recordLink(a, b);
        }
}

void appendPeerLinks(std::string &out, const PeerLinks &links)
{
    std::vector<std::pair<std::pair<ASN, ASN>, std::size_t>> rows;
    const std::vector<std::uint64_t> &keys = links.index.keys;
    rows.reserve(keys.size());
    for (std::size_t place = 0; place != keys.size(); ++place)
        rows.push_back({linkOf(keys[place]), place * (links.k + 1)});
    std::sort(rows.begin(), rows.end());
    char line[32];
    for (const auto &[link, at] : rows) {
        char *p = writeASN(line, link.first);
        *p++ = ' ';
        p = writeASN(p, link.second);
        out.append(line, p);
        const std::uint32_t *count = &links.peers[at];
        for (std::uint32_t i = 0; i != *count; ++i) {
            out += i == 0 ? " @" : ",";
            out += std::to_string(count[1 + i]);
        }
        // K peers: more may have been cut, which a larger K would need.
        if (*count == links.k)
            out += '+';
        out += '\n';
    }
}

PeerLine readPeerLine(const char *begin, const char *end, PeerLinks &links, std::vector<std::int64_t> &path,
                      const AssignedASNs *assigned, bool sanitize, std::uint64_t &unassigned, std::size_t &cutAt)
{
    path.clear();
    cutAt = 0;
    const char *p = forEachPathASN(begin, end, [&](ASN as, const char *, const char *) { path.push_back(as); });
    while (p != end && isBlank(static_cast<unsigned char>(*p)))
        ++p;
    if (p == end)
        return PeerLine::None;
    if (*p != '@' || path.empty())
        return PeerLine::Wrong;
    // The peers, each a whole number, apart by commas; blanks may end it.
    while (end != p && isBlank(static_cast<unsigned char>(end[-1])))
        --end;
    const bool cut = end != p && end[-1] == '+';
    end -= cut;
    std::vector<std::uint32_t> peers;
    for (const char *at = p + 1;;) {
        const char *comma = static_cast<const char *>(std::memchr(at, ',', end - at));
        const char *stop = comma != nullptr ? comma : end;
        std::uint64_t peer;
        if (!wholeNumber(at, stop, 4294967295u, peer))
            return PeerLine::Wrong;
        peers.push_back(static_cast<std::uint32_t>(peer));
        if (comma == nullptr)
            break;
        at = comma + 1;
    }
    if (cut)
        cutAt = peers.size();
    std::size_t n = path.size();
    if (sanitize)
        n = sanitizedLength(path.data(), n, assigned, unassigned);
    for (const std::uint32_t peer : peers)
        notePeerPath(links, path.data(), n, peer);
    return PeerLine::Taken;
}

SessionLinks &sessionFound(Feed &f, std::uint32_t as, const PeerAddress &address)
{
    const SessionKey key{as, address};
    const auto [at, fresh] = f.sessionPlaces.try_emplace(key, std::uint32_t(f.sessions.size()));
    if (!fresh)
        return f.sessions[at->second];
    SessionLinks &s = f.sessions.emplace_back();
    f.sessionKeys.push_back(key);
    s.prefixes = &f.ribs.sessions[key];
    return s;
}

PeerSession &newPeerSession(FeedInput &in, PeerRef peer)
{
    const std::uint32_t table = static_cast<std::uint32_t>(peer >> 32), index = static_cast<std::uint32_t>(peer);
    if (table != in.peersTable) {
        in.peers.clear();
        in.peersTable = table;
    }
    if (index >= in.peers.size())
        in.peers.resize(index + 1);
    return in.peers[index];
}

namespace {

// The index whose places a path of routes of the families IPV4 (else IPv6)
// takes its keys' places in: the input's with --full-feed, else that of
// the links with their peers.
KeyIndex &indexFor(Feed &f, bool ipv4)
{
    return f.fullFeed ? f.keys : f.peerLinks[!ipv4 && f.eachFamily].index;
}

// How many keys a path of N ASNs has: its links, or its ASNs between two
// others twice.
inline std::size_t keysOf(std::size_t n, bool transit)
{
    return transit ? 2 * (n >= 2 ? n - 2 : 0) : n - (n != 0);
}

// Looks into a KeyIndex for key after key, its layout held in registers
// between them (see KeyLook): taken again once a key is added.
struct PlaceLook {
    const KeyIndex::Slot *slots;
    std::size_t mask;
    unsigned shift;
    std::uint64_t multiplier;

    explicit PlaceLook(const KeyIndex &index) { take(index); }
    void take(const KeyIndex &index)
    {
        slots = index.slots.data();
        mask = index.slots.size() - 1;
        shift = index.shift;
        multiplier = slotMultiplier;
    }
    std::uint32_t placeOf(KeyIndex &index, std::uint64_t key)
    {
        if (__builtin_expect(key != noLink, 1))
            for (std::size_t i = static_cast<std::size_t>((key * multiplier) >> shift); slots[i].key != noLink;
                 i = (i + 1) & mask)
                if (slots[i].key == key)
                    return slots[i].place;
        const std::uint32_t place = newPlace(index, key);
        take(index);
        return place;
    }
};

// Makes H hold the path of N ASNs (HeldPath::most at most) whose ASN E
// places before its last is PATH[N - 1 - E], its last SAME ASNs those of
// the path H held: their keys are in place, and those of the rest are
// looked up in INDEX.
[[gnu::always_inline]] inline void hold(HeldPath &h, KeyIndex &index, bool transit, const std::int64_t *path,
                                        std::size_t n, std::size_t same)
{
    h.n = n;
    h.index = &index;
    std::int64_t *asns = h.asns;
    std::uint32_t *places = h.places;
    PlaceLook look(index);
    if (!transit) {
        // Link E, of ASNs E + 1 and E: in place if both are in common. One
        // pass over the path's own ASNs, writing each and its link with
        // the one before, then the link into the tail.
        const std::size_t own = n - same;
        if (own != 0)
            asns[n - 1] = path[0];
        for (std::size_t k = 1; k < own; ++k) {
            asns[n - 1 - k] = path[k];
            places[n - 1 - k] = look.placeOf(index, linkKey(static_cast<ASN>(path[k - 1]), static_cast<ASN>(path[k])));
        }
        if (same != 0 && own != 0)
            places[same - 1] = look.placeOf(index, linkKey(static_cast<ASN>(asns[same]), static_cast<ASN>(asns[same - 1])));
        return;
    }
    for (std::size_t e = same; e < n; ++e)
        asns[e] = path[n - 1 - e];
    // ASN E with the one before it and the one after: in place if all
    // three are in common.
    auto key = [](std::int64_t a, std::int64_t b) {
        return std::uint64_t(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
    };
    for (std::size_t e = std::max<std::size_t>(1, same != 0 ? same - 1 : 0); e + 1 < n; ++e) {
        places[2 * e - 2] = look.placeOf(index, key(asns[e], asns[e + 1]));
        places[2 * e - 1] = look.placeOf(index, key(asns[e], asns[e - 1]));
    }
}

// The bits of BITS, made room in for places below HOLDS.
[[gnu::always_inline]] inline std::uint64_t *markRoom(std::vector<std::uint64_t> &bits, std::size_t holds)
{
    if (__builtin_expect(bits.size() * 64 < holds, 0))
        bits.resize(std::max((holds + 63) / 64, 2 * bits.size()));
    return bits.data();
}

// Sets the bit of each of the KEYS places PLACES[0..KEYS) in BITS, made as
// long as the index of HOLDS keys needs.
[[gnu::always_inline]] inline void markPlaces(std::vector<std::uint64_t> &bits, std::size_t holds,
                                              const std::uint32_t *places, std::size_t keys)
{
    std::uint64_t *b = markRoom(bits, holds);
    for (std::size_t k = 0; k != keys; ++k)
        b[places[k] / 64] |= std::uint64_t(1) << (places[k] % 64);
}

// Notes that PEER saw link after link of LINKS, each by its place in their
// index: addPeerAt, with the links' layout held in registers between them.
struct PeerMarks {
    PeerLinks &links;
    const std::uint32_t peer;
    const std::size_t k;
    const std::uint32_t *counts;
    std::size_t size;

    PeerMarks(PeerLinks &l, std::uint32_t p) : links(l), peer(p), k(l.k), counts(l.peers.data()), size(l.peers.size()) {}
    [[gnu::always_inline]] void add(std::uint32_t place)
    {
        const std::size_t at = std::size_t(place) * (k + 1);
        // K smaller ones saw it, or it is the largest of those that did:
        // the common cases, once a link is known.
        if (at < size && (counts[at] == k ? peer >= counts[at + k] : counts[at] != 0 && counts[at + counts[at]] == peer))
            return;
        insertPeer(links, at, peer);
        counts = links.peers.data();
        size = links.peers.size();
    }
};

// Notes that PEER saw the link at each of the KEYS places PLACES[0..KEYS)
// of LINKS' index.
[[gnu::always_inline]] inline void addPeerAtAll(PeerLinks &links, const std::uint32_t *places, std::size_t keys,
                                                std::uint32_t peer)
{
    PeerMarks marks(links, peer);
    for (std::size_t i = 0; i != keys; ++i)
        marks.add(places[i]);
}

// Notes the KEYS keys at PLACES[0..KEYS) of a path of routes of the
// families IPV4 and IPV6, for the session of the routes that follow
// (--full-feed) or their peer AS. PATH[0..N) is the path, read only for
// routes of both families with --each-family and --min-peers.
[[gnu::always_inline]] inline void notePlaces(Feed &f, const std::uint32_t *places, std::size_t keys, bool ipv4,
                                              bool ipv6, const std::int64_t *path, std::size_t n)
{
    if (f.fullFeed) {
        SessionLinks *s = f.current;
        if (s == nullptr)
            return;
        s->routes |= unsigned(ipv4) | unsigned(ipv6) << 1;
        if (ipv4)
            markPlaces(s->bits[0], f.keys.keys.size(), places, keys);
        if (ipv6)
            markPlaces(s->bits[1], f.keys.keys.size(), places, keys);
        return;
    }
    addPeerAtAll(f.peerLinks[!ipv4 && f.eachFamily], places, keys, f.peerAS);
    if (ipv4 && ipv6 && f.eachFamily) // each family's links apart: the other's in its own index
        notePeerPath(f.peerLinks[1], path, n, f.peerAS);
}

// hold for links, calling MARK(place) for each link of the path but those
// it begins with as the route before of its session did: SP, the head of
// that route (null for none), whose links were noted. The path is of SIZE
// ASNs, its last SAME those of the path H held; HEAD holds its first, its
// own up to the first of those (which it holds too). Links of two of its
// own ASNs, and the one into the ASNs in common, are looked up unless SP
// has them; SP becomes the head.
template <class Mark>
[[gnu::always_inline]] inline void holdLinks(HeldPath &h, KeyIndex &index, SessionPath *sp, const std::int64_t *head,
                                             std::size_t size, std::size_t same, Mark mark)
{
    std::int64_t *asns = h.asns;
    std::uint32_t *places = h.places; // link I, of ASNs I - 1 and I, at SIZE - 1 - I
    const std::size_t own = size - same;
    const std::size_t count = own + (same != 0); // HEAD's ASNs
    const std::size_t links = count - (count != 0); // links 1 to LINKS are HEAD's
    for (std::size_t i = 0; i != own; ++i)
        asns[size - 1 - i] = head[i];
    h.n = size;
    h.index = &index;
    std::size_t i = 1;
    if (sp != nullptr) {
        std::size_t front = 0;
        if (sp->index == &index) {
            const std::size_t most = std::min(count, sp->n);
            while (front < most && head[front] == sp->asns[front])
                ++front;
        } else {
            sp->index = &index;
        }
        if (__builtin_expect(sp->asns.size() < HeldPath::most, 0)) {
            sp->asns.resize(HeldPath::most);
            sp->places.resize(HeldPath::most);
        }
        const std::uint32_t *had = sp->places.data();
        for (; i < front; ++i)
            places[size - 1 - i] = had[i];
        std::int64_t *hasASNs = sp->asns.data();
        for (std::size_t k = front; k < count; ++k)
            hasASNs[k] = head[k];
        sp->n = count;
        if (i <= links) {
            std::uint32_t *has = sp->places.data();
            PlaceLook look(index);
            for (; i <= links; ++i) {
                const std::uint32_t place = look.placeOf(index, linkKey(static_cast<ASN>(head[i - 1]), static_cast<ASN>(head[i])));
                places[size - 1 - i] = place;
                has[i] = place;
                mark(place);
            }
        }
    } else if (i <= links) {
        PlaceLook look(index);
        for (; i <= links; ++i) {
            const std::uint32_t place = look.placeOf(index, linkKey(static_cast<ASN>(head[i - 1]), static_cast<ASN>(head[i])));
            places[size - 1 - i] = place;
            mark(place);
        }
    }
    // The links in place, the ASNs in common's.
    for (std::size_t e = 0; e + 1 < same; ++e)
        mark(places[e]);
}

// holdLinks for a head (see sink.h): HEAD[0..N), its last ASN the one
// before the last TAIL that H holds. First the ASNs it begins with as SP
// does, whose links SP has and were noted; then the rest of the head, each
// link looked up and put in SP; then every link from the first not noted
// on noted, from its place in H.
template <class Mark>
[[gnu::always_inline]] inline void takeHeadLinks(HeldPath &h, KeyIndex &index, SessionPath &sp, const std::int64_t *head,
                                                 std::size_t n, std::size_t tail, Mark &mark)
{
    const std::size_t size = n + tail;
    std::int64_t *asns = h.asns + size - 1;      // ASN I of the path at -I
    std::uint32_t *places = h.places + size - 1; // link I, of ASNs I - 1 and I, at -I
    h.n = size;
    if (__builtin_expect(sp.index != &index, 0)) {
        if (sp.asns.size() < HeldPath::most) {
            sp.asns.resize(HeldPath::most);
            sp.places.resize(HeldPath::most);
        }
        sp.index = &index;
        sp.n = 0;
    }
    std::int64_t *spASNs = sp.asns.data();
    std::uint32_t *spPlaces = sp.places.data();
    const std::size_t most = std::min(n, sp.n);
    // (The head's last ASN is H's already: writing it changes nothing.)
    asns[0] = head[0];
    std::size_t i = 1;
    if (most != 0 && head[0] == spASNs[0])
        for (; i < most && head[i] == spASNs[i]; ++i) {
            asns[-std::ptrdiff_t(i)] = head[i];
            places[-std::ptrdiff_t(i)] = spPlaces[i];
        }
    else
        spASNs[0] = head[0];
    const std::size_t front = i; // links from FRONT on are to be noted
    if (i < n) {
        PlaceLook look(index);
        for (; i < n; ++i) {
            const std::int64_t as = head[i];
            asns[-std::ptrdiff_t(i)] = as;
            spASNs[i] = as;
            const std::uint32_t place = look.placeOf(index, linkKey(static_cast<ASN>(head[i - 1]), static_cast<ASN>(as)));
            places[-std::ptrdiff_t(i)] = place;
            spPlaces[i] = place;
        }
    }
    sp.n = n;
    for (const std::uint32_t *p = h.places, *end = places - front + 1; p < end; ++p)
        mark(*p);
}

// Holds the path of SIZE ASNs in H, as hold does, and notes its keys as
// notePlaces does. HEAD holds its first ASNs, its own up to its last SAME,
// those of the path H held. (A head's routes are of one family:
// notePlaces reads no path for them.)
inline void holdAndNote(Feed &f, HeldPath &h, const std::int64_t *head, std::size_t size, std::size_t same, bool ipv4,
                        bool ipv6)
{
    KeyIndex &index = indexFor(f, ipv4);
    if (h.index != &index)
        same = 0; // (only for a whole path: a head's tail is in H)
    hold(h, index, f.transit, head, size, same);
    notePlaces(f, h.places, keysOf(size, f.transit), ipv4, ipv6, head, size);
}

} // namespace

namespace {

// FeedTaker::take for a path that the common way does not take: transit,
// routes of both families, a path too long to hold (N > HeldPath::most).
[[gnu::noinline]] void takeAnyPath(Feed &f, FeedInput &in, const std::int64_t *asns, std::size_t n, bool ipv4,
                                   bool ipv6)
{
    HeldPath &h = *in.last;
    if (n > HeldPath::most) {
        // Too long to hold: its keys looked up one by one.
        KeyIndex &index = indexFor(f, ipv4);
        std::vector<std::uint32_t> places;
        forEachPathKey(asns, n, f.transit, [&](std::uint64_t key) { places.push_back(placeOf(index, key)); });
        notePlaces(f, places.data(), places.size(), ipv4, ipv6, asns, n);
        h.n = 0;
        h.index = nullptr;
        return;
    }
    std::size_t same = 0;
    while (same < n && same < h.n && asns[n - 1 - same] == h.asns[same])
        ++same;
    holdAndNote(f, h, asns, n, same, ipv4, ipv6);
}

// FeedTaker::takeHead for a head that the common way does not take:
// transit, or with --full-feed a route of no session.
[[gnu::noinline]] void takeAnyHead(Feed &f, FeedInput &in, const std::int64_t *asns, std::size_t n, std::size_t tail,
                                   bool ipv4, bool ipv6)
{
    HeldPath &h = *in.shared;
    // The shared path's last TAIL ASNs, and the head's last before them;
    // for transit, the one before that too.
    const std::size_t size = n + tail;
    std::size_t same = std::min(tail + 1, h.n);
    if (f.transit && same < size && same < h.n && asns[size - 1 - same] == h.asns[same])
        ++same;
    holdAndNote(f, h, asns, size, same, ipv4, ipv6);
}

// The path of the session of the routes that follow, in IN: none (a
// scratch one, never begun as) where records name their peers.
inline SessionPath &sessionPath(FeedInput &in, bool ipv6)
{
    if (__builtin_expect(in.current != nullptr, 1))
        return in.current->path[ipv6];
    in.noSession.n = 0;
    return in.noSession;
}

} // namespace

template <bool full>
void FeedTaker<full>::take(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) const
{
    Feed &f = *feed;
    FeedInput &in = *input;
    in.headLast = false;
    if (__builtin_expect(f.transit || ipv4 == ipv6 || n > HeldPath::most || (full && f.current == nullptr), 0))
        return takeAnyPath(f, in, asns, n, ipv4, ipv6);
    HeldPath &h = *in.last;
    KeyIndex &index = full ? f.keys : f.peerLinks[!ipv4 && f.eachFamily].index;
    // The ASNs it ends with that the path taken last ends with.
    std::size_t same = 0;
    if (h.index == &index)
        while (same < n && same < h.n && asns[n - 1 - same] == h.asns[same])
            ++same;
    const unsigned families = ipv4 ? fullIPv4 : fullIPv6;
    if constexpr (full) {
        SessionLinks *s = f.current;
        s->routes |= families;
        std::uint64_t *b = markRoom(s->bits[ipv6], f.keys.keys.size() + n);
        holdLinks(h, index, &sessionPath(in, ipv6), asns, n, same,
                  [b](std::uint32_t place) { b[place / 64] |= std::uint64_t(1) << (place % 64); });
    } else {
        PeerMarks marks(f.peerLinks[!ipv4 && f.eachFamily], f.peerAS);
        holdLinks(h, index, &sessionPath(in, ipv6), asns, n, same, [&marks](std::uint32_t place) { marks.add(place); });
    }
}

template <bool full>
void FeedTaker<full>::takeHead(const std::int64_t *asns, std::size_t n, std::size_t tail, bool ipv4, bool ipv6) const
{
    Feed &f = *feed;
    FeedInput &in = *input;
    in.headLast = true;
    // (A RIB record's routes are of one family.)
    if (__builtin_expect(f.transit || (full && f.current == nullptr), 0))
        return takeAnyHead(f, in, asns, n, tail, ipv4, ipv6);
    HeldPath &h = *in.shared;
    KeyIndex &index = full ? f.keys : f.peerLinks[!ipv4 && f.eachFamily].index;
    const unsigned families = ipv4 ? fullIPv4 : fullIPv6;
    if constexpr (full) {
        SessionLinks *s = f.current;
        s->routes |= families;
        std::uint64_t *b = markRoom(s->bits[ipv6], f.keys.keys.size() + n);
        auto mark = [b](std::uint32_t place) { b[place / 64] |= std::uint64_t(1) << (place % 64); };
        takeHeadLinks(h, index, sessionPath(in, ipv6), asns, n, tail, mark);
    } else {
        PeerMarks marks(f.peerLinks[!ipv4 && f.eachFamily], f.peerAS);
        auto mark = [&marks](std::uint32_t place) { marks.add(place); };
        takeHeadLinks(h, index, sessionPath(in, ipv6), asns, n, tail, mark);
    }
}

template struct FeedTaker<true>;
template struct FeedTaker<false>;

namespace {

// Adds to INTO each bit set in BITS.
void addBits(std::vector<std::uint64_t> &into, const std::vector<std::uint64_t> &bits)
{
    if (into.size() < bits.size())
        into.resize(bits.size());
    for (std::size_t w = 0; w != bits.size(); ++w)
        into[w] |= bits[w];
}

// Calls TAKE(place) for each bit set in BITS.
template <class Take>
void forEachBit(const std::vector<std::uint64_t> &bits, Take take)
{
    for (std::size_t w = 0; w != bits.size(); ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            take(64 * w + static_cast<std::size_t>(__builtin_ctzll(word)));
}

} // namespace

bool endFeedInput(Feed &f, LinkSet &ipv6Links, std::uint64_t &sessions4, std::uint64_t &sessions6)
{
    sessions4 = sessions6 = 0;
    if (!f.fullFeed)
        return true;
    const bool judged = f.ribs.records != 0;
    if (judged) {
        const auto full = fullFeeds(f.ribs, f.share);
        // The keys of the full-feed sessions, of one part at a time (both
        // families, or with --each-family each apart), where they go: the
        // table, or IPv6's apart; those of every session at once, or with
        // --min-peers each with the session's peer AS.
        const std::vector<std::uint64_t> &keys = f.keys.keys;
        std::vector<std::uint64_t> taken;
        std::vector<std::uint32_t> placeIn; // with --min-peers, each key's place among the links with peers, + 1
        for (int to = 0; to != 1 + f.eachFamily; ++to) {
            taken.clear();
            placeIn.assign(f.minPeers != 0 ? keys.size() : 0, 0);
            PeerLinks &links = f.peerLinks[to];
            for (std::size_t place = 0; place != f.sessions.size(); ++place) {
                const SessionKey &key = f.sessionKeys[place];
                const SessionLinks &s = f.sessions[place];
                const auto it = full.find(key);
                const unsigned families = it != full.end() ? it->second & s.routes : 0;
                for (int i = 0; i != 2; ++i) {
                    if ((families >> i & 1) == 0 || (i == 1 && f.eachFamily) != to)
                        continue;
                    ++(i == 0 ? sessions4 : sessions6);
                    if (f.minPeers == 0) {
                        addBits(taken, s.bits[i]);
                        continue;
                    }
                    forEachBit(s.bits[i], [&](std::size_t k) {
                        if (placeIn[k] == 0)
                            placeIn[k] = placeOf(links.index, keys[k]) + 1;
                        addPeerAt(links, placeIn[k] - 1, key.as);
                    });
                }
            }
            forEachBit(taken, [&](std::size_t k) {
                const ASN a = static_cast<ASN>(static_cast<std::uint32_t>(keys[k] >> 32)),
                          b = static_cast<ASN>(static_cast<std::uint32_t>(keys[k]));
                if (to == 1)
                    ipv6Links.keys.insert(keys[k]);
                else if (f.transit)
                    insertNeighbor(a, b);
                else
                    recordLink(a, b);
            });
        }
    }
    f.ribs = RibPrefixes{};
    f.keys = KeyIndex{};
    f.sessionPlaces.clear();
    f.sessionKeys.clear();
    f.sessions.clear();
    f.current = f.lastEntryLinks = nullptr;
    return judged;
}
