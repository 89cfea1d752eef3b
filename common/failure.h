// Why reading an input failed: the kind of failure, where in the input,
// and the few facts its message needs. Every layer that finds a failure
// records one of these; failureMessage is the one place its words are made.
#ifndef FAILURE_H
#define FAILURE_H

#include <cstdint>
#include <string>

enum class FailureKind : unsigned char {
    None,            // nothing has failed
    Elsewhere,       // the source below failed, and has recorded why
    Stopped,         // the reader stopped reading: nothing failed
    ReadError,       // the system refused a read or an open: DETAIL is its words
    CutShort,        // the data of FORM ends at byte AT, inside a unit of it (DETAIL: how far, if said)
    Corrupt,         // the data of FORM is wrong at byte AT
    TrailingGarbage, // what follows the data of FORM at byte AT is none of it
    NotRouteData,    // the input is plainly something else: DETAIL says how it shows
    NamedOtherwise,  // the name promises FORM, the input holds DETAIL ("" if nothing)
    OutOfMemory,     // memory ran out
    Unusable,        // the input cannot serve what was asked: DETAIL says why
    Damaged,         // units of the input were passed over, the first at byte AT: DETAIL says so
    Network,         // a download failed: DETAIL says how, and at which byte
    WriteError,      // standard output could not be written: DETAIL is the system's words
};

struct Failure {
    FailureKind kind = FailureKind::None;
    std::uint64_t at = 0; // the byte offset, for the kinds that have one
    const char *form = ""; // "gzip", "bzip2", "xz", "zstd", "MRT", "MRT record"
    std::string detail;

    explicit operator bool() const { return kind != FailureKind::None; }
};

// The failure for a system call that set ERRNO_VALUE.
Failure systemFailure(int errnoValue);

// The name of the running program, for its messages.
extern const char *programName;

// Says TEXT on standard error in the one form of the programs' messages:
// "PROGRAM: NAME: TEXT", or "PROGRAM: TEXT" where NAME is empty.
void say(const std::string &name, const std::string &text);

// A failure that ends the program with status 1: thrown where it is found,
// said once, by the program's main, as say(NAME, failureMessage(FAILURE));
// a failure of kind Stopped (a reader of the output that went away) is
// said by nobody.
struct Fatal {
    std::string name;
    Failure failure;
};

// The end of the program with STATUS, its words already said (a usage
// error, --help, --version): thrown, and returned by the program's main.
struct EndProgram {
    int status;
};

// What F says, as it follows "program: input: " in a message.
std::string failureMessage(const Failure &f);

#endif
