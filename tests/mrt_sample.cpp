// Writes a small MRT dump of one kind to standard output, with every case
// of that kind that matters to the path lines: mrt_sample rib | tabledump |
// updates | old | select (the route selection sample). The tests read them
// directly and through a real MRT converter; the fuzz seeds are made from
// them.
#include <cstdio>
#include <cstring>
#include <string>

#include "mrt_sample.h"
#include "select_sample.h"

int main(int argc, char **argv)
{
    std::string dump;
    if (argc == 2)
        dump = std::strcmp(argv[1], "select") == 0 ? selection::dump() : mrtSample(argv[1]);
    if (dump.empty()) {
        std::fprintf(stderr, "usage: mrt_sample rib|tabledump|updates|old|select\n");
        return 2;
    }
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
