#include "net.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include <curl/curl.h>
#include <dlfcn.h>

#include "asn.h"
#include "fault.h"
#include "temp_file.h"
#include "workers.h"

namespace {

// libcurl, loaded the first time a URL is read, so that a process that
// reads none loads no network or TLS library.
struct Curl {
    CURLcode (*globalInit)(long flags);
    CURL *(*easyInit)();
    CURLcode (*easySetopt)(CURL *curl, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL *curl);
    CURLcode (*easyGetinfo)(CURL *curl, CURLINFO info, ...);
    void (*easyCleanup)(CURL *curl);
    const char *(*easyStrerror)(CURLcode code);
    curl_slist *(*slistAppend)(curl_slist *list, const char *text);
    void (*slistFreeAll)(curl_slist *list);
};

// The loaded library, or nullptr if it cannot be loaded (WHY then says
// why). Loaded and initialised once, whatever the thread.
const Curl *loadCurl(std::string &why)
{
    static Curl lib;
    static bool loaded = false;
    static std::string failed;
    static std::once_flag once;
    std::call_once(once, [] {
        if (faultHere("curl", "load")) {
            failed = "libcurl.so.4: made to fail on purpose";
            return;
        }
        void *handle = nullptr;
        for (const char *name : {"libcurl.so.4", "libcurl.so", "libcurl.4.dylib", "libcurl.dylib"})
            if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (handle == nullptr) {
            const char *error = dlerror();
            failed = error != nullptr ? error : "libcurl.so.4: not found";
            return;
        }
        bool all = true;
        auto symbol = [&](auto &fn, const char *name) {
            void *p = dlsym(handle, name);
            all = all && p != nullptr;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        symbol(lib.globalInit, "curl_global_init");
        symbol(lib.easyInit, "curl_easy_init");
        symbol(lib.easySetopt, "curl_easy_setopt");
        symbol(lib.easyPerform, "curl_easy_perform");
        symbol(lib.easyGetinfo, "curl_easy_getinfo");
        symbol(lib.easyCleanup, "curl_easy_cleanup");
        symbol(lib.easyStrerror, "curl_easy_strerror");
        symbol(lib.slistAppend, "curl_slist_append");
        symbol(lib.slistFreeAll, "curl_slist_free_all");
        if (!all) {
            failed = "libcurl lacks a function this program calls";
            return;
        }
        lib.globalInit(CURL_GLOBAL_DEFAULT);
        loaded = true;
    });
    why = failed;
    return loaded ? &lib : nullptr;
}

// The loaded library, where a download runs: it has been loaded by then.
const Curl &curlLib()
{
    std::string why;
    return *loadCurl(why);
}

using Clock = std::chrono::steady_clock;

// What a download hands its reader at a time.
constexpr std::size_t blockSize = 256 * 1024;
// Blocks a download keeps ahead of its reader in memory: 8 MB. One started
// ahead of its turn, which may run a whole file ahead, sends what does not
// fit to a temporary file, read back in turn: memory holds 8 MB of each
// download, however many run ahead and however large their files.
constexpr std::size_t aheadBlocks = 32;

// The whole number of the environment variable NAME, if it is set, into
// VALUE; what is wrong with it if it is not a whole number from LEAST to
// MOST, as a usage error says it; "" if nothing is.
std::string wholeSetting(const char *name, std::uint64_t least, std::uint64_t most, double &value)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return "";
    std::uint64_t n;
    if (!wholeNumber(text, text + std::strlen(text), most, n) || n < least)
        return std::string("invalid ") + name + ": '" + text + "' (a whole number, " + std::to_string(least) +
               " to " + std::to_string(most) + ")";
    value = double(n);
    return "";
}

// The most bytes a second that ASPATHS_MIN_RATE may ask for: 1 TB/s.
constexpr std::uint64_t mostRate = 1000000000000ull;

NetSettings netSettings()
{
    NetSettings s;
    auto seconds = [](const char *name, double &value) {
        const char *text = std::getenv(name);
        if (text == nullptr || *text == '\0')
            return;
        char *end = nullptr;
        const double v = std::strtod(text, &end);
        if (*end == '\0' && v >= 0 && v <= 86400)
            value = v;
    };
    seconds("ASPATHS_STALL_SECONDS", s.stall);
    seconds("ASPATHS_RETRY_PAUSE", s.pause);
    // Checked with the options (netSettingsWrong): a wrong one never gets here.
    wholeSetting("ASPATHS_MIN_RATE_SECONDS", 1, 86400, s.rateSeconds);
    wholeSetting("ASPATHS_MIN_RATE", 0, mostRate, s.minRate);
    for (const char *name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char *file = std::getenv(name);
        if (file != nullptr && *file != '\0') {
            s.caBundle = file;
            break;
        }
    }
    return s;
}

} // namespace

