// Text route records, one per line with "|" between fields, as the
// converter prints them: where the path is, which records are routes, and
// which a selection chooses.
#ifndef RECORDS_H
#define RECORDS_H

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

// Stores in PATH the ASNs that the path line of the route record LINE holds
// (see writePathLine): its path for a table, without the text. False, PATH
// empty, if LINE has no path field.
bool takeRecordPath(std::string_view line, std::vector<std::int64_t> &path);

#endif
