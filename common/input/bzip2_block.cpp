// One bzip2 block decoded without libbz2, for speed: Huffman codes read
// through a table, and the inverse Burrows-Wheeler walk done as several
// chains at once, so that the cache misses of one overlap those of the
// others. It checks what libbz2 checks and says yes only to a block that
// libbz2 would read the same; anything else goes back to libbz2, which
// then decides.
#include "bzip2.h"

#include <cstring>

namespace {

using Byte = unsigned char;

constexpr unsigned maxCodeLength = 20, tableBits = 10, groupSize = 50;
constexpr unsigned maxGroups = 6, maxAlphabet = 258, maxSelectors = 18002;

// The bits of RAW from bit AT on, the first the highest; at least 56 of
// them are those of RAW, zeros past its SIZE bytes.
std::uint64_t window(const Byte *raw, std::size_t size, std::uint64_t at)
{
    const std::size_t i = static_cast<std::size_t>(at / 8);
    std::uint64_t w = 0;
    if (i + 8 <= size) {
        std::memcpy(&w, raw + i, 8);
        w = __builtin_bswap64(w);
    } else {
        for (std::size_t k = 0; k != 8; ++k)
            w = w << 8 | (i + k < size ? raw[i + k] : 0);
    }
    return w << (at % 8);
}

struct BitReader {
    const Byte *raw;
    std::size_t size;
    std::uint64_t at;
    std::uint32_t get(unsigned n) // n <= 32
    {
        const std::uint64_t w = window(raw, size, at);
        at += n;
        return static_cast<std::uint32_t>(w >> (64 - n));
    }
};

// A Huffman code as bzip2 gives it: canonical, from the code lengths.
struct Code {
    std::uint16_t fast[1 << tableBits]; // symbol << 5 | length; length 0: longer
    std::int32_t limit[maxCodeLength + 2], base[maxCodeLength + 2];
    std::uint16_t perm[maxAlphabet];
    unsigned minLength;
};

// Builds CODE from the lengths; false unless the code is complete, the
// only kind an encoder makes (an incomplete one is left to libbz2).
bool buildCode(Code &code, const Byte *length, unsigned alphabet)
{
    unsigned count[maxCodeLength + 2] = {};
    for (unsigned s = 0; s != alphabet; ++s)
        ++count[length[s]];
    std::uint64_t kraft = 0;
    for (unsigned n = 1; n <= maxCodeLength; ++n)
        kraft += std::uint64_t(count[n]) << (maxCodeLength - n);
    if (kraft != (std::uint64_t(1) << maxCodeLength))
        return false;
    code.minLength = maxCodeLength;
    std::uint32_t next = 0;
    unsigned p = 0;
    for (unsigned n = 1; n <= maxCodeLength; ++n) {
        if (count[n] != 0 && n < code.minLength)
            code.minLength = n;
        code.base[n] = static_cast<std::int32_t>(next) - static_cast<std::int32_t>(p);
        for (unsigned s = 0; s != alphabet; ++s)
            if (length[s] == n) {
                code.perm[p++] = static_cast<std::uint16_t>(s);
                if (n <= tableBits) {
                    const unsigned first = next << (tableBits - n), span = 1u << (tableBits - n);
                    for (unsigned k = 0; k != span; ++k)
                        code.fast[first + k] = static_cast<std::uint16_t>(s << 5 | n);
                } else if (next >> (n - tableBits) < (1u << tableBits)) {
                    code.fast[next >> (n - tableBits)] = 0;
                }
                ++next;
            }
        code.limit[n] = static_cast<std::int32_t>(next) - 1;
        next <<= 1;
    }
    return true;
}

// The next symbol of CODE.
inline unsigned decodeSymbol(const Code &code, BitReader &in)
{
    const std::uint64_t w = window(in.raw, in.size, in.at);
    const unsigned e = code.fast[w >> (64 - tableBits)];
    if (e & 31) {
        in.at += e & 31;
        return e >> 5;
    }
    for (unsigned n = tableBits + 1;; ++n) {
        const std::int32_t v = static_cast<std::int32_t>(w >> (64 - n));
        if (v <= code.limit[n]) {
            in.at += n;
            return code.perm[v - code.base[n]];
        }
    }
}

// The CRC bzip2 keeps, four bytes a step.
struct CRCTables {
    std::uint32_t t[4][256];
    CRCTables()
    {
        for (std::uint32_t i = 0; i != 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k != 8; ++k)
                c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
            t[0][i] = c;
        }
        for (unsigned k = 1; k != 4; ++k)
            for (unsigned i = 0; i != 256; ++i)
                t[k][i] = t[k - 1][i] << 8 ^ t[0][t[k - 1][i] >> 24];
    }
};
const CRCTables crcTables;

