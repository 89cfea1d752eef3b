// The options that choose routes and what is kept of their paths, as
// aspaths and asdegree both take them: their names, the words of what is
// wrong with them, and the values they give the route library.
#ifndef SELECTION_OPTIONS_H
#define SELECTION_OPTIONS_H

#include <string>

#include "select.h"

// An option of the selection: its name (a letter for -4 and -6, as given
// after "--" for the others), and whether it takes a value.
struct SelectionOption {
    const char *name;
    bool takesValue;
};
extern const SelectionOption selectionOptions[10];

// Takes the option NAME of selectionOptions, with its value ARG (nullptr if
// it takes none), into SELECT. Returns what is wrong with it, in the words
// of a usage error, or "" if nothing is.
std::string takeSelectionOption(const std::string &name, const char *arg, Selection &select);

// What is wrong with SELECT once every option is taken, in the words of a
// usage error; "" if nothing is.
std::string selectionWrong(const Selection &select);

#endif
