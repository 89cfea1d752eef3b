#include "sniff.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

#include "mrt_format.h"

const char *compressionName(Compression c)
{
    switch (c) {
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    default: return "zstd";
    }
}

const CompressionMagic compressionMagics[4] = {
    {Compression::Gzip, "\x1f\x8b\x08", 3},
    {Compression::Bzip2, "BZh", 3},
    {Compression::Xz, "\xfd" "7zXZ\0", 6},
    {Compression::Zstd, "\x28\xb5\x2f\xfd", 4},
};

const CompressionMagic &magicOf(Compression c)
{
    for (const CompressionMagic &m : compressionMagics)
        if (m.kind == c)
            return m;
    return compressionMagics[0];
}

namespace {

// What follows bzip2's magic: a level, 1 to 9, then the magic of a block
// or of the end of the stream; ten bytes in all.
constexpr std::size_t bzip2Head = 10;
bool bzip2Follows(const unsigned char *p)
{
    static const unsigned char block[] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
    static const unsigned char last[] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
    return p[3] >= '1' && p[3] <= '9' && (std::memcmp(p + 4, block, 6) == 0 || std::memcmp(p + 4, last, 6) == 0);
}

// The compression whose magic BYTES begin with, or None.
Compression compressionOf(std::string_view b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    for (const CompressionMagic &m : compressionMagics) {
        if (b.size() < m.size || std::memcmp(p, m.bytes, m.size) != 0)
            continue;
        if (m.kind != Compression::Bzip2)
            return m.kind;
        if (b.size() >= bzip2Head && bzip2Follows(p))
            return m.kind;
    }
    return Compression::None;
}

// A record longer than this is not taken for the first of a dump.
constexpr std::uint32_t plausibleLength = 16u << 20;

// True if the N bytes at P begin with the first K bytes of MAGIC, letters
// in any case if CASELESS.
bool startsWith(const unsigned char *p, std::size_t n, const char *magic, std::size_t k, bool caseless)
{
    if (n < k)
        return false;
    for (std::size_t i = 0; i != k; ++i) {
        const unsigned char c = caseless ? std::tolower(p[i]) : p[i];
        if (c != static_cast<unsigned char>(magic[i]))
            return false;
    }
    return true;
}

// The forms that are plainly not route data, told by their first bytes.
struct Magic {
    const char *bytes;
    std::size_t size;
    bool caseless;
    const char *what; // what the input looks like
};
const Magic magics[] = {
    {"<!doctype", 9, true, "an HTML or XML document"},
    {"<html", 5, true, "an HTML page"},
    {"<?xml", 5, false, "an XML document"},
    {"PK\x03\x04", 4, false, "a zip archive"},
    {"PK\x05\x06", 4, false, "a zip archive"},
    {"7z\xbc\xaf\x27\x1c", 6, false, "a 7z archive"},
    {"\x04\x22\x4d\x18", 4, false, "an lz4 stream"},
};

} // namespace

bool formUndecided(std::string_view b, bool allowMRT)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    const std::size_t n = b.size();
    if (n == 0)
        return true;
    // A magic, or markup, begun but not yet whole; bzip2's level and block
    // magic not yet there.
    bool magic = false;
    for (const CompressionMagic &m : compressionMagics)
        magic |= n < m.size && std::memcmp(p, m.bytes, n) == 0;
    const CompressionMagic &bzip2 = magicOf(Compression::Bzip2);
    magic |= n >= bzip2.size && n < bzip2Head && std::memcmp(p, bzip2.bytes, bzip2.size) == 0;
    for (const Magic &m : magics)
        magic |= n < m.size && startsWith(p, n, m.bytes, n, m.caseless);
    bool mrt = allowMRT;
    if (mrt && n > 4)
        mrt = p[4] == 0;
    if (mrt && n > 5)
        mrt = mrt::maxSubtype(p[5]) >= 0;
    if (mrt && n > 6)
        mrt = p[6] == 0;
    if (mrt && n > 7)
        mrt = p[7] <= mrt::maxSubtype(p[5]);
    if (mrt && n > 8)
        mrt = p[8] == 0;
    return (mrt && n < 12) || magic;
}

