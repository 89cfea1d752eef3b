#include "select.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>

#include "asn.h"
#include "utc_time.h"

bool selects(const Selection &select)
{
    const Selection all;
    return !select.ipv4 || !select.ipv6 || !select.peers.empty() || select.notPeers || selectsPeerAddress(select) ||
           select.since != all.since || select.until != all.until;
}

const SelectionOption selectionOptions[10] = {
    {"4", false},          {"6", false},    {"peer-as", true}, {"not-peer-as", true}, {"peer-ip", true},
    {"not-peer-ip", true}, {"since", true}, {"until", true},   {"sanitize", false},   {"assigned", true},
};

std::string takeSelectionOption(const std::string &name, const char *arg, Selection &select)
{
    auto show = [&](const std::string &option, bool withValue = true) {
        if (!select.shown.empty())
            select.shown += ' ';
        select.shown += option;
        if (withValue)
            select.shown += std::string("=") + arg;
    };
    if (name == "4" || name == "6") {
        if (!(name == "4" ? select.ipv4 : select.ipv6))
            return "options '-4' and '-6' cannot be given together";
        (name == "4" ? select.ipv6 : select.ipv4) = false;
        show("-" + name, false);
    } else if (name == "peer-as" || name == "not-peer-as") {
        const bool not_ = name == "not-peer-as";
        if (!select.peers.empty() && select.notPeers != not_)
            return "options '--peer-as' and '--not-peer-as' cannot be given together";
        if (!parsePeerList(arg, select.peers))
            return std::string("invalid list of peer ASNs: '") + arg + "'";
        select.notPeers = not_;
        show("--" + name);
    } else if (name == "peer-ip" || name == "not-peer-ip") {
        const bool not_ = name == "not-peer-ip";
        if (!select.peerIPs.empty() && select.notPeerIPs != not_)
            return "options '--peer-ip' and '--not-peer-ip' cannot be given together";
        if (!parseAddressList(arg, select.peerIPs))
            return std::string("invalid list of peer addresses: '") + arg + "'";
        select.notPeerIPs = not_;
        show("--" + name);
    } else if (name == "since" || name == "until") {
        std::int64_t t;
        if (!parseTime(arg, t))
            return std::string("invalid time: '") + arg +
                   "' (Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or 2026-12-01T06:00:00)";
        (name == "since" ? select.since : select.until) = t;
        show("--" + name);
        if (select.since >= select.until)
            return "the time window is empty: --since " + std::to_string(select.since) + " is not before --until " +
                   std::to_string(select.until) + " (Unix seconds)";
    } else if (name == "sanitize") {
        select.sanitize = true;
    } else if (name == "assigned") {
        for (const char *p = arg;; ++p) {
            const char *comma = std::strchr(p, ',');
            const std::string file = comma != nullptr ? std::string(p, comma) : std::string(p);
            if (file.empty())
                return std::string("invalid list of statistics files: '") + arg + "'";
            select.assignedFiles.push_back(file);
            if (comma == nullptr)
                break;
            p = comma;
        }
    }
    return {};
}

std::string selectionWrong(const Selection &select)
{
    if (!select.assignedFiles.empty() && !select.sanitize)
        return "option '--assigned' needs '--sanitize': it ends paths at ASNs no registry gave out";
    return {};
}

std::string unassignedStats(const Selection &select, std::uint64_t unassigned)
{
    if (select.assigned == nullptr)
        return {};
    return ", " + std::to_string(unassigned) + " paths cut at an unassigned ASN";
}

void readAssignedFiles(Selection &select)
{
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
    const std::size_t k = sanitizedLength(asns.data(), asns.size(), assigned, unassigned);
    if (k == asns.size())
        return end;
    char *cut = k == 0 ? begin : begin + starts[k];
    // The blanks before the first ASN cut go with it.
    while (cut != begin && isBlank(static_cast<unsigned char>(cut[-1])))
        --cut;
    return cut;
}
