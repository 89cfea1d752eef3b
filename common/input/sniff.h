// What an input is, told from its first bytes and its name: a compression
// to undo (and what it holds told again), an MRT dump, text, or plainly not
// route data; or not what its name promises. The one place where the form
// of an input is decided.
#ifndef SNIFF_H
#define SNIFF_H

#include <cstddef>
#include <string>
#include <string_view>

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// "gzip", "bzip2", "xz" or "zstd".
const char *compressionName(Compression c);

// The magic number of each compression read here: the first bytes of its
// member, stream or frame (bzip2's are followed by a level and a block's
// own magic). The one table of them.
struct CompressionMagic {
    Compression kind;
    const char *bytes;
    std::size_t size;
};
extern const CompressionMagic compressionMagics[4];

// The magic number of the compression C (not None).
const CompressionMagic &magicOf(Compression c);

// What the first bytes of an input hold, as far as they tell.
struct Form {
    enum class Kind {
        Undecided,      // too few bytes to tell: read on, unless there are no more
        Compressed,     // COMPRESSION's data, to be undone and told again
        MRT,            // an MRT dump
        Text,           // text: route records or path lines, told by their lines
        NotRouteData,   // plainly something else: DETAIL says how it shows
        NamedOtherwise, // not what the name promises (PROMISED): DETAIL says what it holds, "" if nothing
    };
    Kind kind = Kind::Undecided;
    Compression compression = Compression::None;
    std::string detail;
    const char *promised = "";
};

// The form of BYTES, the first bytes of an input (all of it if WHOLE), or of
// what a stage of decompression gives. NAME, if not empty, is the name the
// input is held to (a file's, or a URL's path): one ending in .gz, .bz2,
// .xz or .zst (in any case) must hold that compression's data, and such a
// name or .mrt must not be empty. MRT is told only if ALLOW_MRT.
Form sniff(std::string_view bytes, bool whole, const std::string &name, bool allowMRT);

// True while BYTES, the first bytes of an input, could still begin a binary
// form that they are too few to confirm: reading on is needed before sniff
// can tell (it answers Undecided then, unless told the bytes are whole).
bool formUndecided(std::string_view bytes, bool allowMRT);

// The form of BYTES as content, whatever compression they may begin with:
// MRT (if ALLOW_MRT), plainly not route data, or text.
Form contentForm(std::string_view bytes, bool allowMRT);

// True if the bytes [P, P + N) (N at least 12) begin with an MRT record
// header of a type and subtype that MRT defines and a plausible length.
bool looksLikeMRT(const unsigned char *p, std::size_t n);

// The first line of TEXT that is not empty, as a message shows it: up to
// 32 characters (then "…"), a byte that is no printable ASCII as "?".
std::string firstLineShown(std::string_view text);

#endif