std::string netSettingsWrong()
{
    double ignored;
    std::string wrong = wholeSetting("ASPATHS_MIN_RATE", 0, mostRate, ignored);
    if (wrong.empty())
        wrong = wholeSetting("ASPATHS_MIN_RATE_SECONDS", 1, 86400, ignored);
    return wrong;
}

struct Download {
    std::string url;
    NetSettings settings = netSettings();
    BoundedQueue<std::vector<char>> queue;
    std::vector<char> filling;           // the block the thread is filling
    std::vector<char> current;           // the block being read out, from USED on
    std::size_t used = 0;
    std::atomic<bool> stop{false};       // the reader has gone
    std::atomic<std::uint64_t> size{0};  // the file's length, once known
    // Started ahead of its turn: once the memory's blocks are full, the
    // rest goes to SPILL, after an empty block in the queue that tells the
    // reader so.
    bool spills = false;
    bool spilling = false; // (the thread) the blocks go to SPILL now
    TempFile spill;
    std::mutex spillLock;
    std::condition_variable spillGrew;
    std::uint64_t spilled = 0;   // bytes written to SPILL, under spillLock
    bool spillEnded = false;     // no more will be, under spillLock
    bool fromSpill = false;      // (the reader) reads SPILL now, from SPILL_READ on
    std::uint64_t spillRead = 0;
    std::uint64_t received = 0;          // bytes of the file handed on
    std::string stalled;                 // how the last try that was resumed stalled, if it did
    Failure failure;                     // why it failed; set before the queue closes
    Workers thread;                      // last: joined first

    Download(std::string u, bool ahead) : url(std::move(u)), queue(aheadBlocks + ahead), spills(ahead) {}
    ~Download()
    {
        stop = true; // the callbacks end the transfer, whatever the server does
        stopQueue(queue, thread);
    }
};

void DownloadEnd::operator()(Download *d) const
{
    std::unique_ptr<Download> owned(d);
}

bool isURL(const std::string &operand)
{
    auto scheme = [&](const char *s) {
        const std::size_t k = std::strlen(s);
        if (operand.size() <= k)
            return false;
        for (std::size_t i = 0; i != k; ++i)
            if (std::tolower(static_cast<unsigned char>(operand[i])) != s[i])
                return false;
        return true;
    };
    return scheme("http://") || scheme("https://");
}

std::string urlPath(const std::string &url)
{
    return url.substr(0, url.find_first_of("?#"));
}

