// bzip2 on every core. A bzip2 stream is a chain of blocks of at most
// 900 kB, each starting with the 48-bit magic 0x314159265359 at any bit
// offset, the stream ending with 0x177245385090 and the CRC of its blocks.
// Each block is cut out by its magic and decoded on a thread of a pool, by
// a decoder of our own or, where that one has doubts, by libbz2, the block
// wrapped as a stream of its own (the CRC of a one-block stream is the
// block's); the content comes out in order, a few blocks per thread ahead
// at most. A magic that appears by chance inside compressed data
// makes the block before it fail: it is then decoded together with the
// next, as the one block it is.
#ifndef BZIP2_H
#define BZIP2_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "failure.h"
#include "stages.h"

// Takes the next piece of content, in order; false if the reader has gone
// and decoding is to stop.
using ContentSink = std::function<bool(std::vector<char> &&content)>;

// Decodes the bzip2 data of SOURCE on THREADS threads, every stream of it,
// and hands the content to SINK, less its first SKIP bytes. Returns no
// failure at the end of the data, one of kind Elsewhere if SOURCE failed,
// Stopped if SINK stopped, or what is wrong with the data (corrupt, cut short,
// trailing garbage, at a byte; out of memory), after the content of every
// sound block before the damage.
Failure decodeBzip2Blocks(const CompressedSource &source, const ContentSink &sink, unsigned threads,
                              std::uint64_t skip);

// The same, read a piece at a time: started with THREADS threads (0: the
// blocks are decoded on the caller's thread, as it asks for them), then
// nextBzip2Content gives the next piece of content in order, or false at
// the end, with END set as decodeBzip2Blocks would return it; the pointer ends it, at any time, when it goes.
struct Bzip2Blocks;
struct Bzip2BlocksEnd {
    void operator()(Bzip2Blocks *b) const;
};
using Bzip2BlocksPtr = std::unique_ptr<Bzip2Blocks, Bzip2BlocksEnd>;
Bzip2BlocksPtr startBzip2Blocks(CompressedSource source, unsigned threads, std::uint64_t skip);
bool nextBzip2Content(Bzip2Blocks &b, std::vector<char> &content, Failure &end);

// Decodes the one bzip2 block whose bits, from its magic on, are [FROM, TO)
// of the SIZE bytes at RAW, for a stream of LEVEL (1 to 9), into CONTENT.
// True only if the block is whole and sound, ends at TO and its CRC holds,
// as libbz2 would read it; false leaves the judgement to libbz2. If CUT,
// the data ends at TO, and the block may end before it.
bool decodeBzip2Block(const unsigned char *raw, std::size_t size, std::uint64_t from, std::uint64_t to,
                      unsigned level, std::vector<char> &content, bool cut = false);

#endif
