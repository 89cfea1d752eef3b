// The options that choose routes and what is kept of their paths, the
// same in both programs, and the warning for a selection that leaves none.
#ifndef SELECT_OPTIONS_H
#define SELECT_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <getopt.h>

#include "options.h"
#include "select.h"

// The options that choose routes and what is kept of their paths, as
// getopt_long's table has them; -4 and -6 are short options of their own.
inline void addSelectionOptions(std::vector<option> &table)
{
    table.push_back({"peer-as", required_argument, nullptr, optionPeerAS});
    table.push_back({"not-peer-as", required_argument, nullptr, optionNotPeerAS});
    table.push_back({"peer-ip", required_argument, nullptr, optionPeerIP});
    table.push_back({"not-peer-ip", required_argument, nullptr, optionNotPeerIP});
    table.push_back({"since", required_argument, nullptr, optionSince});
    table.push_back({"until", required_argument, nullptr, optionUntil});
    table.push_back({"sanitize", no_argument, nullptr, optionSanitize});
}

// Takes the option C of getopt_long, with its argument ARG, into SELECT if
// it is one of addSelectionOptions' or -4 or -6; false if it is not. A bad
// value is a usage error.
inline bool selectionOption(int c, const char *arg, Selection &select)
{
    std::int64_t t;
    auto show = [&](const char *option, bool withValue = true) {
        if (!select.shown.empty())
            select.shown += ' ';
        select.shown += option;
        if (withValue)
            select.shown += std::string("=") + arg;
    };
    switch (c) {
    case '4':
        if (!select.ipv4)
            usageError("options '-4' and '-6' cannot be given together");
        select.ipv6 = false;
        show("-4", false);
        return true;
    case '6':
        if (!select.ipv6)
            usageError("options '-4' and '-6' cannot be given together");
        select.ipv4 = false;
        show("-6", false);
        return true;
    case optionPeerAS:
    case optionNotPeerAS:
        if (!select.peers.empty() && select.notPeers != (c == optionNotPeerAS))
            usageError("options '--peer-as' and '--not-peer-as' cannot be given together");
        if (!parsePeerList(arg, select.peers))
            usageError(std::string("invalid list of peer ASNs: '") + arg + "'");
        select.notPeers = c == optionNotPeerAS;
        show(c == optionNotPeerAS ? "--not-peer-as" : "--peer-as");
        return true;
    case optionPeerIP:
    case optionNotPeerIP:
        if (!select.peerIPs.empty() && select.notPeerIPs != (c == optionNotPeerIP))
            usageError("options '--peer-ip' and '--not-peer-ip' cannot be given together");
        if (!parseAddressList(arg, select.peerIPs))
            usageError(std::string("invalid list of peer addresses: '") + arg + "'");
        select.notPeerIPs = c == optionNotPeerIP;
        show(c == optionNotPeerIP ? "--not-peer-ip" : "--peer-ip");
        return true;
    case optionSince:
    case optionUntil:
        if (!parseTime(arg, t))
            usageError(std::string("invalid time: '") + arg +
                       "' (Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or 2026-12-01T06:00:00)");
        (c == optionSince ? select.since : select.until) = t;
        show(c == optionSince ? "--since" : "--until");
        if (select.since >= select.until)
            usageError("the time window is empty: --since " + std::to_string(select.since) +
                       " is not before --until " + std::to_string(select.until) + " (Unix seconds)");
        return true;
    case optionSanitize:
        select.sanitize = true;
        return true;
    default:
        return false;
    }
}

// Warns on standard error, for the input NAME, of a selection that chose
// none of its routes (see noneSelected).
inline void warnIfNoneSelected(const std::string &name, const Selection &select, std::uint64_t selected,
                               std::uint64_t routes)
{
    const std::string what = noneSelected(select, selected, routes);
    if (!what.empty())
        std::fprintf(stderr, "%s: %s: warning: %s\n", programName, name.c_str(), what.c_str());
}

#endif
