// Text route records, one per line with "|" between fields, as the
// converter prints them: where the path is, which records are routes, and
// which a selection chooses.
#ifndef RECORDS_H
#define RECORDS_H

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <vector>

#include "asn.h"
#include "ledger.h"
#include "select.h"

// The field of a route record that holds the AS path: the seventh of its
// "|"-separated fields.
constexpr int pathField = 7;

// The scans of a record's fields, eight bytes at a time; used inline, in
// the loop over a text's lines.
namespace records {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;

// The high bit of every byte of W that equals C, and no other bit.
inline std::uint64_t bytesEqual(std::uint64_t w, unsigned char c)
{
    const std::uint64_t t = w ^ (ones * c);
    return ~(((t & low7) + low7) | t | low7);
}

// Returns the position just after the Nth "|" in [P, END), or nullptr if
// there are fewer. Eight bytes at a time: route records' first fields are
// short, and a call per separator would cost more than the scan.
inline const char *afterNthBar(const char *p, const char *end, int n)
{
    for (; end - p >= 8; p += 8) {
        // A word holds few separators: count them off one by one.
        for (std::uint64_t bars = bytesEqual(load8(p), '|'); bars != 0; bars &= bars - 1)
            if (--n == 0)
                return p + __builtin_ctzll(bars) / 8 + 1;
    }
    for (; p != end; ++p)
        if (*p == '|' && --n == 0)
            return p + 1;
    return nullptr;
}

// Returns the first "|" or "[" in [P, END), or END.
inline const char *fieldEnd(const char *p, const char *end)
{
    for (; end - p >= 8; p += 8) {
        const std::uint64_t w = load8(p);
        const std::uint64_t hits = bytesEqual(w, '|') | bytesEqual(w, '[');
        if (hits != 0)
            return p + __builtin_ctzll(hits) / 8;
    }
    while (p != end && *p != '|' && *p != '[')
        ++p;
    return p;
}

} // namespace records

// Returns the path field of LINE, cut short at its first "[": the text after
// the sixth "|" up to the next "|" or the end of the line; after the seventh
// in an ADD-PATH record, whose first field ends in "_AP". A record with too
// few "|" has no path field; its result is empty.
inline std::string_view getASPATH(std::string_view line)
{
    using namespace records;
    const char *end = line.data() + line.size();
    const char *field = afterNthBar(line.data(), end, pathField - 1);
    if (field == nullptr)
        return {};
    // The ADD-PATH records (TABLE_DUMP2_AP, BGP4MP_AP...) hold the path
    // identifier in the 7th field and the path in the 8th.
    const char *first = static_cast<const char *>(std::memchr(line.data(), '|', line.size()));
    if (first - line.data() >= 3 && std::memcmp(first - 3, "_AP", 3) == 0 &&
        (field = afterNthBar(field, end, 1)) == nullptr)
        return {};
    return {field, static_cast<std::size_t>(fieldEnd(field, end) - field)};
}



// What a line of text is where route records and path lines are told
// apart: a route record holds a "|"; a path line holds only decimal
// digits, signs and white space, and at least one digit, then perhaps the
// peers that saw its links (see peersTail); any other line (a log line, a
// header, a comment, junk) is neither.
enum class LineKind { Record, PathLine, Other };
LineKind lineKind(std::string_view line);

// True if [P, END) is the peers that saw a path line's links, as
// asdegree --min-peers --links writes them after the path: "@", then
// whole numbers apart by commas, perhaps "+" (cut at that many), then
// perhaps white space.
bool peersTail(const char *p, const char *end);

// What a text input holds, told from its first bytes AHEAD (64 KiB, the
// last line maybe cut): nothing; route records (a line holds a "|" after a
// record type, see recordLine); path lines (no line is a route record,
// but a line is a path line); or neither.
enum class TextForm { Empty, Records, PathLines, Neither };
TextForm textForm(std::string_view ahead);

// How far into a text input its form is told.
constexpr std::size_t textFormLookAhead = 64 * 1024;

// The whole seconds of the time of the first record in AHEAD that has
// one: a line of a known record type whose 2nd field is a time, a
// fraction after it allowed. False if none has.
bool firstRecordTime(std::string_view ahead, std::int64_t &seconds);

// What a line of text route records is, as a ledger counts it: a route
// (its first field a record type of the converter's, its third "A" or "B"),
// a withdrawal ("W"), a state change ("STATE"), an empty line, a path line,
// a line whose first field is no record type, or whose third is no kind
// of record; or a line with no "|" that is no path line (markup, prose, a
// log line).
enum class RecordLine : std::uint8_t { Route, Withdrawal, StateChange, Empty, PathLine, UnknownType, UnknownKind, Other };

// What LINE is, told field by field: any line, the long way.
RecordLine recordLineSlowly(std::string_view line);

