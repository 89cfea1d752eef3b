// The names and countries of ASes, for a ranking to publish: read from
// CAIDA's AS-to-organization file, or from a plain "ASN name" file.
#ifndef NAMES_H
#define NAMES_H

#include <cstdint>
#include <string>
#include <unordered_map>

struct ASName {
    std::string name;    // the organization's name, or the AS's own where the organization has none
    std::string country; // the organization's country code; may be empty
};

using Names = std::unordered_map<std::int64_t, ASName>;

// Reads the names file FILE (gzip'd or not, as any input) into NAMES. It is
// either CAIDA's as-org2info file, whose sections (organizations, ASes, in
// either order) each open with a "# format:" line naming their fields, or
// lines of an ASN, white space and a name (the rest of the line). Other
// lines starting with "#", and empty lines, are comments. A file that
// cannot be read, or a line that fits neither form, is Fatal, naming the
// file (and the line).
void readNames(const std::string &file, Names &names);

#endif
