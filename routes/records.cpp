/*
 * Sorts the lines of a text input into route records, path lines and other text, and reads from a
 * record the fields that later steps filter on. A line with "|" is told by its first field (a
 * known record type, perhaps ending in "_AP") and its third (the kind). Lines without one fall to
 * lineKind and peersTail. noteRecordLine and noteBadRoute turn these verdicts into Ledger counts,
 * while textForm and firstRecordTime scan an input's first bytes line by line. recordSelected,
 * sessionRecord and ribLine find a record's first six "|" once, then test the prefix family, peer
 * AS, peer address and time from those positions.
 */
#include "records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "asn.h"

// Any "|" makes a record, whatever else the line holds, so the byte scan below only ever sees
// lines without one.
LineKind lineKind(std::string_view line)
{
    if (line.find('|') != std::string_view::npos)
        return LineKind::Record;
    bool digit = false;
    // Each byte must be a digit, a blank, "+" or "-". An "@" that follows a digit ends the scan if
    // peersTail accepts the rest. Otherwise it, like any other byte, makes the line Other. For
    // example, "3356 174 @2,5" is a path line, "@2" is Other because no digit came first, and
    // "3356 x" is Other.
    for (std::size_t i = 0; i != line.size(); ++i) {
        const unsigned char c = line[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '@' && digit && peersTail(line.data() + i, line.data() + line.size()))
            break;
        else if (!isBlank(c) && c != '+' && c != '-')
            return LineKind::Other;
    }
    return digit ? LineKind::PathLine : LineKind::Other;
}

RecordLine recordLineSlowly(std::string_view line)
{
    const char *p = line.data(), *end = p + line.size();
    // The record types the converter writes: the MRT type, with "_AP" for
    // ADD-PATH ones. The longest, TABLE_DUMP2_AP, has 14 characters.
    const char *bar = static_cast<const char *>(std::memchr(p, '|', std::min<std::size_t>(line.size(), 16)));
    // A "|" past the first 16 bytes means the first field is too long for any known type. A line
    // with no "|" at all is empty, a path line or Other.
    if (bar == nullptr) {
        if (line.empty())
            return RecordLine::Empty;
        if (std::memchr(p, '|', line.size()) != nullptr)
            return RecordLine::UnknownType;
        const LineKind kind = lineKind(line);
        return kind == LineKind::PathLine ? RecordLine::PathLine : RecordLine::Other;
    }
    std::string_view type(p, bar - p);
    // Drops "_AP" so that "BGP4MP_AP" is checked as "BGP4MP". A bare "_AP" of exactly three bytes
    // is kept whole and so is an unknown type.
    if (type.size() > 3 && type.compare(type.size() - 3, 3, "_AP") == 0)
        type.remove_suffix(3);
    if (type != "TABLE_DUMP2" && type != "BGP4MP" && type != "BGP4MP_ET" && type != "TABLE_DUMP" && type != "BGP")
        return RecordLine::UnknownType;
    // The second field is the time; the third, the kind of record.
    const char *kind = static_cast<const char *>(std::memchr(bar + 1, '|', end - bar - 1));
    // A known type with no second "|" has no kind field at all.
    if (kind == nullptr)
        return RecordLine::UnknownKind;
    ++kind;
    const char *kindEnd = static_cast<const char *>(std::memchr(kind, '|', end - kind));
    // The kind runs to the next "|" or to the end of the line, so "BGP4MP|12|STATE" with nothing
    // after it is still a state change.
    const std::string_view k(kind, (kindEnd != nullptr ? kindEnd : end) - kind);
    if (k == "A" || k == "B")
        return RecordLine::Route;
    if (k == "W")
        return RecordLine::Withdrawal;
    if (k == "STATE")
        return RecordLine::StateChange;
    return RecordLine::UnknownKind;
}

