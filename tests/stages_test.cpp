// Each stage of decompression in process: the data of the tool that makes
// it, whole, cut short, corrupt, and a member after another, fed to the
// stage a little at a time, as the input layer feeds it.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "stages.h"

namespace {

// What COMMAND writes when PAYLOAD is its standard input.
std::string made(const std::string &command, const std::string &payload)
{
    char path[] = "/tmp/stages_testXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    std::fwrite(payload.data(), 1, payload.size(), f);
    std::fclose(f);
    FILE *p = popen((command + " < " + path).c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) != 0;)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    std::remove(path);
    return out;
}

struct Undone {
    std::string content;
    bool ok = true;
    bool ended = false; // the last member had ended when the bytes did
};

// DATA through a stage for C, in pieces of IN bytes with room for OUT; a
// member that ends is followed by the next, as the input layer does.
Undone undo(Compression c, const std::string &data, std::size_t in = 1000, std::size_t out = 4096)
{
    Undone u;
    Stage stage(c);
    EXPECT_TRUE(stageBegin(stage));
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    std::string room(out, '\0');
    for (std::size_t at = 0; u.ok;) {
        if (u.ended) {
            if (at == data.size())
                break;
            stageEnd(stage);
            EXPECT_TRUE(stageBegin(stage));
            u.ended = false;
        }
        const std::size_t avail = std::min(in, data.size() - at);
        const StageStep step = stageStep(stage, bytes + at, avail, &room[0], room.size());
        at += step.used;
        u.content.append(room.data(), step.made);
        u.ok = step.ok;
        u.ended = step.memberDone;
        if (step.used == 0 && step.made == 0 && !step.memberDone)
            break; // nothing more to make of what there is
    }
    return u;
}

TEST(Stages, WholeCutCorruptAndMembers)
{
    std::string payload;
    for (int i = 0; i < 20000; ++i)
        payload += "TABLE_DUMP2|1|B|192.0.2.1|64496|10." + std::to_string(i % 256) + ".0.0/16|64496 " +
                   std::to_string(i * 7919 % 400000) + "|IGP\n";
    const struct {
        Compression c;
        const char *command;
    } rows[] = {
        {Compression::Gzip, "gzip -c"},
        {Compression::Bzip2, "bzip2 -c"},
        {Compression::Xz, "xz -c -0"},
        {Compression::Zstd, "zstd -q -c"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        const std::string data = made(row.command, payload);
        ASSERT_GT(data.size(), 200u);

        Undone whole = undo(row.c, data);
        EXPECT_TRUE(whole.ok);
        EXPECT_TRUE(whole.ended);
        EXPECT_EQ(whole.content, payload);
        // A byte at a time in, and as little room out, gives the same.
        Undone slow = undo(row.c, data, 1, 7);
        EXPECT_TRUE(slow.ok && slow.ended);
        EXPECT_EQ(slow.content, payload);

        Undone cut = undo(row.c, data.substr(0, data.size() / 2));
        EXPECT_FALSE(cut.ok && cut.ended) << "half the data taken for the whole";
        EXPECT_LT(cut.content.size(), payload.size());
        EXPECT_EQ(cut.content, payload.substr(0, cut.content.size()));

        std::string corrupt = data;
        for (std::size_t i = data.size() / 2; i < data.size() / 2 + 16; ++i)
            corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
        EXPECT_FALSE(undo(row.c, corrupt).ok);

        const std::string second = made(row.command, "after\n");
        Undone two = undo(row.c, data + second);
        EXPECT_TRUE(two.ok && two.ended);
        EXPECT_EQ(two.content, payload + "after\n");
    }
}

} // namespace
