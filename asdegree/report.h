// The report of asdegree in the forms a ranking is published in: text as
// it always was, CSV (RFC 4180) and JSON, with the names and countries of
// the ASes where they are known, and for one address family or both.
#ifndef REPORT_H
#define REPORT_H

#include <cstddef>
#include <string>

#include "names.h"

enum class Format { Text, CSV, JSON };

struct ReportStyle {
    Format format = Format::Text;
    bool transit = false;          // the degree is transit degree
    const Names *names = nullptr;  // names to add, if any
    bool families = false;         // both families, each ranked on its own
};

// A report being written: its style, what is not yet written out, and
// how many rows it has.
struct Report {
    ReportStyle style;
    std::string out;
    std::size_t rows = 0;
};

// Parses the value of --format; false if it is none of text, csv, json.
bool parseFormat(const char *text, Format &format);

// A report is written as beginReport, then appendRanking once per family
// (or once), then endReport; it goes out as it fills, and is never held
// whole.
void beginReport(Report &r);

// Appends the TOP best of the compacted table (every AS if TOP is 0), as
// the ranking of FAMILY (4 or 6; 0 where families are not told apart).
void appendRanking(Report &r, std::size_t top, int family);

// Ends the report and writes out what is left of it.
void endReport(Report &r);

#endif
