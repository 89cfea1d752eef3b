// asdegree's command line: what it asks, read into a value that the
// program then acts on; no global is written here.
#ifndef ASDEGREE_OPTIONS_H
#define ASDEGREE_OPTIONS_H

#include <cstddef>

#include "command_line.h"
#include "report.h"
#include "select.h"
#include "sessions.h"
#include "utc_time.h"

// What asdegree was asked, beyond the operands.
struct Settings {
    Selection select;
    bool transit = false;
    unsigned threads = 1; // threads to use: more than one gives the table one of its own,
                          // or decodes dumps on that many
    bool stats = false;    // a line on standard error for each input
    bool progress = false; // a progress line on the terminal
    bool eachFamily = false; // IPv4 routes to the table, IPv6 ones apart
};

// What the command line asks, beyond the operands.
struct Options {
    Settings settings;
    InputOptions input;
    std::size_t top = reportSize;
    bool links = false;
    ReportStyle style;
    const char *namesFile = nullptr;
    std::size_t downloads = 4; // URLs downloading at once
    // The sessions and peers a link needs: --full-feed (of SHARE) and --min-peers=K (0 without).
    bool fullFeed = false;
    FeedShare share;
    std::size_t minPeers = 0;
    // --by: a ranking for each bucket of STEP, which tiles the calendar.
    bool by = false;
    Step step;
};

// Reads the options of ARGV; a wrong one, or two that cannot go together,
// ends the program with a usage error; --help and --version end it too.
Options parseOptions(int argc, char **argv);

#endif
