// The progress line: on a terminal, an input that takes more than a second
// shows how far it has come on standard error, and the line clears itself
// when the input ends. Never shown when standard error is not a terminal.
#ifndef PROGRESS_H
#define PROGRESS_H

#include <chrono>
#include <cstdint>

#include "input.h"

struct Progress {
    bool enabled = false;           // standard error is a terminal, and not -q
    const Input *in = nullptr;
    std::uint64_t size = 0;         // the input's size, if it is a regular file
    std::chrono::steady_clock::time_point start, last;
    bool shown = false;             // a line stands on the terminal
    const char *unit = "routes";    // what the count shown counts
};

// True if standard error is a terminal.
bool stderrIsTerminal();

// Starts the progress of IN, if ENABLED.
void progressStart(Progress &p, const Input &in, bool enabled);

// Shows how far the input has come, with ROUTES written, at most a few
// times a second and only once it has taken a second.
void progressUpdate(Progress &p, std::uint64_t routes);

// Clears the line, if one is shown.
void progressEnd(Progress &p);

#endif
