// MRT records cut from an input, on one thread or on every one, and
// handed to the decoder; what an input held and where it was damaged,
// said.
#ifndef MRT_READ_H
#define MRT_READ_H

#include "input.h"
#include "mrt.h"
#include "progress.h"
#include "select.h"

// Reads the MRT records of IN to its end and hands the routes SELECT
// chooses to OUT, flushing its lines before every read. Malformed
// records are counted in STATE. Returns false, with IN.error set, if reading
// fails or the input ends inside a record.
// PROGRESS, if not null, is shown before every read.
// With more than one of WORKERS, paths taken rather than lines written and
// IN not compressed, that many threads read blocks of records in turn and
// decode each as soon as it is read, in no set order: for a consumer to
// whom the order of the routes does not matter.
bool readMRT(Input &in, MRTState &state, const Selection &select, const RouteOutput &out,
             Progress *progress = nullptr, unsigned workers = 1);

// Says on standard error, in one line, what the MRT input IN held.
void reportMRTStats(const Input &in, const MRTState &s);

// Says on standard error how many records of IN were malformed, if any, and
// where the first was. False if any was.
bool reportMalformed(const Input &in, const MRTState &state);

#endif
