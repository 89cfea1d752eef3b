// The report in the forms a ranking is published in: CSV and JSON read
// back by Python's own csv and json modules say what the text report says,
// for every choice of options; names joined from CAIDA's file or a plain
// one; a names file that is wrong stops the report.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report.h"
#include "run.h"
#include "select_sample.h"

namespace {

// A names file in CAIDA's form: organizations after ASes, a name with a
// comma and quotes, one in UTF-8, an AS without an organization.
const char caidaNames[] = "# name: AS Org\n"
                          "# format:aut|changed|aut_name|org_id|opaque_id|source\n"
                          "6939|20240101|HURRICANE|HE-ARIN|x|ARIN\n"
                          "1299|20240101|TWELVE99|TELIA-RIPE|x|RIPE\n"
                          "3356|20240101|LEVEL3||x|ARIN\n"
                          "196615|20240101|EXAMPLE-AS|UNI-APNIC|x|APNIC\n"
                          "# format:org_id|changed|org_name|country|source\n"
                          "HE-ARIN|20240101|Hurricane Electric, \"HE\" LLC|US|ARIN\n"
                          "TELIA-RIPE|20240101|Arelion Sweden AB|SE|RIPE\n"
                          "UNI-APNIC|20240101|Ünïcödé Nét — 東京|JP|APNIC\n";

TEST(Report, FormatsSayWhatTextSays)
{
    // The system's Python where there is one: a version manager's shim
    // costs more than the run it starts.
    const std::string python = runShell("test -x /usr/bin/python3").status == 0 ? "/usr/bin/python3" : "python3";
    if (runShell(python + " -c 'import csv, json'").status != 0)
        GTEST_SKIP() << "python3 is missing";
    const std::string dump = tempPath("report"), names = tempPath("names"), out = tempPath("out");
    writeFile(dump, selection::dump());
    writeFile(names, caidaNames);
    const std::string reader = python + " " SOURCE_DIR "/tests/report_read.py ";
    for (const char *transit : {"", "--transit"})
        for (const std::string &withNames : {std::string(), "--names=" + names})
            for (const char *top : {"", "-n2", "-n0"})
                for (const char *family : {"", "--each-family"}) {
                    std::vector<std::string> args;
                    for (const std::string &a : {std::string(transit), withNames, std::string(top), std::string(family)})
                        if (!a.empty())
                            args.push_back(a);
                    std::string row;
                    for (const std::string &a : args)
                        row += a + " ";
                    args.push_back(dump);
                    const RunResult text = runArgs(ASDEGREE_BIN, args);
                    ASSERT_EQ(text.status, 0) << row << text.err;
                    ASSERT_NE(text.out, "") << row;
                    for (const char *form : {"csv", "json"}) {
                        std::vector<std::string> formArgs = args;
                        formArgs.insert(formArgs.begin(), std::string("--format=") + form);
                        const RunResult r = runArgs(ASDEGREE_BIN, formArgs);
                        EXPECT_EQ(r.status, 0) << row << form;
                        writeFile(out, r.out);
                        const RunResult back = runShell(reader + form + " < " + out);
                        EXPECT_EQ(back.status, 0) << row << form << ": " << r.out;
                        EXPECT_EQ(back.out, text.out) << row << form;
                    }
                }
    removeFile(out);
    removeFile(dump);
    removeFile(names);
}

// --ties=shared: equal degrees share a rank and the next rank skips, in
// CSV and JSON; the rows keep their order, and text has no rank to change.
TEST(Report, SharedRanks)
{
    // Degrees 3, 3, 2, then six of 1.
    const std::string paths = "1 2\n1 3\n1 4\n5 6\n5 7\n5 8\n9 2\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--format=csv", "-n", "5", "--ties=shared"}, "rank,asn,degree\r\n1,1,3\r\n1,5,3\r\n3,2,2\r\n4,3,1\r\n4,4,1\r\n"},
        {{"--format=csv", "-n", "5", "--ties=distinct"}, "rank,asn,degree\r\n1,1,3\r\n2,5,3\r\n3,2,2\r\n4,3,1\r\n5,4,1\r\n"},
        {{"--format=csv", "-n", "5"}, "rank,asn,degree\r\n1,1,3\r\n2,5,3\r\n3,2,2\r\n4,3,1\r\n5,4,1\r\n"},
        {{"--format=json", "-n", "4", "--ties=shared"},
         "[\n{\"rank\":1,\"asn\":1,\"degree\":3},\n{\"rank\":1,\"asn\":5,\"degree\":3},\n"
         "{\"rank\":3,\"asn\":2,\"degree\":2},\n{\"rank\":4,\"asn\":3,\"degree\":1}\n]\n"},
        {{"-n", "4", "--ties=shared"}, "1: 3\n5: 3\n2: 2\n3: 1\n"},
    };
    for (const auto &c : cases) {
        const RunResult r = runArgs(ASDEGREE_BIN, c.args, paths);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // Every AS: the six of degree 1 all have rank 4.
    const RunResult every = runArgs(ASDEGREE_BIN, {"--format=csv", "-n", "0", "--ties=shared"}, paths);
    EXPECT_EQ(every.out.substr(every.out.find("4,3,1")),
              "4,3,1\r\n4,4,1\r\n4,6,1\r\n4,7,1\r\n4,8,1\r\n4,9,1\r\n");
    const std::string tryHelp = "Try 'asdegree --help' for more information.\n";
    const std::vector<ArgCase> wrong = {
        {{"--ties=first"}, paths, "", "asdegree: invalid ties: 'first' (distinct or shared)\n" + tryHelp, 2},
        {{"--links", "--ties=shared"}, paths, "",
         "asdegree: options '--links' and '--ties' cannot be given together: links have no rank\n" + tryHelp, 2},
    };
    expectArguments(ASDEGREE_BIN, wrong, {});
}