std::uint32_t blockCRC(const char *data, std::size_t n)
{
    const auto &t = crcTables.t;
    const Byte *p = reinterpret_cast<const Byte *>(data);
    std::uint32_t crc = 0xffffffffu;
    for (; n >= 4; n -= 4, p += 4) {
        crc ^= std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        crc = t[3][crc >> 24] ^ t[2][crc >> 16 & 0xff] ^ t[1][crc >> 8 & 0xff] ^ t[0][crc & 0xff];
    }
    for (; n != 0; --n, ++p)
        crc = crc << 8 ^ t[0][(crc >> 24) ^ *p];
    return ~crc;
}

// What a worker keeps from block to block.
struct Scratch {
    std::vector<std::uint32_t> tt; // byte in the low 8 bits, the next index above
    std::vector<Byte> walk;        // the bytes of the walk, chain by chain
    std::vector<Byte> order;       // and in order
    Code codes[maxGroups];
};

constexpr std::uint32_t startFlag = 0x80000000u, indexMask = 0x0fffff00u;
constexpr unsigned chains = 16;

// The chains of one walk: where each starts and ends, how many bytes it
// took, and the pieces of Scratch::walk that hold them.
struct Chains {
    constexpr static std::uint32_t piece = 1 << 14;
    unsigned m = 0; // how many
    std::uint32_t start[chains], ends[chains], length[chains];
    std::vector<std::uint32_t> owned[chains];
};

// The spread indices the chains of the walk from FIRST over N bytes start
// at, marked in the table; unmarkStarts takes the marks off again.
void markStarts(std::uint32_t *tt, std::uint32_t first, std::uint32_t n, Chains &ch)
{
    ch.start[ch.m++] = first;
    for (unsigned c = 1; c != chains && n >= 4096; ++c) {
        const std::uint32_t at = static_cast<std::uint32_t>(std::uint64_t(n) * c / chains);
        if (!(tt[at] & startFlag) && at != first)
            ch.start[ch.m++] = at;
        tt[at] |= startFlag;
    }
    tt[first] |= startFlag;
}

void unmarkStarts(std::uint32_t *tt, std::uint32_t n, const Chains &ch)
{
    for (unsigned c = 0; c != ch.m; ++c)
        tt[ch.start[c]] &= ~startFlag;
    for (unsigned c = 1; c != chains && n >= 4096; ++c)
        tt[static_cast<std::uint32_t>(std::uint64_t(n) * c / chains)] &= ~startFlag;
}

// Runs every chain, a step of each in turn, until each meets another's
// start, writing their bytes into pieces of S.walk, taken as each needs
// them. False if the chains take more than N steps: a cycle that does not
// pass through the starts.
bool runChains(Scratch &s, std::uint32_t n, Chains &ch)
{
    constexpr std::uint32_t piece = Chains::piece;
    const std::uint32_t *tt = s.tt.data();
    const unsigned m = ch.m;
    const std::size_t pieces = n / piece + 1 + m;
    if (s.walk.size() < pieces * piece)
        s.walk.resize(pieces * piece);
    Byte *arena = s.walk.data();
    std::uint32_t q[chains], room[chains];
    Byte *put[chains];
    std::uint32_t nextPiece = 0, total = 0;
    unsigned active[chains], live = m;
    for (unsigned c = 0; c != m; ++c) {
        ch.owned[c].push_back(nextPiece);
        put[c] = arena + std::size_t(nextPiece++) * piece;
        room[c] = piece;
        // The first step of each chain is at its own start.
        const std::uint32_t v = tt[ch.start[c]];
        *put[c]++ = static_cast<Byte>(v);
        --room[c];
        ch.length[c] = 1;
        q[c] = (v & indexMask) >> 8;
        active[c] = c;
    }
    total = m;
    while (live != 0) {
        for (unsigned k = 0; k < live;) {
            const unsigned c = active[k];
            const std::uint32_t v = tt[q[c]];
            if (v & startFlag) { // another chain's start: this one is done
                ch.ends[c] = q[c];
                active[k] = active[--live];
                continue;
            }
            if (room[c] == 0) {
                ch.owned[c].push_back(nextPiece);
                put[c] = arena + std::size_t(nextPiece++) * piece;
                room[c] = piece;
            }
            *put[c]++ = static_cast<Byte>(v);
            --room[c];
            ++ch.length[c];
            q[c] = (v & indexMask) >> 8;
            ++k;
        }
        total += live;
        if (total > n)
            return false;
    }
    return true;
}

