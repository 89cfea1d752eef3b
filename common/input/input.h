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

#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "failure.h"
#include "sniff.h"

// Size of one read(): large enough that system calls cost nothing, small
// enough that a block stays in the cache while it is split and parsed.
constexpr std::size_t readBlock = 256 * 1024;

// What the content of an input is, once any compression is undone.
enum class Content { Text, MRT };

// How many threads the input layer may use: with more than one, compressed
// input is decompressed on a thread of its own, ahead of whoever reads it.
// Set once, before the first input is opened; 1 unless set.
void setInputThreads(unsigned n);

// What an input is made of: private to the input layer (input_parts.h).
struct InputState;

// An input: opaque, asked through the functions below. Its destructor
// closes it, if still open.
struct Input {
    std::unique_ptr<InputState> state;
    Input();
    ~Input();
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

// Opens IN on the open descriptor FD, its bytes taken as they are: no form
// told, nothing undone, the descriptor left open. For a reader that knows
// what the bytes are.
void openInputAsIs(Input &in, int fd);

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

// Reading at any offset, on several threads at once, where IN is a
// regular file taken as it is (not compressed). positionedInput tells
// whether it can be read so; if it can, it sets NEXT to the offset in the
// content of the first byte readInput has not handed out, and IN is read
// from then on with readInputAt alone (what readInput had read ahead is
// read again where it lies). readInputAt reads up to N bytes of content
// from offset AT into BUF, on any thread; it returns how many (0 at the
// end), or -1 with FAILURE set, and sets nothing of IN's but the count of
// bytes read.
bool positionedInput(Input &in, std::uint64_t &next);
ssize_t readInputAt(Input &in, char *buf, std::size_t n, std::uint64_t at, Failure &failure);

// Sets AHEAD to the first N bytes of IN's content not yet read (fewer if
// it ends first), reading ahead and keeping what it reads for readInput.
// False if reading failed (IN.failure says why).
bool peekInput(Input &in, std::size_t n, std::string_view &ahead);

// The size of IN's file, where it is known: a regular file's, or what the
// server said of a download (0 until it has); 0 otherwise.
std::uint64_t inputSize(const Input &in);

// True if IN is named by its operand, a file or a URL: not standard input.
bool inputNamed(const Input &in);

// True if IN was opened: a file, standard input or a download.
bool inputOpened(const Input &in);

// True if IN's content is compressed: decompressing takes a core of its own.
bool inputCompressed(const Input &in);

// How many stages of decompression IN's content comes through: one for
// each compression found inside another.
std::size_t inputStages(const Input &in);

// True if a thread decompresses IN ahead of its reader: a read then gives
// what that thread has at hand, and asking for little costs nothing.
bool inputDecompressedAhead(const Input &in);

// IN as messages name it: its operand, or "standard input".
const std::string &inputName(const Input &in);

// What IN's content is, once openInput has told it.
Content inputContent(const Input &in);

// What went wrong, once a call on IN has failed; and the failure a reader
// of its content found there, for it to say as IN's.
const Failure &inputError(const Input &in);
void setInputError(Input &in, const Failure &failure);

// Sets IN's failure: it is not route data, as the first line of AHEAD,
// its content from the start, shows.
void refuseFirstLine(Input &in, std::string_view ahead);

// The bytes read from IN's file or download so far, compressed or not: on
// any thread, while another reads.
std::uint64_t inputBytesRead(const Input &in);

// Whether a reader of IN's lines met a last line with no newline, and so
// marked it.
bool inputLineUnended(const Input &in);
void markLineUnended(Input &in);

// Frees the decompression stages of IN and closes its file or download.
void closeInput(Input &in);


#endif
