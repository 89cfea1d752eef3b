// Times as the command lines give them.
#ifndef UTC_TIME_H
#define UTC_TIME_H

#include <cstdint>

// Reads TEXT as a time: Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00
// or 2026-12-01T06:00:00, each with an optional Z. False if it is none of
// these (an offset or a fraction included).
bool parseTime(const char *text, std::int64_t &seconds);

#endif
