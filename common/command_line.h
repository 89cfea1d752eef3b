// What both programs do the same way with their command line: the messages
// for a wrong option, --help and --version, and the operands.
#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <string>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "asn.h"
#include "failure.h"
#include "io.h"
#include "platform.h"

#ifndef ASPATHS_VERSION
#define ASPATHS_VERSION "unknown"
#endif

// getopt_long values of the options that have no short form: above every
// character, so that a message can tell them from a short option. Those of
// every program; then those that a lower floor takes by name (see
// addNamedOptions); then each program's own.
enum LongOnly {
    optionHelp = 256,
    optionVersion,
    optionFiles0From,
    optionNamed = 300,
    optionOwn = 400,
};

// Writes TEXT to standard output and ends the program with status 0.
[[noreturn]] inline void printAndExit(const std::string &text)
{
    writeOut(text.data(), text.size());
    throw EndProgram{0};
}

[[noreturn]] inline void printVersion()
{
    printAndExit(std::string(programName) + " (aspaths) " ASPATHS_VERSION "\n");
}

// Says WHAT is wrong on the command line, points to --help, and ends the
// program with status 2.
[[noreturn]] inline void usageError(const std::string &what)
{
    say("", what + "\nTry '" + programName + " --help' for more information.");
    throw EndProgram{2};
}

// Says what is wrong with the option that getopt_long (opterr off, ":"
// first in the short options) has just refused with RESULT.
[[noreturn]] inline void badOption(int result, char **argv)
{
    const std::string given = argv[optind - 1];
    const bool isLong = given.compare(0, 2, "--") == 0;
    if (result == ':')
        usageError(isLong ? "option '" + given + "' requires an argument"
                          : std::string("option requires an argument -- '") + char(optopt) + "'");
    if (optopt == 0)
        usageError("unrecognized option '" + given + "'");
    if (optopt >= 256)
        usageError("option '" + given.substr(0, given.find('=')) + "' doesn't allow an argument");
    usageError(std::string("invalid option -- '") + char(optopt) + "'");
}

// Adds to TABLE --help and --version, which every program takes (see
// endOptions).
inline void addCommonOptions(std::vector<option> &table)
{
    table.push_back({"help", no_argument, nullptr, optionHelp});
    table.push_back({"version", no_argument, nullptr, optionVersion});
}

// Ends the option loop at the option C that no case of a program took:
// --help prints USAGE, --version the version, both with status 0; any
// other is a wrong option (see badOption). The one ending of every
// program's loop.
[[noreturn]] inline void endOptions(int c, char **argv, const char *usage)
{
    if (c == optionHelp)
        printAndExit(usage);
    if (c == optionVersion)
        printVersion();
    badOption(c, argv);
}

// The value of -j, --threads: a whole number, 0 or more; 0 is every core
// the process may use.
inline unsigned threadsValue(const char *text)
{
    std::uint64_t n;
    if (!wholeNumber(text, text + std::strlen(text), 1024, n))
        usageError(std::string("invalid number of threads: '") + text + "' (0 to 1024; 0 for every core)");
    return static_cast<unsigned>(n);
}

// Adds to TABLE the long options of NAMED, whose entries have a NAME and
// whether they take a value (TAKES_VALUE): the Ith as optionNamed + I. An
// entry named by one character is a short option, in the string of short
// options instead.
template <class Named, std::size_t N>
void addNamedOptions(std::vector<option> &table, const Named (&named)[N])
{
    for (std::size_t i = 0; i != N; ++i)
        if (named[i].name[1] != '\0')
            table.push_back({named[i].name, named[i].takesValue ? required_argument : no_argument, nullptr,
                             optionNamed + int(i)});
}

// If the option C of getopt_long, with its value ARG, is one of NAMED
// (long, or short by its letter): TAKE(name, ARG), whose answer, if not
// empty, is a usage error; true. False if C is none of NAMED.
template <class Named, std::size_t N, class Take>
bool namedOption(int c, const char *arg, const Named (&named)[N], Take take)
{
    for (std::size_t i = 0; i != N; ++i) {
        const bool letter = named[i].name[1] == '\0' && c == named[i].name[0];
        if (letter || c == optionNamed + int(i)) {
            const std::string wrong = take(named[i].name, arg);
            if (!wrong.empty())
                usageError(wrong);
            return true;
        }
    }
    return false;
}

