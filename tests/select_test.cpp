// Route selection and sanitizing: the option values, the reserved ASNs, the
// sanitizing of a path line, and the lines each choice gives from an MRT
// dump and from its text, which must be the same.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "assigned.h"
#include "run.h"
#include "select.h"
#include "select_sample.h"
#include "utc_time.h"

const char *programName = "select_test";

namespace {

TEST(Select, Times)
{
    const struct {
        const char *text;
        bool ok;
        std::int64_t seconds;
    } cases[] = {
        {"0", true, 0},
        {"1733900000", true, 1733900000},
        {"1970-01-01", true, 0},
        {"2026-12-01", true, 1796083200},
        {"2026-12-01Z", true, 1796083200},
        {"2026-12-01T06:00", true, 1796083200 + 6 * 3600},
        {"2026-12-01T06:00:59Z", true, 1796083200 + 6 * 3600 + 59},
        {"2024-02-29", true, 1709164800},
        {"2000-03-01", true, 951868800},
        {"2023-02-29", false, 0},
        {"2026-13-01", false, 0},
        {"2026-12-01T24:00", false, 0},
        {"2026-12-01T06:00:00+01:00", false, 0},
        {"2026-12-01T06:00:00.5", false, 0},
        {"1733900000.5", false, 0},
        {"-1", false, 0},
        {"2026-12-1", false, 0},
        {"2026-12-01T6:00", false, 0},
        {"", false, 0},
        {"tomorrow", false, 0},
    };
    for (const auto &c : cases) {
        std::int64_t t = -1;
        EXPECT_EQ(parseTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.seconds) << c.text;
        }
    }
}

TEST(Select, PeerLists)
{
    std::vector<std::uint32_t> peers;
    EXPECT_TRUE(parsePeerList("3356,174", peers));
    EXPECT_TRUE(parsePeerList("0,4294967295,174", peers));
    EXPECT_EQ(peers, (std::vector<std::uint32_t>{0, 174, 3356, 4294967295u}));
    for (const char *bad : {"", ",", "1,", ",1", "4294967296", "1 2", "AS3356", "-1", "1,,2"}) {
        std::vector<std::uint32_t> none;
        EXPECT_FALSE(parsePeerList(bad, none)) << bad;
    }
    Selection s;
    EXPECT_TRUE(peerSelected(s, 1));
    s.peers = {174, 3356};
    EXPECT_TRUE(peerSelected(s, 174));
    EXPECT_FALSE(peerSelected(s, 1299));
    s.notPeers = true;
    EXPECT_FALSE(peerSelected(s, 174));
    EXPECT_TRUE(peerSelected(s, 1299));
}

TEST(Select, ReservedASNs)
{
    for (std::uint32_t as : {0u, 23456u, 64496u, 64511u, 64512u, 65534u, 65535u, 65536u, 65551u, 65552u, 131071u,
                             2147483648u, 4199999999u, 4200000000u, 4294967294u, 4294967295u})
        EXPECT_TRUE(reservedASN(as)) << as;
    for (std::uint32_t as : {1u, 174u, 3356u, 23455u, 23457u, 64495u, 131072u, 196615u, 2147483647u})
        EXPECT_FALSE(reservedASN(as)) << as;
}

TEST(Select, SanitizeLine)
{
    const struct {
        const char *line, *sanitized;
    } cases[] = {
        {"", ""},
        {"3356 1299 2914", "3356 1299 2914"},
        {"3356 1299 3356", ""},           // a loop
        {"1 2 1", ""},                    // the shortest one
        {"1 2 2 1", ""},                  // prepending around a loop
        {"1 1 2", "1 1 2"},               // prepending is no loop
        {"3356 64512 1299", "3356"},      // ends at a private ASN
        {"3356 23456 1299", "3356"},      // at AS_TRANS
        {"0 3356", ""},                   // a path of reserved ASNs only ends at once
        {"64512 65535 23456", ""},
        {"3356 -5 7", "3356"},            // a negative number
        {"3356 2147483647", "3356 2147483647"},
        {"3356 131071 1", "3356"},
        {"3356 131072 1", "3356 131072 1"},
        {"3356 64512 1299 3356", ""},     // loops first, over the whole path
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 "
         "41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 66 1",
         ""},                             // a loop in a long path
    };
    for (const auto &c : cases) {
        std::string line = c.line;
        line.resize(line.size() + 16, ' ');
        char *begin = line.data();
        std::uint64_t unassigned = 0;
        const char *end = sanitizeLine(begin, begin + std::strlen(c.line), nullptr, unassigned);
        const char *first = begin;
        EXPECT_EQ(std::string(first, end), c.sanitized) << c.line;
    }
}