namespace {

// What the first answer said of the file, for the tries that resume it.
struct FileSeen {
    std::uint64_t length = 0; // 0: not said
    std::string validator;    // its ETag, or Last-Modified
};

// One try at the file: a request, from byte FROM on, and what its answer
// has said.
struct Try {
    Download *d = nullptr;
    FileSeen *file = nullptr;
    CURL *curl = nullptr;
    std::uint64_t from = 0;
    bool checked = false;       // the answer's status and range looked at
    bool refused = false;       // the answer is not the file: FAILURE says why
    std::exception_ptr thrown;  // what a callback threw, to be thrown again past libcurl
    bool stalled = false;       // no byte for the stall time
    bool slow = false;          // too few bytes over the rate's time
    Clock::time_point lastByte = Clock::now();
    // The window over which the rate is measured: where it began, the bytes
    // handed on by then, and the time since spent waiting for the reader,
    // which is no fault of the connection's.
    Clock::time_point windowStart = lastByte;
    std::uint64_t windowBytes = 0;
    double waited = 0;
    // Headers of the last answer (redirects start anew).
    std::string etag, lastModified, contentRange;
    long status = 0;
};

void setNetworkFailure(Download &d, std::string detail)
{
    d.failure = Failure{};
    d.failure.kind = FailureKind::Network;
    d.failure.detail = std::move(detail);
}

std::string trimmed(const char *p, std::size_t n)
{
    while (n != 0 && std::isspace(static_cast<unsigned char>(p[n - 1])))
        --n;
    while (n != 0 && std::isspace(static_cast<unsigned char>(*p)))
        ++p, --n;
    return std::string(p, n);
}

// Runs the work F of a libcurl callback of T: what it throws cannot go
// through libcurl's frames, so it is kept in T, to be thrown again once
// libcurl has returned, and FAILED returned, which ends the transfer.
template <class R, class F>
R guarded(void *data, R failed, F f)
{
    Try &t = *static_cast<Try *>(data);
    try {
        return f(t);
    } catch (...) {
        t.thrown = std::current_exception();
        return failed;
    }
}

std::size_t takeHeader(Try &t, char *p, std::size_t size, std::size_t n)
{
    const std::size_t k = size * n;
    const std::string line(p, k);
    if (line.compare(0, 5, "HTTP/") == 0) { // a new answer: a redirect's or the file's
        t.etag.clear();
        t.lastModified.clear();
        t.contentRange.clear();
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return k;
    std::string name = line.substr(0, colon);
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string value = trimmed(p + colon + 1, k - colon - 1);
    if (name == "etag")
        t.etag = value;
    else if (name == "last-modified")
        t.lastModified = value;
    else if (name == "content-range")
        t.contentRange = value;
    return k;
}

// The first byte and the total length in a Content-Range of "bytes
// A-B/TOTAL"; false if it is not one.
bool rangeOf(const std::string &range, std::uint64_t &first, std::uint64_t &total)
{
    const std::size_t slash = range.rfind('/'), dash = range.find('-');
    if (range.compare(0, 6, "bytes ") != 0 || slash == std::string::npos || dash == std::string::npos)
        return false;
    first = std::strtoull(range.c_str() + 6, nullptr, 10);
    total = std::strtoull(range.c_str() + slash + 1, nullptr, 10);
    return true;
}

// Looks at the answer to T once its body begins: the file from T.from on,
// or not. FILE is what the first answer said, and is filled by it.
bool answerIsTheFile(Try &t, FileSeen &file)
{
    Download &d = *t.d;
    curlLib().easyGetinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status >= 300) {
        setNetworkFailure(d, "HTTP status " + std::to_string(t.status));
        return false;
    }
    curl_off_t length = -1;
    curlLib().easyGetinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t.from == 0) {
        file.length = length > 0 ? std::uint64_t(length) : 0;
        file.validator = !t.etag.empty() ? t.etag : t.lastModified;
        d.size = file.length;
        return true;
    }
    // A try that resumes a stall says the stall too, which is the first fault.
    const std::string at = std::to_string(t.from);
    const std::string resume = (d.stalled.empty() ? "" : d.stalled + ", and ") + "the server would not resume the download at byte ";
    if (t.status != 206) {
        setNetworkFailure(d, resume + at + ": status " +
                                 std::to_string(t.status) + " where a range was asked");
        return false;
    }
    std::uint64_t first = 0, total = 0;
    if (!rangeOf(t.contentRange, first, total) || first != t.from) {
        setNetworkFailure(d, resume + at + ": it answered with " +
                                 (t.contentRange.empty() ? "no range" : "the range '" + t.contentRange + "'"));
        return false;
    }
    if (file.length != 0 && total != file.length) {
        setNetworkFailure(d, resume + at + ": the file is " +
                                 std::to_string(total) + " bytes long now, " + std::to_string(file.length) +
                                 " before");
        return false;
    }
    return true;
}

// Hands BLOCK on to the reader: into the queue, waiting for room, or for a
// download started ahead, once the queue's blocks are full, to its
// temporary file. False if the reader has gone.
bool handOn(Download &d, std::vector<char> &&block)
{
    if (!d.spills)
        return d.queue.push(std::move(block));
    if (!d.spilling && d.queue.tryPushBelow(std::move(block), aheadBlocks))
        return true;
    if (!d.spilling) {
        d.spilling = true;
        if (!d.queue.push(std::vector<char>())) // room kept for it
            return false;
    }
    appendTemp(d.spill, block.data(), block.size());
    {
        std::lock_guard<std::mutex> hold(d.spillLock);
        d.spilled += block.size();
    }
    d.spillGrew.notify_all();
    return !d.stop;
}

