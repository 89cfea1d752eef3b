#include "ledger.h"

#include "sniff.h"

namespace {

// "N ONE", or "N MANY" if N is not 1.
std::string counted(std::uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The name of each kind passed over, one and many.
const char *const passedNames[int(Passed::Count)][2] = {
    {"withdrawal", "withdrawals"},
    {"state change", "state changes"},
    {"route not selected", "routes not selected"},
    {"empty line", "empty lines"},
    {"record of no route", "records of no route"},
};

// What LEDGER passed over, "2 withdrawals, 1 state change"; "" for nothing.
std::string passedList(const Ledger &ledger)
{
    std::string text;
    for (int k = 0; k != int(Passed::Count); ++k)
        if (ledger.passed[k] != 0)
            text += (text.empty() ? "" : ", ") + counted(ledger.passed[k], passedNames[k][0], passedNames[k][1]);
    return text;
}

std::uint64_t passedTotal(const Ledger &ledger)
{
    std::uint64_t n = 0;
    for (std::uint64_t k : ledger.passed)
        n += k;
    return n;
}

// Why the first unreadable line of LEDGER is, with what was found there.
std::string firstWhy(const Ledger &ledger)
{
    return ledger.firstWhy + (ledger.firstDetail.empty() ? "" : " (" + ledger.firstDetail + ")");
}

} // namespace

std::string quoted(std::string_view text)
{
    return "\"" + firstLineShown(text) + "\"";
}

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
        v.warnings.push_back(counted(ledger.unreadable, ledger.byOffset ? "unreadable record" : "unreadable line",
                                     ledger.byOffset ? "unreadable records" : "unreadable lines") +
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