// The writers on rows, in process: each form of the same rows, names with
// what CSV quotes and JSON escapes, both families, and no row at all.
TEST(Report, RowsInEveryForm)
{
    const std::vector<RankedRow> rows = {{1, 2, 2}, {2, -3, 2}, {3, 4000000, 1}};
    Names names;
    names[2] = {"Two, \"2\" Ltd", "NZ"};
    names[-3] = {"Back\\slash", ""};
    const struct {
        Format format;
        bool withNames, families;
        std::string out;
    } cases[] = {
        {Format::Text, false, false, "2: 2\n-3: 2\n4000000: 1\n"},
        {Format::Text, true, true, "# IPv6\n2: 2  Two, \"2\" Ltd (NZ)\n-3: 2  Back\\slash\n4000000: 1\n"},
        {Format::CSV, false, false, "rank,asn,degree\r\n1,2,2\r\n2,-3,2\r\n3,4000000,1\r\n"},
        {Format::CSV, true, true,
         "family,rank,asn,degree,name,country\r\n6,1,2,2,\"Two, \"\"2\"\" Ltd\",NZ\r\n6,2,-3,2,Back\\slash,\r\n"
         "6,3,4000000,1,,\r\n"},
        {Format::JSON, false, false,
         "[\n{\"rank\":1,\"asn\":2,\"degree\":2},\n{\"rank\":2,\"asn\":-3,\"degree\":2},\n"
         "{\"rank\":3,\"asn\":4000000,\"degree\":1}\n]\n"},
        {Format::JSON, true, true,
         "[\n{\"family\":6,\"rank\":1,\"asn\":2,\"degree\":2,\"name\":\"Two, \\\"2\\\" Ltd\",\"country\":\"NZ\"},\n"
         "{\"family\":6,\"rank\":2,\"asn\":-3,\"degree\":2,\"name\":\"Back\\\\slash\",\"country\":null},\n"
         "{\"family\":6,\"rank\":3,\"asn\":4000000,\"degree\":1,\"name\":null,\"country\":null}\n]\n"},
    };
    for (const auto &c : cases) {
        Report r;
        r.style.format = c.format;
        r.style.names = c.withNames ? &names : nullptr;
        r.style.families = c.families;
        beginReport(r);
        beginRanking(r, c.families ? 6 : 0);
        appendRows(r, rows, 0, 1, c.families ? 6 : 0); // in two pieces, as a maker takes them
        appendRows(r, rows, 1, rows.size(), c.families ? 6 : 0);
        endReport(r);
        EXPECT_EQ(r.out, c.out) << int(c.format) << c.withNames;
        Report none;
        none.style.format = c.format;
        beginReport(none);
        endReport(none);
        EXPECT_EQ(none.out, c.format == Format::JSON ? "[]\n" : c.format == Format::CSV ? "rank,asn,degree\r\n" : "");
    }
}