// A statistics file in the registries' exchange format: its version,
// summary and comment lines, another type, and ASNs given out, free and
// reserved.
const char assignedStats[] = "2|nro|20261212|6|19830101|20261211|+0000\n"
                             "nro|*|asn|*|5|summary\n"
                             "nro|*|ipv4|*|1|summary\n"
                             "# a comment\n"
                             "\n"
                             "arin|US|asn|174|1|19901213|assigned|e1\n"
                             "ripencc|SE|asn|1299|1|19930901|ALLOCATED|e2\n"
                             "ripencc|ZZ|asn|1300|10||available||available\n"
                             "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated|e3\n"
                             "lacnic|BR|asn|262144|1024|20080101|assigned|e4\r\n"
                             "apnic|JP|asn|3356|1|20000101|reserved|e5\n"
                             "afrinic|ZA|asn|263168|1|20090101|assigned\n"
                             "arin|US|asn|16777300|2|20260101|assigned\n"; // past the ASNs looked up by bit

// --sanitize --assigned ends a path before its first ASN that no
// registry gave out, at the edges of the ranges given, in both programs,
// and --stats counts those paths apart from the ones cut at a reserved ASN.
TEST(Select, Assigned)
{
    const std::string stats = tempPath("stats"), text = tempPath("text");
    writeFile(stats, assignedStats);
    AssignedASNs assigned;
    readAssigned(stats, assigned);
    mergeRanges(assigned);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {
        {174, 174}, {1299, 1299}, {262144, 263168}, {16777300, 16777301}};
    EXPECT_EQ(assigned.ranges, ranges);
    for (std::uint32_t as : {174u, 1299u, 262144u, 262145u, 263167u, 263168u, 16777300u, 16777301u})
        EXPECT_TRUE(assignedASN(assigned, as)) << as;
    for (std::uint32_t as : {0u, 173u, 175u, 1298u, 1300u, 3356u, 262143u, 263169u, 16777215u, 16777216u, 16777299u,
                             16777302u, 4294967295u})
        EXPECT_FALSE(assignedASN(assigned, as)) << as;

    // The path of each route, and what is kept of it.
    const struct {
        const char *path, *kept;
    } cases[] = {
        {"174 1299 2914", "174 1299"},                     // 2914 is given out by none
        {"174 262144 263168 263169 1", "174 262144 263168"}, // a range's edges
        {"174 262143", "174"},                             // just before one
        {"1299 1300", "1299"},                             // available is not given out
        {"3356 174", ""},                                  // nor is reserved
        {"174 64512 5", "174"},                            // a reserved ASN ends it still
        {"174 1299 174", ""},                              // and a loop
    };
    std::string records, lines;
    for (const auto &c : cases) {
        records += std::string("TABLE_DUMP2|1|B|192.0.2.1|174|10.0.0.0/8|") + c.path + "|IGP\n";
        lines += c.kept + std::string("\n");
    }
    writeFile(text, records);
    const RunResult a = runArgs(ASPATHS_BIN, {"--sanitize", "--assigned=" + stats, "--stats", text});
    EXPECT_EQ(a.out, lines);
    EXPECT_EQ(a.err, "aspaths: " + text + ": text: 7 lines, 7 path lines written, 0 not selected, 5 paths cut at an "
                     "unassigned ASN; lines 7 read, 0 passed over, 0 unreadable\n");
    EXPECT_EQ(a.status, 0);
    // The same from asdegree, over its links.
    const RunResult d = runArgs(ASDEGREE_BIN, {"--sanitize", "--assigned=" + stats + "," + stats, "--links", text});
    EXPECT_EQ(d.out, "174 1299\n174 262144\n262144 263168\n");
    EXPECT_EQ(d.status, 0);
    removeFile(stats);
    removeFile(text);
}

