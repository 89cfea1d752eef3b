#include "names.h"

#include <cstdint>
#include <string_view>

#include "asn.h"
#include "fault.h"
#include "input.h"
#include "io.h"
#include "ledger.h"

namespace {

// The most fields a line is split into; a line with more has too many for
// any format.
constexpr std::size_t maxFields = 16;

// The fields of LINE between "|" separators, into FIELDS; how many there
// are (maxFields + 1 if more).
std::size_t fieldsOf(std::string_view line, std::string_view (&fields)[maxFields])
{
    std::size_t n = 0;
    for (std::size_t at = 0;;) {
        const std::size_t bar = line.find('|', at);
        if (n == maxFields)
            return maxFields + 1;
        fields[n++] = line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
        if (bar == std::string_view::npos)
            return n;
        at = bar + 1;
    }
}

// TEXT as an AS number, 0 to 4294967295; false if it is not one.
bool asNumber(std::string_view text, std::int64_t &as)
{
    std::uint64_t value;
    if (text.size() > 10 || !wholeNumber(text.data(), text.data() + text.size(), 4294967295u, value))
        return false;
    as = static_cast<std::int64_t>(value);
    return true;
}

// Where the fields of a section of the CAIDA file stand, by their names.
struct Section {
    enum Kind { None, Organizations, ASes } kind = None;
    std::size_t fields = 0;
    int id = -1, name = -1, country = -1, as = -1; // -1: not in this section
};

// The section that the "# format:" line's field list FORMAT opens; Kind
// None if it names neither kind.
Section sectionOf(std::string_view format)
{
    Section s;
    std::string_view names[maxFields];
    s.fields = fieldsOf(format, names);
    for (std::size_t i = 0; i != s.fields && i != maxFields; ++i) {
        const std::string_view n = names[i];
        const int at = static_cast<int>(i);
        if (n == "aut")
            s.as = at;
        else if (n == "org_id")
            s.id = at;
        else if (n == "org_name" || n == "aut_name" || n == "name")
            s.name = at;
        else if (n == "country")
            s.country = at;
    }
    if (s.fields > maxFields)
        return s;
    if (s.as >= 0 && s.name >= 0)
        s.kind = Section::ASes;
    else if (s.as < 0 && s.id >= 0 && s.name >= 0)
        s.kind = Section::Organizations;
    return s;
}

struct Organization {
    std::string name, country;
};

struct AS {
    std::string name, org;
};

// What reading a names file has gathered, line by line.
struct Reading {
    const std::string &file;
    Names &names;
    // A file of today holds some 120,000 ASes and 100,000 organizations.
    std::unordered_map<std::string, Organization> orgs{1 << 17};
    std::unordered_map<std::int64_t, AS> ases{1 << 17};
    Section section;
    std::uint64_t number = 0; // of the line read
    bool caida = false;       // the file has said its format
    Ledger ledger;            // the lines of ASes read; the rest passed over, or wrong
    // Notes that the line read is wrong, as WHY says.
    void wrong(std::string why) { noteUnreadable(ledger, number, std::move(why)); }
    Reading(const std::string &file, Names &names) : file(file), names(names) {}
};

// A line of CAIDA's file, in the section R is in.
void readCaidaLine(Reading &r, std::string_view line)
{
    const Section &section = r.section;
    std::string_view f[maxFields];
    const std::size_t n = fieldsOf(line, f);
    if (n != section.fields) {
        r.wrong((n > maxFields ? "more than " + std::to_string(maxFields) : std::to_string(n)) +
                " fields where the format names " + std::to_string(section.fields));
        return;
    }
    if (section.kind == Section::Organizations) {
        notePassed(r.ledger, Passed::Other); // names for ASes, if a line of ASes names the organization
        Organization &o = r.orgs[std::string(f[section.id])];
        o.name = f[section.name];
        if (section.country >= 0)
            o.country = f[section.country];
        return;
    }
    std::int64_t as;
    if (!asNumber(f[section.as], as)) {
        r.wrong("not an AS number: '" + std::string(f[section.as]) + "'");
        return;
    }
    ++r.ledger.read;
    AS &a = r.ases[as];
    a.name = f[section.name];
    if (section.id >= 0)
        a.org = f[section.id];
}

// The next line of a names file: a comment, a format, a line of CAIDA's
// file, or "ASN name".
void readNamesLine(Reading &r, std::string_view line)
{
    ++r.number;
    if (r.ledger.unreadable != 0)
        return; // the first wrong line is said
    constexpr std::string_view byteOrderMark = "\xef\xbb\xbf"; // UTF-8's, written by some editors
    if (r.number == 1 && line.substr(0, byteOrderMark.size()) == byteOrderMark)
        line.remove_prefix(byteOrderMark.size());
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty()) {
        notePassed(r.ledger, Passed::Empty);
        return;
    }
    if (line[0] == '#') {
        notePassed(r.ledger, Passed::Other);
        constexpr std::string_view format = "# format:";
        if (line.substr(0, format.size()) != format)
            return; // a comment
        r.section = sectionOf(line.substr(format.size()));
        r.caida = true;
        if (r.section.kind == Section::None)
            r.wrong("a format of neither organizations (org_id, org_name) nor ASes (aut, aut_name)");
        return;
    }
    if (r.caida)
        return readCaidaLine(r, line);
    // ASN, white space, and the name: the rest of the line.
    const std::size_t blank = line.find_first_of(" \t");
    std::int64_t as;
    const std::size_t name = blank == std::string_view::npos ? blank : line.find_first_not_of(" \t", blank);
    if (name == std::string_view::npos || !asNumber(line.substr(0, blank), as)) {
        r.wrong("neither a line of CAIDA's AS-to-organization file nor 'ASN name'");
        return;
    }
    r.names[as].name = line.substr(name);
    ++r.ledger.read;
}

} // namespace

void readNames(const std::string &file, Names &names)
{
    if (faultHere("names", "memory"))
        throw std::bad_alloc();
    Input in;
    if (!openInput(in, file, false))
        throw Fatal{file, inputError(in)};
    Reading r(file, names);
    const bool ok = forEachLine(
        in, [&](const char *begin, const char *end) { readNamesLine(r, std::string_view(begin, std::size_t(end - begin))); },
        [] {});
    if (!ok)
        throw Fatal{file, inputError(in)};
    // A file that names no AS would name none in the report: a wrong file.
    const Verdict v = judgeLedger(r.ledger, Judged{true, Kind::Settings,
                                                   r.caida ? "no AS in it: CAIDA's file, but no line of its AS "
                                                             "section (# format:aut|...)"
                                                           : "no AS in it: neither CAIDA's AS-to-organization file "
                                                             "nor lines of 'ASN name'"});
    throwIfWrong(file, v);
    names.reserve(names.size() + r.ases.size());
    for (auto &[as, a] : r.ases) {
        ASName &n = names[as];
        const auto org = r.orgs.find(a.org);
        n.name = org != r.orgs.end() && !org->second.name.empty() ? org->second.name : a.name;
        if (org != r.orgs.end())
            n.country = org->second.country;
    }
}
