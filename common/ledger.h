// The accounts of one input: every line or record that a reader meets ends
// in exactly one of them. Read: it gave a route, a path, a link, an
// assignment or a name. Passed over: a kind the format defines that carries
// nothing for this run (a withdrawal, a state change, a comment, a route the
// selection leaves out). Unreadable: anything else, the first of them kept
// with its place and why. What the end of an input says is judged from its
// ledger, here and nowhere else.
#ifndef LEDGER_H
#define LEDGER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds a reader passes over, each counted on its own so that an input
// that gave nothing can say what it held.
enum class Passed : std::uint8_t {
    Withdrawal,
    StateChange,
    Unselected, // a route that the selection leaves out
    Empty,      // an empty line
    Other,      // a record of a kind that carries no route (a peer table, a comment, a summary)
    Count
};

struct Ledger {
    std::uint64_t read = 0;
    std::uint64_t passed[int(Passed::Count)] = {};
    std::uint64_t unreadable = 0;
    std::uint64_t firstAt = 0;  // the line (from 1), or byte offset, of the first unreadable
    bool byOffset = false;      // FIRST_AT is a byte offset
    std::string firstWhy;       // why it is unreadable
    std::string firstDetail;    // what was found there, if anything is worth quoting
    bool routeData = false;     // a line or record of the format's own kinds was met
};

// Counts one unreadable line or record at AT (a line number, or a byte
// offset if BY_OFFSET), keeping the first: WHY, and DETAIL if not empty.
inline void noteUnreadable(Ledger &l, std::uint64_t at, std::string why, std::string detail = {}, bool byOffset = false)
{
    if (l.unreadable++ == 0 || at < l.firstAt) {
        l.firstAt = at;
        l.byOffset = byOffset;
        l.firstWhy = std::move(why);
        l.firstDetail = std::move(detail);
    }
}

inline void notePassed(Ledger &l, Passed kind, std::uint64_t n = 1)
{
    l.passed[int(kind)] += n;
}

// What the end of an input says, judged from its ledger.
struct Verdict {
    std::vector<std::string> warnings; // each said as "NAME: warning: TEXT"
    std::string error;                 // if not empty, the input failed: "NAME: ERROR"
    std::uint64_t errorLine = 0;       // if not 0, the line the error is of: "NAME:LINE: ERROR"
};

// The kinds of input, as their ledgers are judged.
enum class Kind : std::uint8_t {
    Routes,    // route records or a dump: routes to read
    PathLines, // AS path lines: links to rank
    Settings,  // a file that sets what a run does (statistics, names): held to its format
};

// How an input was read, for the judgement of its ledger.
struct Judged {
    bool named = true;        // a file or URL; standard input is a filter's, and only warned of
    Kind kind = Kind::Routes;
    const char *nothing = ""; // Settings: the error for a file that gave nothing
};

// The warnings and the error that LEDGER calls for, by RULES:
// - unreadable lines or records: a warning of how many, the first and why;
//   of a Settings file, an error naming the first;
// - nothing at all that reads as the format's own (ROUTE_DATA false, though
//   the input held something): for a named input an error, "not route
//   data", else a warning;
// - no route read, from route data that held the format's own kinds
//   only: a warning of what it held; nothing read from a Settings file,
//   the error NOTHING.
Verdict judgeLedger(const Ledger &ledger, const Judged &rules);

// The accounts of LEDGER for --stats: "R read, P passed over (...), U
// unreadable".
std::string ledgerStats(const Ledger &ledger);

// TEXT as a message quotes it: its first line, up to 32 characters.
std::string quoted(std::string_view text);

#endif
