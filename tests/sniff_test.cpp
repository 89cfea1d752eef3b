// The one place where the form of an input is decided, in process: the
// first bytes and the name, to the form, for every form the programs tell.
#include <string>

#include <gtest/gtest.h>

#include "sniff.h"

namespace {

using Kind = Form::Kind;

const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
const std::string bzip2("BZh91AY&SY\x00\x00", 12);
const std::string xz("\xfd" "7zXZ\x00\x00\x04", 8);
const std::string zstd("\x28\xb5\x2f\xfd\x00\x00", 6);
// A TABLE_DUMP_V2 PEER_INDEX_TABLE header, 100 bytes of body.
const std::string mrtDump = std::string("\x67\x50\x4a\xc0\x00\x0d\x00\x01\x00\x00\x00\x64", 12) + std::string(100, 'x');
const std::string tar = std::string(257, 'a') + "ustar" + std::string(100, '\0');

TEST(Sniff, FormOfFirstBytesAndName)
{
    const struct {
        const char *what;
        std::string bytes;
        std::string name;
        bool allowMRT;
        Kind kind;
        std::string detail;
        const char *promised;
    } cases[] = {
        {"gzip", gzip, "", true, Kind::Compressed, "", ""},
        {"bzip2", bzip2, "", true, Kind::Compressed, "", ""},
        {"xz", xz, "", true, Kind::Compressed, "", ""},
        {"zstd", zstd, "", true, Kind::Compressed, "", ""},
        {"an MRT dump", mrtDump, "", true, Kind::MRT, "", ""},
        {"an MRT dump where none is read", mrtDump, "", false, Kind::NotRouteData,
         "it looks like binary data, neither MRT nor gzip, bzip2, xz or zstd", ""},
        {"route records", "TABLE_DUMP2|1|B|192.0.2.1|3356|10.0.0.0/8|3356 1299|IGP\n", "", true, Kind::Text, "", ""},
        {"path lines", "3356 1299\n", "", true, Kind::Text, "", ""},
        {"nothing", "", "", true, Kind::Text, "", ""},
        {"HTML", "<html><body>403</body></html>", "", true, Kind::NotRouteData, "it looks like an HTML page", ""},
        {"a doctype", "<!DOCTYPE html>", "", true, Kind::NotRouteData, "it looks like an HTML or XML document", ""},
        {"XML", "<?xml version=\"1.0\"?>", "", true, Kind::NotRouteData, "it looks like an XML document", ""},
        {"zip", "PK\x03\x04rest", "", true, Kind::NotRouteData, "it looks like a zip archive", ""},
        {"7z", "7z\xbc\xaf\x27\x1crest", "", true, Kind::NotRouteData, "it looks like a 7z archive", ""},
        {"lz4", "\x04\x22\x4d\x18rest", "", true, Kind::NotRouteData, "it looks like an lz4 stream", ""},
        {"tar", tar, "", true, Kind::NotRouteData, "it looks like a tar archive", ""},
        {"a NUL", std::string("1 2\0 3\n", 7), "", true, Kind::NotRouteData,
         "it looks like binary data, neither MRT nor gzip, bzip2, xz or zstd", ""},
        // Names held to what they promise.
        {"gzip named so", gzip, "rib.gz", true, Kind::Compressed, "", ""},
        {"gzip named in capitals", gzip, "rib.mrt.GZ", true, Kind::Compressed, "", ""},
        {"text named gzip", "AccessDenied: Access Denied\nRequestId: 4442587FB7D0A2F9\n", "bview.20020723.0000.gz", true,
         Kind::NamedOtherwise, "text (\"AccessDenied: Access Denied\")", "gzip"},
        {"a long first line", "Forbidden: you do not have permission to access this resource\n", "x.bz2", true,
         Kind::NamedOtherwise, "text (\"Forbidden: you do not have permi\xe2\x80\xa6\")", "bzip2"},
        {"empty, named gzip", "", "updates.20210101.0500.gz", true, Kind::NamedOtherwise, "", "gzip"},
        {"HTML named bzip2", "<html><body>403 Forbidden</body></html>", "page.bz2", true, Kind::NamedOtherwise,
         "an HTML page", "bzip2"},
        {"gzip named xz", gzip, "rib.XZ", true, Kind::NamedOtherwise, "gzip data", "xz"},
        {"bzip2 named zstd", bzip2, "rib.zst", true, Kind::NamedOtherwise, "bzip2 data", "zstd"},
        {"MRT named bzip2", mrtDump, "rib.bz2", true, Kind::NamedOtherwise, "an MRT dump, not compressed", "bzip2"},
        {"empty, named MRT", "", "e.mrt", true, Kind::NamedOtherwise, "", "MRT"},
        {"gzip named MRT", gzip, "rib.mrt", true, Kind::Compressed, "", ""},
        {"text named .txt", "3356 1299\n", "routes.txt", true, Kind::Text, "", ""},
    };
    for (const auto &c : cases) {
        const Form f = sniff(c.bytes, true, c.name, c.allowMRT);
        EXPECT_EQ(int(f.kind), int(c.kind)) << c.what;
        EXPECT_EQ(f.detail, c.detail) << c.what;
        EXPECT_EQ(std::string(f.promised), c.promised) << c.what;
    }
    EXPECT_EQ(int(sniff(gzip, true, "", true).compression), int(Compression::Gzip));
    EXPECT_EQ(int(sniff(zstd, true, "", true).compression), int(Compression::Zstd));
}

// Too few bytes to tell, unless there are no more.
TEST(Sniff, UndecidedUntilTheBytesTell)
{
    for (const std::string &start : {std::string(""), std::string("\x1f"), std::string("BZh9"), std::string("<ht"),
                                     mrtDump.substr(0, 8)})
        EXPECT_EQ(int(sniff(start, false, "", true).kind), int(Kind::Undecided)) << start.size();
    EXPECT_EQ(int(sniff("BZh9", true, "", true).kind), int(Kind::Text));
    EXPECT_EQ(int(sniff("1 2\n", false, "", true).kind), int(Kind::Undecided)); // may yet be an MRT header
    EXPECT_EQ(int(sniff("1 2\n", false, "", false).kind), int(Kind::Text));
    EXPECT_EQ(int(sniff("1 2 3 4 5 6 7\n", false, "", true).kind), int(Kind::Text));
}

} // namespace
