/*
 * Turns selection options, one call of takeSelectionOption per option as the command line gives
 * them, into the fields of a Selection. selectionWrong is called once all are taken, for rules
 * that join options. Most options are also written back, as given, into select.shown. Each call
 * returns a usage error text, or an empty string when the option is accepted.
 */
#include "selection_options.h"

#include <cstdint>
#include <cstring>

#include "utc_time.h"

// An entry with takesValue false is taken with a null ARG, so its branch in takeSelectionOption
// must not read ARG.
const SelectionOption selectionOptions[10] = {
    {"4", false},          {"6", false},    {"peer-as", true}, {"not-peer-as", true}, {"peer-ip", true},
    {"not-peer-ip", true}, {"since", true}, {"until", true},   {"sanitize", false},   {"assigned", true},
};

std::string takeSelectionOption(const std::string &name, const char *arg, Selection &select)
{
    // Appends OPTION to select.shown with a space between options, and '=ARG' after it when it has
    // a value, as in '--since=ARG'.
    auto show = [&](const std::string &option, bool withValue = true) {
        if (!select.shown.empty())
            select.shown += ' ';
        select.shown += option;
        if (withValue)
            select.shown += std::string("=") + arg;
    };
    if (name == "4" || name == "6") {
        // With -4 then -6, the first call turns ipv6 off, so the second finds its own family off
        // and refuses. A repeated -4 passes.
        if (!(name == "4" ? select.ipv4 : select.ipv6))
            return "options '-4' and '-6' cannot be given together";
        (name == "4" ? select.ipv6 : select.ipv4) = false;
        show("-" + name, false);
    } else if (name == "peer-as" || name == "not-peer-as") {
        const bool not_ = name == "not-peer-as";
        // Once peers holds entries under one sense, the opposite option is refused.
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
        // Checked after each of the two, so a lone --until is compared with whatever since already
        // holds.
        if (select.since >= select.until)
            return "the time window is empty: --since " + std::to_string(select.since) + " is not before --until " +
                   std::to_string(select.until) + " (Unix seconds)";
    } else if (name == "sanitize") {
        select.sanitize = true;
    } else if (name == "assigned") {
        // Splits ARG at commas, so 'a.csv,b.csv' gives two files. A leading, trailing or doubled
        // comma leaves an empty name and is refused.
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
    // Checked here rather than when --assigned is taken, since --sanitize may come after it.
    if (!select.assignedFiles.empty() && !select.sanitize)
        return "option '--assigned' needs '--sanitize': it ends paths at ASNs no registry gave out";
    return {};
}

