#include "feed.h"

#include <algorithm>
#include <cstring>

#include "adjacency.h"
#include "asn.h"
#include "records.h"
#include "select.h"

void addPeer(PeerLinks &links, std::uint64_t key, std::uint32_t peer)
{
    const std::size_t k = links.k;
    const auto [it, fresh] = links.at.try_emplace(key, static_cast<std::uint32_t>(links.peers.size()));
    if (fresh)
        links.peers.resize(links.peers.size() + 1 + k);
    std::uint32_t *const count = &links.peers[it->second], *const list = count + 1;
    if (*count == k && peer >= list[k - 1])
        return; // K smaller ones saw it: the common case, once a link is known
    std::uint32_t *const at = std::lower_bound(list, list + *count, peer);
    if (at != list + *count && *at == peer)
        return;
    if (*count == k) {
        std::move_backward(at, list + k - 1, list + k); // the largest drops out
    } else {
        std::move_backward(at, list + *count, list + *count + 1);
        ++*count;
    }
    *at = peer;
}

void notePeerPath(PeerLinks &links, const std::int64_t *asns, std::size_t n, std::uint32_t peer)
{
    for (std::size_t i = 1; i < n; ++i)
        addPeer(links, linkKey(static_cast<ASN>(asns[i - 1]), static_cast<ASN>(asns[i])), peer);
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
    for (const auto &[key, at] : links.at)
        if (links.peers[at] >= links.k) {
            const auto [a, b] = linkOf(key);
            recordLink(a, b);
        }
}

void appendPeerLinks(std::string &out, const PeerLinks &links)
{
    std::vector<std::pair<std::pair<ASN, ASN>, std::uint32_t>> rows;
    rows.reserve(links.at.size());
    for (const auto &[key, at] : links.at)
        rows.push_back({linkOf(key), at});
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
        out += '\n';
    }
}

PeerLine readPeerLine(const char *begin, const char *end, PeerLinks &links, std::vector<std::int64_t> &path,
                      const AssignedASNs *assigned, bool sanitize, std::uint64_t &unassigned)
{
    path.clear();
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
    std::size_t n = path.size();
    if (sanitize) {
        n = sanitizedLength(path.data(), path.size(), assigned);
        unassigned += cutUnassigned(path.data(), path.size(), n, assigned);
    }
    for (const std::uint32_t peer : peers)
        notePeerPath(links, path.data(), n, peer);
    return PeerLine::Taken;
}

void FeedTaker::ribText(std::string_view line) const
{
    std::uint32_t as;
    PeerAddress address;
    bool ipv6;
    std::string_view prefix;
    if (ribLine(line, as, address, ipv6, prefix))
        feed->ribs.line(as, address, ipv6, prefix);
}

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
            noteLinks(s.links[0], asns, n, f.transit);
        if (ipv6)
            noteLinks(s.links[1], asns, n, f.transit);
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
        for (const auto &[key, s] : f.sessions) {
            const auto it = full.find(key);
            const unsigned families = it != full.end() ? it->second & s.routes : 0;
            for (int i = 0; i != 2; ++i) {
                if ((families >> i & 1) == 0)
                    continue;
                ++(i == 0 ? sessions4 : sessions6);
                const LinkSet &set = s.links[i];
                if (f.minPeers != 0) {
                    PeerLinks &to = f.peerLinks[i == 1 && f.eachFamily];
                    for (const std::uint64_t k : set.keys)
                        addPeer(to, k, key.as);
                } else if (i == 1 && f.eachFamily) {
                    ipv6Links.keys.insert(set.keys.begin(), set.keys.end());
                } else {
                    recordLinks(set, f.transit);
                }
            }
        }
    }
    f.sessions.clear();
    f.ribs = RibPrefixes{};
    f.current = nullptr;
    return judged;
}
