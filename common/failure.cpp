#include "failure.h"

#include <cstdio>
#include <cstring>

Failure systemFailure(int errnoValue)
{
    Failure f;
    f.kind = FailureKind::ReadError;
    f.detail = std::strerror(errnoValue);
    return f;
}

void say(const std::string &name, const std::string &text)
{
    if (name.empty())
        std::fprintf(stderr, "%s: %s\n", programName, text.c_str());
    else
        std::fprintf(stderr, "%s: %s: %s\n", programName, name.c_str(), text.c_str());
}

std::string failureMessage(const Failure &f)
{
    const std::string form = f.form, at = std::to_string(f.at);
    switch (f.kind) {
    case FailureKind::None:
    case FailureKind::Elsewhere:
    case FailureKind::Stopped:
        return "";
    case FailureKind::ReadError:
    case FailureKind::Unusable:
    case FailureKind::Damaged:
    case FailureKind::Network:
        return f.detail;
    case FailureKind::CutShort:
        if (!f.detail.empty()) // a unit of FORM, described
            return "cut short: the input ends inside the " + form + " at byte " + at + ": " + f.detail;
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
    case FailureKind::WriteError:
        return "write error: " + f.detail;
    }
    return "";
}
