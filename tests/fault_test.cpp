// Failures made on purpose on each thread of the programs (a build with
// ASPATHS_FAULTS, as CI's sanitizer build is): memory that runs out, or a
// read that fails, on that thread, first or later. Each is said as what it is, with status
// 1 and no report, and nothing hangs.
#include <string>

#include <gtest/gtest.h>

#include "run.h"

namespace {

TEST(Faults, EachThreadSite)
{
#ifndef ASPATHS_FAULTS
    GTEST_SKIP() << "not a build with ASPATHS_FAULTS";
#endif
    const std::string mrt = tempPath("faults.mrt"), paths = tempPath("faults.paths"), text = tempPath("faults.txt"),
                      names = tempPath("faults.names");
    ASSERT_EQ(runShell(GEN_ROUTES_BIN " --records 100000 --seed 3 --mrt > " + mrt + " && gzip -c " + mrt + " > " + mrt +
                       ".gz && bzip2 -1 -c " + mrt + " > " + mrt + ".bz2 && " ASPATHS_BIN " " + mrt + " > " + paths +
                       " && " GEN_ROUTES_BIN " --records 20000 --seed 3 > " + text)
                  .status,
              0);
    writeFile(names, "6939 Hurricane Electric\n");
    const struct {
        const char *fault;   // ASPATHS_FAULT
        std::string command; // after the program's path
        std::string err;     // all of standard error
    } cases[] = {
        // The thread that decompresses ahead.
        {"pump:memory", "asdegree -j2 " + mrt + ".gz", "asdegree: out of memory\n"},
        {"pump:memory", "aspaths -j2 " + mrt + ".gz", "aspaths: out of memory\n"},
        // The bzip2 pool: memory, not damage.
        {"bzip2:memory", "aspaths -j2 " + mrt + ".bz2", "aspaths: " + mrt + ".bz2: out of memory\n"},
        {"bzip2:memory", "asdegree -j2 " + mrt + ".bz2", "asdegree: " + mrt + ".bz2: out of memory\n"},
        // ...and anything else that ends a block's decoding reaches the reader.
        {"bzip2:error", "aspaths -j2 " + mrt + ".bz2", "aspaths: made to fail on purpose\n"},
        {"bzip2:error", "asdegree -j2 " + mrt + ".bz2", "asdegree: made to fail on purpose\n"},
        // Path lines and raw dumps read on every thread.
        {"lines:memory", "asdegree -j2 " + paths, "asdegree: out of memory\n"},
        {"records:memory", "asdegree -j2 " + mrt, "asdegree: out of memory\n"},
        // The table's own thread, and the names read beside the routes.
        {"table:memory", "asdegree -j2 " + text, "asdegree: out of memory\n"},
        {"names:memory", "asdegree --names=" + names + " " + paths, "asdegree: out of memory\n"},
        // A read that fails, on the reading thread and on each that reads.
        {"read:read", "aspaths -j1 " + mrt, "aspaths: " + mrt + ": Input/output error\n"},
        {"read:read", "asdegree -j2 " + mrt + ".gz", "asdegree: " + mrt + ".gz: Input/output error\n"},
        {"read:read", "asdegree -j2 " + mrt, "asdegree: " + mrt + ": Input/output error\n"},
        {"read:read", "aspaths -j2 " + mrt + ".bz2", "aspaths: " + mrt + ".bz2: Input/output error\n"},
        {"read:read", "asdegree -j2 " + paths, "asdegree: " + paths + ": Input/output error\n"},
        // A read that fails after the first, on the thread that reads then:
        // the bzip2 pool's source, the decompressing thread, a record reader.
        {"read:read:3", "aspaths -j2 " + mrt + ".bz2", "aspaths: " + mrt + ".bz2: Input/output error\n"},
        {"read:read:3", "asdegree -j2 " + mrt + ".gz", "asdegree: " + mrt + ".gz: Input/output error\n"},
        {"read:read:3", "asdegree -j2 " + mrt, "asdegree: " + mrt + ": Input/output error\n"},
    };
    const std::string bin = std::string(ASPATHS_BIN).substr(0, std::string(ASPATHS_BIN).rfind('/') + 1);
    for (const auto &c : cases) {
        const RunResult r = runShell("ASPATHS_FAULT=" + std::string(c.fault) + " timeout 120 " + bin + c.command +
                                     " 2>&1 > /dev/null; echo status $?");
        EXPECT_EQ(r.out, c.err + "status 1\n") << c.fault << ": " << c.command;
    }
    for (const std::string &f : {mrt, mrt + ".gz", mrt + ".bz2", paths, text, names})
        removeFile(f);
}

} // namespace
