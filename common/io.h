// Block input split into lines, and output that is checked.
#ifndef IO_H
#define IO_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "input.h"
#include "ledger.h"
#include "fault.h"
#include "window.h"
#include "workers.h"

// Calls ON_LINE(BEGIN, END) for every whole line of [P, END), where the
// window of 64 bytes from any byte may be read and [P, FROM) holds no
// newline; returns where the first unfinished line begins.
template <class OnLine>
const char *splitLines(const char *p, const char *from, const char *end, OnLine &&onLine)
{
    // The next newline from the window where the line begins (or the next
    // one, for a long line), one window a line: a line, not a window, is
    // what the loop goes round for, so that its branches go the same way
    // from line to line.
    for (const char *scan = from; scan < end;) {
        const std::uint64_t newlines = equalMask(scan, '\n') & bitsBelow(end - scan);
        if (newlines == 0) {
            scan += windowSize;
            continue;
        }
        const char *nl = scan + __builtin_ctzll(newlines);
        onLine(p, nl);
        p = scan = nl + 1;
    }
    return p;
}

// Reads more of IN into BUF after the KEPT bytes of an unfinished line at
// its front, the buffer doubled first if they fill it; nothing is read into
// its last window, which is there to be looked at past the last line.
// BEFORE_READ() is called first. Returns as readInput does.
template <class BeforeRead>
ssize_t readAfter(Input &in, std::vector<char> &buf, std::size_t kept, BeforeRead &beforeRead)
{
    if (kept + windowSize == buf.size())
        buf.resize(2 * buf.size() - windowSize);
    beforeRead();
    return readInput(in, buf.data() + kept, buf.size() - windowSize - kept);
}

// Reads IN to its end and calls ON_LINE(BEGIN, END) for every line, the
// newline not included; a last line without a newline is still a line.
// inputLineUnended(IN) tells whether it did.
// A line longer than the buffer grows the buffer, so lines of any length
// are whole when ON_LINE sees them, and the window of 64 bytes from BEGIN
// may always be read, past END too. BEFORE_READ() is called before every
// read, which may block. Returns true at the end of input, false if reading
// failed (IN.failure says why); an unfinished last line is then dropped.
template <class OnLine, class BeforeRead>
bool forEachLine(Input &in, OnLine &&onLine, BeforeRead &&beforeRead)
{
    // Nothing is read into the last window of the buffer: it is there to be
    // looked at past the last line.
    std::vector<char> buf(readBlock + windowSize);
    std::size_t kept = 0; // bytes of an unfinished line at the front of buf
    for (;;) {
        const ssize_t n = readAfter(in, buf, kept, beforeRead);
        if (n < 0)
            return false;
        const char *p = buf.data();
        if (n == 0) {
            if (kept != 0) {
                markLineUnended(in);
                onLine(p, p + kept);
            }
            return true;
        }
        const char *end = p + kept + n;
        p = splitLines(p, p + kept, end, onLine);
        kept = end - p;
        std::memmove(buf.data(), p, kept);
    }
}

// Where a line read on threads stands: its block, counted from 0 in the
// order of the input, and its place among the block's lines, from 0.
struct LineSpot {
    std::uint64_t block = 0, line = 0;
};

// How many lines each block read on threads held, so that a line's number
// in its input can be told once the reading is over.
struct BlockLines {
    std::mutex lock;
    std::vector<std::uint64_t> lines; // by block

    void counted(std::uint64_t block, std::uint64_t n)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (lines.size() <= block)
            lines.resize(block + 1);
        lines[block] = n;
    }

    // The number of the line at SPOT, from 1.
    std::uint64_t number(LineSpot spot) const
    {
        std::uint64_t n = spot.line + 1;
        for (std::uint64_t b = 0; b < spot.block && b < lines.size(); ++b)
            n += lines[b];
        return n;
    }

    // Every line counted.
    std::uint64_t total() const
    {
        std::uint64_t n = 0;
        for (const std::uint64_t k : lines)
            n += k;
        return n;
    }
};

