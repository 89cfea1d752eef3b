// Scratch files for what does not fit in memory: made under TMPDIR (or
// /tmp) and unlinked at once, so that nothing is left of them however the
// process ends, by exit, failure or signal. A file that cannot be made,
// written or read back is a Fatal failure that names it: a full disk is a
// failure, never a loss.
#ifndef TEMP_FILE_H
#define TEMP_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

struct TempFile {
    int fd = -1;
    std::uint64_t size = 0; // bytes written, all at its end
    std::string name;       // as messages name it: the folder it was made in
    TempFile() = default;
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();
};

// The folder of scratch files: $TMPDIR, or /tmp.
std::string tempFolder();

// Makes FILE, empty, if it is not made yet.
void openTempFile(TempFile &file);

// Appends the N bytes at DATA to FILE, made if it is not; returns the
// offset they begin at.
std::uint64_t appendTemp(TempFile &file, const void *data, std::size_t n);

// Reads N bytes of FILE from offset AT into DATA.
void readTemp(const TempFile &file, std::uint64_t at, void *data, std::size_t n);

#endif
