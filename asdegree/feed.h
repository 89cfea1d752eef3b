// What a topology to publish keeps beside the table: with --full-feed, the
// links of each session of an input until the input shows which sessions
// gave a full table; with --min-peers, each link with the peer ASes whose
// paths held it, up to K of them, so that a link seen by too few peers is
// never ranked and reports over many inputs still merge exactly.
#ifndef FEED_H
#define FEED_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adjacency.h"
#include "ranker.h"
#include "sessions.h"
#include "sink.h"

// Keys, each given a place, 0, 1, 2... in order of first sight: open
// addressing with linear probing, at most three quarters full, the slot
// picked by multiply-shift (see KeySet), so that a table's links fit in a
// core's cache and no input can pile its keys into one run of slots.
struct KeyIndex {
    struct Slot {
        std::uint64_t key = noLink;
        std::uint32_t place = 0;
    };
    std::vector<Slot> slots = std::vector<Slot>(1024);
    unsigned shift = 64 - 10;
    std::vector<std::uint64_t> keys; // by place
    bool holdsNoLink = false;        // the one key that marks a free slot, kept aside
    std::uint32_t noLinkPlace = 0;
};

// placeOf for a KEY that INDEX lacks, or noLink.
std::uint32_t newPlace(KeyIndex &index, std::uint64_t key);

// The place of KEY in INDEX, given it now if it had none.
inline std::uint32_t placeOf(KeyIndex &index, std::uint64_t key)
{
    if (__builtin_expect(key != noLink, 1)) {
        const KeyIndex::Slot *slots = index.slots.data();
        const std::size_t mask = index.slots.size() - 1;
        for (std::size_t i = firstSlot(key, index.shift); slots[i].key != noLink; i = (i + 1) & mask)
            if (slots[i].key == key)
                return slots[i].place;
    }
    return newPlace(index, key);
}

// Each link with the K smallest peer ASes whose paths held it (fewer if
// fewer did): the K smallest of a union are the K smallest of the K
// smallest of each part, so that counts merge exactly, in any order.
// Memory follows links times K, not routes.
struct PeerLinks {
    std::size_t k = 0;
    KeyIndex index; // the links, by key (see linkKey)
    std::vector<std::uint32_t> peers; // for each link by place, how many peers, then K places, the peers sorted
};

// Notes that PEER saw the link of KEY (see linkKey) in LINKS.
void addPeer(PeerLinks &links, std::uint64_t key, std::uint32_t peer);

// addPeerAt for a link that PEER may be among the K smallest peers of: at
// AT in LINKS.peers, which may not be that long yet.
void insertPeer(PeerLinks &links, std::size_t at, std::uint32_t peer);

// Notes that PEER saw the link at PLACE of LINKS' index.
inline void addPeerAt(PeerLinks &links, std::uint32_t place, std::uint32_t peer)
{
    const std::size_t at = std::size_t(place) * (links.k + 1);
    // K smaller ones saw it: the common case, once a link is known.
    if (at < links.peers.size() && links.peers[at] == links.k && peer >= links.peers[at + links.k])
        return;
    insertPeer(links, at, peer);
}

// Notes that PEER saw every link of the path ASNS[0..N).
void notePeerPath(PeerLinks &links, const std::int64_t *asns, std::size_t n, std::uint32_t peer);

// Records in the table each link of LINKS that K peers or more saw.
void recordSeenLinks(const PeerLinks &links);

// Appends to OUT every link of LINKS, "A B @P1,P2" (A <= B, the peers
// that saw it ascending, K at most), sorted by A and then B: path lines
// that asdegree --min-peers reads back. A link with K peers is marked
// "+" after them ("A B @P1,P2+"): its peers were cut at K, and a larger K
// cannot be counted from it.
void appendPeerLinks(std::string &out, const PeerLinks &links);

