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

// The place of KEY in INDEX, given it now if it had none.
std::uint32_t placeOf(KeyIndex &index, std::uint64_t key);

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
// neighbour) that its paths held, and its path noted last, which a RIB
// repeats prefix after prefix. Memory follows sessions times links, an
// eighth of a byte each.
struct SessionLinks {
    std::vector<std::uint64_t> bits[2]; // IPv4, IPv6
    std::vector<std::int64_t> last;
    unsigned lastFamilies = 0;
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

// The taker of an input's paths under --full-feed or --min-peers: it is
// told the session of the routes that follow, and the RIB entries.
struct FeedTaker {
    static constexpr bool wantsSession = true;
    Feed *feed;

    void session(std::uint32_t as, const PeerAddress &address) const;
    void ribRecord() const { feed->ribs.record(); }
    void ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6) const;
    // A text line: counted if it is a RIB entry.
    void ribText(std::string_view line) const;
    void take(const std::int64_t *asns, std::size_t n, bool ipv4, bool ipv6) const;
    void done() const {}
};

// Once an input is read: the links of its full-feed sessions to where they
// go (the table, IPV6LINKS for IPv6 with --each-family, or the peer links
// of --min-peers), and its sessions forgotten. Sets SESSIONS4 and
// SESSIONS6 to how many sessions were taken in each family. False if the
// input held no RIB record, where --full-feed judges nothing.
bool endFeedInput(Feed &feed, LinkSet &ipv6Links, std::uint64_t &sessions4, std::uint64_t &sessions6);

#endif
