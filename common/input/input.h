// The input of both programs: operands opened in turn, their form told from
// their first bytes, gzip and bzip2 undone, and the bytes handed on in
// blocks.
//
// An input is opened with openInput. The compressed forms it recognises
// (gzip, bzip2, several members or streams one after another) are undone as
// the input is read, and what they hold is recognised again: so a gzip'd MRT
// dump and a gzip'd text file each come out as what they are. readInput
// then hands out the content, block by block.
#ifndef INPUT_H
#define INPUT_H

#include <atomic>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "failure.h"
#include "net.h"
#include "sniff.h"

// Size of one read(): large enough that system calls cost nothing, small
// enough that a block stays in the cache while it is split and parsed.
constexpr std::size_t readBlock = 256 * 1024;

// What the content of an input is, once any compression is undone.
enum class Content { Text, MRT };

// One stage of decompression; its state is private to the input layer.
struct Decoder;

// The thread that decompresses ahead of the reader, and the buffers it
// hands over; private to the input layer.
struct Pump;

// How many threads the input layer may use: with more than one, compressed
// input is decompressed on a thread of its own, ahead of whoever reads it.
// Set once, before the first input is opened; 1 unless set.
void setInputThreads(unsigned n);

struct Input {
    std::string name;  // as messages name it: the operand, or "standard input"
    int fd = -1;       // the file, or standard input
    bool ownsFd = false;
    std::vector<char> head; // content read ahead to recognise it, handed out first
    std::size_t headUsed = 0;
    // The decompression stages, the outermost first; the last gives the
    // content. Owned: closeInput frees them.
    std::vector<std::unique_ptr<Decoder>> decoders;
    Content content = Content::Text;
    Failure failure; // what went wrong, once a call has failed
    std::atomic<std::uint64_t> rawBytes{0}; // bytes read from the file itself, compressed or not
    std::unique_ptr<Pump> pump; // the decompressing thread, once started
    DownloadPtr download; // for an http or https operand: its bytes, in place of a file's
    bool unendedLine = false; // the line readers met a last line with no newline
    Input();
    ~Input(); // closes the input, if still open
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
};

// Opens OPERAND ("-" for standard input, an http:// or https:// URL read
// as it downloads) and recognises its form; MRT is
// recognised only if ALLOW_MRT. Reads no more than it needs to decide, and
// stops as soon as the bytes at hand rule out every binary form, so that a
// live text feed is not held up. Returns false, with IN.failure set, if the
// file cannot be opened or read or its compressed data is corrupt.
bool openInput(Input &in, const std::string &operand, bool allowMRT);

// Reads up to N bytes of content into BUF. Returns how many (0 at the end
// of the content), or -1 with IN.failure set. May block; when it returns
// bytes, they are all the call could have without waiting again.
ssize_t readInput(Input &in, char *buf, std::size_t n);

// readInput without a copy, where a thread decompresses ahead: the next
// buffer it has filled is swapped with BUF, its content not yet read from
// FROM on. Returns how many bytes follow FROM (0 at the end, -1 with
// IN.failure set), or noBuffer if there is no such buffer (use readInput).
constexpr ssize_t noBuffer = -2;
ssize_t takeInput(Input &in, std::vector<char> &buf, std::size_t &from);

// Sets AHEAD to the first N bytes of IN's content not yet read (fewer if
// it ends first), reading ahead and keeping what it reads for readInput.
// False if reading failed (IN.failure says why).
bool peekInput(Input &in, std::size_t n, std::string_view &ahead);

// The size of IN's file, where it is known: a regular file's, or what the
// server said of a download (0 until it has); 0 otherwise.
std::uint64_t inputSize(const Input &in);

// True if IN is named by its operand, a file or a URL: not standard input.
inline bool inputNamed(const Input &in)
{
    return in.ownsFd || in.download != nullptr;
}

// True if IN was opened: a file, standard input or a download.
inline bool inputOpened(const Input &in)
{
    return in.fd >= 0 || in.download != nullptr;
}

// True if IN's content is compressed: decompressing takes a core of its own.
inline bool inputCompressed(const Input &in)
{
    return !in.decoders.empty();
}

// True if a thread decompresses IN ahead of its reader: a read then gives
// what that thread has at hand, and asking for little costs nothing.
inline bool inputDecompressedAhead(const Input &in)
{
    return in.pump != nullptr;
}

// Frees the decompression stages of IN and closes its file, if it opened one.
void closeInput(Input &in);


#endif
