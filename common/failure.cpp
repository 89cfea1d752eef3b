#include "failure.h"

#include <cstring>

#include "mrt_format.h"

Failure systemFailure(int errnoValue)
{
    Failure f;
    f.kind = FailureKind::ReadError;
    f.detail = std::strerror(errnoValue);
    return f;
}

Failure recordCutShort(std::uint64_t at, std::uint64_t claimed, std::uint64_t held)
{
    Failure f;
    f.kind = FailureKind::CutShort;
    f.form = "MRT record";
    f.at = at;
    f.claimed = claimed;
    f.held = held;
    return f;
}

namespace {

std::string cutShortRecord(const Failure &f)
{
    std::string m = "cut short: the input ends inside the MRT record at byte " + std::to_string(f.at);
    if (f.held < mrtHeader)
        return m + ": " + std::to_string(f.held) + " bytes of its 12-byte header";
    return m + ": its header claims " + std::to_string(f.claimed) + " bytes of body, and " +
           std::to_string(f.held - mrtHeader) + " follow";
}

} // namespace

std::string failureMessage(const Failure &f)
{
    const std::string form = f.form, at = std::to_string(f.at);
    switch (f.kind) {
    case FailureKind::None:
    case FailureKind::Elsewhere:
        return "";
    case FailureKind::ReadError:
    case FailureKind::Unusable:
    case FailureKind::Network:
        return f.detail;
    case FailureKind::CutShort:
        if (form == "MRT record")
            return cutShortRecord(f);
        return form + " data cut short at byte " + at;
    case FailureKind::Corrupt:
        return "corrupt " + form + " data at byte " + at;
    case FailureKind::TrailingGarbage:
        return "trailing garbage after " + form + " data at byte " + at;
    case FailureKind::NotRouteData:
        return "not route data: " + f.detail;
    case FailureKind::NamedOtherwise:
        if (f.detail.empty())
            return "empty, but named as " + std::string(form == "MRT" ? "an " : "a ") + form + " dump";
        return "named as " + form + ", but holds " + f.detail;
    case FailureKind::OutOfMemory:
        return "out of memory";
    }
    return "";
}
