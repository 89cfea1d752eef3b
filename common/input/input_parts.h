// The parts of an input, private to the input layer: what openInput,
// readInput and the decompressing thread share. Nothing outside
// common/input/ includes this.
#ifndef INPUT_PARTS_H
#define INPUT_PARTS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "failure.h"
#include "input.h"
#include "source.h"
#include "stages.h"

// One stage of decompression and the compressed bytes it has been given.
struct Decoder {
    Compression kind;
    Stage stage; // the library's state
    std::vector<unsigned char> in; // compressed bytes; [pos, end) not yet used
    std::size_t pos = 0, end = 0;
    std::uint64_t offset = 0;   // where in[0] stands in the compressed stream
    bool sourceDone = false;    // the compressed stream has ended
    bool memberDone = false;    // a gzip member or bzip2 stream has just ended
    bool finished = false;      // and nothing follows it
    std::uint64_t produced = 0; // content made so far

    explicit Decoder(Compression c) : kind(c), stage(c) {}
};

// A first stage whose codec also decodes straight from its source, many
// blocks at once (see BlockCalls), once its stage has shown what the
// content is: the compressed bytes read so far, kept from the first on, so
// that the blocks can be decoded again from the start, the content the
// reader has had left out.
struct BlockReading {
    std::vector<unsigned char> kept;
    std::size_t keptUsed = 0;
    // On one thread, the blocks are decoded as they are asked for: the
    // piece of content being read out, from PIECE_USED on.
    BlockReader reader;
    std::vector<char> piece;
    std::size_t pieceUsed = 0;
};

struct Pump;

struct InputState {
    std::string name; // as messages name it: the operand, or "standard input"
    Source source;
    std::vector<char> head; // content read ahead to recognise it, handed out first
    std::size_t headUsed = 0;
    // The decompression stages, the outermost first; the last gives the
    // content.
    std::vector<std::unique_ptr<Decoder>> decoders;
    std::unique_ptr<BlockReading> blocks; // where the first stage is read a block at a time
    Content content = Content::Text;
    Failure failure; // what went wrong, once a call has failed
    std::atomic<std::uint64_t> rawBytes{0}; // bytes read from the source, compressed or not
    std::unique_ptr<Pump> pump; // the decompressing thread, once started
    bool unendedLine = false;   // the line readers met a last line with no newline
    std::uint64_t contentStart = 0; // where the content begins in the file, once positionedInput has found it
    InputState();
    ~InputState();
};

// The threads the input layer may use.
unsigned inputThreadCount();

// Reads into BUF from the stage at DEPTH: the source itself at depth 0,
// the decoder number DEPTH - 1 above it.
ssize_t readSource(InputState &in, std::size_t depth, char *buf, std::size_t n);

// The compressed bytes of IN's first stage from the start, where it is
// read a block at a time: those kept, then the rest of the source.
CompressedSource keptSource(InputState &in);

#endif
