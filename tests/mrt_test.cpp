// aspaths on MRT dumps end to end: the path line of every route, raw and
// compressed, and what damaged input gives: every sound route first, then
// one line naming the input and the byte, and status 1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mrt_damaged.h"
#include "mrt_sample.h"
#include "run.h"

namespace {

using namespace mrt;

struct Sample {
    const char *kind;
    std::string paths;
};

const Sample samples[] = {
    {"rib",
     "3356 1299 65001\n174 1299 65001\n196615 3356 1299 65001\n"
     "3356\n"                      // stops before 4200000001
     "174 2914 64500\n3356 7018\n" // stops at the confederation set
     "174 3257\n"                  // and at the confederation sequence
     "\n"                          // which may stand first
     "174 6939 131072\n"           // the AS set ends the path
     "196615 6939 131072\n"        // prepending collapsed across segments
     "\n\n"                        // an empty path; a segment type BGP lacks
     "3356 2914\n3356 1299\n196615 6939\n"}, // ADD-PATH, IPv4 and IPv6
    {"tabledump", "3356 1299 65001\n3356 196615 4788\n3356 6939\n"},
    {"updates",
     "3356 196615 1299\n3356 196615 1299\n" // AS4_PATH merged
     "3356 23456\n3356 23456\n"             // AS4_PATH longer: left
     "3356 174 3356 70000\n"                // the first segment again
     "196615 6939\n196615 6939\n196615 6939\n196615 9\n" // NLRI, MP_REACH IPv6, IPv4 multicast
     "64496 3356\n64496 3356\n64496 196615\n64496 196615\n" // LOCAL
     "3356 2914\n3356 2914\n196615 2914\n196615 2914\n196615 2914\n" // ADD-PATH
     "64496 1\n64496 1\n64496 2\n64496 2\n"
     "196615 3257\n196615 3257\n" // BGP4MP_ET
     "1299 3356\n1299 3356\n\n\n1 2 3\n1 2 3\n\n\n\n\n"},
    {"old", "3333 286 701\n3333 286 701\n3333 1\n"},
};

TEST(Mrt, EveryRouteOfEveryKind)
{
    for (const Sample &s : samples) {
        const std::string dump = mrtSample(s.kind);
        const RunResult r = runTool(ASPATHS_BIN, dump);
        EXPECT_EQ(r.out, s.paths) << s.kind;
        EXPECT_EQ(r.status, 0) << s.kind;
        EXPECT_EQ(r.err, "") << s.kind;
    }
}

TEST(Mrt, CompressedAndConcatenated)
{
    const std::string dump = mrtSample("updates"), paths = samples[2].paths;
    const std::string file = tempPath("dump");
    writeFile(file, dump);
    for (const char *form : {"gzip -c", "bzip2 -c", "xz -c", "zstd -q -c", "gzip -c -1", "gzip -c | gzip -c",
                             "bzip2 -c | gzip -c", "xz -c | zstd -q -c"}) {
        const RunResult once = runShell(std::string(form) + " < " + file + " | " ASPATHS_BIN);
        EXPECT_EQ(once.out, paths) << form;
        EXPECT_EQ(once.status, 0) << form;
        // Members or streams one after another: cat a.gz b.gz.
        const RunResult twice =
            runShell("{ " + std::string(form) + " < " + file + "; " + form + " < " + file + "; } | " ASPATHS_BIN);
        EXPECT_EQ(twice.out, paths + paths) << form;
    }
    // Text route records, compressed, are text.
    const RunResult text = runShell("printf 'a|b|c|d|e|f|1 1 2\\n' | gzip -c | " ASPATHS_BIN);
    EXPECT_EQ(text.out, "1 2\n");
    removeFile(file);
}

// Where each record of DUMP begins, and its end.
std::vector<std::size_t> recordStarts(const std::string &dump)
{
    std::vector<std::size_t> at;
    for (std::size_t p = 0; p + 12 <= dump.size();) {
        at.push_back(p);
        p += 12 + (std::size_t(std::uint8_t(dump[p + 8])) << 24 | std::uint8_t(dump[p + 9]) << 16 |
                   std::uint8_t(dump[p + 10]) << 8 | std::uint8_t(dump[p + 11]));
    }
    at.push_back(dump.size());
    return at;
}

TEST(Mrt, CutShortAnywhere)
{
    // Cut inside every record, at its header and in its body: the routes of
    // the records before, then the message naming the record cut.
    for (const char *kind : {"rib", "updates"}) {
        const std::string dump = mrtSample(kind);
        const std::vector<std::size_t> starts = recordStarts(dump);
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            const std::string whole = runTool(ASPATHS_BIN, dump.substr(0, starts[i])).out;
            for (std::size_t cut : {starts[i] + 1, starts[i] + 11, starts[i] + 12, (starts[i] + starts[i + 1]) / 2,
                                    starts[i + 1] - 1}) {
                if (cut < 12 || cut <= starts[i] || cut >= starts[i + 1])
                    continue; // too short to be told from text
                const RunResult r = runTool(ASPATHS_BIN, dump.substr(0, cut));
                EXPECT_EQ(r.out, whole) << kind << " cut at " << cut;
                const std::size_t body = starts[i + 1] - starts[i] - 12, left = cut - starts[i];
                const std::string what = left < 12 ? std::to_string(left) + " bytes of its 12-byte header"
                                                   : "its header claims " + std::to_string(body) + " bytes of body, and " +
                                                         std::to_string(left - 12) + " follow";
                EXPECT_EQ(r.err, "aspaths: standard input: cut short: the input ends inside the MRT record at byte " +
                                     std::to_string(starts[i]) + ": " + what + "\n")
                    << kind << " cut at " << cut;
                EXPECT_EQ(r.status, 1) << kind << " cut at " << cut;
            }
        }
    }
}

