#include "source.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault.h"

namespace {

ssize_t fileRead(Source &s, char *buf, std::size_t n, Failure &failure)
{
    for (;;) {
        if (faultHere("read", "read")) {
            failure = systemFailure(EIO);
            return -1;
        }
        const ssize_t r = read(s.fd, buf, n);
        if (r >= 0)
            return r;
        if (errno != EINTR) {
            failure = systemFailure(errno);
            return -1;
        }
    }
}

// A regular file's size; 0 for anything else.
std::uint64_t fileSize(const Source &s)
{
    struct stat st;
    if (s.fd >= 0 && fstat(s.fd, &st) == 0 && S_ISREG(st.st_mode))
        return static_cast<std::uint64_t>(st.st_size);
    return 0;
}

void fileStop(Source &) {}

void fileClose(Source &s)
{
    if (s.ownsFd)
        close(s.fd);
    s.fd = -1;
    s.ownsFd = false;
}

ssize_t downloadRead(Source &s, char *buf, std::size_t n, Failure &failure)
{
    return readDownload(*s.download, buf, n, failure);
}

// What the server said of its size (0 until it has).
std::uint64_t downloadBytes(const Source &s)
{
    return downloadSize(*s.download);
}

void downloadStop(Source &s)
{
    stopDownload(*s.download);
}

void downloadClose(Source &s)
{
    s.download.reset(); // stopped and joined
}

const SourceCalls fileCalls{fileRead, fileSize, fileStop, fileClose};
const SourceCalls downloadCalls{downloadRead, downloadBytes, downloadStop, downloadClose};

} // namespace

bool openFileSource(Source &s, const std::string &path, Failure &failure)
{
    s.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        failure = systemFailure(errno);
        return false;
    }
    s.ownsFd = true;
    s.named = true;
    s.calls = &fileCalls;
    return true;
}

void openDescriptor(Source &s, int fd)
{
    s.fd = fd;
    s.calls = &fileCalls;
}

void openDownloadSource(Source &s, const std::string &url)
{
    s.download = startDownload(url);
    s.named = true;
    s.calls = &downloadCalls;
}

void closeSource(Source &s)
{
    if (s.calls != nullptr)
        s.calls->close(s);
    s.calls = nullptr;
    s.named = false;
}

bool sourcePosition(const Source &s, std::uint64_t &at)
{
    struct stat st;
    if (s.calls != &fileCalls || fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const off_t here = lseek(s.fd, 0, SEEK_CUR);
    if (here < 0)
        return false;
    at = static_cast<std::uint64_t>(here);
    return true;
}

ssize_t sourceReadAt(const Source &s, char *buf, std::size_t n, std::uint64_t at, Failure &failure)
{
    for (;;) {
        if (faultHere("read", "read")) {
            failure = systemFailure(EIO);
            return -1;
        }
        const ssize_t r = pread(s.fd, buf, n, static_cast<off_t>(at));
        if (r >= 0)
            return r;
        if (errno != EINTR) {
            failure = systemFailure(errno);
            return -1;
        }
    }
}

Source::~Source()
{
    closeSource(*this);
}
