// The stages of decompression: each undoes one compression, owning the
// state of its library (gzip by ISA-L or zlib, bzip2, xz, zstd) behind the
// same few calls, chosen once, when the stage is made, by what it undoes.
// A stage knows nothing of where its bytes come from or go: the input layer
// hands it compressed bytes and room for what they make.
#ifndef STAGES_H
#define STAGES_H

#include <cstddef>

#include "sniff.h"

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
struct StageCalls {
    void *(*make)();
    bool (*begin)(void *state);
    StageStep (*step)(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room);
    void (*end)(void *state);
    void (*free)(void *state);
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

#endif