// A statistics file that is not one stops both programs before any
// output, naming the line; and --assigned needs --sanitize.
TEST(Select, AssignedWrong)
{
    const std::string stats = tempPath("stats");
    const std::string route = "TABLE_DUMP2|1|B|192.0.2.1|174|10.0.0.0/8|174 1299|IGP\n";
    const std::vector<ArgCase> cases = {
        {{"--sanitize", "--assigned=STATS"}, route, "", "PROG: STATS:3: the start is not an AS number: '17x'\n", 1},
        {{"--sanitize", "--assigned=STATS"}, "\n", "", "PROG: STATS:3: the start is not an AS number: '17x'\n", 1},
        {{"--sanitize", "--assigned=" + stats + ".none," + stats}, route, "",
         "PROG: STATS.none: No such file or directory\n", 1},
        {{"--assigned=STATS"}, route, "",
         "PROG: option '--assigned' needs '--sanitize': it ends paths at ASNs no registry gave out\n"
         "Try 'PROG --help' for more information.\n",
         2},
        {{"--sanitize", "--assigned=STATS,"}, route, "",
         "PROG: invalid list of statistics files: 'STATS,'\nTry 'PROG --help' for more information.\n", 2},
    };
    const struct {
        const char *content, *why;
    } files[] = {
        {"# x\n\narin|US|asn|17x|1|19901213|assigned\n", "3: the start is not an AS number: '17x'"},
        {"2|arin|1|1|1|1|+0000\narin|US|asn|174|1|19901213\n", "2: 6 fields where an asn line has 7 at least"},
        {"arin|US|asn|174||19901213|assigned\n", "1: the count is not a number of ASNs from 174: ''"},
        {"arin|US|asn|4294967295|2|19901213|assigned\n", "1: the count is not a number of ASNs from 4294967295: '2'"},
        {"arin|US|asn|-1|1|19901213|assigned\n", "1: the start is not an AS number: '-1'"},
        // The first wrong line is named, not the last.
        {"arin|US|asn|17x|1|19901213|assigned\narin|US|asn|174|1|19901213\n", "1: the start is not an AS number: '17x'"},
        {"arin|US|asn|174|1|19901213|assigned\narin|US|asn|3333|1|19901213|allocatd|e\n",
         "2: not a status of a statistics file (allocated, assigned, available, reserved): 'allocatd'"},
        {"arin|US|asn|174|1|19901213|assigned\ngarbage line here\n",
         "2: not a record of a statistics file: 'garbage line here'"},
        {"arin|US|asn|174|1|19901213|assigned\narin|US|asm|175|1|19901213|assigned\n",
         "2: not a record type of a statistics file (asn, ipv4, ipv6): 'asm'"},
        {"hello world\n", "1: not a record of a statistics file: 'hello world'"},
        {"Error | 404 | Not Found\n", "1: not a record type of a statistics file (asn, ipv4, ipv6): ' Not Found'"},
    };
    // A file with no asn record gives out no ASN, and would make every ASN
    // unassigned: an error naming the file.
    const char *noASN[] = {"", "# comment\n\n", "2|arin|1|1|1|1|+0000\narin|*|asn|*|0|summary\n",
                           "arin|US|ipv4|8.0.0.0|256|19921201|allocated|e\n"};
    for (const char *bin : {ASPATHS_BIN, ASDEGREE_BIN}) {
        const std::string prog = std::strstr(bin, "asdegree") != nullptr ? "asdegree" : "aspaths";
        writeFile(stats, files[0].content);
        expectArguments(bin, cases, {{"STATS", stats}, {"PROG", prog}});
        for (const auto &f : files) {
            writeFile(stats, f.content);
            const RunResult r = runArgs(bin, {"--sanitize", "--assigned=" + stats}, route);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, prog + ": " + stats + ":" + f.why + "\n");
            EXPECT_EQ(r.status, 1);
        }
        // An error page saved for it is no statistics file either.
        writeFile(stats, "<html><body>404 Not Found</body></html>\n");
        const RunResult page = runArgs(bin, {"--sanitize", "--assigned=" + stats}, route);
        EXPECT_EQ(page.out, "");
        EXPECT_EQ(page.err, prog + ": " + stats + ": not route data: it looks like an HTML page\n");
        EXPECT_EQ(page.status, 1);
        for (const char *content : noASN) {
            writeFile(stats, content);
            const RunResult r = runArgs(bin, {"--sanitize", "--assigned=" + stats}, route);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, prog + ": " + stats +
                                 ": no asn record in it, so it gives out no ASN: not a statistics file of the registries\n")
                << content;
            EXPECT_EQ(r.status, 1);
        }
    }
    removeFile(stats);
}