void noteBadRoute(Ledger &ledger, std::uint64_t number, RouteFault fault, const char *stop, const char *end)
{
    // This is set before the fault is noted, whichever fault it is.
    ledger.routeData = true; // a route record all the same
    switch (fault) {
    case RouteFault::NoPrefix:
        noteUnreadable(ledger, number, "a route record with no prefix in its 6th field");
        break;
    case RouteFault::NoPathField:
        noteUnreadable(ledger, number, "a route record with no path field");
        break;
    // Only this fault reads STOP and END. The quoted text is the rest of the path field from where
    // the reading stopped.
    case RouteFault::WordInPath:
        noteUnreadable(ledger, number, "its path holds text that is no AS number",
                       quoted({stop, std::size_t(end - stop)}));
        break;
    }
}

bool noteRecordLine(Ledger &ledger, std::uint64_t number, std::string_view line, RecordLine kind)
{
    // Route, Withdrawal, StateChange and UnknownKind mark the ledger as holding route data. A
    // route is otherwise not counted here. Only a path line returns true.
    switch (kind) {
    case RecordLine::Route:
        ledger.routeData = true;
        break;
    case RecordLine::Withdrawal:
        ledger.routeData = true;
        notePassed(ledger, Passed::Withdrawal);
        break;
    case RecordLine::StateChange:
        ledger.routeData = true;
        notePassed(ledger, Passed::StateChange);
        break;
    case RecordLine::Empty:
        notePassed(ledger, Passed::Empty);
        break;
    case RecordLine::PathLine:
        noteUnreadable(ledger, number, "a path line among route records");
        return true;
    case RecordLine::UnknownType:
        // Quotes only the first field, the text before the first "|", or the whole line when it
        // has none.
        noteUnreadable(ledger, number, "no record type", quoted(line.substr(0, line.find('|'))));
        break;
    case RecordLine::UnknownKind:
        ledger.routeData = true;
        noteUnreadable(ledger, number, "no kind of record", quoted(line));
        break;
    case RecordLine::Other:
        noteUnreadable(ledger, number, "neither a route record nor a path line", quoted(line));
        break;
    }
    return false;
}

bool peersTail(const char *p, const char *end)
{
    if (p == end || *p != '@')
        return false;
    // Trailing blanks go first, then one trailing "+", but only when something follows the "@".
    // The rest must be digit runs joined by single commas and must end in a digit. For example,
    // "@12,3+ " is accepted, while "@12,,3", "@12," and "@+" are not.
    while (end != p && isBlank(static_cast<unsigned char>(end[-1])))
        --end;
    // Peers cut at K end in a "+".
    if (end - p >= 2 && end[-1] == '+')
        --end;
    bool digit = false; // in a number
    for (++p; p != end; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p == ',' && digit)
            digit = false;
        else
            return false;
    }
    return digit;
}

TextForm textForm(std::string_view ahead)
{
    if (ahead.empty())
        return TextForm::Empty;
    bool pathLine = false;
    // A single known record anywhere in AHEAD returns Records at once, even after path lines. Path
    // lines win only if no record appears. A line with "|" but an unknown type counts neither way
    // and is not tested as a path line.
    for (std::size_t at = 0; at < ahead.size();) {
        std::size_t nl = ahead.find('\n', at);
        if (nl == std::string_view::npos)
            nl = ahead.size();
        const std::string_view line = ahead.substr(at, nl - at);
        // A "|" makes a route record only behind a record type: "Error | 404"
        // is none.
        if (line.find('|') != std::string_view::npos) {
            if (recordLine(line) != RecordLine::UnknownType)
                return TextForm::Records;
        } else if (!pathLine) {
            // Once a path line is found, later lines without "|" are no longer examined.
            pathLine = lineKind(line) == LineKind::PathLine;
        }
        // Past the last line, at becomes size + 1 and ends the loop. A cut last line is judged
        // like any other.
        at = nl + 1;
    }
    return pathLine ? TextForm::PathLines : TextForm::Neither;
}

namespace {

// The whole seconds of the time [TIME, END), a record's 2nd field, which
// may have a fraction; false if it is no time.
bool wholeSeconds(const char *time, const char *end, std::uint64_t &value)
{
    const char *dot = static_cast<const char *>(std::memchr(time, '.', std::size_t(end - time)));
    // Reads only the digits before the first ".", so "12.75" gives 12. The 1ull << 62 limit keeps
    // the value within the int64 range that the callers cast it to.
    return wholeNumber(time, dot != nullptr ? dot : end, 1ull << 62, value);
}

} // namespace