// The forms as they stand, on a table worked out by hand: 1 2 3 and 3 4
// give AS 2 and 3 two neighbours, AS 1 and 4 one.
TEST(Report, Forms)
{
    const std::string names = tempPath("names.txt");
    writeFile(names, "2 Two, \"2\" Ltd\n3\tThree\n");
    const std::string lines = "1 2 3\n3 4\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, "2: 2\n3: 2\n1: 1\n4: 1\n"},
        {{"--format=text"}, "2: 2\n3: 2\n1: 1\n4: 1\n"},
        {{"--format=csv"}, "rank,asn,degree\r\n1,2,2\r\n2,3,2\r\n3,1,1\r\n4,4,1\r\n"},
        {{"--format=csv", "-n", "1", "--transit"}, "rank,asn,transit_degree\r\n1,2,2\r\n"},
        {{"--format=json", "-n", "2"}, "[\n{\"rank\":1,\"asn\":2,\"degree\":2},\n{\"rank\":2,\"asn\":3,\"degree\":2}\n]\n"},
        {{"--format=csv", "--names=@N", "-n", "3"},
         "rank,asn,degree,name,country\r\n1,2,2,\"Two, \"\"2\"\" Ltd\",\r\n2,3,2,Three,\r\n3,1,1,,\r\n"},
        {{"--format=json", "--names=@N", "-n", "3"},
         "[\n{\"rank\":1,\"asn\":2,\"degree\":2,\"name\":\"Two, \\\"2\\\" Ltd\",\"country\":null},\n"
         "{\"rank\":2,\"asn\":3,\"degree\":2,\"name\":\"Three\",\"country\":null},\n"
         "{\"rank\":3,\"asn\":1,\"degree\":1,\"name\":null,\"country\":null}\n]\n"},
        {{"--names=@N"}, "2: 2  Two, \"2\" Ltd\n3: 2  Three\n1: 1\n4: 1\n"},
        {{"--format=json", "-n", "1", "--transit"}, "[\n{\"rank\":1,\"asn\":2,\"transit_degree\":2}\n]\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args;
        for (const std::string &a : c.args)
            args.push_back(a == "--names=@N" ? "--names=" + names : a);
        const RunResult r = runArgs(ASDEGREE_BIN, args, lines);
        EXPECT_EQ(r.out, c.out) << args.size();
        EXPECT_EQ(r.status, 0);
    }
    // Nothing to rank: a header, an empty array.
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--format=csv"}, "").out, "rank,asn,degree\r\n");
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--format=json"}, "").out, "[]\n");
    removeFile(names);
}

// Names files as they come: each form and its older one, a byte-order mark,
// CRLF lines, and names that CSV must quote or JSON escape, or that are
// not UTF-8; each as AS 1's name in both forms.
TEST(Report, NamesAsTheyCome)
{
    const std::string names = tempPath("names.any");
    const struct {
        const char *name;
        std::string file;
        std::string csv;  // AS 1's name and country
        std::string json; // the same
    } cases[] = {
        {"plain", "1 One\n", "One,", "\"One\",\"country\":null"},
        {"a byte-order mark", "\xef\xbb\xbf" "1 One\n", "One,", "\"One\",\"country\":null"},
        {"CRLF", "2 Two\r\n1 One\r\n", "One,", "\"One\",\"country\":null"},
        {"the older CAIDA form",
         "# format:aut|changed|name|org_id|source\n1|20050101|ONE-AS|ORG-1|ARIN\n"
         "# format:org_id|changed|name|country|source\nORG-1|20050101|One Org|US|ARIN\n",
         "One Org,US", "\"One Org\",\"country\":\"US\""},
        {"a comma", "1 One, Inc\n", "\"One, Inc\",", "\"One, Inc\",\"country\":null"},
        {"a backslash", "1 A\\B\n", "A\\B,", "\"A\\\\B\",\"country\":null"},
        {"Latin-1", "1 Caf\xe9\n", "Caf\xef\xbf\xbd,", "\"Caf\xef\xbf\xbd\",\"country\":null"},
    };
    for (const auto &c : cases) {
        writeFile(names, c.file);
        const RunResult csv = runArgs(ASDEGREE_BIN, {"--format=csv", "-n1", "--names=" + names}, "1 2\n");
        EXPECT_EQ(csv.out, "rank,asn,degree,name,country\r\n1,1,1," + c.csv + "\r\n") << c.name << csv.err;
        const RunResult json = runArgs(ASDEGREE_BIN, {"--format=json", "-n1", "--names=" + names}, "1 2\n");
        EXPECT_EQ(json.out, "[\n{\"rank\":1,\"asn\":1,\"degree\":1,\"name\":" + c.json + "}\n]\n") << c.name << json.err;
    }
    removeFile(names);
}

