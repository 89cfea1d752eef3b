// Threads as the programs own them, in process: a queue between a producer
// and its workers, a failure on either side, and lines read on threads.
// However it ends, the failure reaches whoever joins, and no thread is left.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include "io.h"
#include "workers.h"

const char *programName = "workers_test";

namespace {

// The threads of this process, from /proc.
int threadCount()
{
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr)
        return -1;
    int n = 0;
    while (const dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// The threads of this process once those that have ended are gone: a
// thread joined has ended, but the kernel may list it a moment longer, so
// the count is taken again for up to two seconds until it is WANT. A
// thread left behind stays in the list, and the count stays above WANT.
int threadsLeft(int want)
{
    int n = threadCount();
    for (int tries = 0; n != want && tries != 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threadCount();
    }
    return n;
}

// The threads of this process before a test starts its own: counted once a
// thread has come and gone, so that a runtime's helper thread started with
// the first (ThreadSanitizer's) is among them.
int threadsBefore()
{
    const int alone = threadCount();
    Workers warm;
    warm.start([] {});
    warm.join();
    return threadsLeft(alone);
}

// A queue and its consumers, stopped by the one rule however the owner ends.
struct Owner {
    BoundedQueue<int> queue{2};
    Workers workers;
    ~Owner() { stopQueue(queue, workers); }
};

TEST(Workers, AConsumerThatThrows)
{
    const int before = threadsBefore();
    Owner o;
    o.workers.start([&] {
        ClosesQueue<int> closes{o.queue};
        for (int item; o.queue.pop(item);)
            if (item == 5)
                throw std::runtime_error("consumer failed at 5");
    });
    int pushed = 0;
    for (int i = 0; i != 1000 && o.queue.push(int(i)); ++i)
        ++pushed;
    EXPECT_LT(pushed, 1000); // the producer is refused once the consumer has gone
    o.queue.close();
    try {
        o.workers.join();
        FAIL() << "the consumer's failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "consumer failed at 5");
    }
    EXPECT_EQ(threadsLeft(before), before);
}

TEST(Workers, AProducerThatThrows)
{
    const int before = threadsBefore();
    std::atomic<int> taken{0};
    try {
        Owner o;
        for (int i = 0; i != 2; ++i)
            o.workers.start([&] {
                for (int item; o.queue.pop(item);)
                    ++taken;
            });
        for (int i = 0; i != 100; ++i) {
            if (i == 50)
                throw std::runtime_error("producer failed at 50");
            o.queue.push(int(i));
        }
        FAIL() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "producer failed at 50");
    }
    EXPECT_LE(taken.load(), 50);
    EXPECT_EQ(threadsLeft(before), before); // the owner's destructor stopped them, none waits in vain
}

TEST(Workers, LinesOnThreadsThatThrow)
{
    const int before = threadsBefore();
    const std::string file = "/tmp/aspaths-test-" + std::to_string(getpid()) + "-workers.lines";
    {
        std::ofstream out(file);
        for (int i = 0; i != 200000; ++i)
            out << i << ' ' << i + 1 << '\n';
    }
    for (const bool early : {true, false}) {
        Input in;
        ASSERT_TRUE(openInput(in, file, false));
        std::atomic<int> seen{0};
        try {
            forEachLineOnThreads(
                in, 3,
                [&](const char *, const char *) {
                    if (++seen == (early ? 10 : 150000))
                        throw std::runtime_error("a line failed");
                },
                [] {});
            FAIL() << "the failure was lost";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), "a line failed");
        }
        closeInput(in);
        EXPECT_EQ(threadsLeft(before), before) << early;
    }
    // And read whole, every line counted once, by block.
    Input in;
    ASSERT_TRUE(openInput(in, file, false));
    BlockLines numbers;
    std::atomic<std::uint64_t> lines{0};
    LineSpot last;
    std::mutex lock;
    EXPECT_TRUE(forEachSpottedLineOnThreads(
        in, 3, numbers,
        [&](const char *begin, const char *, LineSpot spot) {
            ++lines;
            if (std::string(begin, 7) == "199999 ") {
                std::lock_guard<std::mutex> hold(lock);
                last = spot;
            }
        },
        [] {}, [] {}));
    EXPECT_EQ(lines.load(), 200000u);
    EXPECT_EQ(numbers.total(), 200000u);
    EXPECT_EQ(numbers.number(last), 200000u);
    closeInput(in);
    std::remove(file.c_str());
}

} // namespace
