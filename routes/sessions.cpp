/*
 * Writes the per-session table for --peers and decides which sessions are full feeds.
 * appendSessions sorts every session and prints it as one tab-separated row. RibPrefixes::line
 * counts each session's prefixes from text RIB lines. parseFeedShare reads the share exactly as a
 * fraction num/den. fullFeeds then compares each session's prefix count in a family against the
 * most that any session of the input gives in that family.
 */
#include "sessions.h"

#include <algorithm>
#include <vector>

#include "records.h"

void appendSessions(std::string &out, const Sessions &sessions)
{
    // An unordered_map has no order of its own, so the rows are copied into a vector before
    // sorting.
    std::vector<std::pair<SessionKey, SessionCounts>> rows(sessions.begin(), sessions.end());
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        const std::uint64_t ra = a.second.routes4 + a.second.routes6, rb = b.second.routes4 + b.second.routes6;
        if (ra != rb)
            return ra > rb;
        if (a.first.as != b.first.as)
            return a.first.as < b.first.as;
        return a.first.address < b.first.address;
    });
    out += "# peer_as\tpeer_address\tipv4_routes\tipv6_routes\twithdrawals\tfull_feed\n";
    for (const auto &[key, counts] : rows) {
        out += std::to_string(key.as) + '\t' + addressText(key.address) + '\t' + std::to_string(counts.routes4) +
               '\t' + std::to_string(counts.routes6) + '\t' + std::to_string(counts.withdrawals) + '\t' +
               familiesText(counts.fullFeed) + '\n';
    }
}

void RibPrefixes::line(std::string_view text)
{
    std::uint32_t as;
    PeerAddress address;
    bool ipv6;
    std::string_view prefix;
    if (!ribLine(text, as, address, ipv6, prefix))
        return;
    ++records;
    Count &c = sessions[SessionKey{as, address}];
    // Only the previous prefix of the session is compared, so back-to-back lines of one prefix
    // count once, but the same prefix seen again later counts again.
    if (c.lastPrefix != prefix) {
        c.lastPrefix.assign(prefix);
        ++c.prefixes[ipv6];
    }
}

bool parseFeedShare(const char *text, FeedShare &share)
{
    // Digits, then a point and digits: at least one digit in all, and at
    // most 18 after the point, so that the fraction is exact.
    std::uint64_t whole = 0, num = 0, den = 1;
    const char *p = text;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        if ((whole = whole * 10 + (*p - '0')) > 1)
            return false;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true) {
            // With at most 18 fraction digits, den stays at most 10^18 and num*10 cannot overflow
            // 64 bits.
            if (den == 1000000000000000000ull)
                return false;
            num = num * 10 + (*p - '0');
            den *= 10;
        }
    }
    if (*p != '\0' || !digits)
        return false;
    num += whole * den;
    if (num == 0 || num > den)
        return false;
    share = FeedShare{num, den};
    return true;
}

std::unordered_map<SessionKey, unsigned, SessionKeyHash> fullFeeds(const RibPrefixes &ribs, FeedShare share)
{
    std::uint64_t most[2] = {0, 0};
    for (const auto &[key, c] : ribs.sessions)
        for (int f = 0; f != 2; ++f)
            most[f] = std::max(most[f], c.prefixes[f]);
    std::unordered_map<SessionKey, unsigned, SessionKeyHash> full;
    for (const auto &[key, c] : ribs.sessions) {
        unsigned families = 0;
        for (int f = 0; f != 2; ++f)
            if (most[f] != 0 && (unsigned __int128)c.prefixes[f] * share.den >= (unsigned __int128)most[f] * share.num)
                families |= f == 0 ? fullIPv4 : fullIPv6;
        full[key] = families;
    }
    return full;
}

const char *familiesText(unsigned full)
{
    static const char *const texts[] = {"-", "4", "6", "4,6"};
    // Masking to two bits keeps the index within the four texts.
    return texts[full & 3];
}
