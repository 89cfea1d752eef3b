// The archives' directory listings, as mrtlist reads them: each fetched
// once, however often they link to it, several at once; their entries,
// and the folders among them.
#ifndef LISTING_H
#define LISTING_H

#include <cstddef>
#include <string>
#include <vector>

// Listings fetched at once, at the most (--listings).
extern std::size_t listingsAtOnce;

// Fetches the listings of URLS not fetched yet ("" for none),
// listingsAtOnce at a time. A failure is kept, to be said when its listing
// is asked for, so that the messages are those of fetching one after
// another.
void prefetch(const std::vector<std::string> &urls);

// The entries of the listing at URL, each href once, relative, without
// "./" before it; folders end in '/'. A listing that cannot be fetched, or
// is none, is Fatal.
const std::vector<std::string> &listing(const std::string &url);

// True if NAMES, a listing's entries, show the folder FOLDER + "/".
bool shows(const std::vector<std::string> &names, const std::string &folder);

// True if NAME may name a folder of a listing: not empty, no "/" in it,
// no "..", no query or fragment.
bool isFolderName(const std::string &name);

// The folders of a listing whose names OK accepts, the '/' taken off. A
// name with a '/' inside, "..", or a query is never one.
template <class Ok>
std::vector<std::string> folders(const std::vector<std::string> &names, Ok ok)
{
    std::vector<std::string> out;
    for (const std::string &n : names) {
        if (n.size() < 2 || n.back() != '/')
            continue;
        const std::string name = n.substr(0, n.size() - 1);
        if (isFolderName(name) && ok(name))
            out.push_back(name);
    }
    return out;
}

#endif
