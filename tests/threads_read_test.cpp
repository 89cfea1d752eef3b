// A raw dump read on several threads: a file by offset, each thread
// reading a block of its own while the others cut and decode theirs; a
// pipe in turn. Either way the same routes, counts and failure as one
// thread reading it from start to end, wherever a record crosses the end
// of a block (its header split at every byte, a peer table, a record of
// routes longer than two blocks, one passed over unread, a short one passed
// over whose header the end splits), and wherever
// the dump is cut short.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "input.h"
#include "mrt_read.h"
#include "mrt_writer.h"

const char *programName = "threads_read_test";

namespace {

using namespace mrt;

// A folder of the test's own, made once.
std::string folder()
{
    static const std::string made = [] {
        char dir[] = "/tmp/threads_read_testXXXXXX";
        return std::string(mkdtemp(dir) != nullptr ? dir : "/tmp");
    }();
    return made;
}

// Writes down each path it is handed, its ASNs and families, and adds them
// to the list of every thread after each block.
struct ListSink : SinkBase {
    std::vector<std::string> *all;
    std::mutex *lock;
    std::vector<std::string> mine;
    std::string path;

    struct Path {
        std::string *s;
        void asn(std::uint32_t as) { *s += std::to_string(as) + ' '; }
    };
    Path beginPath(std::size_t)
    {
        path.clear();
        return Path{&path};
    }
    void endPath(Path &, std::size_t kept, std::uint64_t ipv4, std::uint64_t ipv6)
    {
        mine.push_back(path + "|" + std::to_string(kept) + "|" + std::to_string(ipv4) + "|" + std::to_string(ipv6));
    }
    void batchDone()
    {
        std::lock_guard<std::mutex> hold(*lock);
        all->insert(all->end(), mine.begin(), mine.end());
        mine.clear();
    }
};

// What a reading gave: its paths sorted, its counts, and how it ended.
struct Reading {
    std::vector<std::string> paths;
    std::string counts, failure;
    bool ok = false;
};

Reading readDump(const std::string &file, unsigned threads)
{
    Reading r;
    Input in;
    if (!openInput(in, file, true)) {
        r.failure = failureMessage(inputError(in));
        return r;
    }
    MRTState state;
    const Selection select;
    std::mutex lock;
    if (threads == 1) {
        ListSink sink;
        sink.all = &r.paths;
        sink.lock = &lock;
        r.ok = readMRT(in, state, select, sink);
        sink.batchDone();
    } else {
        r.ok = readMRTOnThreads(in, state, select, threads, [&] {
            ListSink sink;
            sink.all = &r.paths;
            sink.lock = &lock;
            return sink;
        });
    }
    std::sort(r.paths.begin(), r.paths.end());
    r.counts = mrtStats(state, "read") + "; " + failureMessage(malformedRecords(state));
    if (!r.ok)
        r.failure = failureMessage(inputError(in));
    return r;
}

// readDump with 2 threads on BYTES through a named pipe: no offsets there,
// the blocks read in turn.
Reading readThroughPipe(const std::string &bytes)
{
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early: the writer is told so, not ended
    const std::string fifo = folder() + "/dump.fifo";
    std::remove(fifo.c_str());
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                break;
            at += std::size_t(n);
        }
        if (fd >= 0)
            close(fd);
    });
    Reading r = readDump(fifo, 2);
    writer.join();
    std::remove(fifo.c_str());
    return r;
}

// A record of no kind that carries routes, SIZE bytes in all: passed over.
Bytes other(std::size_t size)
{
    return record(99, 0, Bytes(size - mrtHeader, 'x'));
}

// A RIB record, number SEQUENCE, of ENTRIES routes of the first peers.
Bytes ribOf(std::uint32_t sequence, unsigned entries)
{
    std::vector<RibEntry> e;
    for (unsigned i = 0; i != entries; ++i)
        e.push_back({i % 200, attributes({{asSequence, {64000 + i % 200, 3000 + sequence % 1000, 7000 + i % 13}}}, 4)});
    return rib(ribIPv4, sequence, 24, v4(10, (sequence >> 8) & 255, sequence & 255), e);
}