// A selection that leaves none of an input's routes says so, in both
// programs, on a dump and on its text, with status 0.
TEST(Select, NoneSelectedIsSaid)
{
    const std::string dump = tempPath("dump"), text = tempPath("text");
    writeFile(dump, selection::dump());
    writeFile(text, selection::text());
    const std::vector<std::string> options[] = {{"-6", "--peer-as=174"}, {"--peer-as=99999"}, {"--since=2030-01-01"},
                                                {"--peer-ip=10.9.9.9"}};
    const char *shown[] = {"-6 --peer-as=174", "--peer-as=99999", "--since=2030-01-01", "--peer-ip=10.9.9.9"};
    for (std::size_t i = 0; i != std::size(options); ++i)
        for (const std::string &file : {dump, text})
            for (auto [bin, name] : {std::pair{ASPATHS_BIN, "aspaths"}, std::pair{ASDEGREE_BIN, "asdegree"}}) {
                std::vector<std::string> args = options[i];
                args.push_back(file);
                const RunResult r = runArgs(bin, args);
                EXPECT_EQ(r.out, "") << shown[i] << " " << name;
                EXPECT_EQ(r.err, std::string(name) + ": " + file + ": warning: none of 7 routes selected (" + shown[i] + ")\n")
                    << name;
                EXPECT_EQ(r.status, 0) << shown[i] << " " << name;
            }
    // Routes chosen, or none to choose from: nothing said.
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"-6", dump}).err, "");
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"-6"}, "").err, "");
    removeFile(dump);
    removeFile(text);
}

// The sessions of an input, worked out by hand from the sample: AS 3356's
// update and its RIB entry come from one session, AS 196615's from two.
TEST(Select, Peers)
{
    const std::string dump = tempPath("dump"), text = tempPath("text");
    writeFile(dump, selection::dump());
    writeFile(text, selection::text());
    const std::string header = "# peer_as\tpeer_address\tipv4_routes\tipv6_routes\twithdrawals\tfull_feed\n";
    const struct {
        std::vector<std::string> options;
        std::string sessions;
    } cases[] = {
        {{}, header + "196615\t192.0.2.1\t2\t1\t0\t-\n3356\t192.0.2.1\t2\t0\t1\t4\n174\t192.0.2.2\t1\t0\t0\t4\n"
                     "196615\t2001:db8::\t0\t1\t0\t6\n"},
        {{"-4"}, header + "3356\t192.0.2.1\t2\t0\t1\t4\n196615\t192.0.2.1\t2\t0\t0\t-\n174\t192.0.2.2\t1\t0\t0\t4\n"},
        {{"--peer-as=196615"}, header + "196615\t192.0.2.1\t2\t1\t0\t-\n196615\t2001:db8::\t0\t1\t0\t6\n"},
        {{"--since=2000"}, header + "3356\t192.0.2.1\t2\t0\t1\t4\n174\t192.0.2.2\t1\t0\t0\t4\n196615\t2001:db8::\t0\t1\t0\t6\n"},
        {{"--peer-ip=10.9.9.9"}, header},
    };
    for (const auto &c : cases)
        for (const std::string &file : {dump, text}) {
            std::vector<std::string> args = c.options;
            args.insert(args.begin(), "--peers");
            args.push_back(file);
            const RunResult r = runArgs(ASPATHS_BIN, args);
            EXPECT_EQ(r.out, c.sessions) << file << " " << (c.options.empty() ? "" : c.options[0]);
            EXPECT_EQ(r.status, 0);
        }
    // Every input together, in one table.
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"--peers", "-6", dump, dump}).out,
              header + "196615\t192.0.2.1\t0\t2\t0\t-\n196615\t2001:db8::\t0\t2\t0\t6\n");
    removeFile(dump);
    removeFile(text);
}