// A names file that cannot be read, or a line of it that fits neither
// form: the file and line named, status 1, and no report.
TEST(Report, WrongNamesFiles)
{
    const std::string dir = tempPath("names.d");
    ASSERT_EQ(runShell("mkdir -p " + dir).status, 0);
    const std::string tryHelp = "Try 'asdegree --help' for more information.\n";
    const struct {
        const char *file;
        std::string content;
        std::string err; // after "asdegree: DIR/FILE"
    } cases[] = {
        {"plain", "6939 Hurricane Electric\nAS3356 Level 3\n", ":2: neither a line of CAIDA's AS-to-organization file nor 'ASN name'"},
        {"no name", "6939\n", ":1: neither a line of CAIDA's AS-to-organization file nor 'ASN name'"},
        {"fields", std::string(caidaNames) + "ORG|2024|Name|US\n", ":11: 4 fields where the format names 5"},
        {"not an AS", "# format:aut|changed|aut_name|org_id|opaque_id|source\nAS1|x|y|z|o|s\n", ":2: not an AS number: 'AS1'"},
        {"format", "# format:a|b|c\n", ":1: a format of neither organizations (org_id, org_name) nor ASes (aut, aut_name)"},
        {"page.gz", "<html>", ": named as gzip, but holds an HTML page"},
        // A file that names no AS.
        {"empty", "", ": no AS in it: neither CAIDA's AS-to-organization file nor lines of 'ASN name'"},
        {"comments", "# as of today\n\n", ": no AS in it: neither CAIDA's AS-to-organization file nor lines of 'ASN name'"},
        {"organizations only", "# format:org_id|changed|name|country|source\nORG-1|20050101|One Org|US|ARIN\n",
         ": no AS in it: CAIDA's file, but no line of its AS section (# format:aut|...)"},
    };
    for (const auto &c : cases) {
        const std::string file = dir + "/" + c.file;
        writeFile(file, c.content);
        const RunResult r = runArgs(ASDEGREE_BIN, {"--names=" + file}, "1 2\n");
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, "asdegree: " + file + c.err + "\n") << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
    }
    const RunResult missing = runArgs(ASDEGREE_BIN, {"--names=" + dir + "/none"}, "1 2\n");
    EXPECT_EQ(missing.err, "asdegree: " + dir + "/none: No such file or directory\n");
    EXPECT_EQ(missing.status, 1);
    // Gzip'd, through the same input layer.
    writeFile(dir + "/names", caidaNames);
    ASSERT_EQ(runShell("gzip -c " + dir + "/names > " + dir + "/names.gz").status, 0);
    EXPECT_EQ(runArgs(ASDEGREE_BIN, {"--names=" + dir + "/names.gz"}, "6939 1299\n").out,
              "1299: 1  Arelion Sweden AB (SE)\n6939: 1  Hurricane Electric, \"HE\" LLC (US)\n");
    // What cannot go together.
    const std::vector<ArgCase> usage = {
        {{"--links", "--format=csv"}, "", "", "asdegree: options '--links' and '--format' cannot be given together: links are path lines, to merge\n" + tryHelp, 2},
        {{"--links", "--names=x"}, "", "", "asdegree: options '--links' and '--names' cannot be given together: links are path lines, to merge\n" + tryHelp, 2},
        {{"--each-family", "-4"}, "", "", "asdegree: options '--each-family' and '-4' cannot be given together: --each-family ranks both families\n" + tryHelp, 2},
        {{"-6", "--each-family"}, "", "", "asdegree: options '--each-family' and '-6' cannot be given together: --each-family ranks both families\n" + tryHelp, 2},
        {{"--each-family", "--links"}, "", "", "asdegree: options '--each-family' and '--links' cannot be given together: --each-family ranks both families\n" + tryHelp, 2},
        {{"--format=xml"}, "", "", "asdegree: invalid format: 'xml' (text, csv or json)\n" + tryHelp, 2},
        {{"--links", "--format=text"}, "1 2\n", "1 2\n", "", 0},
        {{"--each-family"}, "1 2\n", "", "asdegree: standard input: AS path lines: choosing routes by family, peer or time needs routes (an MRT dump or text route records)\n", 1},
    };
    expectArguments(ASDEGREE_BIN, usage, {});
    runShell("rm -rf " + dir);
}

} // namespace
