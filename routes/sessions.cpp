#include "sessions.h"

#include <algorithm>
#include <vector>

void appendSessions(std::string &out, const Sessions &sessions)
{
    std::vector<std::pair<SessionKey, SessionCounts>> rows(sessions.begin(), sessions.end());
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        const std::uint64_t ra = a.second.routes4 + a.second.routes6, rb = b.second.routes4 + b.second.routes6;
        if (ra != rb)
            return ra > rb;
        if (a.first.as != b.first.as)
            return a.first.as < b.first.as;
        return a.first.address < b.first.address;
    });
    out += "# peer_as\tpeer_address\tipv4_routes\tipv6_routes\twithdrawals\n";
    for (const auto &[key, counts] : rows) {
        out += std::to_string(key.as) + '\t' + addressText(key.address) + '\t' + std::to_string(counts.routes4) +
               '\t' + std::to_string(counts.routes6) + '\t' + std::to_string(counts.withdrawals) + '\n';
    }
}