// Sessions told apart by their whole address, and what each session does
// counted whatever its family: two IPv6 peers of one /64 (2001:db8::1 and
// ::2, AS 196615), the second's IPv6 withdrawals by MP_UNREACH_NLRI and its
// state change as the 4-byte subtype (5) that real dumps write.
TEST(Select, SessionsApart)
{
    using namespace mrt;
    auto peer = [](unsigned last) {
        Bytes a = v6(0x2001, 0xdb8);
        a[15] = char(last);
        return a;
    };
    // A BGP4MP record of a 4-byte IPv6 session from PEER: SUBTYPE and BODY.
    auto from = [&](unsigned last, unsigned subtype, const Bytes &body) {
        Bytes b;
        put32(b, 196615), put32(b, 64496), put16(b, 0), put16(b, 2);
        b += peer(last) + v6(0x2001, 0xdb9);
        return record(bgp4mp, subtype, b + body);
    };
    Bytes unreach;
    put16(unreach, 2), put8(unreach, 1);
    unreach += prefix(32, v6(0x2001, 0xdb8)) + prefix(48, v6(0x2001, 0xdb8));
    Bytes state;
    put16(state, 3), put16(state, 6);
    const Bytes dump =
        from(1, messageAS4, bgpMessage(2, update({}, attributes(sample::path({196615, 1}), 4,
                                                                mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8)))), {}))) +
        from(2, messageAS4, bgpMessage(2, update({}, attributes(sample::path({196615, 2}), 4,
                                                                mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8)))), {}))) +
        from(2, messageAS4, bgpMessage(2, update({}, attribute(0x80, 15, unreach), {}))) +
        from(2, 5, state);
    const std::string file = tempPath("sessions");
    writeFile(file, dump);
    const std::string header = "# peer_as\tpeer_address\tipv4_routes\tipv6_routes\twithdrawals\tfull_feed\n";
    const std::vector<ArgCase> cases = {
        {{"--peers", "-6", "@D"}, "", header + "196615\t2001:db8::1\t0\t1\t0\t-\n196615\t2001:db8::2\t0\t1\t2\t-\n", "", 0},
        {{"--peer-ip=2001:db8::1", "@D"}, "", "196615 1\n", "", 0},
        {{"--not-peer-ip=2001:db8::1", "@D"}, "", "196615 2\n", "", 0},
        {{"--peer-ip=2001:db8::2", "-6", "@D"}, "", "196615 2\n", "", 0},
    };
    expectArguments(ASPATHS_BIN, cases, {{"@D", file}});
    const RunResult stats = runArgs(ASPATHS_BIN, {"--stats", file});
    EXPECT_NE(stats.err.find(", 2 withdrawals, 1 state changes, 0 malformed"), std::string::npos) << stats.err;
    removeFile(file);
}

