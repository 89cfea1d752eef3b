// bzip2 on every core, and a block at a time on one thread, against libbz2
// alone: on any bytes, and on any bytes bzip2'd (one or two streams, small
// blocks), the block splitter must give exactly the content that libbz2
// gives reading the stream through, and fail where it fails (a chance magic
// included), never read outside its buffers, and stop.
#include <bzlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bzip2.h"

namespace {

// The content of the bzip2 data BYTES, every stream of it, read by libbz2
// through; false if it is not sound bzip2 data.
bool plainDecode(const std::string &bytes, std::string &content)
{
    std::size_t at = 0;
    if (bytes.empty())
        return false;
    while (at < bytes.size()) {
        bz_stream bz{};
        if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
            std::abort();
        bz.next_in = const_cast<char *>(bytes.data() + at);
        bz.avail_in = unsigned(bytes.size() - at);
        int ret = BZ_OK;
        char out[65536];
        while (ret == BZ_OK) {
            bz.next_out = out;
            bz.avail_out = sizeof out;
            ret = BZ2_bzDecompress(&bz);
            content.append(out, sizeof out - bz.avail_out);
            if (ret == BZ_OK && bz.avail_in == 0 && bz.avail_out != 0)
                ret = BZ_UNEXPECTED_EOF;
        }
        at = bytes.size() - bz.avail_in;
        BZ2_bzDecompressEnd(&bz);
        if (ret != BZ_STREAM_END)
            return false;
    }
    return true;
}

// What the splitter makes of BYTES on THREADS threads: true if it ends
// without a word.
bool splitDecode(const std::string &bytes, unsigned threads, std::string &content)
{
    std::size_t used = 0;
    const CompressedSource source = [&](unsigned char *buf, std::size_t n) -> ssize_t {
        const std::size_t k = std::min(n, bytes.size() - used);
        std::memcpy(buf, bytes.data() + used, k);
        used += k;
        return static_cast<ssize_t>(k);
    };
    if (threads == 0) { // a piece at a time, on this thread
        Bzip2BlocksPtr b = startBzip2Blocks(source, 0, 0);
        std::vector<char> piece;
        Failure end;
        while (nextBzip2Content(*b, piece, end))
            content.append(piece.data(), piece.size());
        return !end;
    }
    const Failure result = decodeBzip2Blocks(
        source, [&](std::vector<char> &&c) { content.append(c.data(), c.size()); return true; }, threads, 0);
    return !result;
}

std::string bzipped(const std::string &s, int level)
{
    std::string out(s.size() + s.size() / 100 + 700, '\0');
    unsigned size = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(s.data()), unsigned(s.size()), level, 0, 0) != BZ_OK)
        std::abort();
    out.resize(size);
    return out;
}

void compare(const std::string &bytes)
{
    std::string plain, split;
    const bool plainOk = plainDecode(bytes, plain);
    const bool splitOk = splitDecode(bytes, 2, split);
    if (plainOk != splitOk || (plainOk && plain != split))
        std::abort();
    std::string here;
    if (splitDecode(bytes, 0, here) != splitOk || here != split)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "BZh") == 0)
        compare(bytes); // as bzip2 data: chance magics, damage of every kind
    // As content: many small blocks (the content repeated), in two streams.
    std::string content;
    for (int i = 0; i != 40 && !bytes.empty(); ++i)
        content += bytes + std::to_string(i);
    compare(bzipped(content, 1) + bzipped(bytes, 9));
    return 0;
}