// Puts the chains end to end into OUT, from the first until the walk comes
// back to it. False unless they make the one cycle of N bytes.
bool joinChains(const Scratch &s, std::uint32_t n, const Chains &ch, std::vector<Byte> &out)
{
    constexpr std::uint32_t piece = Chains::piece;
    const Byte *arena = s.walk.data();
    const unsigned m = ch.m;
    out.resize(n);
    std::size_t at = 0;
    bool used[chains] = {};
    unsigned c = 0;
    for (unsigned steps = 0; steps != m; ++steps) {
        if (used[c])
            return false;
        used[c] = true;
        std::uint32_t left = ch.length[c];
        for (std::uint32_t p : ch.owned[c]) {
            const std::uint32_t k = std::min(left, piece);
            if (at + k > n)
                return false;
            std::memcpy(out.data() + at, arena + std::size_t(p) * piece, k);
            at += k;
            left -= k;
        }
        unsigned next = m;
        for (unsigned d = 0; d != m; ++d)
            if (ch.start[d] == ch.ends[c])
                next = d;
        if (next == m)
            return false;
        c = next;
    }
    return at == n && c == 0;
}

// The walk of the inverse transform: the N bytes from index FIRST on, into
// OUT in order. It runs as CHAINS chains from spread indices, each
// stopping where another begins, then put end to end. False if the indices
// are not the one cycle a sound block makes.
bool walkBlock(Scratch &s, std::uint32_t first, std::uint32_t n, std::vector<Byte> &out)
{
    Chains ch;
    markStarts(s.tt.data(), first, n, ch);
    const bool ok = runChains(s, n, ch);
    unmarkStarts(s.tt.data(), n, ch);
    return ok && joinChains(s, n, ch, out);
}

// What a block's header says of its symbols: the byte values in use, the
// code tables (in S.codes) and which serves each group of 50 symbols.
struct Tables {
    Byte seqToUnseq[256];
    unsigned inUse = 0;
    unsigned groups = 0;
    std::vector<Byte> selector;
};

// Reads the byte values in use. False if there are none.
bool readInUse(BitReader &in, Tables &t)
{
    const std::uint32_t used16 = in.get(16);
    for (unsigned i = 0; i != 16; ++i)
        if (used16 & (0x8000u >> i)) {
            const std::uint32_t bits = in.get(16);
            for (unsigned j = 0; j != 16; ++j)
                if (bits & (0x8000u >> j))
                    t.seqToUnseq[t.inUse++] = static_cast<Byte>(i * 16 + j);
        }
    return t.inUse != 0;
}

// Reads which table serves each group, move-to-front coded, up to bit TO
// of IN; those past the most a block can use are read and dropped.
bool readSelectors(BitReader &in, std::uint64_t to, Tables &t)
{
    t.groups = in.get(3);
    if (t.groups < 2 || t.groups > maxGroups)
        return false;
    const unsigned selectors = in.get(15);
    if (selectors < 1)
        return false;
    t.selector.resize(std::min(selectors, maxSelectors));
    Byte order[maxGroups] = {0, 1, 2, 3, 4, 5};
    for (unsigned i = 0; i != selectors; ++i) {
        unsigned j = 0;
        while (in.get(1)) {
            if (++j >= t.groups)
                return false;
            if (in.at > to)
                return false;
        }
        if (i < maxSelectors) {
            const Byte v = order[j];
            std::memmove(order + 1, order, j);
            order[0] = v;
            t.selector[i] = v;
        }
    }
    return true;
}

// Reads the code lengths of each table, delta coded, up to bit TO of IN,
// and builds the codes into S.codes.
bool readCodes(BitReader &in, std::uint64_t to, const Tables &t, Scratch &s)
{
    const unsigned alphabet = t.inUse + 2;
    for (unsigned g = 0; g != t.groups; ++g) {
        Byte length[maxAlphabet];
        unsigned current = in.get(5);
        for (unsigned i = 0; i != alphabet; ++i) {
            for (;;) {
                if (current < 1 || current > maxCodeLength || in.at > to)
                    return false;
                if (!in.get(1))
                    break;
                current += in.get(1) ? -1 : 1;
            }
            length[i] = static_cast<Byte>(current);
        }
        if (!buildCode(s.codes[g], length, alphabet))
            return false;
    }
    return true;
}