namespace {

// What the content [P, P + N) looks like if it is plainly not route data
// (markup, an archive, a compression not read here, or binary data: a NUL
// among its first 64 KiB); nullptr if it may be text.
const char *lookalike(const unsigned char *p, std::size_t n)
{
    for (const Magic &m : magics)
        if (startsWith(p, n, m.bytes, m.size, m.caseless))
            return m.what;
    if (n >= 262 && std::memcmp(p + 257, "ustar", 5) == 0)
        return "a tar archive";
    if (std::memchr(p, '\0', std::min<std::size_t>(n, 64 * 1024)) != nullptr)
        return "binary data, neither MRT nor gzip, bzip2, xz or zstd";
    return nullptr;
}

// Whether the file name NAME promises a dump by its ending (".gz", ".bz2",
// ".xz", ".zst" or ".mrt", in any case), and the compression it promises
// in PROMISED (None for ".mrt").
bool promisesDump(const std::string &name, Compression &promised)
{
    auto endsWith = [&](const char *suffix) {
        const std::size_t k = std::strlen(suffix);
        if (name.size() < k)
            return false;
        for (std::size_t i = 0; i != k; ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - k + i])) != suffix[i])
                return false;
        return true;
    };
    const std::pair<const char *, Compression> endings[] = {
        {".gz", Compression::Gzip}, {".bz2", Compression::Bzip2}, {".xz", Compression::Xz},
        {".zst", Compression::Zstd}, {".mrt", Compression::None},
    };
    for (const auto &[ending, kind] : endings)
        if (endsWith(ending)) {
            promised = kind;
            return true;
        }
    return false;
}

// What the raw bytes [P, P + N) of a file hold, for a message that says
// its name promised otherwise: text is shown by the start of its first
// line.
std::string describe(const unsigned char *p, std::size_t n)
{
    if (looksLikeMRT(p, n))
        return "an MRT dump, not compressed";
    if (const char *what = lookalike(p, n))
        return what;
    return "text (\"" + firstLineShown({reinterpret_cast<const char *>(p), n}) + "\")";
}

} // namespace

std::string firstLineShown(std::string_view text)
{
    std::size_t at = 0;
    while (at != text.size() && (text[at] == '\n' || text[at] == '\r'))
        ++at;
    constexpr std::size_t shown = 32;
    std::string line;
    for (; at != text.size() && text[at] != '\n' && text[at] != '\r' && line.size() != shown; ++at) {
        const unsigned char c = text[at];
        line += c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    if (at != text.size() && text[at] != '\n' && text[at] != '\r')
        line += "\xe2\x80\xa6";
    return line;
}

bool looksLikeMRT(const unsigned char *p, std::size_t n)
{
    if (n < mrtHeader)
        return false;
    const unsigned type = mrt::get16(p + 4), subtype = mrt::get16(p + 6);
    const std::uint32_t length = mrt::get32(p + 8);
    const int most = mrt::maxSubtype(type);
    return most >= 0 && subtype <= unsigned(most) && length <= plausibleLength;
}

Form contentForm(std::string_view bytes, bool allowMRT)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    Form f;
    if (allowMRT && looksLikeMRT(p, bytes.size())) {
        f.kind = Form::Kind::MRT;
    } else if (const char *what = lookalike(p, bytes.size())) {
        f.kind = Form::Kind::NotRouteData;
        f.detail = std::string("it looks like ") + what;
    } else {
        f.kind = Form::Kind::Text;
    }
    return f;
}

Form sniff(std::string_view bytes, bool whole, const std::string &name, bool allowMRT)
{
    Form f;
    if (!whole && formUndecided(bytes, allowMRT))
        return f;
    const Compression c = compressionOf(bytes);
    Compression promised;
    if (!name.empty() && promisesDump(name, promised) &&
        (bytes.empty() || (promised != Compression::None && c != promised))) {
        f.kind = Form::Kind::NamedOtherwise;
        f.promised = promised == Compression::None ? "MRT" : compressionName(promised);
        if (!bytes.empty())
            f.detail = c != Compression::None
                           ? std::string(compressionName(c)) + " data"
                           : describe(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        return f;
    }
    if (c != Compression::None) {
        f.kind = Form::Kind::Compressed;
        f.compression = c;
        return f;
    }
    return contentForm(bytes, allowMRT);
}
