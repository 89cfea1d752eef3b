#include "select.h"

#include <algorithm>
#include <cstring>

#include "asn.h"

bool selects(const Selection &select)
{
    const Selection all;
    return !select.ipv4 || !select.ipv6 || !select.peers.empty() || select.notPeers ||
           select.since != all.since || select.until != all.until;
}

bool peerSelected(const Selection &select, std::uint32_t as)
{
    if (select.peers.empty() && !select.notPeers)
        return true;
    return std::binary_search(select.peers.begin(), select.peers.end(), as) != select.notPeers;
}

namespace {

// Reads the decimal digits at P (at least one, at most MAX_DIGITS) as VALUE;
// returns the position after them, or nullptr.
const char *digits(const char *p, int maxDigits, std::uint64_t &value)
{
    value = 0;
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++n) {
        if (n == maxDigits)
            return nullptr;
        value = value * 10 + unsigned(*p - '0');
    }
    return n == 0 ? nullptr : p;
}

// Reads exactly N digits at P as VALUE; the position after them, or nullptr.
const char *fixedDigits(const char *p, int n, std::uint64_t &value)
{
    value = 0;
    for (int i = 0; i != n; ++i, ++p) {
        if (*p < '0' || *p > '9')
            return nullptr;
        value = value * 10 + unsigned(*p - '0');
    }
    return p;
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

namespace {

// The ASNs that no real network holds, each range with the document that
// sets it apart. Everything above 2147483647 is left out as well (see
// reservedASN): none of it is allocated, and 4200000000-4294967294 (RFC
// 6996, private use) and 4294967295 (RFC 7300, last ASN) lie there.
struct Reserved {
    std::uint32_t first, last;
    const char *why;
};
const Reserved reservedRanges[] = {
    {0, 0, "RFC 7607: AS 0"},
    {23456, 23456, "RFC 6793: AS_TRANS"},
    {64496, 64511, "RFC 5398: documentation"},
    {64512, 65534, "RFC 6996: private use"},
    {65535, 65535, "RFC 7300: last 16-bit ASN"},
    {65536, 65551, "RFC 5398: documentation"},
    {65552, 131071, "IANA: reserved"},
};

} // namespace

bool reservedASN(std::uint32_t as)
{
    if (as > 2147483647u)
        return true;
    for (const Reserved &r : reservedRanges)
        if (as >= r.first && as <= r.last)
            return true;
    return false;
}

char *sanitizeLine(char *begin, char *end)
{
    // The ASNs of the line, a repeat back to back taken once; most paths
    // are short enough for the array.
    ASN small[64];
    std::vector<ASN> many;
    std::size_t n = 0;
    char *cutAt = nullptr;
    for (const char *p = begin; p != end;) {
        while (p != end && *p == ' ')
            ++p;
        const char *start = p;
        ASN as;
        if ((p = readASN(p, end, as)) == nullptr)
            break;
        if (cutAt == nullptr && (as < 0 || reservedASN(static_cast<std::uint32_t>(as))))
            cutAt = const_cast<char *>(start);
        if (n != 0 && (n <= 64 ? small[n - 1] : many.back()) == as)
            continue;
        if (n < 64) {
            small[n] = as;
        } else {
            if (n == 64)
                many.assign(small, small + 64);
            many.push_back(as);
        }
        ++n;
    }
    // A loop: an ASN twice, apart.
    bool loop = false;
    if (n <= 64) {
        for (std::size_t i = 2; i < n && !loop; ++i)
            for (std::size_t j = 0; j + 1 < i && !loop; ++j)
                loop = small[i] == small[j];
    } else {
        std::sort(many.begin(), many.end());
        loop = std::adjacent_find(many.begin(), many.end()) != many.end();
    }
    if (loop)
        return begin;
    if (cutAt == nullptr)
        return end;
    // The blank before the first ASN cut goes with it.
    while (cutAt != begin && cutAt[-1] == ' ')
        --cutAt;
    return cutAt;
}
