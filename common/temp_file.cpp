#include "temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "failure.h"
#include "fault.h"

namespace {

[[noreturn]] void fail(const TempFile &file, int error)
{
    throw Fatal{file.name, systemFailure(error)};
}

} // namespace

TempFile::~TempFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::string tempFolder()
{
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

void openTempFile(TempFile &file)
{
    if (file.fd >= 0)
        return;
    const std::string folder = tempFolder();
    file.name = "temporary file in " + folder;
    std::vector<char> path(folder.begin(), folder.end());
    for (const char c : std::string("/asdegree.XXXXXX"))
        path.push_back(c);
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        fail(file, errno);
    ::unlink(path.data());
    file.fd = fd;
}

std::uint64_t appendTemp(TempFile &file, const void *data, std::size_t n)
{
    openTempFile(file);
    const std::uint64_t at = file.size;
    const char *p = static_cast<const char *>(data);
    for (std::size_t done = 0; done != n;) {
        if (faultHere("temp", "full"))
            fail(file, ENOSPC);
        const ssize_t w = ::pwrite(file.fd, p + done, n - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            fail(file, w < 0 ? errno : ENOSPC);
        done += std::size_t(w);
    }
    file.size += n;
    return at;
}

void readTemp(const TempFile &file, std::uint64_t at, void *data, std::size_t n)
{
    char *p = static_cast<char *>(data);
    for (std::size_t done = 0; done != n;) {
        const ssize_t r = ::pread(file.fd, p + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            fail(file, r < 0 ? errno : EIO);
        done += std::size_t(r);
    }
}