TEST(ThreadsRead, RecordsAcrossBlocks)
{
    std::vector<std::pair<unsigned, std::uint32_t>> peers;
    for (unsigned i = 0; i != 200; ++i)
        peers.push_back({2, 64000 + i});
    Bytes d = peerIndex(peers);
    std::uint32_t sequence = 0;
    std::vector<std::size_t> cuts; // where to cut the dump short
    // RIB records up to AT, and one passed over to reach it exactly.
    auto fillTo = [&](std::size_t at) {
        while (at - d.size() > 2000) {
            d += ribOf(sequence, 1 + sequence % 7);
            ++sequence;
        }
        d += other(at - d.size());
    };
    // A RIB record whose header the end of block M splits K bytes in.
    for (std::size_t m = 1, k = 0; k <= mrtHeader; ++m, ++k) {
        fillTo(m * readBlock - k);
        cuts.push_back(d.size() + k / 2 + 1);
        d += ribOf(sequence++, 3);
    }
    // A peer table across a block's end, a record of routes across three,
    // one passed over across two.
    auto nearEndOfBlock = [&](std::size_t back) { return (d.size() / readBlock + 2) * readBlock - back; };
    fillTo(nearEndOfBlock(100));
    cuts.push_back(d.size() + 200);
    d += peerIndex(peers);
    fillTo(nearEndOfBlock(50));
    cuts.push_back(d.size() + readBlock + 7);
    d += ribOf(sequence++, 20000);
    fillTo(nearEndOfBlock(20));
    cuts.push_back(d.size() + 1000);
    d += other(readBlock + 3000);
    // A short record passed over whose header starts 5 bytes before a
    // block's end: the next block passes over the rest of it, and only that.
    fillTo(nearEndOfBlock(5));
    d += other(40);
    for (int i = 0; i != 100; ++i)
        d += ribOf(sequence++, 5);
    ASSERT_GT(d.size(), 20 * readBlock);
    cuts.insert(cuts.end(), {5 * readBlock, 5 * readBlock + 5, d.size() - 1, d.size()});

    std::vector<Bytes> dumps;
    for (const std::size_t cut : cuts)
        dumps.push_back(d.substr(0, cut));
    const Bytes whole = d;
    // And a record whose length lies, across a block's end: it claims
    // 4 GiB, and the dump ends 100 KiB into it.
    Bytes lie = ribOf(sequence, 3000);
    lie[8] = lie[9] = lie[10] = '\xff';
    fillTo(nearEndOfBlock(1000));
    dumps.push_back(d + lie.substr(0, 100000));

    const std::string file = folder() + "/dump.mrt";
    for (const Bytes &bytes : dumps) {
        const std::size_t cut = bytes.size();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const Reading one = readDump(file, 1);
        EXPECT_EQ(one.ok, bytes == whole) << cut;
        EXPECT_FALSE(one.paths.empty()) << cut;
        for (const unsigned threads : {2u, 3u}) {
            const Reading many = readDump(file, threads);
            EXPECT_EQ(many.paths, one.paths) << cut << " on " << threads;
            EXPECT_EQ(many.counts, one.counts) << cut << " on " << threads;
            EXPECT_EQ(many.failure, one.failure) << cut << " on " << threads;
            EXPECT_EQ(many.ok, one.ok) << cut << " on " << threads;
        }
        const Reading piped = readThroughPipe(bytes);
        EXPECT_EQ(piped.paths, one.paths) << cut << " through a pipe";
        EXPECT_EQ(piped.counts, one.counts) << cut << " through a pipe";
        EXPECT_EQ(piped.failure, one.failure) << cut << " through a pipe";
    }
    std::remove(file.c_str());
    rmdir(folder().c_str());
    // The lie read as far as the bytes go, not made room for at once.
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak KiB";
}

} // namespace
