// Failures made on purpose, for the tests: with ASPATHS_FAULTS defined
// (the option of the same name, for test builds only), the environment
// variable ASPATHS_FAULT=SITE:KIND makes the next step of kind KIND
// ("memory": an allocation; "read": a read) on the thread site SITE fail,
// once. Without it, no fault is ever made, and the checks cost nothing.
#ifndef FAULT_H
#define FAULT_H

#ifdef ASPATHS_FAULTS
// True once, for the first step of KIND on SITE, where ASPATHS_FAULT asks.
bool faultHere(const char *site, const char *kind);
#else
constexpr bool faultHere(const char *, const char *) { return false; }
#endif

#endif
