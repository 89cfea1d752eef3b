// Why reading an input failed: the kind of failure, where in the input,
// and the few facts its message needs. Every layer that finds a failure
// records one of these; failureMessage is the one place its words are made.
#ifndef FAILURE_H
#define FAILURE_H

#include <cstdint>
#include <string>

enum class FailureKind : unsigned char {
    None,            // nothing has failed
    Elsewhere,       // the source below failed and has recorded why, or the reader stopped
    ReadError,       // the system refused a read or an open: DETAIL is its words
    CutShort,        // the data of FORM ends at byte AT, inside a unit of it
    Corrupt,         // the data of FORM is wrong at byte AT
    TrailingGarbage, // what follows the data of FORM at byte AT is none of it
    NotRouteData,    // the input is plainly something else: DETAIL says how it shows
    NamedOtherwise,  // the name promises FORM, the input holds DETAIL ("" if nothing)
    OutOfMemory,     // memory ran out
    Unusable,        // the input cannot serve what was asked: DETAIL says why
    Network,         // a download failed: DETAIL says how, and at which byte
};

struct Failure {
    FailureKind kind = FailureKind::None;
    std::uint64_t at = 0; // the byte offset, for the kinds that have one
    const char *form = ""; // "gzip", "bzip2", "xz", "zstd", "MRT", "MRT record"
    std::string detail;
    // For an MRT record cut short: the body length its header claims, and
    // how many bytes of the record there were (its header cut short if
    // fewer than 12).
    std::uint64_t claimed = 0, held = 0;

    explicit operator bool() const { return kind != FailureKind::None; }
};

// The failure for a system call that set ERRNO_VALUE.
Failure systemFailure(int errnoValue);

// An MRT record at byte AT cut short: its header claims CLAIMED bytes of
// body, and HELD bytes of the record were there.
Failure recordCutShort(std::uint64_t at, std::uint64_t claimed, std::uint64_t held);

// What F says, as it follows "program: input: " in a message.
std::string failureMessage(const Failure &f);

#endif