// The symbols: runs of the front byte (RUNA, RUNB) and move-to-front
// indices, up to the end of the block, each byte into the low 8 bits of
// S.tt and counted in COUNTS; at most MOST bytes. Sets N to how many.
// False if the symbols overrun bit TO, their groups or MOST.
bool readSymbols(BitReader &in, std::uint64_t to, const Tables &t, Scratch &s, std::uint32_t most,
                 std::uint32_t counts[256], std::uint32_t &n)
{
    if (s.tt.size() < most)
        s.tt.resize(most);
    std::uint32_t *tt = s.tt.data();
    Byte mtf[256];
    for (unsigned i = 0; i != 256; ++i)
        mtf[i] = static_cast<Byte>(i);
    const unsigned endOfBlock = t.inUse + 1;
    const std::size_t selectors = t.selector.size();
    n = 0;
    unsigned group = 0, left = 0;
    const Code *code = nullptr;
    auto symbol = [&](unsigned &sym) {
        if (left == 0) {
            if (group >= selectors || in.at > to)
                return false;
            code = &s.codes[t.selector[group++]];
            left = groupSize;
        }
        --left;
        sym = decodeSymbol(*code, in);
        return true;
    };
    unsigned sym;
    if (!symbol(sym))
        return false;
    for (;;) {
        if (sym == endOfBlock)
            return true;
        if (sym <= 1) {
            std::uint32_t run = 0, weight = 1;
            do {
                if (weight >= (2u << 20))
                    return false;
                run += (sym + 1) * weight;
                weight <<= 1;
                if (!symbol(sym))
                    return false;
            } while (sym <= 1);
            const Byte b = t.seqToUnseq[mtf[0]];
            if (run > most - n)
                return false;
            counts[b] += run;
            for (std::uint32_t k = 0; k != run; ++k)
                tt[n++] = b;
            continue;
        }
        if (n >= most)
            return false;
        const unsigned j = sym - 1;
        const Byte v = mtf[j];
        std::memmove(mtf + 1, mtf, j);
        mtf[0] = v;
        const Byte b = t.seqToUnseq[v];
        ++counts[b];
        tt[n++] = b;
        if (!symbol(sym))
            return false;
    }
}

// Undoes the runs of the walk's N bytes W: runs of 4 to 259 equal bytes
// are 4 of them and a count of the rest. False if a block ends on four
// equal bytes with no count.
bool undoRuns(const Byte *w, std::uint32_t n, std::vector<char> &content)
{
    content.resize(std::size_t(n) + 1024);
    char *out = content.data(), *room = out + content.size();
    const Byte *end = w + n;
    while (w != end) {
        if (room - out < 260) {
            const std::size_t had = static_cast<std::size_t>(out - content.data());
            content.resize(content.size() + content.size() / 2 + 1024);
            out = content.data() + had;
            room = content.data() + content.size();
        }
        const Byte b = *w++;
        *out++ = static_cast<char>(b);
        if (end - w < 3 || w[0] != b || w[1] != b || w[2] != b)
            continue;
        if (end - w == 3)
            return false;
        std::memset(out, b, 3 + std::size_t(w[3]));
        out += 3 + std::size_t(w[3]);
        w += 4;
    }
    content.resize(static_cast<std::size_t>(out - content.data()));
    return true;
}

} // namespace

bool decodeBzip2Block(const unsigned char *raw, std::size_t size, std::uint64_t from, std::uint64_t to,
                      unsigned level, std::vector<char> &content, bool cut)
{
    thread_local Scratch s;
    if (level < 1 || level > 9 || to > std::uint64_t(size) * 8 || to < from + 48 + 32 + 1 + 24)
        return false;
    BitReader in{raw, size, from + 48};
    const std::uint32_t storedCRC = in.get(32);
    if (in.get(1) != 0)
        return false; // randomised: an old form, left to libbz2
    const std::uint32_t origPtr = in.get(24);

    Tables t;
    if (!readInUse(in, t) || !readSelectors(in, to, t) || !readCodes(in, to, t, s))
        return false;
    std::uint32_t counts[256] = {}, n = 0;
    if (!readSymbols(in, to, t, s, 100000u * level, counts, n))
        return false;
    if ((cut ? in.at > to : in.at != to) || origPtr >= n)
        return false;

    // The inverse transform: each index points at the next of the walk.
    std::uint32_t *tt = s.tt.data();
    std::uint32_t next[256];
    for (std::uint32_t b = 0, sum = 0; b != 256; ++b) {
        next[b] = sum;
        sum += counts[b];
    }
    for (std::uint32_t i = 0; i != n; ++i) {
        const Byte b = static_cast<Byte>(tt[i]);
        tt[next[b]++] |= i << 8;
    }
    return walkBlock(s, tt[origPtr] >> 8, n, s.order) && undoRuns(s.order.data(), n, content) &&
           blockCRC(content.data(), content.size()) == storedCRC;
}
