// The sources of an input in process: a file, and a download from the
// tests' mirror of the archives on loopback, whole, dropped and resumed,
// refused; and a gzip'd download read through the whole input layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "input.h"
#include "source.h"

const char *programName = "source_test";

namespace {

std::string fileText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every byte of S, read in small pieces; FAILURE set where reading failed.
std::string readAll(Source &s, Failure &failure, bool &ok)
{
    std::string got;
    char buf[1000];
    ok = true;
    for (ssize_t r; (r = sourceRead(s, buf, sizeof buf, failure)) != 0;) {
        if (r < 0) {
            ok = false;
            break;
        }
        got.append(buf, r);
    }
    return got;
}

// The mirror, serving a folder of its own with a file of routes and its
// gzip, on 127.0.0.1; stopped by its process id.
class Mirror : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("command -v python3 > /dev/null && command -v gzip > /dev/null") != 0) {
            if (std::getenv("CI") == nullptr)
                GTEST_SKIP() << "python3 and gzip are needed";
            FAIL() << "python3 and gzip are needed";
        }
        setenv("ASPATHS_RETRY_PAUSE", "0.05", 1); // a download resumed at once
        char dir[] = "/tmp/source_testXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        ASSERT_EQ(std::system(("cp '" + std::string(SAMPLE_FILE) + "' " + root + "/routes.txt && gzip -c " + root +
                               "/routes.txt > " + root + "/routes.txt.gz")
                                  .c_str()),
                  0);
        const std::string port = root + ".port";
        pid = fork();
        if (pid == 0) {
            execlp("python3", "python3", MIRROR_SCRIPT, root.c_str(), port.c_str(), (char *)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && fileText(port).empty(); ++i)
            usleep(100000);
        const std::string p = fileText(port);
        ASSERT_FALSE(p.empty()) << "the mirror did not start";
        url = "http://127.0.0.1:" + p.substr(0, p.find_first_of("\r\n"));
        std::remove(port.c_str());
    }
    static void TearDownTestSuite()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!root.empty())
            std::system(("rm -rf '" + root + "'").c_str());
    }
    void SetUp() override
    {
        if (url.empty())
            GTEST_SKIP() << "no mirror";
    }
    static std::string root, url;
    static pid_t pid;
};
std::string Mirror::root, Mirror::url;
pid_t Mirror::pid = 0;

TEST(Source, FileWholeAndSized)
{
    Source s;
    Failure failure;
    ASSERT_TRUE(openFileSource(s, SAMPLE_FILE, failure));
    EXPECT_TRUE(s.named);
    bool ok;
    const std::string got = readAll(s, failure, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, fileText(SAMPLE_FILE));
    EXPECT_EQ(sourceSize(s), got.size());
    closeSource(s);
    EXPECT_FALSE(sourceOpened(s));

    Source missing;
    EXPECT_FALSE(openFileSource(missing, "/nonexistent/routes.txt", failure));
    EXPECT_EQ(failure.kind, FailureKind::ReadError);
    EXPECT_FALSE(sourceOpened(missing));
}

// The settings of the environment that are whole numbers are checked as
// options are: a wrong one is named, never passed over.
TEST(Source, NetSettingsCheckedLikeOptions)
{
    struct Case {
        const char *rate, *seconds; // nullptr: not set
        const char *wrong;          // the start of the message, "" for none
    } cases[] = {
        {nullptr, nullptr, ""},
        {"0", nullptr, ""}, // the bound turned off
        {"1024", "60", ""},
        {"", "", ""},       // set but empty: as not set
        {"abc", nullptr, "invalid ASPATHS_MIN_RATE: 'abc'"},
        {"-1", nullptr, "invalid ASPATHS_MIN_RATE: '-1'"},
        {"1.5", nullptr, "invalid ASPATHS_MIN_RATE: '1.5'"},
        {"99999999999999999999", nullptr, "invalid ASPATHS_MIN_RATE: '99999999999999999999'"},
        {nullptr, "x", "invalid ASPATHS_MIN_RATE_SECONDS: 'x'"},
        {nullptr, "0", "invalid ASPATHS_MIN_RATE_SECONDS: '0'"},
        {nullptr, "86401", "invalid ASPATHS_MIN_RATE_SECONDS: '86401'"},
        {"10", "-5", "invalid ASPATHS_MIN_RATE_SECONDS: '-5'"},
    };
    for (const Case &c : cases) {
        for (auto [name, value] : {std::pair{"ASPATHS_MIN_RATE", c.rate}, std::pair{"ASPATHS_MIN_RATE_SECONDS", c.seconds}})
            value != nullptr ? setenv(name, value, 1) : unsetenv(name);
        const std::string wrong = netSettingsWrong();
        EXPECT_EQ(wrong.substr(0, std::strlen(c.wrong)), c.wrong) << wrong;
        EXPECT_EQ(wrong.empty(), *c.wrong == '\0') << wrong;
    }
    unsetenv("ASPATHS_MIN_RATE");
    unsetenv("ASPATHS_MIN_RATE_SECONDS");
}

TEST_F(Mirror, DownloadWholeDroppedAndRefused)
{
    const std::string want = fileText(root + "/routes.txt");
    // Each row: a path on the mirror, and whether it gives the file.
    const struct {
        std::string path;
        bool whole;
    } rows[] = {
        {"/routes.txt", true},
        {"/_fault/drop:100,2000/routes.txt", true}, // dropped twice, resumed where it stopped
        {"/_fault/404/routes.txt", false},
        {"/_fault/cut:50/routes.txt", false}, // every answer short of the length
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        Source s;
        openDownloadSource(s, url + row.path);
        EXPECT_TRUE(s.named && sourceOpened(s));
        Failure failure;
        bool ok;
        const std::string got = readAll(s, failure, ok);
        if (row.whole) {
            EXPECT_TRUE(ok) << failure.detail;
            EXPECT_EQ(got, want);
            EXPECT_EQ(sourceSize(s), want.size());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(failure.kind, FailureKind::Network);
        }
    }
}

TEST_F(Mirror, GzipDownloadThroughTheInput)
{
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        setInputThreads(threads);
        Input in;
        ASSERT_TRUE(openInput(in, url + "/_fault/drop:300/routes.txt.gz", true)) << inputError(in).detail;
        EXPECT_TRUE(inputNamed(in) && inputCompressed(in));
        EXPECT_EQ(inputContent(in), Content::Text);
        std::string got;
        char buf[4096];
        for (ssize_t r; (r = readInput(in, buf, sizeof buf)) > 0;)
            got.append(buf, r);
        EXPECT_EQ(got, fileText(root + "/routes.txt"));
        EXPECT_EQ(inputBytesRead(in), fileText(root + "/routes.txt.gz").size());
    }
    setInputThreads(1);
}

} // namespace