bool firstRecordTime(std::string_view ahead, std::int64_t &seconds)
{
    for (std::size_t at = 0; at < ahead.size();) {
        std::size_t nl = ahead.find('\n', at);
        if (nl == std::string_view::npos)
            nl = ahead.size();
        const std::string_view line = ahead.substr(at, nl - at);
        at = nl + 1;
        const RecordLine kind = recordLine(line);
        // Only lines whose first field is a known type are read. A line whose second field is no
        // time is skipped, and the scan goes on to the next line.
        if (kind != RecordLine::Route && kind != RecordLine::Withdrawal && kind != RecordLine::StateChange &&
            kind != RecordLine::UnknownKind)
            continue;
        // Every kind kept here holds a "|", so first is a real position. For example,
        // "BGP4MP|12.5|A|..." gives 12.
        const std::size_t first = line.find('|');
        const std::size_t second = line.find('|', first + 1);
        if (second == std::string_view::npos)
            continue;
        std::uint64_t value;
        if (wholeSeconds(line.data() + first + 1, line.data() + second, value)) {
            seconds = static_cast<std::int64_t>(value);
            return true;
        }
    }
    return false;
}

namespace {

// True if [P, END) is a prefix as the converter writes it: an address (IPv4
// digits and dots, or IPv6 hexadecimal digits, colons and dots), "/" and a
// length. Sets IPV6 for an IPv6 one.
bool isPrefix(const char *p, const char *end, bool &ipv6)
{
    const char *slash = static_cast<const char *>(std::memchr(p, '/', end - p));
    std::uint64_t length;
    // The length after the first "/" must be a whole number no greater than 255. An empty address
    // before the slash fails.
    if (slash == nullptr || slash == p || !wholeNumber(slash + 1, end, 255, length))
        return false;
    // Any ":" before the slash makes the prefix IPv6, and only then are hexadecimal letters and
    // colons allowed. Digits and dots are allowed in both families.
    ipv6 = std::memchr(p, ':', slash - p) != nullptr;
    for (; p != slash; ++p) {
        const unsigned char c = *p;
        const bool ok = (c >= '0' && c <= '9') || c == '.' ||
                        (ipv6 && (c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

namespace {

// Where each of the first six fields of LINE ends: false if it has fewer
// than six "|".
bool splitFields(std::string_view line, const char *bars[6])
{
    const char *p = line.data(), *end = p + line.size();
    for (int i = 0; i != 6; ++i) {
        // bars[i] is the (i+1)th "|". Field n (counting from 1, n ≥ 2) therefore runs from
        // bars[n-2] + 1 to bars[n-1]: the time is bars[0]..bars[1], the peer address
        // bars[2]..bars[3], the peer AS bars[3]..bars[4] and the prefix bars[4]..bars[5].
        const char *bar = static_cast<const char *>(std::memchr(p, '|', end - p));
        if (bar == nullptr)
            return false;
        bars[i] = bar;
        p = bar + 1;
    }
    return true;
}

// True if SELECT chooses the time, peer address and peer AS of the record
// whose first fields end at BARS.
bool fieldsSelected(const char *const bars[6], const Selection &select)
{
    std::uint64_t value;
    // Each test runs only when SELECT narrows that part. A record whose peer AS, address or time
    // is unreadable still passes a selection that does not look at that field.
    if (!select.peers.empty() || select.notPeers) {
        if (!wholeNumber(bars[3] + 1, bars[4], 4294967295u, value) ||
            !peerSelected(select, static_cast<std::uint32_t>(value)))
            return false;
    }
    if (selectsPeerAddress(select)) {
        PeerAddress address;
        if (!parseAddress(bars[2] + 1, bars[3], address) || !peerAddressSelected(select, address))
            return false;
    }
    // A default Selection gives the open time window, and only bounds that differ from it make the
    // time be parsed.
    const Selection all;
    if (select.since != all.since || select.until != all.until) {
        if (!wholeSeconds(bars[0] + 1, bars[1], value) || !timeSelected(select, static_cast<std::int64_t>(value)))
            return false;
    }
    return true;
}

} // namespace

Chosen recordSelected(std::string_view line, const Selection &select, bool &ipv6)
{
    const char *bars[6];
    // Fewer than six "|", or no prefix in the 6th field, makes a line NotRoute whatever its type.
    // The family is checked before peer or time are read.
    if (!splitFields(line, bars) || !isPrefix(bars[4] + 1, bars[5], ipv6))
        return Chosen::NotRoute;
    if (!(ipv6 ? select.ipv6 : select.ipv4) || !fieldsSelected(bars, select))
        return Chosen::Unselected;
    return Chosen::Selected;
}

Announced sessionRecord(std::string_view line, const Selection &select, std::uint32_t &peerAS,
                        PeerAddress &address, bool &ipv6)
{
    // Where each of the first six fields ends: a withdrawal's 6th field
    // may end the line.
    const char *p = line.data(), *end = p + line.size();
    const char *bars[6];
    int n = 0;
    for (; n != 6; ++n) {
        const char *bar = static_cast<const char *>(std::memchr(p, '|', end - p));
        if (bar == nullptr)
            break;
        bars[n] = bar;
        p = bar + 1;
    }
    // At least five "|" are needed to bound the peer AS field.
    if (n < 5)
        return Announced::Nothing;
    // The 3rd field is exactly "W" only when it spans one byte between the 2nd and 3rd "|".
    const bool withdrawal = bars[2] - bars[1] == 2 && bars[1][1] == 'W';
    // With exactly five "|", only a withdrawal goes on, and its prefix runs to the end of the
    // line. For example, "BGP4MP|12|W|<peer>|64500|<prefix>" works this way.
    if (n == 5) {
        if (!withdrawal)
            return Announced::Nothing;
        bars[5] = end;
    }
    std::uint64_t as;
    // The peer AS is read again here because fieldsSelected reads it only when peers are selected.
    if (!isPrefix(bars[4] + 1, bars[5], ipv6) || !(ipv6 ? select.ipv6 : select.ipv4) ||
        !fieldsSelected(bars, select) || !wholeNumber(bars[3] + 1, bars[4], 4294967295u, as) ||
        !parseAddress(bars[2] + 1, bars[3], address))
        return Announced::Nothing;
    peerAS = static_cast<std::uint32_t>(as);
    return withdrawal ? Announced::Withdrawal : Announced::Route;
}

bool ribLine(std::string_view line, std::uint32_t &peerAS, PeerAddress &address, bool &ipv6,
             std::string_view &prefix)
{
    static const Selection all;
    // The 3rd field must be exactly "B": "|B|" has to stand at the second "|". sessionRecord then
    // checks the prefix, peer AS and address with a default Selection.
    const std::size_t a = line.find('|'), b = a == std::string_view::npos ? a : line.find('|', a + 1);
    if (b == std::string_view::npos || line.substr(b, 3) != "|B|" ||
        sessionRecord(line, all, peerAS, address, ipv6) != Announced::Route)
        return false;
    // The 6th field, the prefix.
    std::size_t at = b + 3;
    // b + 3 starts the 4th field, and passing two more "|" reaches the 6th. Because sessionRecord
    // returned Route, six "|" exist, so neither find here nor the one below returns npos.
    for (int i = 0; i != 2; ++i)
        at = line.find('|', at) + 1;
    prefix = line.substr(at, line.find('|', at) - at);
    return true;
}

const char *takeFieldPath(std::string_view field, std::vector<std::int64_t> &path)
{
    // PATH is cleared first so that no ASN from an earlier record remains. The callback ignores
    // the positions it is given.
    path.clear();
    return forEachPathASN(field.data(), field.data() + field.size(),
                          [&](ASN as, const char *, const char *) { path.push_back(as); });
}
