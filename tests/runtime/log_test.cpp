// The log call against a viewer endpoint of the test's own (a private scope in a runtime
// folder of the test's, so parallel tests never see each other's lines), and what a
// second user of the machine can catch of it.
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "debug_log.h"
#include "event_limit.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "viewer_scope.h"
#include "vs_debug_viewer.h"

namespace {

// Matches text against a pattern in which '#' stands for one digit and every other
// character for itself.
bool like(const std::string &text, const std::string &pattern) {
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == '#' ? !isdigit((unsigned char)text[i]) : text[i] != pattern[i])
            return false;
    }
    return true;
}

// The datagrams a viewer endpoint queues before its senders wait (the system's setting).
int viewer_queue_length() {
    int queue = 0;
    FILE *f = fopen("/proc/sys/net/unix/max_dgram_qlen", "r");
    if (f != nullptr) {
        if (fscanf(f, "%d", &queue) != 1)
            queue = 0;
        fclose(f);
    }
    return queue;
}

struct LogTest : ::testing::Test {
    TempDir runtime{"vs-log-runtime"};
    vs::test::ScopedEnv env;
    std::unique_ptr<vs::test::ViewerScope> viewers;
    void SetUp() override {
        ASSERT_FALSE(runtime.path().empty());
        env.set("XDG_RUNTIME_DIR", runtime.path());
        // The runtime folder is the test's own: a short scope keeps the socket paths short.
        viewers = std::make_unique<vs::test::ViewerScope>("vs-test/");
    }
    void TearDown() override { viewers.reset(); }
    int open_viewer(const char *name) {
        int fd = viewers->open(name);
        EXPECT_GE(fd, 0);
        return fd;
    }
    static std::string receive(int fd, int timeout_ms = vs::test::kEventLimitMs) {
        return vs::test::receive_viewer_line(fd, timeout_ms);
    }
};

TEST_F(LogTest, LineLayoutPerLevel) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    struct Case {
        int level;
        const char *pattern;
    } cases[] = {
        {1, "$$@@NewSDK/x.cpp(558)$$@@4096$$@@[##-## ##:##:##:###][-DBG-]v=7 ok"},
        {2, "$$@@NewSDK/x.cpp(558)$$@@16$$@@[##-## ##:##:##:###][*ERR*]v=7 ok"},
        {16, "$$@@NewSDK/x.cpp(558)$$@@16$$@@v=7 ok"},
        {256, "$$@@NewSDK/x.cpp(558)$$@@256$$@@v=7 ok"},
        {4096, "$$@@NewSDK/x.cpp(558)$$@@4096$$@@v=7 ok"},
        {3, ""},
    };
    for (const Case &c : cases) {
        debug_log_print("NewSDK/x.cpp", 558, c.level, "v=%d %s", 7, "ok");
        std::string line = receive(fd);
        EXPECT_TRUE(like(line, c.pattern)) << "level " << c.level << ": " << line;
    }
}

// The caller's path and time stamp are never read as a format: a "%" in them is text.
TEST_F(LogTest, PercentInPathIsNotAFormat) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    debug_log_print("dir%s%n%x/mod.cpp", 9, 16, "%s|%d", "a%sb", 5);
    EXPECT_EQ(receive(fd), "$$@@dir%s%n%x/mod.cpp(9)$$@@16$$@@a%sb|5");
}

TEST_F(LogTest, LongLinesAreCutAt65535Characters) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    std::string big(100000, 'q');
    debug_log_print("m.cpp", 1, 256, "%s", big.c_str());
    std::string line = receive(fd);
    EXPECT_EQ(line.size(), 65535u);
    EXPECT_EQ(line.rfind("$$@@m.cpp(1)$$@@256$$@@qqq", 0), 0u);
    // Just past the stack buffer: nothing is lost.
    std::string mid(5000, 'w');
    debug_log_print("m.cpp", 2, 256, "%s!", mid.c_str());
    EXPECT_EQ(receive(fd), "$$@@m.cpp(2)$$@@256$$@@" + mid + "!");
}

