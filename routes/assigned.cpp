#include "assigned.h"

#include <string_view>

#include "asn.h"
#include "failure.h"
#include "input.h"
#include "io.h"
#include "ledger.h"

namespace {

// TEXT in lower case equals WORD, itself in lower case.
bool sameWord(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i != text.size(); ++i)
        if ((text[i] | 0x20) != word[i])
            return false;
    return true;
}

} // namespace

namespace {

// A record type of the statistics files.
bool recordType(std::string_view type)
{
    return type == "asn" || type == "ipv4" || type == "ipv6";
}

// A status of a record of the statistics files: given out (allocated,
// assigned), or not (available, reserved, and IANA's pool in the NRO's
// combined file).
bool knownStatus(std::string_view status, bool &givenOut)
{
    givenOut = sameWord(status, "allocated") || sameWord(status, "assigned");
    return givenOut || sameWord(status, "available") || sameWord(status, "reserved") || sameWord(status, "ianapool");
}

// True if TEXT is a version number, digits and dots, as the version line
// opens with.
bool versionNumber(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

} // namespace

StatsLine readStatsLine(const std::string &text, std::pair<std::uint32_t, std::uint32_t> &range, std::string &why)
{
    std::string_view line(text);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
        return StatsLine::Passed;
    std::string_view f[7];
    std::size_t n = 0;
    for (std::size_t at = 0; n != 7;) {
        const std::size_t bar = line.find('|', at);
        f[n++] = line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
        if (bar == std::string_view::npos)
            break;
        at = bar + 1;
    }
    // The version line opens with a number; a summary line has "*" for its
    // start and ends in "summary".
    if (n >= 3 && versionNumber(f[0]))
        return StatsLine::Passed;
    if (n < 3) {
        why = "not a record of a statistics file: '" + std::string(line.substr(0, 40)) + "'";
        return StatsLine::Wrong;
    }
    if (!recordType(f[2])) {
        why = "not a record type of a statistics file (asn, ipv4, ipv6): '" + std::string(f[2].substr(0, 40)) + "'";
        return StatsLine::Wrong;
    }
    if (n >= 4 && f[3] == "*")
        return StatsLine::Passed;
    if (n < 7) {
        why = std::to_string(n) + " fields where an " + std::string(f[2]) + " line has 7 at least";
        return StatsLine::Wrong;
    }
    bool givenOut;
    if (!knownStatus(f[6], givenOut)) {
        why = "not a status of a statistics file (allocated, assigned, available, reserved): '" +
              std::string(f[6].substr(0, 40)) + "'";
        return StatsLine::Wrong;
    }
    if (f[2] != "asn")
        return StatsLine::Passed;
    std::uint64_t start, count;
    if (!wholeNumber(f[3].data(), f[3].data() + f[3].size(), 4294967295u, start)) {
        why = "the start is not an AS number: '" + std::string(f[3]) + "'";
        return StatsLine::Wrong;
    }
    if (!wholeNumber(f[4].data(), f[4].data() + f[4].size(), UINT64_MAX, count) || count == 0 ||
        count - 1 > 4294967295u - start) {
        why = "the count is not a number of ASNs from " + std::to_string(start) + ": '" + std::string(f[4]) + "'";
        return StatsLine::Wrong;
    }
    if (!givenOut)
        return StatsLine::Record;
    range = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + count - 1)};
    return StatsLine::Taken;
}

void mergeRanges(AssignedASNs &assigned)
{
    auto &r = assigned.ranges;
    std::sort(r.begin(), r.end());
    std::size_t kept = 0;
    for (const auto &range : r) {
        if (kept != 0 && std::uint64_t(r[kept - 1].second) + 1 >= range.first)
            r[kept - 1].second = std::max(r[kept - 1].second, range.second);
        else
            r[kept++] = range;
    }
    r.resize(kept);
    // The bits, up to the end of the last range below the cap.
    std::uint32_t end = 0;
    for (const auto &range : r)
        if (range.first < assignedBitsCap)
            end = std::min(range.second, assignedBitsCap - 1) + 1;
    assigned.bits.assign((std::size_t(end) + 63) / 64, 0);
    for (const auto &range : r) {
        if (range.first >= end)
            break;
        const std::uint32_t first = range.first, last = std::min(range.second, end - 1);
        // The words between the range's ends whole, its ends' words in part.
        auto from = [](std::uint32_t as) { return ~std::uint64_t(0) << (as % 64); };
        auto to = [](std::uint32_t as) { return ~std::uint64_t(0) >> (63 - as % 64); };
        if (first / 64 == last / 64) {
            assigned.bits[first / 64] |= from(first) & to(last);
            continue;
        }
        assigned.bits[first / 64] |= from(first);
        std::fill(assigned.bits.begin() + first / 64 + 1, assigned.bits.begin() + last / 64, ~std::uint64_t(0));
        assigned.bits[last / 64] |= to(last);
    }
}

void readAssigned(const std::string &file, AssignedASNs &assigned)
{
    Input in;
    if (!openInput(in, file, false))
        throw Fatal{file, inputError(in)};
    std::uint64_t number = 0;
    std::string text, why;
    Ledger ledger; // asn records read; the rest passed over, or wrong
    const bool ok = forEachLine(
        in,
        [&](const char *begin, const char *end) {
            ++number;
            if (ledger.unreadable != 0)
                return; // the first wrong line is said
            text.assign(begin, end);
            std::pair<std::uint32_t, std::uint32_t> range;
            switch (readStatsLine(text, range, why)) {
            case StatsLine::Taken:
                assigned.ranges.push_back(range);
                ++ledger.read;
                break;
            case StatsLine::Record:
                ++ledger.read;
                break;
            case StatsLine::Passed:
                notePassed(ledger, begin == end ? Passed::Empty : Passed::Other);
                break;
            case StatsLine::Wrong:
                noteUnreadable(ledger, number, why);
                break;
            }
        },
        [] {});
    if (!ok)
        throw Fatal{file, inputError(in)};
    // A file with no asn record would make every ASN unassigned: no ranking.
    throwIfWrong(file, judgeLedger(ledger, Judged{true, Kind::Settings,
                                                  "no asn record in it, so it gives out no ASN: not a statistics "
                                                  "file of the registries"}));
}