// Hands the bytes of the body on to the reader, in blocks.
std::size_t takeBody(Try &t, char *p, std::size_t size, std::size_t n)
{
    Download &d = *t.d;
    const std::size_t k = size * n;
    if (faultHere("body", "memory"))
        throw std::bad_alloc();
    if (d.stop)
        return 0;
    if (!t.checked) {
        t.checked = true;
        if (!answerIsTheFile(t, *t.file)) {
            t.refused = true;
            return 0;
        }
    }
    for (std::size_t left = k; left != 0;) {
        if (d.filling.capacity() < blockSize)
            d.filling.reserve(blockSize);
        const std::size_t take = std::min(left, blockSize - d.filling.size());
        d.filling.insert(d.filling.end(), p, p + take);
        p += take;
        left -= take;
        if (d.filling.size() == blockSize) {
            const Clock::time_point before = Clock::now();
            if (!handOn(d, std::move(d.filling)))
                return 0; // the reader has gone
            t.waited += std::chrono::duration<double>(Clock::now() - before).count();
            d.filling = std::vector<char>();
        }
    }
    d.received += k;
    t.lastByte = Clock::now(); // after any wait for the reader
    return k;
}

std::size_t onHeader(char *p, std::size_t size, std::size_t n, void *data)
{
    return guarded(data, std::size_t(0), [&](Try &t) { return takeHeader(t, p, size, n); });
}

std::size_t onBody(char *p, std::size_t size, std::size_t n, void *data)
{
    return guarded(data, std::size_t(0), [&](Try &t) { return takeBody(t, p, size, n); });
}

int onProgress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Try &t = *static_cast<Try *>(data);
    if (t.d->stop)
        return 1;
    const NetSettings &s = t.d->settings;
    const Clock::time_point now = Clock::now();
    const double idle = std::chrono::duration<double>(now - t.lastByte).count();
    if (idle >= s.stall) {
        t.stalled = true;
        return 1;
    }
    const double span = std::chrono::duration<double>(now - t.windowStart).count() - t.waited;
    if (s.minRate > 0 && span >= s.rateSeconds) {
        if (double(t.d->received - t.windowBytes) < s.minRate * span) {
            t.slow = true;
            return 1;
        }
        t.windowStart = now;
        t.windowBytes = t.d->received;
        t.waited = 0;
    }
    return 0;
}

// What came of a try.
enum class Outcome { Done, Retry, Failed };

