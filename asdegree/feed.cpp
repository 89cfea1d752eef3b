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

std::uint32_t placeOf(KeyIndex &index, std::uint64_t key)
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

void addPeer(PeerLinks &links, std::uint64_t key, std::uint32_t peer)
{
    const std::size_t k = links.k;
    const std::size_t at = std::size_t(placeOf(links.index, key)) * (k + 1);
    if (at == links.peers.size())
        links.peers.resize(at + 1 + k);
    std::uint32_t *const count = &links.peers[at], *const list = count + 1;
    if (*count == k && peer >= list[k - 1])
        return; // K smaller ones saw it: the common case, once a link is known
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

void FeedTaker::ribText(std::string_view line) const
{
    if (feed->fullFeed)
        feed->ribs.line(line);
}

namespace {

// The session of peer AS at ADDRESS in F, made if new.
SessionLinks &sessionOf(Feed &f, std::uint32_t as, const PeerAddress &address)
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

} // namespace

void FeedTaker::session(std::uint32_t as, const PeerAddress &address) const
{
    Feed &f = *feed;
    f.peerAS = as;
    if (!f.fullFeed)
        return;
    // A RIB entry tells its session first: one lookup for both.
    if (f.lastEntryLinks != nullptr && f.lastEntry == SessionKey{as, address})
        f.current = f.lastEntryLinks;
    else
        f.current = &sessionOf(f, as, address);
}

void FeedTaker::ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6) const
{
    Feed &f = *feed;
    if (!f.fullFeed)
        return;
    SessionLinks &s = sessionOf(f, as, address);
    f.lastEntry = SessionKey{as, address};
    f.lastEntryLinks = &s;
    f.ribs.entry(*s.prefixes, ipv6);
}

namespace {

// Sets the bit of each key of the path ASNS[0..N) in BITS (see
// forEachPathKey).
void noteKeys(KeyIndex &keys, std::vector<std::uint64_t> &bits, const std::int64_t *asns, std::size_t n,
              bool transit)
{
    forEachPathKey(asns, n, transit, [&](std::uint64_t key) {
        const std::uint32_t place = placeOf(keys, key);
        if (place / 64 >= bits.size())
            bits.resize(std::max<std::size_t>(place / 64 + 1, 2 * bits.size()));
        bits[place / 64] |= std::uint64_t(1) << (place % 64);
    });
}

} // namespace

void FeedTaker::take(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) const
{
    Feed &f = *feed;
    if (f.fullFeed) {
        if (f.current == nullptr)
            return;
        SessionLinks &s = *f.current;
        const unsigned families = unsigned(ipv4) | unsigned(ipv6) << 1;
        s.routes |= families;
        // A RIB gives a session the same path for prefix after prefix.
        if (families == s.lastFamilies && s.last.size() == n && std::equal(asns, asns + n, s.last.begin()))
            return;
        s.last.assign(asns, asns + n);
        s.lastFamilies = families;
        if (ipv4)
            noteKeys(f.keys, s.bits[0], asns, n, f.transit);
        if (ipv6)
            noteKeys(f.keys, s.bits[1], asns, n, f.transit);
        return;
    }
    if (ipv4)
        notePeerPath(f.peerLinks[0], asns, n, f.peerAS);
    if (ipv6 && (f.eachFamily || !ipv4))
        notePeerPath(f.peerLinks[f.eachFamily ? 1 : 0], asns, n, f.peerAS);
}

bool endFeedInput(Feed &f, LinkSet &ipv6Links, std::uint64_t &sessions4, std::uint64_t &sessions6)
{
    sessions4 = sessions6 = 0;
    if (!f.fullFeed)
        return true;
    const bool judged = f.ribs.records != 0;
    if (judged) {
        const auto full = fullFeeds(f.ribs, f.share);
        for (std::size_t place = 0; place != f.sessions.size(); ++place) {
            const SessionKey &key = f.sessionKeys[place];
            const SessionLinks &s = f.sessions[place];
            const auto it = full.find(key);
            const unsigned families = it != full.end() ? it->second & s.routes : 0;
            for (int i = 0; i != 2; ++i) {
                if ((families >> i & 1) == 0)
                    continue;
                ++(i == 0 ? sessions4 : sessions6);
                // Each key of the session, in this family, where it goes.
                const std::vector<std::uint64_t> &bits = s.bits[i];
                for (std::size_t w = 0; w != bits.size(); ++w)
                    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                        const std::uint64_t k = f.keys.keys[64 * w + __builtin_ctzll(word)];
                        const ASN a = static_cast<ASN>(static_cast<std::uint32_t>(k >> 32)),
                                  b = static_cast<ASN>(static_cast<std::uint32_t>(k));
                        if (f.minPeers != 0)
                            addPeer(f.peerLinks[i == 1 && f.eachFamily], k, key.as);
                        else if (i == 1 && f.eachFamily)
                            ipv6Links.keys.insert(k);
                        else if (f.transit)
                            insertNeighbor(a, b);
                        else
                            recordLink(a, b);
                    }
            }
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
