#include "fault.h"

#ifdef ASPATHS_FAULTS

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

bool faultHere(const char *site, const char *kind)
{
    static const char *const asked = std::getenv("ASPATHS_FAULT");
    static std::atomic<bool> made{false};
    if (asked == nullptr || made.load(std::memory_order_relaxed))
        return false;
    if (std::string(asked) != std::string(site) + ":" + kind)
        return false;
    return !made.exchange(true);
}

#endif