TEST_F(LogTest, FallsBackToTheSecondViewerAndFindsViewersAgain) {
    int other = open_viewer(VS_DEBUG_VIEWER_NAME_OTHER);
    debug_log_print("m.cpp", 1, 256, "first");
    EXPECT_EQ(receive(other), "$$@@m.cpp(1)$$@@256$$@@first");
    // The preferred viewer appears: the cached one still answers and keeps the lines.
    int dt = open_viewer(VS_DEBUG_VIEWER_NAME);
    debug_log_print("m.cpp", 2, 256, "second");
    EXPECT_EQ(receive(other), "$$@@m.cpp(2)$$@@256$$@@second");
    // The cached viewer goes away: the next line is searched for and reaches "DT ".
    viewers->close(other);
    debug_log_print("m.cpp", 3, 256, "third");
    EXPECT_EQ(receive(dt), "$$@@m.cpp(3)$$@@256$$@@third");
}

TEST_F(LogTest, NoViewerDropsTheLine) {
    debug_log_print("m.cpp", 1, 2, "nobody listens %d", 1);
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    EXPECT_EQ(receive(fd, 50), "<none>");
}

TEST_F(LogTest, MacroNamesTheModulePath) {
    EXPECT_STREQ(debug_log_module_path("/work/x/netsdk3/src/ipc_dev/ipc_dev_session.cpp"),
                 "ipc_dev/ipc_dev_session.cpp");
    EXPECT_STREQ(debug_log_module_path("/elsewhere/ui/main.cpp"), "/elsewhere/ui/main.cpp");
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    VS_LOG(DEBUG_LOG_INFO, "macro %d", 42);
    std::string line = receive(fd);
    EXPECT_NE(line.find("log_test.cpp("), std::string::npos) << line;
    EXPECT_NE(line.find("$$@@256$$@@macro 42"), std::string::npos) << line;
}

// A line names its file from the top of the tree however the compiler was handed the file:
// by full path, or by its path from the build folder (as a compiler cache with a base folder
// hands it on), so log lines read the same wherever the tree was built.
TEST_F(LogTest, ModulePathIsTheSameForFullAndBuildRelativePaths) {
    // As the build folder's compile lines name a source: "../vs_rtspcs/..." from a folder
    // right under the top.
    const std::filesystem::path top = LOG_TEST_SOURCE_DIR;
    const std::string full = top.string() + "/",
                      fromBuild = top.lexically_relative(LOG_TEST_BUILD_DIR).string() + "/";
    struct Case {
        std::string file;
        const char *expected;
    } cases[] = {
        {full + "vs_rtspcs/rtsp_auth.cpp", "vs_rtspcs/rtsp_auth.cpp"},
        {fromBuild + "vs_rtspcs/rtsp_auth.cpp", "vs_rtspcs/rtsp_auth.cpp"},
        {full + "vs_scheduler/vs_runtime.cpp", "vs_scheduler/vs_runtime.cpp"},
        {fromBuild + "vs_scheduler/vs_runtime.cpp", "vs_scheduler/vs_runtime.cpp"},
        {fromBuild + "netsdk3/src/ipc_dev/ipc_dev_session.cpp", "ipc_dev/ipc_dev_session.cpp"},
        {"/elsewhere/vs_rtspcs/rtsp_auth.cpp", "/elsewhere/vs_rtspcs/rtsp_auth.cpp"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(debug_log_module_path(c.file.c_str()), c.expected) << c.file;
}

TEST_F(LogTest, TimestampFormat) {
    char ts[32];
    memset(ts, 'x', sizeof ts);
    EXPECT_EQ(debug_log_timestamp(ts), 0);
    EXPECT_TRUE(like(ts, "##-## ##:##:##:###")) << ts;
}

TEST_F(LogTest, ManyThreadsLogWholeLines) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    // No more lines than the endpoint queues: a sender never waits, so a reader that is
    // slow to run (a loaded machine) cannot have lines dropped.
    const int perThread = viewer_queue_length() / 4;
    ASSERT_GT(perThread, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, perThread] {
            for (int i = 0; i < perThread; ++i)
                debug_log_print("m.cpp", t, 4096, "thread %d line %d", t, i);
        });
    for (int i = 0; i < 4 * perThread; ++i) {
        std::string line = receive(fd);
        ASSERT_TRUE(like(line, "$$@@m.cpp(#)$$@@4096$$@@thread # line #")) << line;
        EXPECT_EQ(line[10], line[31]) << "one thread's whole line: " << line;
    }
    for (auto &th : threads)
        th.join();
}

