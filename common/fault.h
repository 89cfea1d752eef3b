// Failures made on purpose, for the tests: with ASPATHS_FAULTS defined
// (the option of the same name, for test builds only), the environment
// variable ASPATHS_FAULT=SITE:KIND[:N] makes step N (the first if not
// given) of kind KIND ("memory": an allocation; "read": a read) on the
// thread site SITE fail, once. Without it, no fault is ever made, and the
// checks cost nothing.
#ifndef FAULT_H
#define FAULT_H

#ifdef ASPATHS_FAULTS
// True once, for the step of KIND on SITE that ASPATHS_FAULT asks for.
bool faultHere(const char *site, const char *kind);
#else
constexpr bool faultHere(const char *, const char *) { return false; }
#endif

#endif
