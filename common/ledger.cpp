#include "ledger.h"

#include "sniff.h"

namespace {

// The name of each kind passed over, singular.
const char *const passedNames[int(Passed::Count)] = {
    "withdrawal", "state change", "route not selected", "empty line", "record of no route",
};

// What LEDGER passed over, "2 withdrawals, 1 state change"; "" for nothing.
std::string passedList(const Ledger &ledger)
{
    std::string text;
    for (int k = 0; k != int(Passed::Count); ++k)
        if (ledger.passed[k] != 0)
            text += (text.empty() ? "" : ", ") + counted(ledger.passed[k], passedNames[k]);
    return text;
}

std::uint64_t passedTotal(const Ledger &ledger)
{
    std::uint64_t n = 0;
    for (std::uint64_t k : ledger.passed)
        n += k;
    return n;
}

} // namespace

std::string quoted(std::string_view text)
{
    return "\"" + firstLineShown(text) + "\"";
}

std::string counted(std::uint64_t n, const char *thing)
{
    std::string text = std::to_string(n) + " " + thing;
    if (n == 1)
        return text;
    // "route not selected" -> "routes not selected", "empty line" -> "empty lines".
    const std::string t = thing;
    const std::size_t space = t.find(' ');
    const bool headFirst = t.compare(0, 6, "route ") == 0 || t.compare(0, 7, "record ") == 0;
    if (headFirst && space != std::string::npos)
        return std::to_string(n) + " " + t.substr(0, space) + "s" + t.substr(space);
    if (t.back() == 'y' && t != "empty")
        return std::to_string(n) + " " + t.substr(0, t.size() - 1) + "ies";
    return text + "s";
}

void addLedger(Ledger &to, const Ledger &from)
{
    to.read += from.read;
    for (int k = 0; k != int(Passed::Count); ++k)
        to.passed[k] += from.passed[k];
    if (from.unreadable != 0 && (to.unreadable == 0 || from.firstAt < to.firstAt)) {
        to.firstAt = from.firstAt;
        to.byOffset = from.byOffset;
        to.firstWhy = from.firstWhy;
        to.firstDetail = from.firstDetail;
    }
    to.unreadable += from.unreadable;
    to.routeData = to.routeData || from.routeData;
}

namespace {

// Why the first unreadable line of LEDGER is, with what was found there.
std::string firstWhy(const Ledger &ledger)
{
    return ledger.firstWhy + (ledger.firstDetail.empty() ? "" : " (" + ledger.firstDetail + ")");
}

} // namespace

Verdict judgeLedger(const Ledger &ledger, const Judged &rules)
{
    Verdict v;
    const char *at = ledger.byOffset ? "at byte " : "at line ";
    if (rules.kind == Kind::Settings) {
        if (ledger.unreadable != 0) {
            v.error = firstWhy(ledger);
            v.errorLine = ledger.firstAt;
        } else if (ledger.read == 0) {
            v.error = rules.nothing;
        }
        return v;
    }
    if (rules.kind == Kind::PathLines) {
        if (ledger.unreadable != 0)
            v.warnings.push_back(std::to_string(ledger.unreadable) + " path lines hold " + ledger.firstWhy +
                                 ", the first " + at + std::to_string(ledger.firstAt));
        return v;
    }
    const std::uint64_t passed = passedTotal(ledger);
    if (!ledger.routeData && ledger.unreadable != 0) {
        const std::string why = std::string("not route data: not one line of it is a route record or a path line; ") +
                                (ledger.byOffset ? "at byte " : "line ") + std::to_string(ledger.firstAt) + ": " +
                                firstWhy(ledger);
        if (rules.named) {
            v.error = why;
            return v;
        }
        v.warnings.push_back(why);
        return v;
    }
    if (ledger.unreadable != 0)
        v.warnings.push_back(counted(ledger.unreadable, ledger.byOffset ? "unreadable record" : "unreadable line") +
                             ", the first " + at + std::to_string(ledger.firstAt) + ": " + firstWhy(ledger));
    if (ledger.read == 0 && ledger.passed[int(Passed::Unselected)] == 0 && passed != 0 &&
        passed != ledger.passed[int(Passed::Empty)])
        v.warnings.push_back("no route in it: " + passedList(ledger));
    return v;
}

std::string ledgerStats(const Ledger &ledger)
{
    const std::string passed = passedList(ledger);
    return std::to_string(ledger.read) + " read, " + std::to_string(passedTotal(ledger)) + " passed over" +
           (passed.empty() ? "" : " (" + passed + ")") + ", " + std::to_string(ledger.unreadable) + " unreadable";
}