TEST_F(LogTest, NamedMacrosCarryTheirLevels) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    VS_LOG_DBG("m");
    EXPECT_NE(receive(fd).find("$$@@4096$$@@["), std::string::npos);
    VS_LOG_ERR("m");
    EXPECT_NE(receive(fd).find("$$@@16$$@@["), std::string::npos);
    VS_LOG_UI_ERR("m");
    EXPECT_NE(receive(fd).find("$$@@16$$@@m"), std::string::npos);
    VS_LOG_INFO("m");
    EXPECT_NE(receive(fd).find("$$@@256$$@@m"), std::string::npos);
    VS_LOG_UI_TRACE("m");
    EXPECT_NE(receive(fd).find("$$@@4096$$@@m"), std::string::npos);
}

// The program chooses which levels also reach the terminal; the viewer gets every line
// whatever the choice, and nothing ever goes to the standard output stream.
struct TerminalLevelsTest : LogTest {
    int saved = debug_log_terminal_levels();
    void TearDown() override {
        debug_log_set_terminal_levels(saved);
        LogTest::TearDown();
    }
};

TEST_F(TerminalLevelsTest, ChosenLevelsReachStderrOthersDoNot) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    const int levels[] = {DEBUG_LOG_TRACE, DEBUG_LOG_ERROR, DEBUG_LOG_UI_ERROR, DEBUG_LOG_INFO, DEBUG_LOG_UI_TRACE, 3};
    struct Case {
        const char *name;
        int chosen;
    } cases[] = {
        {"none", 0},
        {"errors", DEBUG_LOG_ERROR | DEBUG_LOG_UI_ERROR},
        {"traces", DEBUG_LOG_TRACE | DEBUG_LOG_UI_TRACE},
        {"information", DEBUG_LOG_INFO},
        {"all", DEBUG_LOG_ALL_LEVELS},
        {"unnamed bits", ~DEBUG_LOG_ALL_LEVELS},
    };
    for (const Case &c : cases) {
        debug_log_set_terminal_levels(c.chosen);
        for (int level : levels) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            debug_log_print("NewSDK/x.cpp", 7, level, "%s %d", c.name, level);
            std::string err = testing::internal::GetCapturedStderr();
            std::string out = testing::internal::GetCapturedStdout();
            std::string viewed = receive(fd);
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            EXPECT_EQ(out, "");
            bool wanted = level != 3 && (c.chosen & level) != 0;
            // Exactly the viewer's line, closed by one line end.
            EXPECT_EQ(err, wanted ? viewed + "\n" : "");
            EXPECT_EQ(viewed.empty(), level == 3) << viewed;
        }
    }
}

