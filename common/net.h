// Files read over http and https: a download's bytes handed out in order,
// as a file's are read, while a thread of its own fetches them through
// libcurl. A connection that drops, or a body that ends short of its
// length, is resumed where it stopped, with a range that must come from the
// same file; the reader never sees the seam.
#ifndef NET_H
#define NET_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "failure.h"

// How downloads behave. The environment may shorten the waits, as tests do,
// or lengthen them for a slow link: ASPATHS_STALL_SECONDS (a connection with
// no byte for that long has stalled; 60), ASPATHS_MIN_RATE and
// ASPATHS_MIN_RATE_SECONDS (one that brings fewer bytes a second than the
// rate, on average over that many seconds, has stalled too; 1024 and 60;
// a rate of 0 turns this off) and ASPATHS_RETRY_PAUSE (seconds before the
// first retry, doubled for each after it; 1). A stall is retried as a
// dropped connection is. The certificate authorities that https trusts are
// the system's, or those of the file CURL_CA_BUNDLE or SSL_CERT_FILE
// names, as the curl tool has it; a server's certificate is always checked.
struct NetSettings {
    unsigned tries = 3;      // resumes after a dropped connection, at the most
    double pause = 1;        // seconds before the first of them
    double stall = 60;       // seconds without a byte that end a try
    double minRate = 1024;   // bytes a second, on average over RATE_SECONDS, below which a try ends
    double rateSeconds = 60;
    bool resumeStalls = true; // false for a page made on request, which no range can resume
    std::string caBundle;    // the certificate authorities to trust, if not the system's
};

// What is wrong with the settings of the environment that are whole
// numbers, ASPATHS_MIN_RATE (0 to 10^12; 0 turns the bound off) and
// ASPATHS_MIN_RATE_SECONDS (1 to 86400), in the words of a usage error
// that names the variable; "" if nothing is. Checked with the options.
std::string netSettingsWrong();

// True if OPERAND is an http:// or https:// URL (the scheme in any case).
bool isURL(const std::string &operand);

// The path of URL without its query or fragment, to be held to its name.
std::string urlPath(const std::string &url);

// A download running on a thread of its own; the pointer stops it when it
// goes.
struct Download;
struct DownloadEnd {
    void operator()(Download *d) const;
};
using DownloadPtr = std::unique_ptr<Download, DownloadEnd>;

// Starts downloading URL, or takes the download that prefetchDownload
// started for it. A download started here runs a few MB ahead of its
// reader at most.
DownloadPtr startDownload(const std::string &url);

// Starts downloading the page at URL, such as a directory listing, which a
// server makes on request: a stall fails it at once, with no try to resume.
DownloadPtr startPage(const std::string &url);

// Starts downloading URL now, whole, ahead of the reader, for the next
// startDownload of the same URL to take. Does nothing if one is waiting.
void prefetchDownload(const std::string &url);

// Reads up to N bytes of D into BUF: how many, 0 at the end of the file,
// -1 with FAILURE set (of kind Network, naming the byte and the tries).
ssize_t readDownload(Download &d, char *buf, std::size_t n, Failure &failure);

// Stops D: its thread ends soon, and readDownload gives what is left, then
// the end. For a reader that goes before the end; any thread may call it.
void stopDownload(Download &d);

// The length of D's file, once the server has said it; 0 until then, or if
// it does not.
std::uint64_t downloadSize(const Download &d);

#endif