TEST(Mrt, DamagedRecordsKeepTheRoutesBeforeTheDamage)
{
    for (const damaged::Case &c : damaged::cases()) {
        const RunResult r = runTool(ASPATHS_BIN, c.before + c.record + c.after + damaged::trailer());
        EXPECT_EQ(r.out, c.paths) << c.name;
        EXPECT_EQ(r.err, "aspaths: standard input: skipped 1 malformed MRT record, the first at byte " +
                             std::to_string(c.before.size()) + " (the routes before the damage were written)\n")
            << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        // Counting sessions finds the same damage.
        const RunResult peers = runArgs(ASPATHS_BIN, {"--peers"}, c.before + c.record + c.after + damaged::trailer());
        EXPECT_EQ(peers.err, r.err) << c.name << " (--peers)";
        EXPECT_EQ(peers.status, 1) << c.name << " (--peers)";
    }
    // Many, counted.
    Bytes rib;
    for (const damaged::Case &c : damaged::cases())
        if (std::string(c.name) == "a RIB record with no peer table")
            rib = c.record;
    const RunResult r = runTool(ASPATHS_BIN, rib + rib + damaged::trailer());
    EXPECT_EQ(r.out, "9 8\n");
    EXPECT_EQ(r.err, "aspaths: standard input: skipped 2 malformed MRT records, the first at byte 0 (the routes before "
                     "the damage were written)\n");
}

TEST(Mrt, LengthsThatLie)
{
    // A header that claims 4 GiB is never believed: nothing that large is
    // held, and the message says what the header claims.
    const Bytes trailer = damaged::trailer();
    Bytes huge = trailer;
    huge[8] = huge[9] = huge[10] = char(0xff), huge[11] = char(0xf0);
    const RunResult r = runTool(ASPATHS_BIN, trailer + huge);
    EXPECT_EQ(r.out, "9 8\n");
    EXPECT_EQ(r.err, "aspaths: standard input: cut short: the input ends inside the MRT record at byte " +
                         std::to_string(trailer.size()) + ": its header claims 4294967280 bytes of body, and " +
                         std::to_string(trailer.size() - 12) + " follow\n");
    EXPECT_EQ(r.status, 1);
#ifndef ASPATHS_SANITIZED
    EXPECT_LT(r.peakKiB, 64 * 1024);
#endif
    // Every length 4 bytes short, as in a real dump of 2000: the first
    // record's route is read to its end, then the headers are out of step.
    Bytes shortBy4 = tableDumpRoute(1, 8, v4(10, 0), attributes(sample::path({3356, 2}), 2));
    shortBy4[11] -= 4;
    const RunResult lying = runTool(ASPATHS_BIN, shortBy4 + shortBy4);
    EXPECT_EQ(lying.out, "3356 2\n");
    EXPECT_NE(lying.err.find("its header claims"), std::string::npos) << lying.err;
    EXPECT_EQ(lying.status, 1);
}