TEST_F(TerminalLevelsTest, LineEndOfTheMessageIsNotDoubled) {
    debug_log_set_terminal_levels(DEBUG_LOG_ERROR);
    testing::internal::CaptureStderr();
    VS_LOG_ERR("ends with its own line end %d\n", 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(like(err.substr(err.find("$$@@[")),
                     "$$@@[##-## ##:##:##:###][*ERR*]ends with its own line end 1\n"))
        << err;
}

// No viewer and no chosen level: the line is dropped without reaching any stream.
TEST_F(TerminalLevelsTest, NothingReachesTheTerminalByDefault) {
    EXPECT_EQ(saved, 0) << "VS_LOG_STDERR is not set for the tests";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    VS_LOG_DBG("trace %d", 1);
    VS_LOG_ERR("error %d", 2);
    VS_LOG_INFO("information %d", 3);
    VS_LOG_UI_ERR("user interface error %d", 4);
    VS_LOG_UI_TRACE("user interface trace %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The reader inside the process: every line, in order, whether or not a viewer takes it.
struct ReaderTest : LogTest {
    std::mutex lock;
    std::vector<std::string> read;
    static void keep(void *self, const char *text, int len) {
        auto *test = static_cast<ReaderTest *>(self);
        std::lock_guard<std::mutex> hold(test->lock);
        test->read.emplace_back(text, (size_t)len);
    }
    void SetUp() override {
        LogTest::SetUp();
        debug_log_set_reader(&ReaderTest::keep, this);
    }
    void TearDown() override {
        debug_log_set_reader(nullptr, nullptr);
        LogTest::TearDown();
    }
};

// A viewer that does not drain has lines dropped once its queue is full; the reader has
// every one of them.
TEST_F(ReaderTest, KeepsTheLinesAViewerThatDoesNotDrainLoses) {
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    const int queue = viewer_queue_length();
    ASSERT_GT(queue, 0);
    const int lines = queue + 5;
    for (int i = 0; i < lines; ++i)
        debug_log_print("m.cpp", i, 256, "line %d", i);
    ASSERT_EQ(read.size(), (size_t)lines);
    for (int i = 0; i < lines; ++i)
        EXPECT_EQ(read[(size_t)i], "$$@@m.cpp(" + std::to_string(i) + ")$$@@256$$@@line " + std::to_string(i));
    int viewed = 0;
    while (receive(fd, 0) != "<none>")
        ++viewed;
    EXPECT_LT(viewed, lines) << "the viewer's lines are dropped as before";
}

TEST_F(ReaderTest, GetsEveryThreadsLinesWithoutAViewerAndNoneOnceRemoved) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                debug_log_print("m.cpp", t, 4096, "thread %d line %d", t, i);
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(read.size(), 2000u);
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const std::string &line : read) {
            if (line.find("thread " + std::to_string(t) + " ") != std::string::npos) {
                EXPECT_EQ(line, "$$@@m.cpp(" + std::to_string(t) + ")$$@@4096$$@@thread " + std::to_string(t) +
                                    " line " + std::to_string(next++));
            }
        }
        EXPECT_EQ(next, 500) << "thread " << t;
    }
    debug_log_set_reader(nullptr, nullptr);
    debug_log_print("m.cpp", 9, 4096, "after");
    EXPECT_EQ(read.size(), 2000u);
}

}  // namespace

// While nobody listens the log call stops looking for a viewer on every line, yet a viewer
// opened in this process gets the very next line, and one that another process binds
// later is found within about a second.
TEST_F(LogTest, ViewerThatAppearsLaterIsFound) {
    debug_log_print("NewSDK/x.cpp", 1, 16, "nobody hears this");
    int fd = open_viewer(VS_DEBUG_VIEWER_NAME);
    debug_log_print("NewSDK/x.cpp", 2, 16, "first");
    EXPECT_EQ(receive(fd), "$$@@NewSDK/x.cpp(2)$$@@16$$@@first");
    viewers->close(fd);
    debug_log_print("NewSDK/x.cpp", 3, 16, "lost");

    // Bound by hand, as another process would, so the log call is not told: the socket file
    // the closed viewer left goes first.
    int outsider = viewers->adopt(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::string full = runtime.path() + "/" + viewers->name() + VS_DEBUG_VIEWER_NAME;
    memcpy(addr.sun_path, full.data(), full.size());
    ASSERT_EQ(unlink(addr.sun_path), 0);
    ASSERT_EQ(bind(outsider, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
    std::string line = "<none>";
    for (int i = 0; i < 30 && line == "<none>"; ++i) {
        debug_log_print("NewSDK/x.cpp", 4, 16, "again");
        line = receive(outsider, 100);
    }
    EXPECT_EQ(line, "$$@@NewSDK/x.cpp(4)$$@@16$$@@again");
}
