// The stages of decompression: each undoes one compression, owning the
// state of its library (gzip by ISA-L or zlib, bzip2, xz, zstd) behind the
// same few calls, chosen once, when the stage is made, by what it undoes.
// A stage knows nothing of where its bytes come from or go: the input layer
// hands it compressed bytes and room for what they make.
#ifndef STAGES_H
#define STAGES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/types.h>

#include "failure.h"
#include "sniff.h"

// Reads up to N compressed bytes into BUF: how many, 0 at the end, -1 on
// failure (the message is the caller's to give).
using CompressedSource = std::function<ssize_t(unsigned char *buf, std::size_t n)>;

// A codec that can also decode straight from its source, many blocks at
// once (bzip2, a block at a time on every core): START begins on SOURCE
// with THREADS threads (0: each block on the caller's thread, as it is
// asked for), the first SKIP bytes of content left out (nullptr if memory
// runs out); NEXT gives the next piece of content in order, or false at
// the end with END set (no failure at the end of the data; Elsewhere if
// SOURCE failed; else what is wrong with the data, after the content of
// every sound block before it); STOP ends it, at any time, its threads
// joined.
struct BlockCalls {
    void *(*start)(CompressedSource source, unsigned threads, std::uint64_t skip);
    bool (*next)(void *blocks, std::vector<char> &content, Failure &end);
    void (*stop)(void *blocks);
};

// What one call of a stage did: how many compressed bytes it used, how many
// it made; false OK if the data is corrupt; MEMBER_DONE once a gzip member,
// bzip2 or xz stream or zstd frame has ended.
struct StageStep {
    std::size_t used = 0, made = 0;
    bool ok = true;
    bool memberDone = false;
};

// The calls of one library, on its state (made by MAKE, nullptr if memory
// runs out; let go of by FREE): BEGIN starts a member, stream or frame
// (false if the library cannot), STEP undoes bytes, END lets go of what the
// library holds for a member that has ended, where it holds anything.
// BLOCKS, for a codec that also decodes straight from its source, its
// calls; nullptr for the others.
struct StageCalls {
    void *(*make)();
    bool (*begin)(void *state);
    StageStep (*step)(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room);
    void (*end)(void *state);
    void (*free)(void *state);
    const BlockCalls *blocks;
};

// A stage that undoes one compression; its library's state is its own, let
// go of when it is destroyed.
struct Stage {
    const StageCalls *calls;
    void *state;
    explicit Stage(Compression c);
    ~Stage();
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;
};

// Starts a member, stream or frame. False if the library cannot (memory
// ran out).
inline bool stageBegin(Stage &s)
{
    return s.state != nullptr && s.calls->begin(s.state);
}

// Undoes what it can of IN[0..AVAIL) into OUT[0..ROOM).
inline StageStep stageStep(Stage &s, const unsigned char *in, std::size_t avail, char *out, std::size_t room)
{
    return s.calls->step(s.state, in, avail, out, room);
}

// A member, stream or frame has ended: what the library held for it goes.
inline void stageEnd(Stage &s)
{
    if (s.state != nullptr)
        s.calls->end(s.state);
}

// A codec's decoding straight from its source, many blocks at once (see
// BlockCalls); its destructor stops it.
struct BlockReader {
    const BlockCalls *calls = nullptr;
    void *blocks = nullptr;
    BlockReader() = default;
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;
    ~BlockReader()
    {
        if (blocks != nullptr)
            calls->stop(blocks);
    }
};

// True if S's codec can decode straight from its source.
inline bool stageReadsBlocks(const Stage &s)
{
    return s.calls->blocks != nullptr;
}

// Starts R on SOURCE, for S, which reads blocks: see BlockCalls.
void startBlocks(const Stage &s, BlockReader &r, CompressedSource source, unsigned threads, std::uint64_t skip);

// The next piece of R's content into CONTENT; false at the end, with END set.
inline bool nextBlocks(BlockReader &r, std::vector<char> &content, Failure &end)
{
    return r.calls->next(r.blocks, content, end);
}

#endif
