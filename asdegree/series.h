// The topology over time (--by): a ranking for each bucket of the
// calendar. Each input goes to the bucket of its first record's time. The
// table holds the bucket being read; when an input of another comes, the
// state of the one in the table is set aside in a temporary file, in the
// form it can be taken back from exactly (its links, 8 bytes each), and
// the other's taken back. So memory holds one bucket's table however many
// buckets there are, and inputs may come in any order; in order of time,
// each bucket is set aside once, when the next begins.
#ifndef SERIES_H
#define SERIES_H

#include <cstdint>
#include <map>
#include <vector>

#include "feed.h"
#include "ranker.h"
#include "rows.h"
#include "temp_file.h"
#include "utc_time.h"

// What the table holds beside its own lists, for a bucket: the links of
// IPv6 routes kept apart (--each-family), the links with their peers
// (--min-peers), the path line read last.
struct TableState {
    LinkSet *ipv6Links;
    Feed *feed;
    KeptLine *last;
    bool transit;
};

struct Bucket {
    std::int64_t start = 0;
    std::uint64_t inputs = 0, routes = 0, lines = 0; // for --stats: routes ranked, link lines read
    bool setAside = false;
    std::uint64_t at = 0, bytes = 0; // where its state lies in the file
    std::vector<RankedRow> rows[2];  // its ranking when it was set aside: IPv4 (or the only), IPv6
};

struct Series {
    Step step;
    std::map<std::int64_t, Bucket> buckets; // by start
    Bucket *current = nullptr;              // the one in the table
    TempFile file;
};

// The bucket of SERIES that holds the time T, made if it is new.
Bucket &bucketOf(Series &series, std::int64_t t);

// Writes the state of the table and of STATE to SERIES's file as B's,
// compacting the table; the table itself is left as it is.
void setAside(Series &series, Bucket &b, const TableState &state);

// Empties the table and STATE.
void clearState(const TableState &state);

// Takes B's state back from SERIES's file into the table and STATE, which
// are empty.
void takeBack(const Series &series, const Bucket &b, const TableState &state);

#endif
