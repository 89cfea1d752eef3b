// Masks of a window of 64 bytes: bit I of a mask stands for byte I of the
// window. Lines are split and path lines read with them, a window at a time
// rather than a byte at a time. SSE2 where the compiler has it (every
// x86-64), eight bytes to a word elsewhere and in the portable build.
#ifndef WINDOW_H
#define WINDOW_H

#include <cstddef>
#include <cstdint>

#include "asn.h"

#if defined(__SSE2__) && !defined(ASPATHS_PORTABLE)
#define WINDOW_SSE2 1
#include <emmintrin.h>
#endif

// The bytes in a window.
constexpr std::size_t windowSize = 64;

namespace window {

#ifdef WINDOW_SSE2
// The 16 bytes at P + 16 * I.
inline __m128i part(const char *p, int i)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
}

// The high bits of the bytes of M, as bits 16 * I to 16 * I + 15.
inline std::uint64_t bits(__m128i m, int i)
{
    return std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(m))) << (16 * i);
}
#else
// The 8 bytes at P + 8 * I, the first in the lowest byte.
inline std::uint64_t word(const char *p, int i)
{
    return load8(p + 8 * i);
}

// The high bits of the bytes of X, as bits 8 * I to 8 * I + 7.
inline std::uint64_t bits(std::uint64_t x, int i)
{
    return (((x & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull >> 56) << (8 * i);
}

// The zero bytes of X, as their high bits set.
inline std::uint64_t zeros(std::uint64_t x)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~((((x & low7) + low7) | x) | low7);
}
#endif

} // namespace window

// The bytes equal to C in the window at P.
inline std::uint64_t equalMask(const char *p, char c)
{
    std::uint64_t mask = 0;
#ifdef WINDOW_SSE2
    for (int i = 0; i != 4; ++i)
        mask |= window::bits(_mm_cmpeq_epi8(window::part(p, i), _mm_set1_epi8(c)), i);
#else
    const std::uint64_t spread = 0x0101010101010101ull * static_cast<unsigned char>(c);
    for (int i = 0; i != 8; ++i)
        mask |= window::bits(window::zeros(window::word(p, i) ^ spread), i);
#endif
    return mask;
}

// The decimal digits in the window at P.
inline std::uint64_t digitMask(const char *p)
{
    std::uint64_t mask = 0;
#ifdef WINDOW_SSE2
    // Shifted so that '0' becomes the least signed byte, -128, the digits
    // are the bytes below -118.
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i bound = _mm_set1_epi8(static_cast<char>(-128 + 10));
    for (int i = 0; i != 4; ++i)
        mask |= window::bits(_mm_cmplt_epi8(_mm_add_epi8(window::part(p, i), shift), bound), i);
#else
    for (int i = 0; i != 8; ++i) {
        // '0' to '9' are 0x30 to 0x39: high nibble 3, low nibble below 10.
        const std::uint64_t x = window::word(p, i);
        const std::uint64_t high3 = window::zeros((x & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
        const std::uint64_t low = ~((x & 0x0F0F0F0F0F0F0F0Full) + 0x7676767676767676ull);
        mask |= window::bits(high3 & low, i);
    }
#endif
    return mask;
}

// The bytes in the window at P that a path line may hold: decimal digits,
// signs and white space (blank, and tab to carriage return).
inline std::uint64_t pathByteMask(const char *p)
{
    std::uint64_t mask = 0;
#ifdef WINDOW_SSE2
    const __m128i digitShift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i digitBound = _mm_set1_epi8(static_cast<char>(-128 + 10));
    const __m128i spaceShift = _mm_set1_epi8(static_cast<char>(0x80 - '\t'));
    const __m128i spaceBound = _mm_set1_epi8(static_cast<char>(-128 + 5));
    for (int i = 0; i != 4; ++i) {
        const __m128i b = window::part(p, i);
        const __m128i digits = _mm_cmplt_epi8(_mm_add_epi8(b, digitShift), digitBound);
        const __m128i spaces = _mm_cmplt_epi8(_mm_add_epi8(b, spaceShift), spaceBound);
        const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('+')),
                                                         _mm_cmpeq_epi8(b, _mm_set1_epi8('-'))));
        mask |= window::bits(_mm_or_si128(_mm_or_si128(digits, spaces), others), i);
    }
#else
    for (std::size_t i = 0; i != windowSize; ++i) {
        const unsigned char c = p[i];
        const bool ok = (c >= '0' && c <= '9') || c == ' ' || (c >= '\t' && c <= '\r') || c == '+' || c == '-';
        mask |= std::uint64_t(ok) << i;
    }
#endif
    return mask;
}

// The bits below bit N: all of them from N = 64 on.
inline std::uint64_t bitsBelow(std::size_t n)
{
    return ~(~std::uint64_t(0) << (n & 63)) | (0 - std::uint64_t(n >= 64));
}

// True if [P, END) holds only bytes that a path line may hold (see
// pathByteMask); the window of 64 bytes from any byte of it may be read.
inline bool onlyPathBytes(const char *p, const char *end)
{
    for (; p < end; p += windowSize)
        if ((~pathByteMask(p) & bitsBelow(end - p)) != 0)
            return false;
    return true;
}

#endif
