// What a topology to publish keeps beside the table: with --full-feed, the
// links of each session of an input until the input shows which sessions
// gave a full table; with --min-peers, each link with the peer ASes whose
// paths held it, up to K of them, so that a link seen by too few peers is
// never ranked and reports over many inputs still merge exactly.
#ifndef FEED_H
#define FEED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ranker.h"
#include "sessions.h"

// Each link with the K smallest peer ASes whose paths held it (fewer if
// fewer did): the K smallest of a union are the K smallest of the K
// smallest of each part, so that counts merge exactly, in any order.
// Memory follows links times K, not routes.
struct PeerLinks {
    std::size_t k = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> at; // a link's key: where its peers begin in PEERS
    std::vector<std::uint32_t> peers; // for each link, how many peers, then K places, the peers sorted
};

// Notes that PEER saw the link of KEY (see linkKey) in LINKS.
void addPeer(PeerLinks &links, std::uint64_t key, std::uint32_t peer);

// Notes that PEER saw every link of the path ASNS[0..N).
void notePeerPath(PeerLinks &links, const std::int64_t *asns, std::size_t n, std::uint32_t peer);

// Records in the table each link of LINKS that K peers or more saw.
void recordSeenLinks(const PeerLinks &links);

// Appends to OUT every link of LINKS, "A B @P1,P2" (A <= B, the peers
// that saw it ascending, K at most), sorted by A and then B: path lines
// that asdegree --min-peers reads back.
void appendPeerLinks(std::string &out, const PeerLinks &links);

// What the path line [BEGIN, END) with the peers that saw it ("A B
// @P1,P2", as appendPeerLinks writes) gives LINKS: Taken; None if it has
// no "@" part; Wrong if the line is no such line.
enum class PeerLine { Taken, None, Wrong };
PeerLine readPeerLine(const char *begin, const char *end, PeerLinks &links, std::vector<std::int64_t> &path,
                      const AssignedASNs *assigned, bool sanitize, std::uint64_t &unassigned);

// The links of one session of an input, apart by family, and its path
// noted last, which a RIB repeats prefix after prefix.
struct SessionLinks {
    LinkSet links[2]; // IPv4, IPv6
    std::vector<std::int64_t> last;
    unsigned lastFamilies = 0;
    unsigned routes = 0; // the families it gave routes of (fullIPv4, fullIPv6)
};

// What --full-feed and --min-peers keep: the sessions of the input being
// read, and the links with their peers over every input.
struct Feed {
    bool fullFeed = false;
    FeedShare share;
    std::size_t minPeers = 0; // K; 0 without --min-peers
    bool transit = false;
    bool eachFamily = false;

    RibPrefixes ribs; // the input being read
    std::unordered_map<SessionKey, SessionLinks, SessionKeyHash> sessions;
    SessionLinks *current = nullptr; // the session of the routes that follow
    std::uint32_t peerAS = 0;

    PeerLinks peerLinks[2]; // with --min-peers: IPv4, and IPv6 with --each-family
};

// The taker of an input's paths under --full-feed or --min-peers: it is
// told the session of the routes that follow, and the RIB entries.
struct FeedTaker {
    static constexpr bool wantsSession = true;
    Feed *feed;

    void session(std::uint32_t as, const PeerAddress &address) const
    {
        feed->peerAS = as;
        if (feed->fullFeed)
            feed->current = &feed->sessions[SessionKey{as, address}];
    }
    void ribRecord() const { feed->ribs.record(); }
    void ribEntry(std::uint32_t as, const PeerAddress &address, bool ipv6) const
    {
        feed->ribs.entry(as, address, ipv6);
    }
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