TEST(Mrt, RecordsWithoutRoutesArePassedOverQuietly)
{
    const Bytes update2 = bgp4mpRecord(messageAS4, bgpMessage(2, update({}, attributes(sample::path({1, 2}), 4),
                                                                        prefix(8, v4(10, 0)))));
    Bytes ospf;
    put32(ospf, timestamp), put16(ospf, 11), put16(ospf, 0), put32(ospf, 3000000);
    const std::string dump = update2 + record(99, 1, Bytes(5000, 'x')) + stateChangeRecord() + ospf +
                             Bytes(3000000, '\0') + update2;
    const RunResult r = runTool(ASPATHS_BIN, dump);
    EXPECT_EQ(r.out, "1 2\n1 2\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Threads change nothing: the output, the messages and the status are the
// same for every -j, for every compression, sound or damaged.
// A dump of some batches of records for the threads, with damaged records
// here and there in a copy (asdegree on many threads reads them out of
// order, and must name the same count and the same first), and the same
// dump as bzip2 of small blocks; made once for the tests below, and gone
// with them.
struct ThreadCorpus {
    std::string dump = tempPath("threads");
    std::string blocks = dump + ".1.bz2";
    std::string big, damaged;
    std::vector<std::string> made;

    ThreadCorpus()
    {
        std::string inside;
        for (const damaged::Case &c : damaged::cases()) {
            const unsigned char *h = reinterpret_cast<const unsigned char *>(c.record.data());
            if (c.before.empty() && c.record.size() == 12 + (std::size_t(h[8]) << 24 | h[9] << 16 | h[10] << 8 | h[11]))
                inside += c.record; // records after it are found
        }
        for (int i = 0; i != 1000; ++i) {
            const std::string some = mrtSample("updates") + mrtSample("old") + mrtSample("rib");
            big += some;
            damaged += some + (i % 300 == 299 ? inside : "");
        }
        for (const damaged::Case &c : damaged::cases())
            damaged += c.before + c.record;
        writeFile(dump, big);
        made = {dump, blocks};
        if (runShell("bzip2 -1 -c < " + dump + " > " + blocks).status != 0)
            ADD_FAILURE() << "bzip2 failed";
    }
    ~ThreadCorpus()
    {
        for (const std::string &file : made)
            removeFile(file);
    }
    // A file of the corpus, SUFFIX after the dump's name: made by the shell
    // command SHELL, in which D stands for the dump and B for its small
    // blocks, or holding CONTENT.
    std::string fromShell(const std::string &suffix, std::string shell)
    {
        const std::string file = dump + suffix;
        for (auto [from, to] : {std::pair{std::string("$D"), dump}, {std::string("$B"), blocks}})
            for (std::size_t at; (at = shell.find(from)) != std::string::npos;)
                shell.replace(at, 2, to);
        EXPECT_EQ(runShell("{ " + shell + "; } > " + file).status, 0) << shell;
        made.push_back(file);
        return file;
    }
    std::string holding(const std::string &suffix, const std::string &content)
    {
        writeFile(dump + suffix, content);
        made.push_back(dump + suffix);
        return dump + suffix;
    }
};

ThreadCorpus &threadCorpus()
{
    static ThreadCorpus corpus;
    return corpus;
}

TEST(Mrt, SameForEveryThreadCount)
{
    ThreadCorpus &c = threadCorpus();
    const std::size_t size = readFile(c.blocks).size(), bigSize = c.big.size();
    // Each row a form of the dump that every thread count must read alike.
    const std::pair<const char *, std::string> shellRows[] = {
        {".gz", "gzip -c < $D"},
        {".bz2", "bzip2 -c < $D"},
        {".xz", "xz -c -0 < $D"},
        {".zst", "zstd -q -c < $D"},
        // bzip2 decoded on every core: several streams, empty ones,
        {".streams.bz2", "{ printf '' | bzip2 -c; cat $B; printf '' | bzip2 -c; bzip2 -9 -c < $D; }"},
        // cut short anywhere,
        {".cut3.bz2", "head -c 3 $B"},
        {".cut100.bz2", "head -c 100 $B"},
        {".cut-third.bz2", "head -c " + std::to_string(size / 3) + " $B"},
        {".cut-half.bz2", "head -c " + std::to_string(size / 2) + " $B"},
        {".cut-12.bz2", "head -c " + std::to_string(size - 12) + " $B"},
        {".cut-10.bz2", "head -c " + std::to_string(size - 10) + " $B"},
        {".cut-5.bz2", "head -c " + std::to_string(size - 5) + " $B"},
        {".cut-1.bz2", "head -c " + std::to_string(size - 1) + " $B"},
        // garbage after, or a header and nothing sound.
        {".garbage.bz2", "{ cat $B; printf 'garbage'; }"},
        {".header.bz2", "{ cat $B; printf 'BZh9xxxxxxxx'; }"},
        {".cut", "gzip -c < $D | head -c 20000"},
        // Text records, as the converter prints them, where it is at hand.
        {".txt", "bgpdump -q -m $D 2> /dev/null || printf 'TABLE_DUMP2|1|B|1.2.3.4|1|10.0.0.0/8|1 2 3|IGP\\n'"},
        // Path lines, read on every thread at once: odd ones too, no last newline.
        {".paths", std::string(ASPATHS_BIN) + " -j 1 $D && printf '\\n  7 8   9\\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 "
                   "21 22 23 24 25\\n65 66\\r\\n4294967295 1\\n5 x 6\\n8 9999'"},
    };
    // A dump read as it is: whole (the routes read and the table filled on
    // two threads), damaged, or cut in a header, in a record, in one passed
    // over unread that claims more than the block (read on every thread,
    // each reading in turn, the message must be the same).
    const std::pair<const char *, std::string> contentRows[] = {
        {".raw", c.big},
        {".damaged", c.damaged},
        {".raw-third", c.big.substr(0, bigSize / 3 + 5)},
        {".raw-half", c.big.substr(0, bigSize / 2 + 700)},
        {".raw-3", c.big.substr(0, bigSize - 3)},
        {".rawlong", c.big + std::string("\0\0\0\0\0\x63\0\0\0\x10\0\0", 12) + std::string(300000, 'x')},
    };
    std::vector<std::string> files;
    for (const auto &[suffix, shell] : shellRows)
        files.push_back(c.fromShell(suffix, shell));
    for (const auto &[suffix, content] : contentRows)
        files.push_back(c.holding(suffix, content));
    // Its records taken from the decompressing thread's buffers.
    files.push_back(c.fromShell(".damaged.gz", "gzip -c < $D.damaged"));
    for (const std::string &file : files)
        for (const char *bin : {ASPATHS_BIN, ASDEGREE_BIN}) {
            const RunResult one = runArgs(bin, {"-j", "1", file});
            if (file.find(".cut3.") == std::string::npos) {
                EXPECT_NE(one.out + one.err, "") << file;
            }
            for (const char *n : {"2", "3", "8", "0"}) {
                const RunResult many = runArgs(bin, {"-j", n, file});
                EXPECT_EQ(many.out, one.out) << bin << " -j " << n << " " << file;
                EXPECT_EQ(many.err, one.err) << bin << " -j " << n << " " << file;
                EXPECT_EQ(many.status, one.status) << bin << " -j " << n << " " << file;
            }
        }
}

// The modes of asdegree that read on every thread at once.
TEST(Mrt, EveryModeOfAsdegreeOnEveryThread)
{
    ThreadCorpus &c = threadCorpus();
    const std::string files[] = {c.holding(".raw", c.big), c.holding(".damaged", c.damaged),
                                 c.fromShell(".gz", "gzip -c < $D"), c.fromShell(".paths", std::string(ASPATHS_BIN) + " -j 1 $D")};
    const std::vector<std::string> modes[] = {
        {"--links"}, {"--transit", "-n", "0"}, {"--transit", "--links"}, {"-4", "--sanitize", "-n", "0"}};
    for (const std::string &file : files)
        for (const std::vector<std::string> &mode : modes) {
            std::vector<std::string> args = mode;
            args.insert(args.end(), {"-j", "1", file});
            const RunResult one = runArgs(ASDEGREE_BIN, args);
            EXPECT_NE(one.out + one.err, "") << file;
            args[args.size() - 2] = "3";
            const RunResult many = runArgs(ASDEGREE_BIN, args);
            EXPECT_EQ(many.out, one.out) << mode[0] << " " << file;
            EXPECT_EQ(many.err, one.err) << mode[0] << " " << file;
            EXPECT_EQ(many.status, one.status) << mode[0] << " " << file;
        }
}

// bzip2 around gzip, more than the first read: the bzip2's content is the
// gzip, not the input's content, on one thread and on every core.
TEST(Mrt, Bzip2AroundGzip)
{
    ThreadCorpus &c = threadCorpus();
    const std::string wrapped = c.fromShell(".gz.bz2", "gzip -c < $D | bzip2 -c");
    const std::string direct = runArgs(ASPATHS_BIN, {"-j", "1", c.dump}).out;
    ASSERT_NE(direct, "");
    for (const char *n : {"1", "2"}) {
        const RunResult r = runArgs(ASPATHS_BIN, {"-j", n, wrapped});
        EXPECT_TRUE(r.out == direct && r.status == 0) << "-j " << n << ": " << r.err;
    }
}

// Damage inside a bzip2 block: the same message and status, and, on one
// thread as on every core, the routes of every block before the damaged
// one and nothing of it.
TEST(Mrt, DamageInsideABzip2Block)
{
    ThreadCorpus &c = threadCorpus();
    const std::string sound = runArgs(ASPATHS_BIN, {"-j", "1", c.blocks}).out;
    const std::size_t size = readFile(c.blocks).size();
    for (std::size_t at : {size / 4, size / 2, size - 40}) {
        std::string bytes = readFile(c.blocks);
        bytes[at] = char(bytes[at] ^ 0x55);
        const std::string damaged = c.holding(".damaged.bz2", bytes);
        const RunResult one = runArgs(ASPATHS_BIN, {"-j", "1", damaged});
        const RunResult two = runArgs(ASPATHS_BIN, {"-j", "2", damaged});
        const std::string word = "aspaths: " + damaged + ": corrupt bzip2 data at byte ";
        EXPECT_EQ(one.err.rfind(word, 0), 0u) << one.err;
        EXPECT_EQ(two.err.rfind(word, 0), 0u) << two.err;
        EXPECT_EQ(two.status, 1);
        EXPECT_EQ(two.out, one.out) << "at " << at;
        EXPECT_EQ(sound.compare(0, two.out.size(), two.out), 0) << "at " << at; // sound lines only
        // Every line of the blocks before the damaged one, which bzip2recover
        // cuts out one by one and bzip2 checks.
        const std::string rec = c.dump + ".rec";
        const std::string blocksBefore =
            "cp " + damaged + " " + rec + "/d.bz2 && cd " + rec + " && bzip2recover d.bz2" +
            " > /dev/null 2>&1 && for b in rec*.bz2; do bzip2 -dc $b 2> /dev/null > $b.out || break; cat $b.out; done";
        const RunResult before = runShell("mkdir -p " + rec + " && { " + blocksBefore + "; } | " + ASPATHS_BIN + " -j 1");
        runShell("rm -rf " + rec);
        EXPECT_GT(before.out.size(), 0u) << "at " << at;
        EXPECT_EQ(two.out.compare(0, before.out.size(), before.out), 0) << "at " << at;
    }
}

TEST(Mrt, CorruptCompressedData)
{
    const std::string dump = mrtSample("updates"), paths = samples[2].paths;
    const std::string file = tempPath("dump");
    writeFile(file, dump);
    struct Case {
        const char *name;
        std::string command;
        std::string err;    // after "aspaths: standard input: "
        bool offsetFollows; // a byte offset that depends on the compressor ends ERR
    };
    const Case cases[] = {
        {"gzip cut short", "gzip -c < F | head -c 200", "gzip data cut short at byte 200", false},
        {"bzip2 cut short", "bzip2 -c < F | head -c 200", "bzip2 data cut short at byte 200", false},
        {"gzip with a byte changed", "gzip -c < F | { head -c 100; printf 'X'; tail -c +102; }", "corrupt gzip data at byte ", true},
        {"bzip2 with a byte changed", "bzip2 -c < F | { head -c 100; printf 'X'; tail -c +102; }", "corrupt bzip2 data at byte ", true},
        {"gzip then garbage", "{ gzip -c < F; printf 'garbage'; }", "trailing garbage after gzip data at byte ", true},
        {"bzip2 then garbage", "{ bzip2 -c < F; printf 'garbage'; }", "trailing garbage after bzip2 data at byte ", true},
        {"xz cut short", "xz -c < F | head -c 200", "xz data cut short at byte 200", false},
        {"zstd cut short", "zstd -q -c < F | head -c 200", "zstd data cut short at byte 200", false},
        {"xz with a byte changed", "xz -c < F | { head -c 100; printf 'X'; tail -c +102; }", "corrupt xz data at byte ", true},
        // A byte of the frame's checksum: a changed block may only seem cut short.
        {"zstd with a byte changed", "zstd -q -c < F | { head -c -1; printf 'X'; }", "corrupt zstd data at byte ", true},
        {"xz then garbage", "{ xz -c < F; printf 'garbage'; }", "trailing garbage after xz data at byte ", true},
        {"zstd then garbage", "{ zstd -q -c < F; printf 'garbage'; }", "trailing garbage after zstd data at byte ", true},
    };
    for (const Case &c : cases) {
        std::string command = c.command;
        command.replace(command.find('F'), 1, file);
        const RunResult r = runShell("(" + command + ") | " ASPATHS_BIN " 2>" + file + ".err; echo $? >> " + file + ".err");
        const std::string err = readFile(file + ".err");
        EXPECT_EQ(paths.compare(0, r.out.size(), r.out), 0) << c.name << ": not what was decoded before";
        const std::string prefix = "aspaths: standard input: " + c.err;
        const std::size_t digits = c.offsetFollows ? err.find_first_not_of("0123456789", prefix.size()) : prefix.size();
        EXPECT_TRUE(err.compare(0, prefix.size(), prefix) == 0 && (digits > prefix.size() || !c.offsetFollows) &&
                    err.compare(digits, std::string::npos, "\n1\n") == 0)
            << c.name << ": " << err;
    }
    removeFile(file);
    removeFile(file + ".err");
}

} // namespace

namespace {

// The bits of S from bit AT on, N of them (at most 64), as a number.
std::uint64_t bitsOf(const std::string &s, std::size_t at, unsigned n)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i != n; ++i, ++at)
        v = v << 1 | (static_cast<unsigned char>(s[at / 8]) >> (7 - at % 8) & 1);
    return v;
}

