#include "listing.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_set>

#include "failure.h"
#include "net.h"
#include "workers.h"

std::size_t listingsAtOnce = 8;

namespace {

// The largest listing read: the archives' largest are a few MB.
constexpr std::size_t listingLimit = 64 << 20;

// What fetching a listing gave: its entries, or why it failed.
struct Listing {
    std::vector<std::string> names; // each href once, in order of first sight
    Failure failure;
};

// The entries of PAGE: each href of it, relative, without "./" before it,
// each once; folders end in '/'.
std::vector<std::string> hrefs(const std::string &page)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (std::size_t at = 0; (at = page.find("href=", at)) != std::string::npos;) {
        at += 5;
        if (at == page.size() || (page[at] != '"' && page[at] != '\''))
            continue;
        const std::size_t end = page.find(page[at], at + 1);
        if (end == std::string::npos)
            break;
        std::string name = page.substr(at + 1, end - at - 1);
        at = end + 1;
        if (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

// Fetches the listing at URL. A page larger than listingLimit, or with no
// link in it, is no listing.
Listing fetchListing(const std::string &url)
{
    Listing l;
    DownloadPtr d = startPage(url);
    std::string page;
    std::vector<char> buf(1 << 16);
    Failure failure;
    for (;;) {
        const ssize_t n = readDownload(*d, buf.data(), buf.size(), failure);
        if (n == 0)
            break;
        if (n < 0) {
            l.failure = failure;
            return l;
        }
        if (page.size() + std::size_t(n) > listingLimit) {
            l.failure.kind = FailureKind::Unusable;
            l.failure.detail = "not a directory listing: larger than " + std::to_string(listingLimit >> 20) + " MiB";
            return l;
        }
        page.append(buf.data(), std::size_t(n));
    }
    l.names = hrefs(page);
    if (l.names.empty()) {
        l.failure.kind = FailureKind::Unusable;
        l.failure.detail = "not a directory listing: no link in it";
    }
    return l;
}

// The listings fetched so far, by URL: each URL is fetched once, however
// often the listings link to it.
std::map<std::string, Listing> listings;

} // namespace

// Fetches the listings of URLS not fetched yet ("" for none),
// listingsAtOnce at a time.
// A failure is kept, to be said when its listing is asked for, so that the
// messages are those of fetching one after another.
void prefetch(const std::vector<std::string> &urls)
{
    std::vector<std::string> wanted;
    for (const std::string &url : urls)
        if (!url.empty() && listings.count(url) == 0 && std::find(wanted.begin(), wanted.end(), url) == wanted.end())
            wanted.push_back(url);
    std::vector<Listing> got(wanted.size());
    std::atomic<std::size_t> next{0};
    {
        Workers fetchers;
        for (std::size_t i = 0; i != std::min(wanted.size(), listingsAtOnce); ++i)
            fetchers.start([&] {
                for (std::size_t k; (k = next.fetch_add(1)) < wanted.size();)
                    got[k] = fetchListing(wanted[k]);
            });
        fetchers.join();
    }
    for (std::size_t k = 0; k != wanted.size(); ++k)
        listings.emplace(wanted[k], std::move(got[k]));
}

// The entries of the listing at URL; a listing that cannot be fetched, or
// is none, is Fatal.
const std::vector<std::string> &listing(const std::string &url)
{
    prefetch({url});
    const Listing &l = listings.at(url);
    if (l.failure)
        throw Fatal{url, l.failure};
    return l.names;
}

// True if NAME is a folder of the listing, named FOLDER + "/".
bool shows(const std::vector<std::string> &names, const std::string &folder)
{
    return std::find(names.begin(), names.end(), folder + "/") != names.end();
}

// True if NAME may name a folder of a listing: not empty, no "/" in it,
// no "..", no query or fragment. A RouteViews collector is any such folder
// of the root whose listing shows bgpdata/.
bool isFolderName(const std::string &name)
{
    return !name.empty() && name.find_first_of("/?#%") == std::string::npos && name.find("..") == std::string::npos;
}
