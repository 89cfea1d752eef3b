#include "report.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "asn.h"
#include "ranker.h"

namespace {

// The length of the valid UTF-8 sequence at P (of N bytes), or 0.
std::size_t utf8Length(const unsigned char *p, std::size_t n)
{
    const unsigned char c = p[0];
    std::size_t k;
    std::uint32_t min;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        k = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        k = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        k = 4, min = 0x10000;
    else
        return 0;
    if (n < k)
        return 0;
    std::uint32_t v = c & (0x7F >> k);
    for (std::size_t i = 1; i != k; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        v = v << 6 | (p[i] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    return k;
}

// TEXT as UTF-8: valid sequences as they stand, each byte of anything else
// as U+FFFD, so that every reader reads the same text.
std::string validUTF8(const std::string &text)
{
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i != text.size();) {
        const std::size_t k = utf8Length(p + i, text.size() - i);
        if (k == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, k);
            i += k;
        }
    }
    return out;
}

// TEXT as a field of CSV: quoted, its quotes doubled, where it holds a
// comma, a quote or a line break (or begins or ends with a blank, which
// some readers strip).
void appendCSVField(std::string &out, const std::string &text)
{
    const std::string t = validUTF8(text);
    const bool quote = t.find_first_of(",\"\r\n") != std::string::npos ||
                       (!t.empty() && (t.front() == ' ' || t.back() == ' '));
    if (!quote) {
        out += t;
        return;
    }
    out += '"';
    for (const char c : t) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// TEXT as a JSON string, quotes included.
void appendJSONString(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : validUTF8(text)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The name of AS in NAMES, or null.
const ASName *nameOf(const Names *names, ASN as)
{
    if (names == nullptr)
        return nullptr;
    const auto it = names->find(as);
    return it == names->end() ? nullptr : &it->second;
}

void appendRow(Report &r, std::size_t rank, ASN as, std::uint64_t degree, int family)
{
    const ReportStyle &s = r.style;
    std::string &out = r.out;
    char number[24];
    const ASName *name = nameOf(s.names, as);
    switch (s.format) {
    case Format::Text:
        if (s.byTime)
            out += r.time + ' ';
        out.append(number, writeASN(number, as));
        out += ": " + std::to_string(degree);
        if (name != nullptr) {
            out += "  " + name->name;
            if (!name->country.empty())
                out += (name->name.empty() ? "(" : " (") + name->country + ")";
        }
        out += '\n';
        break;
    case Format::CSV:
        if (s.byTime)
            out += r.time + ',';
        if (s.families)
            out += std::to_string(family) + ',';
        out += std::to_string(rank) + ',';
        out.append(number, writeASN(number, as));
        out += ',' + std::to_string(degree);
        if (s.names != nullptr) {
            out += ',';
            if (name != nullptr)
                appendCSVField(out, name->name);
            out += ',';
            if (name != nullptr)
                appendCSVField(out, name->country);
        }
        out += "\r\n";
        break;
    case Format::JSON:
        out += r.rows == 0 ? "\n" : ",\n";
        out += '{';
        if (s.byTime)
            out += "\"time\":\"" + r.time + "\",";
        if (s.families)
            out += "\"family\":" + std::to_string(family) + ',';
        out += "\"rank\":" + std::to_string(rank) + ",\"asn\":";
        out.append(number, writeASN(number, as));
        out += std::string(s.transit ? ",\"transit_degree\":" : ",\"degree\":") + std::to_string(degree);
        if (s.names != nullptr) {
            out += ",\"name\":";
            if (name != nullptr)
                appendJSONString(out, name->name);
            else
                out += "null";
            out += ",\"country\":";
            if (name != nullptr && !name->country.empty())
                appendJSONString(out, name->country);
            else
                out += "null";
        }
        out += '}';
        break;
    }
    ++r.rows;
}

} // namespace

bool parseFormat(const char *text, Format &format)
{
    if (std::strcmp(text, "text") == 0)
        format = Format::Text;
    else if (std::strcmp(text, "csv") == 0)
        format = Format::CSV;
    else if (std::strcmp(text, "json") == 0)
        format = Format::JSON;
    else
        return false;
    return true;
}

void beginReport(Report &r)
{
    const ReportStyle &s = r.style;
    if (s.format == Format::CSV) {
        if (s.byTime)
            r.out += "time,";
        r.out += s.families ? "family,rank,asn," : "rank,asn,";
        r.out += s.transit ? "transit_degree" : "degree";
        r.out += s.names != nullptr ? ",name,country\r\n" : "\r\n";
    } else if (s.format == Format::JSON) {
        r.out += '[';
    }
}

void beginRanking(Report &r, int family)
{
    if (r.style.format == Format::Text && family != 0)
        r.out += (r.style.byTime ? "# " + r.time + (family == 4 ? " IPv4\n" : " IPv6\n")
                                 : family == 4 ? "# IPv4\n" : "# IPv6\n");
}

void appendRows(Report &r, const std::vector<RankedRow> &rows, std::size_t from, std::size_t to, int family)
{
    for (std::size_t i = from; i != to; ++i)
        appendRow(r, rows[i].rank, rows[i].asn, rows[i].degree, family);
}

void endReport(Report &r)
{
    if (r.style.format == Format::JSON)
        r.out += r.rows == 0 ? "]\n" : "\n]\n";
}
