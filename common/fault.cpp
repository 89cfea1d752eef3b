#include "fault.h"

#ifdef ASPATHS_FAULTS

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

bool faultHere(const char *site, const char *kind)
{
    static const char *const asked = std::getenv("ASPATHS_FAULT");
    static std::atomic<long> steps{0}; // of the kind asked for, so far
    if (asked == nullptr)
        return false;
    const std::string which = std::string(site) + ":" + kind;
    const char *after = asked + which.size();
    if (std::strncmp(asked, which.c_str(), which.size()) != 0 || (*after != '\0' && *after != ':'))
        return false;
    const long step = *after == ':' ? std::atol(after + 1) : 1;
    return ++steps == step;
}

#endif