// What both programs are told of how to read their input.
struct InputOptions {
    const char *files0 = nullptr; // --files0-from
    unsigned threads = 0;         // -j, --threads; 0 for every core
};

// The options of InputOptions, as getopt_long's table has them; -j is
// their short option ("j:").
inline void addInputOptions(std::vector<option> &table)
{
    table.push_back({"files0-from", required_argument, nullptr, optionFiles0From});
    table.push_back({"threads", required_argument, nullptr, 'j'});
}

// Takes the option C, with its argument ARG, into OPTIONS if it is one of
// addInputOptions'; false if it is not.
inline bool inputOption(int c, const char *arg, InputOptions &options)
{
    if (c == optionFiles0From)
        options.files0 = arg;
    else if (c == 'j')
        options.threads = threadsValue(arg);
    else
        return false;
    return true;
}

// Runs RUN(ARGC, ARGV) and returns its status: the program's main. A
// failure thrown from anywhere below is said here, once, with status 1:
// memory that runs out, a thread that could not start, a Fatal failure.
inline int runReporting(int (*run)(int, char **), int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const EndProgram &end) {
        return end.status;
    } catch (const Fatal &fatal) {
        if (fatal.failure.kind != FailureKind::Stopped)
            say(fatal.name, failureMessage(fatal.failure));
        return 1;
    } catch (const std::bad_alloc &) {
        Failure f;
        f.kind = FailureKind::OutOfMemory;
        say("", failureMessage(f));
        return 1;
    } catch (const std::system_error &e) { // a thread that could not be started
        say("", e.what());
        return 1;
    } catch (const std::exception &e) { // anything else a thread passed on: a failure, never an end
        say("", e.what());
        return 1;
    }
}

// Ends the program with status 1, the list of file names NAME unusable, as
// WHY says: a run over a list that cannot be read must never look like a
// run over nothing.
[[noreturn]] inline void listFailure(const std::string &name, const std::string &why)
{
    Failure f;
    f.kind = FailureKind::Unusable;
    f.detail = why;
    throw Fatal{name, f};
}

// The file names of the list FILES0 ("-" for standard input), separated by
// NUL bytes, a last one without its NUL included. A list that cannot be
// read, names no file, or holds an empty name (or "-", read from standard
// input) ends the program with status 1.
inline std::vector<std::string> namesFrom(const char *files0)
{
    const bool fromStdin = std::strcmp(files0, "-") == 0;
    const std::string shown = fromStdin ? "standard input" : files0;
    const int fd = fromStdin ? STDIN_FILENO : open(files0, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        listFailure(shown, std::strerror(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            listFailure(shown, std::strerror(errno));
        text.append(buf, std::size_t(n));
    }
    if (!fromStdin)
        close(fd);
    // A list is held to its format, as every file of settings is: an entry
    // that names no file is an error, and so is a list that names none.
    std::vector<std::string> names;
    Ledger ledger;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        names.push_back(text.substr(at, end - at));
        if (names.back().empty())
            noteUnreadable(ledger, names.size(), "invalid zero-length file name");
        else if (fromStdin && names.back() == "-")
            noteUnreadable(ledger, names.size(), "when reading file names from standard input, no file name of '-' allowed");
        else
            ++ledger.read;
        at = end + 1;
    }
    throwIfWrong(shown, judgeLedger(ledger, Judged{true, Kind::Settings, "no file name in it, so nothing to read"}));
    return names;
}

// The operands after the options, or the names of the list FILES0 if it is
// not null, or "-" (standard input) if there are none.
inline std::vector<std::string> operandsOf(int argc, char **argv, const char *files0 = nullptr)
{
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (files0 != nullptr) {
        if (!operands.empty())
            usageError("extra operand '" + operands[0] + "'\nfile operands cannot be combined with --files0-from");
        return namesFrom(files0);
    }
    if (operands.empty())
        operands.push_back("-");
    return operands;
}

#endif