// Each choice of options, on the dump and on its text: the same lines.
TEST(Select, DumpAndTextAlike)
{
    const std::string dump = tempPath("dump"), text = tempPath("text");
    writeFile(dump, selection::dump());
    writeFile(text, selection::text());
    for (const selection::Case &c : selection::cases()) {
        std::string name;
        for (const std::string &o : c.options)
            name += o + " ";
        for (const std::string &file : {dump, text}) {
            std::vector<std::string> args = c.options;
            args.push_back(file);
            const RunResult r = runArgs(ASPATHS_BIN, args);
            EXPECT_EQ(r.out, c.paths) << name << (file == dump ? "(dump)" : "(text)");
            EXPECT_EQ(r.status, 0) << name;
            // A selection that leaves nothing says so, naming the options.
            const std::string none = "aspaths: " + file + ": warning: none of ";
            if (c.paths.empty())
                EXPECT_EQ(r.err.substr(0, none.size()), none) << name;
            else
                EXPECT_EQ(r.err, "") << name;
        }
    }
    // Without options, text lines that are no routes still give a line each.
    EXPECT_EQ(runArgs(ASPATHS_BIN, {text}).out, "196615 6939 64512 1\n196615 6939 64512 1\n196615 6939 64512 1\n6\n"
                                               "3356 1299 3356 7\n\n3356 1299 2914 65001\n174 23456 1299\n196615 6939 0 5\n");
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"--sanitize", dump}).out,
              "196615 6939\n196615 6939\n196615 6939\n\n3356 1299 2914\n174\n196615 6939\n");
    // With a selection, only records with a prefix in the 6th field count.
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"-4"}, "BGP4MP|1|A|c|1|10.0.0.0/8|1 2\nBGP4MP|1|A|c|1|x/8|3 4\nBGP4MP|1|A|c|1|10.0.0.0|5 6\n"
                                         "BGP4MP|1|A|c|1|10.0.0.0/|7 8\nBGP4MP|1|A|c|1|10.0.0.0/8\n")
                  .out,
              "1 2\n");
    EXPECT_EQ(runArgs(ASPATHS_BIN, {"--since=5"}, "BGP4MP|5.999|A|c|1|::/0|1 2\nBGP4MP|4.999|A|c|1|::/0|3 4\nBGP4MP|x|A|c|1|::/0|5 6\n").out,
              "1 2\n");
    removeFile(dump);
    removeFile(text);
}

TEST(Select, UsageErrors)
{
    const std::string tryHelp = "Try 'aspaths --help' for more information.\n";
    const std::vector<ArgCase> cases = {
        {{"-4", "-6"}, "", "", "aspaths: options '-4' and '-6' cannot be given together\n" + tryHelp, 2},
        {{"-46"}, "", "", "aspaths: options '-4' and '-6' cannot be given together\n" + tryHelp, 2},
        {{"--peer-as=1", "--not-peer-as=2"}, "", "",
         "aspaths: options '--peer-as' and '--not-peer-as' cannot be given together\n" + tryHelp, 2},
        {{"--peer-as=AS3356"}, "", "", "aspaths: invalid list of peer ASNs: 'AS3356'\n" + tryHelp, 2},
        {{"--not-peer-as=4294967296"}, "", "", "aspaths: invalid list of peer ASNs: '4294967296'\n" + tryHelp, 2},
        {{"--since=2026-12-01T06:00+01:00"}, "", "",
         "aspaths: invalid time: '2026-12-01T06:00+01:00' (Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or "
         "2026-12-01T06:00:00)\n" + tryHelp,
         2},
        {{"--since=2000", "--until=2000"}, "", "",
         "aspaths: the time window is empty: --since 2000 is not before --until 2000 (Unix seconds)\n" + tryHelp, 2},
        {{"--until=1970-01-01", "--since=1"}, "", "",
         "aspaths: the time window is empty: --since 1 is not before --until 0 (Unix seconds)\n" + tryHelp, 2},
        {{"--sanitize=yes"}, "", "", "aspaths: option '--sanitize' doesn't allow an argument\n" + tryHelp, 2},
        {{"--peer-as"}, "", "", "aspaths: option '--peer-as' requires an argument\n" + tryHelp, 2},
        {{"--peer-ip=192.0.2.1", "--not-peer-ip=2001:db8::1"}, "", "",
         "aspaths: options '--peer-ip' and '--not-peer-ip' cannot be given together\n" + tryHelp, 2},
        {{"--peer-ip=192.0.2"}, "", "", "aspaths: invalid list of peer addresses: '192.0.2'\n" + tryHelp, 2},
        {{"--not-peer-ip=192.0.2.1,"}, "", "", "aspaths: invalid list of peer addresses: '192.0.2.1,'\n" + tryHelp, 2},
        {{"--peer-ip=2001:db8::g"}, "", "", "aspaths: invalid list of peer addresses: '2001:db8::g'\n" + tryHelp, 2},
    };
    expectArguments(ASPATHS_BIN, cases, {});
}

} // namespace