// forEachLine on THREADS threads at once, for a reader to whom the order of
// the lines does not matter: each thread calls ON_LINE(BEGIN, END, SPOT)
// for the lines of a block at a time, SPOT where the line stands, then
// AFTER_BLOCK(); the lines of every block are counted in NUMBERS.
// BEFORE_READ() is called on the calling thread before every read. Returns
// as forEachLine does, once every line read has been seen.
template <class OnLine, class AfterBlock, class BeforeRead>
bool forEachSpottedLineOnThreads(Input &in, unsigned threads, BlockLines &numbers, OnLine &&onLine,
                                 AfterBlock &&afterBlock, BeforeRead beforeRead)
{
    struct Block {
        std::vector<char> bytes; // whole lines, and a window past them
        std::size_t size = 0;
        std::uint64_t number = 0; // in the order of the input
    };
    // Blocks to split, a few per thread; the buffers split, for reuse.
    BoundedQueue<Block> full(2 * std::size_t(threads));
    BoundedQueue<std::vector<char>> spare(2 * std::size_t(threads) + 2);
    // A thread that fails closes the queue: the reading stops, and the
    // failure is thrown by join.
    auto work = [&] {
        ClosesQueue<Block> closes{full};
        for (Block b; full.pop(b);) {
            if (faultHere("lines", "memory"))
                throw std::bad_alloc();
            const char *p = b.bytes.data(), *end = p + b.size;
            LineSpot spot{b.number, 0};
            auto spotted = [&](const char *begin, const char *lineEnd) {
                onLine(begin, lineEnd, spot);
                ++spot.line;
            };
            p = splitLines(p, p, end, spotted);
            if (p != end)
                spotted(p, end); // the last line, with no newline
            numbers.counted(b.number, spot.line);
            afterBlock();
            spare.tryPush(std::move(b.bytes));
        }
    };
    struct Pool {
        BoundedQueue<Block> &full;
        Workers workers;
        ~Pool() { stopQueue(full, workers); }
    } pool{full, {}};
    for (unsigned i = 0; i != threads; ++i)
        pool.workers.start(work);
    auto finish = [&](bool result) {
        full.close();
        pool.workers.join();
        return result;
    };
    std::vector<char> buf(readBlock + windowSize);
    std::size_t kept = 0; // bytes of an unfinished line at the front of buf
    std::uint64_t blocks = 0; // handed out
    for (;;) {
        const ssize_t n = readAfter(in, buf, kept, beforeRead);
        if (n < 0)
            return finish(false);
        if (n == 0) {
            if (kept != 0) {
                markLineUnended(in);
                full.push(Block{std::move(buf), kept, blocks});
            }
            return finish(true);
        }
        // The whole lines go; the unfinished one starts the next block.
        const char *p = buf.data(), *end = p + kept + n;
        const char *last = end;
        while (last != p + kept && last[-1] != '\n')
            --last;
        if (last == p + kept) { // no line ends yet
            kept += n;
            continue;
        }
        std::vector<char> next;
        spare.tryPop(next);
        next.resize(std::max(readBlock, std::size_t(end - last)) + windowSize);
        kept = end - last;
        std::memcpy(next.data(), last, kept);
        std::memset(buf.data() + (last - p), 0, windowSize); // the window past the last line
        if (!full.push(Block{std::move(buf), std::size_t(last - p), blocks++}))
            return finish(false); // a thread failed: join says how
        buf = std::move(next);
    }
}

// forEachSpottedLineOnThreads for a reader that needs no line's place:
// ON_LINE(BEGIN, END) for every line.
template <class OnLine, class AfterBlock, class BeforeRead = void (*)()>
bool forEachLineOnThreads(Input &in, unsigned threads, OnLine &&onLine, AfterBlock &&afterBlock,
                          BeforeRead beforeRead = [] {})
{
    BlockLines numbers;
    return forEachSpottedLineOnThreads(
        in, threads, numbers, [&](const char *begin, const char *end, LineSpot) { onLine(begin, end); },
        afterBlock, beforeRead);
}

// Writes all of [P, P + N) to FD. Returns 0, or the errno of the failure.
inline int writeAll(int fd, const char *p, std::size_t n)
{
    while (n != 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        n -= w;
    }
    return 0;
}

// Ends the program after a failed write with errno ERR: one line on standard
// error and exit status 1. A reader that went away (EPIPE, when SIGPIPE is
// ignored) ends it quietly, like SIGPIPE would.
[[noreturn]] inline void writeFailure(int err)
{
    Failure f;
    f.kind = err == EPIPE ? FailureKind::Stopped : FailureKind::WriteError;
    f.detail = std::strerror(err);
    throw Fatal{"", f};
}

// Writes [P, P + N) to standard output; a failure ends the program.
inline void writeOut(const char *p, std::size_t n)
{
    if (int err = writeAll(STDOUT_FILENO, p, n))
        writeFailure(err);
}

// Says on standard error the warning TEXT about the input NAME, if there is
// one (TEXT not empty).
inline void sayWarning(const std::string &name, const std::string &text)
{
    if (!text.empty())
        say(name, "warning: " + text);
}

// Says on standard error the warning TEXT about the input IN.
inline void inputWarning(const Input &in, const char *text)
{
    sayWarning(inputName(in), text);
}

// Says on standard error what the ledger of the input NAME calls for (see
// judgeLedger): its warnings, then its error. False if there is an error.
inline bool sayVerdict(const std::string &name, const Verdict &verdict)
{
    for (const std::string &w : verdict.warnings)
        sayWarning(name, w);
    if (!verdict.error.empty())
        say(name, verdict.error);
    return verdict.error.empty();
}

// Ends the program, naming FILE (and the line, if the verdict names one),
// if the verdict V on a file of settings (statistics, names) is an error:
// a run must not go on with settings it could not read.
inline void throwIfWrong(const std::string &file, const Verdict &v)
{
    if (v.error.empty())
        return;
    Failure f;
    f.kind = FailureKind::Unusable;
    f.detail = v.error;
    throw Fatal{v.errorLine != 0 ? file + ":" + std::to_string(v.errorLine) : file, f};
}

// Warns if the input IN gave no route though it held records of its
// format, as its LEDGER says, and what they were; its unreadable records
// are said on their own, as a failure.
inline void sayNoRoute(const Input &in, Ledger ledger)
{
    ledger.unreadable = 0;
    for (const std::string &w : judgeLedger(ledger, Judged{inputNamed(in)}).warnings)
        sayWarning(inputName(in), w);
}

// Warns if the text input IN ended in a line with no newline.
inline void warnIfUnended(const Input &in)
{
    if (inputLineUnended(in))
        inputWarning(in, "the last line has no newline; the input may be cut short");
}

// Says on standard error that the input IN failed, and why.
inline void inputFailure(const Input &in)
{
    say(inputName(in), failureMessage(inputError(in)));
}

// Says the failure F of the input NAME, if there is one; false if so.
inline bool sayFailure(const std::string &name, const Failure &f)
{
    if (f)
        say(name, failureMessage(f));
    return !f;
}

#endif
