#include "line_sink.h"

CachedText textCache[1 << 12];

char *afterASNs(char *begin, char *end, std::size_t kept)
{
    std::size_t n = 0;
    for (char *p = begin; p != end; ++p)
        if (*p == ' ' && ++n == kept)
            return p;
    return end;
}

void repeatLine(PathOutput &out, const char *begin, std::size_t size, std::uint64_t routes)
{
    // From a copy, since making room may write out the first.
    const std::string line(begin, size);
    for (std::uint64_t i = 1; i != routes; ++i) {
        std::memcpy(roomFor(out, size), line.data(), size);
        out.used += size;
    }
}