// What the path line [BEGIN, END) with the peers that saw it ("A B
// @P1,P2", as appendPeerLinks writes) gives LINKS: Taken; None if it has
// no "@" part; Wrong if the line is no such line. CUT_AT is the K its
// peers were cut at ("+" after them), 0 if they were not.
enum class PeerLine { Taken, None, Wrong };
PeerLine readPeerLine(const char *begin, const char *end, PeerLinks &links, std::vector<std::int64_t> &path,
                      const AssignedASNs *assigned, bool sanitize, std::uint64_t &unassigned, std::size_t &cutAt);

// What one session of an input gave: for each family, a bit for each key
// of the input's index (a link, or with --transit an AS and a transit
// neighbour) that its paths held. Memory follows sessions times links, an
// eighth of a byte each.
struct SessionLinks {
    std::vector<std::uint64_t> bits[2]; // IPv4, IPv6
    unsigned routes = 0; // the families it gave routes of (fullIPv4, fullIPv6)
    RibPrefixes::Count *prefixes = nullptr; // its count in the input's RIB records
};

// What --full-feed and --min-peers keep: the sessions of the input being
// read, and the links with their peers over every input.
struct Feed {
    bool fullFeed = false;
    FeedShare share;
    std::size_t minPeers = 0; // K; 0 without --min-peers
    bool transit = false;
    bool eachFamily = false;

    // The input being read.
    RibPrefixes ribs;
    KeyIndex keys; // the keys its sessions' paths held
    std::unordered_map<SessionKey, std::uint32_t, SessionKeyHash> sessionPlaces;
    std::vector<SessionKey> sessionKeys; // by place
    std::deque<SessionLinks> sessions;   // by place (where CURRENT points stays)
    SessionLinks *current = nullptr;     // the session of the routes that follow
    SessionKey lastEntry{};              // the session of the RIB entry told last
    SessionLinks *lastEntryLinks = nullptr;
    std::uint32_t peerAS = 0;

    PeerLinks peerLinks[2]; // with --min-peers: IPv4, and IPv6 with --each-family
};

// A path as a FeedTaker holds it, from its end back: ASNS[E] its ASN E
// places before the last; PLACES[E] the place in INDEX of the key of its
// link of ASNs E + 1 and E from the end or, for transit, PLACES[2E - 2]
// and PLACES[2E - 1] those of ASN E (1 to N - 2 from the end) with the
// ASN before it and the one after (see forEachPathKey). A path that ends
// as the one held does, as the paths to one prefix do, has the places of
// the keys of that tail in their slots already: only those of its own are
// looked up and written. A path of more than MOST ASNs is not held; a
// record's shared path never has more (see handSharedPath).
struct HeldPath {
    static constexpr std::size_t most = 64;
    std::int64_t asns[most];
    std::uint32_t places[2 * most];
    std::size_t n = 0;
    const KeyIndex *index = nullptr; // null for none
};

// The head of the path a session's route gave last in a family (or the
// path, if it was handed on whole), from its first ASN on, with the places
// in INDEX of its links (PLACES[I], of ASNs I - 1 and I), noted for the
// session in that family. A session's routes mostly begin alike, from its
// peer up, and often run alike all the way: the links a route shares with
// the one before from its first ASN on are noted already.
struct SessionPath {
    std::vector<std::int64_t> asns;
    std::vector<std::uint32_t> places;
    std::size_t n = 0;
    const KeyIndex *index = nullptr; // null for none
};

// What a FeedTaker knows of the session at an index of a peer table: its
// session links once found (--full-feed), and its path in each family.
struct PeerSession {
    SessionLinks *links = nullptr;
    SessionPath path[2]; // IPv4, IPv6
};

// What a FeedTaker keeps while one input is read: the path taken last
// whole, and the record's shared path (see sink.h), which a head becomes
// in its place; the sessions of the peer table told last, by their index
// there, and the one of the routes that follow (null where records name
// their peers themselves). Not to be copied: it points into itself.
struct FeedInput {
    HeldPath held[2];
    HeldPath *last = &held[0], *shared = &held[1];
    bool headLast = false; // the path taken last was a head, held in SHARED
    std::vector<PeerSession> peers;
    std::uint32_t peersTable = 0; // that table's number (see PeerRef)
    PeerSession *current = nullptr;
    SessionPath noSession; // for the routes of records that name their peers

