/*
 * Handles a route Selection: it tells whether the selection narrows anything, parses the peer AS
 * and peer address lists it is built from, loads its assigned-ASN ranges and words the messages
 * about what it left out. Parsed peer lists are sorted and freed of duplicates, in the order
 * PeerAddress compares. sanitizeLine cuts a path line back to the ASNs that sanitizedLength keeps,
 * reading them with forEachPathASN as records do.
 */
#include "select.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>

#include "asn.h"

bool selects(const Selection &select)
{
    // A default Selection is the reference: a family switched off, any peer or address filter, or
    // a time bound differing from its default counts as selecting.
    const Selection all;
    return !select.ipv4 || !select.ipv6 || !select.peers.empty() || select.notPeers || selectsPeerAddress(select) ||
           select.since != all.since || select.until != all.until;
}

std::string unassignedStats(const Selection &select, std::uint64_t unassigned)
{
    if (select.assigned == nullptr)
        return {};
    return ", " + std::to_string(unassigned) + " paths cut at an unassigned ASN";
}

void readAssignedFiles(Selection &select)
{
    // With no files, assigned stays null, so unassignedStats says nothing. All files fill one set,
    // whose ranges are merged once after the last file.
    if (select.assignedFiles.empty())
        return;
    auto assigned = std::make_shared<AssignedASNs>();
    for (const std::string &file : select.assignedFiles)
        readAssigned(file, *assigned);
    mergeRanges(*assigned);
    select.assigned = std::move(assigned);
}

bool parsePeerList(const char *text, std::vector<std::uint32_t> &peers)
{
    // Each number, read in base 10, must fit 32 bits and be followed by "," or the end of the
    // text. Entries already in PEERS are sorted with the new ones, so "3,1,3" added to an empty
    // list gives {1, 3}.
    for (const char *p = text;; ++p) {
        std::uint64_t as;
        p = leadingDigits(p, 10, as);
        if (p == nullptr || as > 4294967295u || (*p != ',' && *p != '\0'))
            return false;
        peers.push_back(static_cast<std::uint32_t>(as));
        if (*p == '\0')
            break;
    }
    std::sort(peers.begin(), peers.end());
    peers.erase(std::unique(peers.begin(), peers.end()), peers.end());
    return true;
}

bool parseAddress(const char *begin, const char *end, PeerAddress &a)
{
    // inet_pton needs a NUL-terminated copy. An empty text, or one of INET6_ADDRSTRLEN bytes or
    // more, fails before it is parsed. Any ":" picks IPv6.
    char text[INET6_ADDRSTRLEN];
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n == 0 || n >= sizeof text)
        return false;
    std::memcpy(text, begin, n);
    text[n] = '\0';
    a = PeerAddress{};
    a.ipv6 = std::memchr(text, ':', n) != nullptr;
    return inet_pton(a.ipv6 ? AF_INET6 : AF_INET, text, a.bytes) == 1;
}

std::string addressText(const PeerAddress &a)
{
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(a.ipv6 ? AF_INET6 : AF_INET, a.bytes, text, sizeof text) == nullptr)
        return "?";
    return text;
}

bool parseAddressList(const char *text, std::vector<PeerAddress> &list)
{
    for (const char *p = text;;) {
        const char *comma = std::strchr(p, ',');
        const char *end = comma != nullptr ? comma : p + std::strlen(p);
        PeerAddress a;
        if (!parseAddress(p, end, a))
            return false;
        list.push_back(a);
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return true;
}

std::string noneSelected(const Selection &select, std::uint64_t selected, std::uint64_t routes)
{
    if (!selects(select) || selected != 0 || routes == 0)
        return {};
    return "none of " + std::to_string(routes) + (routes == 1 ? " route" : " routes") + " selected (" +
           select.shown + ")";
}

char *sanitizeLine(char *begin, char *end, const AssignedASNs *assigned, std::uint64_t &unassigned)
{
    // The ASNs of the line, a repeat back to back taken once, and where
    // each begins.
    std::vector<std::int64_t> asns;
    std::vector<std::size_t> starts;
    forEachPathASN(begin, end, [&](ASN as, const char *start, const char *) {
        asns.push_back(as);
        starts.push_back(static_cast<std::size_t>(start - begin));
    });
    // Returns the new end of the line: END if every ASN is kept, otherwise the start of the first
    // ASN dropped, or BEGIN when none is kept. For example, with "1 2 3" and k = 2, the cut lands
    // at offset 4, then backs over the blank to offset 3, leaving "1 2".
    const std::size_t k = sanitizedLength(asns.data(), asns.size(), assigned, unassigned);
    if (k == asns.size())
        return end;
    char *cut = k == 0 ? begin : begin + starts[k];
    // The blanks before the first ASN cut go with it.
    while (cut != begin && isBlank(static_cast<unsigned char>(cut[-1])))
        --cut;
    return cut;
}