// The bits of S in [FROM, TO), as characters '0' and '1'.
std::string bitText(const std::string &s, std::size_t from, std::size_t to)
{
    std::string bits;
    for (std::size_t i = from; i != to; ++i)
        bits += char('0' + bitsOf(s, i, 1));
    return bits;
}

// The bits BITS ('0' and '1') packed into bytes, the last padded with zeros.
std::string packBits(const std::string &bits)
{
    std::string out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i != bits.size(); ++i)
        if (bits[i] == '1')
            out[i / 8] = char(out[i / 8] | 0x80 >> (i % 8));
    return out;
}

// The bit offsets in the bzip2 stream S of every block magic, and of the
// end magic, last.
std::vector<std::size_t> bzip2Marks(const std::string &s)
{
    std::vector<std::size_t> marks;
    for (std::size_t at = 32; at + 48 <= s.size() * 8; ++at) {
        const std::uint64_t v = bitsOf(s, at, 48);
        if (v == 0x314159265359ull || v == 0x177245385090ull)
            marks.push_back(at);
    }
    return marks;
}

// The stream's CRC, after its end magic, covers every block: a bit of it
// flipped, or a whole block cut out of two, is corrupt data, on one
// thread and on every core, after the routes of the blocks before.
TEST(Mrt, Bzip2StreamCRC)
{
    const std::string dump = tempPath("crc"), packed = dump + ".bz2";
    ASSERT_EQ(runShell(GEN_ROUTES_BIN " --records 30000 --seed 3 --mrt > " + dump + " && bzip2 -9 -c " + dump + " > " +
                       packed)
                  .status,
              0);
    const std::string whole = readFile(packed), lines = runArgs(ASPATHS_BIN, {dump}).out;
    const std::vector<std::size_t> marks = bzip2Marks(whole);
    ASSERT_EQ(marks.size(), 3u) << "two blocks, then the end";
    std::string flipped = whole;
    const std::size_t crcBit = marks[2] + 48 + 5;
    flipped[crcBit / 8] = char(flipped[crcBit / 8] ^ (0x80 >> crcBit % 8));
    // The second block cut out: the header and the first block, then the
    // end magic and the CRC as they were.
    const std::string cut = packBits(bitText(whole, 0, marks[1]) + bitText(whole, marks[2], marks[2] + 80));
    for (const auto &[name, stream] : {std::pair{"a bit of the CRC flipped", flipped}, {"a block cut out", cut}}) {
        writeFile(packed, stream);
        for (const char *threads : {"-j1", "-j2"}) {
            const RunResult r = runArgs(ASPATHS_BIN, {threads, packed});
            EXPECT_EQ(r.status, 1) << name << " " << threads;
            EXPECT_EQ(r.err.rfind("aspaths: " + packed + ": corrupt bzip2 data at byte ", 0), 0u) << name << " " << threads << ": " << r.err;
            EXPECT_FALSE(r.out.empty()) << name << " " << threads;
            EXPECT_EQ(lines.compare(0, r.out.size(), r.out), 0) << name << " " << threads;
        }
    }
    removeFile(dump);
    removeFile(packed);
}

} // namespace