// What LINE is, and its path field (see getASPATH) into PATH. The lines
// the converter writes most (a RIB entry or an announcement of
// TABLE_DUMP2, BGP4MP or BGP4MP_ET) are told on the way to their path
// field: the record type by a word or two, the kind right after a time of
// ten digits. Any other line is told the long way.
inline RecordLine splitRecord(std::string_view line, std::string_view &path)
{
    using namespace records;
    const char *p = line.data(), *end = p + line.size();
    if (line.size() >= 32) {
        // The record type, told by a word or two; then the time, the kind
        // ("A" or "B", and a "|"), and three fields more to the path.
        const std::uint64_t w = load8(p);
        std::size_t type = 0;
        if (w == load8("TABLE_DUMP2|xxxx") && std::memcmp(p + 8, "MP2|", 4) == 0)
            type = 11;
        else if ((w & 0x00FFFFFFFFFFFFFFull) == (load8("BGP4MP|x") & 0x00FFFFFFFFFFFFFFull))
            type = 6;
        else if (w == load8("BGP4MP_ET|xxxxxx") && p[8] == 'T' && p[9] == '|')
            type = 9;
        // The time is most often ten digits: then the kind stands right
        // after them, with no scan.
        const char *time = p + type + 1;
        const char *kind = nullptr;
        if (type != 0)
            kind = time[10] == '|' && bytesEqual(load8(time), '|') == 0 && time[8] != '|' && time[9] != '|'
                       ? time + 11
                       : afterNthBar(time, end, 1);
        if (kind != nullptr && end - kind >= 2 && (kind[0] == 'A' || kind[0] == 'B') && kind[1] == '|') {
            const char *field = afterNthBar(kind + 2, end, 3);
            path = field != nullptr ? std::string_view(field, static_cast<std::size_t>(fieldEnd(field, end) - field))
                                    : std::string_view();
            return RecordLine::Route;
        }
    }
    path = getASPATH(line);
    return recordLineSlowly(line);
}

// What LINE is: a route, a withdrawal, and so on (see RecordLine).
inline RecordLine recordLine(std::string_view line)
{
    std::string_view path;
    return splitRecord(line, path);
}

// Counts in LEDGER the line LINE, of kind KIND (not a route), the NUMBERth
// of its input: passed over (a withdrawal, a state change, an empty line)
// or unreadable. True if it is a path line, which among route records
// cannot be ranked right.
bool noteRecordLine(Ledger &ledger, std::uint64_t number, std::string_view line, RecordLine kind);

// What a route record can lack, each an unreadable line.
enum class RouteFault : std::uint8_t { NoPrefix, NoPathField, WordInPath };

// Counts in LEDGER the route record of line NUMBER as unreadable for
// FAULT; for a word in its path, the path [STOP, END) from where its
// reading stopped. Out of the loop over lines: a route that is whole never
// comes here.
[[gnu::cold]] void noteBadRoute(Ledger &ledger, std::uint64_t number, RouteFault fault, const char *stop = nullptr,
                                const char *end = nullptr);

// True if the path field [P, END) of a route was read whole where its
// reading stopped at STOP: at its end, or at an AS set or confederation
// segment ("{", "("), or at a number out of range, which end a path; not at
// a word or other text that is no AS number.
inline bool pathReadWhole(const char *stop, const char *end)
{
    if (stop == end)
        return true;
    const unsigned char c = *stop;
    return c == '{' || c == '(' || (c >= '0' && c <= '9') ||
           ((c == '+' || c == '-') && end - stop >= 2 && stop[1] >= '0' && stop[1] <= '9');
}

// What a text line is to a selection: no route, or a route left out, or
// a route chosen.
enum class Chosen { NotRoute, Unselected, Selected };

// Whether LINE is a route record, and whether SELECT chooses it. A route
// record has six "|" or more and a prefix (IPv4 or IPv6, address/length)
// in its 6th field; it is chosen if the prefix is of a family chosen, the
// peer address of its 4th field and the peer AS of its 5th field are
// chosen, and the whole seconds of its 2nd field lie in the time window.
// Sets IPV6 for an IPv6 prefix.
Chosen recordSelected(std::string_view line, const Selection &select, bool &ipv6);

// A route or a withdrawal of a text line, as --peers counts it.
enum class Announced { Nothing, Route, Withdrawal };

// What LINE gives its session, if SELECT chooses it: a route (a route
// record, see recordSelected), a withdrawal (third field "W", a prefix in
// the 6th) or nothing. Sets the session's peer AS and ADDRESS and IPV6.
Announced sessionRecord(std::string_view line, const Selection &select, std::uint32_t &peerAS,
                        PeerAddress &address, bool &ipv6);

// Whether LINE is a RIB entry ("B" in its 3rd field), whatever a selection
// chooses: then its peer AS, peer address, prefix and family.
bool ribLine(std::string_view line, std::uint32_t &peerAS, PeerAddress &address, bool &ipv6,
             std::string_view &prefix);

// Stores in PATH the ASNs that the path field FIELD of a route record
// holds (see writePathLine): its path for a table, without the text.
// Returns where the reading stopped: the end of FIELD if it was read whole.
const char *takeFieldPath(std::string_view field, std::vector<std::int64_t> &path);

#endif
