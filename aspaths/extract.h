// The work of aspaths on one route record.
#ifndef EXTRACT_H
#define EXTRACT_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "select.h"

// The field of a route record that holds the AS path: the seventh of its
// "|"-separated fields.
constexpr int pathField = 7;

// Returns the path field of LINE, cut short at its first "[": the text after
// the sixth "|" up to the next "|" or the end of the line; after the seventh
// in an ADD-PATH record, whose first field ends in "_AP". A record with too
// few "|" has no path field; its result is empty.
std::string_view getASPATH(std::string_view line);

// True if LINE has a path field: six "|" or more.
bool hasPathField(std::string_view line);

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

// Writes the AS path line of the route record LINE at OUT and returns the
// position after it: the ASNs of its path field in decimal, one blank between
// them, a repeat of the ASN just written left out, and a newline. Reading the
// field stops at its first failed read, so a field with no readable first
// number gives an empty line. OUT must have room for pathLineRoom(LINE.size())
// characters.
char *writePathLine(char *out, std::string_view line);

// Stores in PATH the ASNs that the path line of the route record LINE holds
// (see writePathLine): its path for a table, without the text. False, PATH
// empty, if LINE has no path field.
bool takeRecordPath(std::string_view line, std::vector<std::int64_t> &path);

// Room for the AS path line of a record of SIZE characters: a number is never
// longer than its text, nor a blank than the character before a number, and
// a few bytes more let short numbers be copied a word at a time.
constexpr std::size_t pathLineRoom(std::size_t size) { return 2 * size + 1 + 8; }

#endif
