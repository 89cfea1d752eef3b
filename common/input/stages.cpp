#include "stages.h"

#include <cstdint>
#include <new>

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include "bzip2.h"
#ifdef ASPATHS_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace {

template <class State>
void *make()
{
    return new (std::nothrow) State;
}

template <class State>
void let(void *s)
{
    delete static_cast<State *>(s);
}

void nothing(void *) {}

// gzip, by ISA-L where it was found, else by zlib.
struct Gzip {
    bool live = false; // the library's state is initialised
#ifdef ASPATHS_ISAL
    inflate_state gz;
#else
    z_stream gz;
    ~Gzip()
    {
        if (live)
            inflateEnd(&gz);
    }
#endif
};

bool gzipBegin(void *state)
{
    Gzip &d = *static_cast<Gzip *>(state);
#ifdef ASPATHS_ISAL
    if (d.live)
        isal_inflate_reset(&d.gz);
    else
        isal_inflate_init(&d.gz);
    d.gz.crc_flag = ISAL_GZIP;
    d.live = true;
#else
    if (d.live)
        return inflateReset(&d.gz) == Z_OK;
    d.gz = z_stream{};
    d.live = inflateInit2(&d.gz, 16 + MAX_WBITS) == Z_OK;
#endif
    return d.live;
}

StageStep gzipStep(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room)
{
    Gzip &d = *static_cast<Gzip *>(state);
    StageStep s;
#ifdef ASPATHS_ISAL
    d.gz.next_in = const_cast<unsigned char *>(in);
    d.gz.avail_in = static_cast<std::uint32_t>(avail);
    d.gz.next_out = reinterpret_cast<std::uint8_t *>(out);
    d.gz.avail_out = static_cast<std::uint32_t>(room);
    s.ok = isal_inflate(&d.gz) >= 0;
    s.memberDone = s.ok && d.gz.block_state == ISAL_BLOCK_FINISH;
#else
    d.gz.next_in = const_cast<unsigned char *>(in);
    d.gz.avail_in = static_cast<uInt>(avail);
    d.gz.next_out = reinterpret_cast<Bytef *>(out);
    d.gz.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&d.gz, Z_NO_FLUSH);
    s.ok = ret == Z_OK || ret == Z_STREAM_END || ret == Z_BUF_ERROR;
    s.memberDone = ret == Z_STREAM_END;
#endif
    s.used = avail - d.gz.avail_in;
    s.made = room - d.gz.avail_out;
    return s;
}

// bzip2, a stream at a time: the library's state is let go of at the end of
// each stream, and made again for the next.
struct Bzip2 {
    bool live = false;
    bz_stream bz;
    ~Bzip2()
    {
        if (live)
            BZ2_bzDecompressEnd(&bz);
    }
};

bool bzip2Begin(void *state)
{
    Bzip2 &d = *static_cast<Bzip2 *>(state);
    d.bz = bz_stream{};
    d.live = BZ2_bzDecompressInit(&d.bz, 0, 0) == BZ_OK;
    return d.live;
}

StageStep bzip2Step(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room)
{
    Bzip2 &d = *static_cast<Bzip2 *>(state);
    d.bz.next_in = reinterpret_cast<char *>(const_cast<unsigned char *>(in));
    d.bz.avail_in = static_cast<unsigned>(avail);
    d.bz.next_out = out;
    d.bz.avail_out = static_cast<unsigned>(room);
    const int ret = BZ2_bzDecompress(&d.bz);
    StageStep s;
    s.ok = ret == BZ_OK || ret == BZ_STREAM_END;
    s.memberDone = ret == BZ_STREAM_END;
    s.used = avail - d.bz.avail_in;
    s.made = room - d.bz.avail_out;
    return s;
}

void bzip2End(void *state)
{
    Bzip2 &d = *static_cast<Bzip2 *>(state);
    if (d.live) {
        BZ2_bzDecompressEnd(&d.bz);
        d.live = false;
    }
}

