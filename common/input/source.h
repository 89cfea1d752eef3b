// Where the bytes of an input come from: a file (standard input among
// them) or a download, behind the same calls, chosen once when it is
// opened. Nothing above a source asks which it is.
#ifndef SOURCE_H
#define SOURCE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "failure.h"
#include "net.h"

struct Source;

// The calls of one kind of source: READ up to N bytes into BUF (0 at the
// end, -1 with FAILURE set), its SIZE where known (0 otherwise), STOP
// (whatever waits on it waits no more), CLOSE (what it holds let go of).
struct SourceCalls {
    ssize_t (*read)(Source &s, char *buf, std::size_t n, Failure &failure);
    std::uint64_t (*size)(const Source &s);
    void (*stop)(Source &s);
    void (*close)(Source &s);
};

struct Source {
    const SourceCalls *calls = nullptr; // none until opened
    bool named = false;                 // opened by its operand's name, a file or a URL
    int fd = -1;                        // a file's
    bool ownsFd = false;
    DownloadPtr download; // a download's
    Source() = default;
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
};

// Opens S on the file at PATH. False, with FAILURE set, if it cannot.
bool openFileSource(Source &s, const std::string &path, Failure &failure);

// Opens S on the descriptor FD (standard input, say), left open when S
// is closed.
void openDescriptor(Source &s, int fd);

// Opens S on the download of URL, started here.
void openDownloadSource(Source &s, const std::string &url);

inline bool sourceOpened(const Source &s)
{
    return s.calls != nullptr;
}

inline ssize_t sourceRead(Source &s, char *buf, std::size_t n, Failure &failure)
{
    return s.calls->read(s, buf, n, failure);
}

inline std::uint64_t sourceSize(const Source &s)
{
    return s.calls == nullptr ? 0 : s.calls->size(s);
}

inline void sourceStop(Source &s)
{
    if (s.calls != nullptr)
        s.calls->stop(s);
}

// Lets go of what S holds; it is no longer opened.
void closeSource(Source &s);

// Where S is a regular file: the offset in it of the next byte a read
// gives, in AT. False for anything else (a pipe, a download).
bool sourcePosition(const Source &s, std::uint64_t &at);

// Reads up to N bytes of the regular file S from byte AT into BUF, on any
// thread, as others do the same, where reads do not move. Returns how many
// (0 at the end), or -1 with FAILURE set.
ssize_t sourceReadAt(const Source &s, char *buf, std::size_t n, std::uint64_t at, Failure &failure);

#endif
