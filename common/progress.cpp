#include "progress.h"
#include "io.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void progressStart(Progress &p, const Input &in, bool enabled)
{
    p = Progress{};
    p.enabled = enabled;
    p.in = &in;
    if (enabled)
        p.size = inputSize(in);
    p.start = p.last = std::chrono::steady_clock::now();
}

namespace {

// N bytes in MB, one decimal.
double megabytes(std::uint64_t n)
{
    return double(n) / 1e6;
}

} // namespace

void progressUpdate(Progress &p, std::uint64_t routes)
{
    if (!p.enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - p.start).count();
    if (elapsed < 1 || std::chrono::duration<double>(now - p.last).count() < 0.2)
        return;
    p.last = now;
    const std::uint64_t done = inputBytesRead(*p.in);
    if (p.size == 0)
        p.size = inputSize(*p.in); // a download's, once the server has said it
    char line[256];
    int n;
    if (p.size != 0)
        n = std::snprintf(line, sizeof line, "\r%s: %s: %.1f of %.1f MB (%.0f%%), %llu %s, %.1f MB/s\033[K",
                          programName, inputName(*p.in).c_str(), megabytes(done), megabytes(p.size),
                          100.0 * double(done) / double(p.size), static_cast<unsigned long long>(routes), p.unit,
                          megabytes(done) / elapsed);
    else
        n = std::snprintf(line, sizeof line, "\r%s: %s: %.1f MB, %llu %s, %.1f MB/s\033[K", programName,
                          inputName(*p.in).c_str(), megabytes(done), static_cast<unsigned long long>(routes), p.unit,
                          megabytes(done) / elapsed);
    if (n > 0)
        std::fwrite(line, 1, std::min<std::size_t>(std::size_t(n), sizeof line - 1), stderr);
    std::fflush(stderr);
    p.shown = true;
}

void progressEnd(Progress &p)
{
    if (p.shown)
        std::fputs("\r\033[K", stderr);
    p.shown = false;
}