// xz: a new decoder for every stream, so that what follows one is checked
// here as it is for the other forms.
struct Xz {
    lzma_stream xz = LZMA_STREAM_INIT;
    ~Xz() { lzma_end(&xz); }
};

bool xzBegin(void *state)
{
    return lzma_stream_decoder(&static_cast<Xz *>(state)->xz, UINT64_MAX, 0) == LZMA_OK;
}

StageStep xzStep(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room)
{
    lzma_stream &x = static_cast<Xz *>(state)->xz;
    x.next_in = in;
    x.avail_in = avail;
    x.next_out = reinterpret_cast<std::uint8_t *>(out);
    x.avail_out = room;
    const lzma_ret ret = lzma_code(&x, LZMA_RUN);
    StageStep s;
    s.ok = ret == LZMA_OK || ret == LZMA_STREAM_END || ret == LZMA_BUF_ERROR;
    s.memberDone = ret == LZMA_STREAM_END;
    s.used = avail - x.avail_in;
    s.made = room - x.avail_out;
    return s;
}

// zstd: one decoder, its session reset for every frame.
struct Zstd {
    ZSTD_DStream *zstd = nullptr;
    ~Zstd() { ZSTD_freeDStream(zstd); }
};

bool zstdBegin(void *state)
{
    Zstd &d = *static_cast<Zstd *>(state);
    if (d.zstd == nullptr)
        d.zstd = ZSTD_createDStream();
    return d.zstd != nullptr && !ZSTD_isError(ZSTD_DCtx_reset(d.zstd, ZSTD_reset_session_only));
}

StageStep zstdStep(void *state, const unsigned char *in, std::size_t avail, char *out, std::size_t room)
{
    ZSTD_inBuffer from{in, avail, 0};
    ZSTD_outBuffer to{out, room, 0};
    const std::size_t ret = ZSTD_decompressStream(static_cast<Zstd *>(state)->zstd, &to, &from);
    StageStep s;
    s.ok = !ZSTD_isError(ret);
    // A frame is whole once the library has nothing more of it to give.
    s.memberDone = s.ok && ret == 0;
    s.used = from.pos;
    s.made = to.pos;
    return s;
}

// bzip2 straight from its source: the block pool (bzip2.h).
void *bzip2Start(CompressedSource source, unsigned threads, std::uint64_t skip)
{
    try {
        return startBzip2Blocks(std::move(source), threads, skip).release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

bool bzip2Next(void *blocks, std::vector<char> &content, Failure &end)
{
    return nextBzip2Content(*static_cast<Bzip2Blocks *>(blocks), content, end);
}

void bzip2Stop(void *blocks)
{
    Bzip2BlocksEnd()(static_cast<Bzip2Blocks *>(blocks));
}

const BlockCalls bzip2Blocks{bzip2Start, bzip2Next, bzip2Stop};

const StageCalls gzipCalls{make<Gzip>, gzipBegin, gzipStep, nothing, let<Gzip>, nullptr};
const StageCalls bzip2Calls{make<Bzip2>, bzip2Begin, bzip2Step, bzip2End, let<Bzip2>, &bzip2Blocks};
const StageCalls xzCalls{make<Xz>, xzBegin, xzStep, nothing, let<Xz>, nullptr};
const StageCalls zstdCalls{make<Zstd>, zstdBegin, zstdStep, nothing, let<Zstd>, nullptr};

const StageCalls &callsFor(Compression c)
{
    switch (c) {
    case Compression::Gzip: return gzipCalls;
    case Compression::Bzip2: return bzip2Calls;
    case Compression::Xz: return xzCalls;
    default: return zstdCalls;
    }
}

} // namespace

Stage::Stage(Compression c) : calls(&callsFor(c)), state(calls->make()) {}

void startBlocks(const Stage &s, BlockReader &r, CompressedSource source, unsigned threads, std::uint64_t skip)
{
    r.calls = s.calls->blocks;
    r.blocks = r.calls->start(std::move(source), threads, skip);
    if (r.blocks == nullptr)
        throw std::bad_alloc();
}

Stage::~Stage()
{
    if (state != nullptr)
        calls->free(state);
}
