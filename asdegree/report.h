// The report of asdegree in the forms a ranking is published in: text as
// it always was, CSV (RFC 4180) and JSON, with the names and countries of
// the ASes where they are known, and for one address family or both.
#ifndef REPORT_H
#define REPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "names.h"
#include "rows.h"

enum class Format { Text, CSV, JSON };

struct ReportStyle {
    Format format = Format::Text;
    bool byTime = false;           // each row of a bucket of time (--by): a time column
    bool transit = false;          // the degree is transit degree
    const Names *names = nullptr;  // names to add, if any
    bool families = false;         // both families, each ranked on its own
    bool sharedRanks = false;      // equal degrees share a rank (1, 2, 2, 4)
};

// A report being made: its style, its text not yet taken away, and how
// many rows it has.
struct Report {
    ReportStyle style;
    std::string out;
    std::size_t rows = 0;
    std::string time; // with --by, the bucket of the rows that follow: first on each
};

// Parses the value of --format; false if it is none of text, csv, json.
bool parseFormat(const char *text, Format &format);

// A report is made as beginReport, then appendRanking once per family (or
// once), each with its rows in one or more calls, then endReport; each
// appends its text to the report's OUT, which its maker may take away
// between calls, so that a report need not be held whole.
void beginReport(Report &r);

// Appends the title of FAMILY's ranking (4 or 6; 0 where families are not
// told apart), if the format shows one.
void beginRanking(Report &r, int family);

// Appends ROWS[FROM, TO) of the ranking of FAMILY.
void appendRows(Report &r, const std::vector<RankedRow> &rows, std::size_t from, std::size_t to, int family);

// Ends the report.
void endReport(Report &r);

#endif