    FeedInput() = default;
    FeedInput(const FeedInput &) = delete;
    FeedInput &operator=(const FeedInput &) = delete;
};

// The session of peer AS at ADDRESS in F, made if new.
SessionLinks &sessionFound(Feed &f, std::uint32_t as, const PeerAddress &address);

// What IN knows of the session of PEER, not noPeerRef, made if new.
PeerSession &newPeerSession(FeedInput &in, PeerRef peer);
inline PeerSession &peerSession(FeedInput &in, PeerRef peer)
{
    const std::uint32_t index = static_cast<std::uint32_t>(peer);
    if (__builtin_expect(static_cast<std::uint32_t>(peer >> 32) != in.peersTable || index >= in.peers.size(), 0))
        return newPeerSession(in, peer);
    return in.peers[index];
}

// The session links of S, found in F as peer AS at ADDRESS once.
inline SessionLinks &linksOf(Feed &f, PeerSession &s, std::uint32_t as, const PeerAddress &address)
{
    if (__builtin_expect(s.links == nullptr, 0))
        s.links = &sessionFound(f, as, address);
    return *s.links;
}

// The taker of an input's paths under --full-feed (FULL) or --min-peers
// alone: it is told the session of the routes that follow, and the RIB
// entries. It takes the heads of a RIB record's paths (see sink.h): a
// route's links that its session's route before began with, or that the
// record's shared path ends with, are not looked up again, and the first
// were noted already.
template <bool full>
struct FeedTaker {
    static constexpr bool wantsSession = true;
    static constexpr bool countsTails = true;
    Feed *feed;
    FeedInput *input; // made for each input: its places are those of the input's index

    void session(std::uint32_t as, const PeerAddress &address, PeerRef peer = noPeerRef) const
    {
        Feed &f = *feed;
        FeedInput &in = *input;
        f.peerAS = as;
        in.current = peer != noPeerRef ? &peerSession(in, peer) : nullptr;
        if constexpr (full) {
            if (in.current != nullptr)
                f.current = &linksOf(f, *in.current, as, address);
            else if (f.lastEntryLinks != nullptr && f.lastEntry == SessionKey{as, address})
                f.current = f.lastEntryLinks; // a RIB entry tells its session first: one lookup for both
            else
                f.current = &sessionFound(f, as, address);
        }
    }
    void ribRecord() const
    {
        if constexpr (full)
            feed->ribs.record();
    }
    void ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6, PeerRef peer = noPeerRef) const
    {
        if constexpr (full) {
            Feed &f = *feed;
            SessionLinks *s;
            if (peer != noPeerRef) {
                s = &linksOf(f, peerSession(*input, peer), as, address);
            } else {
                s = &sessionFound(f, as, address);
                f.lastEntry = SessionKey{as, address};
                f.lastEntryLinks = s;
            }
            f.ribs.entry(*s->prefixes, ipv6);
        }
    }
    // A text line: counted if it is a RIB entry.
    void ribText(std::string_view line) const
    {
        if constexpr (full)
            feed->ribs.line(line);
    }
    void take(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) const;
    bool takesHeads() const { return true; }
    std::size_t sharedInHead() const { return feed->transit ? 2 : 1; }
    void takeHead(const std::int64_t *asns, std::size_t n, std::size_t tail, bool ipv4, bool ipv6) const;
    void keepShared() const
    {
        FeedInput &in = *input;
        if (!in.headLast)
            std::swap(in.last, in.shared); // the last path's slots become the shared path's
    }
    void done() const {}
};

// Once an input is read: the links of its full-feed sessions to where they
// go (the table, IPV6LINKS for IPv6 with --each-family, or the peer links
// of --min-peers), and its sessions forgotten. Sets SESSIONS4 and
// SESSIONS6 to how many sessions were taken in each family. False if the
// input held no RIB record, where --full-feed judges nothing.
bool endFeedInput(Feed &feed, LinkSet &ipv6Links, std::uint64_t &sessions4, std::uint64_t &sessions6);

#endif
