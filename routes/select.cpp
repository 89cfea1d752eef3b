#include "select.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>

#include "asn.h"

bool selects(const Selection &select)
{
    const Selection all;
    return !select.ipv4 || !select.ipv6 || !select.peers.empty() || select.notPeers || selectsPeerAddress(select) ||
           select.since != all.since || select.until != all.until;
}

namespace {

// Reads the decimal digits at P (at least one, at most MAX_DIGITS) as VALUE;
// returns the position after them, or nullptr.
const char *digits(const char *p, int maxDigits, std::uint64_t &value)
{
    const char *end = p;
    while (*end >= '0' && *end <= '9')
        ++end;
    return end - p <= maxDigits && wholeNumber(p, end, UINT64_MAX, value) ? end : nullptr;
}

// Reads exactly N digits at P as VALUE; the position after them, or nullptr.
const char *fixedDigits(const char *p, int n, std::uint64_t &value)
{
    // A shorter text ends at a NUL, which is no digit: nothing past it is read.
    const char *end = p;
    while (end != p + n && *end >= '0' && *end <= '9')
        ++end;
    return end == p + n && wholeNumber(p, end, UINT64_MAX, value) ? end : nullptr;
}

// Days from 1970-01-01 to the date Y-M-D of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

unsigned daysInMonth(std::uint64_t y, std::uint64_t m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

} // namespace

bool parsePeerList(const char *text, std::vector<std::uint32_t> &peers)
{
    for (const char *p = text;; ++p) {
        std::uint64_t as;
        p = digits(p, 10, as);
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

bool parseTime(const char *text, std::int64_t &seconds)
{
    std::uint64_t v;
    const char *p = digits(text, 18, v);
    if (p != nullptr && *p == '\0') {
        seconds = static_cast<std::int64_t>(v);
        return true;
    }
    std::uint64_t y, mo, d, h = 0, mi = 0, s = 0;
    p = fixedDigits(text, 4, y);
    if (p == nullptr || *p++ != '-' || (p = fixedDigits(p, 2, mo)) == nullptr || *p++ != '-' ||
        (p = fixedDigits(p, 2, d)) == nullptr)
        return false;
    if (*p == 'T') {
        if ((p = fixedDigits(p + 1, 2, h)) == nullptr || *p++ != ':' || (p = fixedDigits(p, 2, mi)) == nullptr)
            return false;
        if (*p == ':' && (p = fixedDigits(p + 1, 2, s)) == nullptr)
            return false;
    }
    if (*p == 'Z')
        ++p;
    if (*p != '\0' || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    seconds = daysFromCivil(static_cast<std::int64_t>(y), unsigned(mo), unsigned(d)) * 86400 +
              static_cast<std::int64_t>(h * 3600 + mi * 60 + s);
    return true;
}

char *sanitizeLine(char *begin, char *end)
{
    // The ASNs of the line, a repeat back to back taken once, and where
    // each begins.
    std::vector<std::int64_t> asns;
    std::vector<std::size_t> starts;
    forEachPathASN(begin, end, [&](ASN as, const char *start, const char *) {
        asns.push_back(as);
        starts.push_back(static_cast<std::size_t>(start - begin));
    });
    const std::size_t k = sanitizedLength(asns.data(), asns.size());
    if (k == asns.size())
        return end;
    char *cut = k == 0 ? begin : begin + starts[k];
    // The blanks before the first ASN cut go with it.
    while (cut != begin && isBlank(static_cast<unsigned char>(cut[-1])))
        --cut;
    return cut;
}