// The handles of a request, freed however it ends.
struct CurlFree {
    void operator()(CURL *c) const { curlLib().easyCleanup(c); }
    void operator()(curl_slist *l) const { curlLib().slistFreeAll(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;
using HeadersPtr = std::unique_ptr<curl_slist, CurlFree>;

// Sets up T's request on CURL: the file from T.from on, resumed from the
// same file if T.from is not 0; HEADERS and RANGE keep what it points to,
// ERROR takes libcurl's words.
void setUpRequest(Try &t, CURL *curl, HeadersPtr &headers, std::string &range, char *error)
{
    const Download &d = *t.d;
    const long stall = std::max(1L, static_cast<long>(d.settings.stall + 0.999));
    const auto set = curlLib().easySetopt;
    set(curl, CURLOPT_URL, d.url.c_str());
    set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_FOLLOWLOCATION, 1L);
    set(curl, CURLOPT_MAXREDIRS, 10L);
    set(curl, CURLOPT_NOSIGNAL, 1L);
    set(curl, CURLOPT_CONNECTTIMEOUT, stall);
    set(curl, CURLOPT_USERAGENT, "aspaths");
    set(curl, CURLOPT_ERRORBUFFER, error);
    set(curl, CURLOPT_HEADERFUNCTION, onHeader);
    set(curl, CURLOPT_HEADERDATA, &t);
    set(curl, CURLOPT_WRITEFUNCTION, onBody);
    set(curl, CURLOPT_WRITEDATA, &t);
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    set(curl, CURLOPT_XFERINFODATA, &t);
    if (!d.settings.caBundle.empty())
        set(curl, CURLOPT_CAINFO, d.settings.caBundle.c_str());
    if (t.from == 0)
        return;
    range = std::to_string(t.from) + "-";
    set(curl, CURLOPT_RANGE, range.c_str());
    if (!t.file->validator.empty()) {
        headers.reset(curlLib().slistAppend(nullptr, ("If-Range: " + t.file->validator).c_str()));
        set(curl, CURLOPT_HTTPHEADER, headers.get());
    }
}

// What came of T, whose transfer ended with CODE (libcurl's words in
// ERROR): done, to be retried (TRIES counting the retries), or failed with
// D.failure set.
Outcome outcomeOf(Download &d, const Try &t, CURLcode code, const char *error, unsigned &tries)
{
    const std::string at = std::to_string(d.received);
    if (d.stop || t.refused)
        return Outcome::Failed;
    if (t.stalled || t.slow) {
        const unsigned most = d.settings.resumeStalls ? d.settings.tries : 0;
        char how[96];
        if (t.stalled)
            std::snprintf(how, sizeof how, "no byte for %g s", d.settings.stall);
        else
            std::snprintf(how, sizeof how, "below %g bytes/s for %g s", d.settings.minRate, d.settings.rateSeconds);
        d.stalled = std::string("the connection stalled: ") + how + ", at byte " + at;
        if (++tries <= most)
            return Outcome::Retry;
        setNetworkFailure(d, d.stalled + (most == 0 ? "" : ", and " + std::to_string(most) + " tries to resume it failed"));
        return Outcome::Failed;
    }
    d.stalled.clear(); // this try did not stall
    const bool short_ = code == CURLE_OK && t.file->length != 0 && d.received < t.file->length;
    if (code == CURLE_OK && !short_)
        return Outcome::Done;
    const std::string why = error[0] != '\0' ? error : curlLib().easyStrerror(code);
    switch (code) {
    case CURLE_OK: // a body short of its length: as a dropped connection
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        if (++tries <= d.settings.tries)
            return Outcome::Retry;
        setNetworkFailure(d, "the connection dropped at byte " + at + " (" + (short_ ? "the body ended short" : why) +
                                 "), and " + std::to_string(d.settings.tries) + " tries to resume it failed");
        return Outcome::Failed;
    case CURLE_UNSUPPORTED_PROTOCOL:
        setNetworkFailure(d, "redirected to a scheme other than http or https (" + why + ")");
        return Outcome::Failed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        setNetworkFailure(d, "TLS failed: " + why);
        return Outcome::Failed;
    default:
        setNetworkFailure(d, why);
        return Outcome::Failed;
    }
}

// Makes one request for the file from D.received on, and hands on what it
// brings. FILE is what the first answer said.
Outcome tryOnce(Download &d, FileSeen &file, unsigned &tries)
{
    const CurlPtr curl(curlLib().easyInit());
    if (curl == nullptr)
        throw std::bad_alloc();
    Try t;
    t.d = &d;
    t.file = &file;
    t.curl = curl.get();
    t.from = d.received;
    t.windowBytes = d.received;
    char error[CURL_ERROR_SIZE] = "";
    HeadersPtr headers;
    std::string range;
    setUpRequest(t, curl.get(), headers, range, error);
    const CURLcode code = curlLib().easyPerform(curl.get());
    if (t.thrown) // out of a callback, where it could not go through libcurl
        std::rethrow_exception(t.thrown);
    if (!t.checked && code == CURLE_OK) { // an answer with no body
        t.checked = true;
        t.refused = !answerIsTheFile(t, file);
    }
    return outcomeOf(d, t, code, error, tries);
}

// Tries until D's file is whole, it fails, or the reader goes, pausing
// between tries.
void fetchTries(Download &d)
{
    std::string why;
    if (loadCurl(why) == nullptr) {
        setNetworkFailure(d, "cannot load libcurl, which reading a URL needs: " + why);
        return;
    }
    FileSeen file;
    unsigned tries = 0;
    for (;;) {
        if (faultHere("download", "memory"))
            throw std::bad_alloc();
        if (faultHere("download", "error"))
            throw std::runtime_error("made to fail on purpose");
        if (tryOnce(d, file, tries) != Outcome::Retry)
            break;
        // A growing pause, cut short if the reader goes.
        const auto until = Clock::now() + std::chrono::duration<double>(d.settings.pause * double(1u << (tries - 1)));
        while (!d.stop && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Sets D's failure to what the exception E says: memory that ran out, or
// anything else that ended the thread, so that no download cut short by it
// passes as whole.
void setThrownFailure(Download &d, const std::exception_ptr &e)
{
    d.failure = Failure{};
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
        d.failure.kind = FailureKind::OutOfMemory;
    } catch (const Fatal &f) { // its temporary file: a full disk
        d.failure = f.failure;
        d.failure.detail = f.name + ": " + f.failure.detail;
    } catch (const std::exception &x) {
        setNetworkFailure(d, std::string("the download failed: ") + x.what());
    } catch (...) {
        setNetworkFailure(d, "the download failed");
    }
}

// The thread of D: the queue is closed behind the last block however it
// ends, and whatever ends it is D's failure, set before the queue closes.
void fetch(Download &d)
{
    ClosesQueue<std::vector<char>> closes{d.queue};
    try {
        fetchTries(d);
    } catch (...) {
        setThrownFailure(d, std::current_exception());
    }
    // What came before a failure is the reader's too.
    try {
        if (faultHere("download", "end"))
            throw std::runtime_error("made to fail on purpose");
        if (!d.filling.empty())
            handOn(d, std::move(d.filling));
    } catch (...) {
        setThrownFailure(d, std::current_exception());
    }
    {
        std::lock_guard<std::mutex> hold(d.spillLock);
        d.spillEnded = true;
    }
    d.spillGrew.notify_all();
}

std::mutex prefetchLock;
std::multimap<std::string, DownloadPtr> prefetched;

DownloadPtr launch(const std::string &url, bool ahead, bool page = false)
{
    DownloadPtr d(std::make_unique<Download>(url, ahead).release());
    Download &ref = *d;
    ref.settings.resumeStalls = !page;
    ref.thread.start([&ref] { fetch(ref); });
    return d;
}

} // namespace

DownloadPtr startDownload(const std::string &url)
{
    {
        std::lock_guard<std::mutex> hold(prefetchLock);
        const auto it = prefetched.find(url);
        if (it != prefetched.end()) {
            DownloadPtr d = std::move(it->second);
            prefetched.erase(it);
            return d;
        }
    }
    return launch(url, false);
}

DownloadPtr startPage(const std::string &url)
{
    return launch(url, false, true);
}

void prefetchDownload(const std::string &url)
{
    std::lock_guard<std::mutex> hold(prefetchLock);
    if (prefetched.count(url) == 0)
        prefetched.emplace(url, launch(url, true));
}

namespace {

// The end of D's file: 0, or -1 with FAILURE set if its thread failed.
ssize_t downloadEnd(Download &d, Failure &failure)
{
    try {
        d.thread.join(); // the failure, if any, is set
    } catch (...) { // what the thread could not keep as its failure
        setThrownFailure(d, std::current_exception());
    }
    if (!d.failure)
        return 0;
    failure = d.failure;
    return -1;
}

// readDownload from D's temporary file, once the queue has said that the
// rest is there.
ssize_t readSpill(Download &d, char *buf, std::size_t n, Failure &failure)
{
    std::uint64_t there;
    {
        std::unique_lock<std::mutex> hold(d.spillLock);
        d.spillGrew.wait(hold, [&] { return d.spillEnded || d.spilled > d.spillRead || d.stop; });
        there = d.spilled - d.spillRead;
    }
    if (there == 0)
        return downloadEnd(d, failure);
    const std::size_t k = std::size_t(std::min<std::uint64_t>(n, there));
    readTemp(d.spill, d.spillRead, buf, k);
    d.spillRead += k;
    return static_cast<ssize_t>(k);
}

} // namespace

ssize_t readDownload(Download &d, char *buf, std::size_t n, Failure &failure)
{
    if (d.fromSpill)
        return readSpill(d, buf, n, failure);
    while (d.used == d.current.size()) {
        d.used = 0;
        if (!d.queue.pop(d.current)) {
            d.current.clear();
            return downloadEnd(d, failure);
        }
        if (d.current.empty()) { // the rest is in the temporary file
            d.fromSpill = true;
            return readSpill(d, buf, n, failure);
        }
    }
    const std::size_t k = std::min(n, d.current.size() - d.used);
    std::memcpy(buf, d.current.data() + d.used, k);
    d.used += k;
    return static_cast<ssize_t>(k);
}

void stopDownload(Download &d)
{
    d.stop = true;
    d.queue.close(true);
    {
        std::lock_guard<std::mutex> hold(d.spillLock);
    }
    d.spillGrew.notify_all();
}

std::uint64_t downloadSize(const Download &d)
{
    return d.size.load(std::memory_order_relaxed);
}
