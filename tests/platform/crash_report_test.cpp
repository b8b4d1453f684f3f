// The crash report: each fatal signal (a real fault where one can be made) leaves one
// report named by the local time in "dmp" under the working directory, and the process
// still dies by its signal. Where the working directory takes no report, or holds what
// another user planted there, the report goes to the user's own folder, as the program was
// told beforehand; where no report can be written the process dies all the same.
#include <fenv.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "other_user.h"
#include "temp_dir.h"
#include "vs_crash_report.h"

namespace {

// --- ways to die -------------------------------------------------------------------------

void WriteToInaccessiblePage() {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

void ReadPastTheEndOfAMappedFile() {
    char path[] = "/tmp/crash_bus_XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);  // the file is empty
    (void)*static_cast<volatile char *>(page);
}

void DivideByZero() {
    feenableexcept(FE_DIVBYZERO);
    volatile double zero = 0.0;
    volatile double result = 1.0 / zero;
    (void)result;
}

void ExecuteAnIllegalInstruction() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("ud2");
#else
    raise(SIGILL);
#endif
}

// An exception that leaves a thread's function ends the program through std::terminate.
void ThrowOutOfAThread() {
    std::thread([] { throw std::runtime_error("the device table ran out of rows"); }).join();
}

void FaultOnAnotherThread() {
    std::thread worker(WriteToInaccessiblePage);
    worker.join();
}

// --- fixture ------------------------------------------------------------------------------

std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The report's clock: time() reads a coarse clock that may lag it by a tick, which at a
// second's turn reads as the second before.
time_t RealtimeNow() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string LocalStamp(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    char text[32];
    strftime(text, sizeof text, "%Y_%m_%d_%H_%M_%S", &tm);
    return text;
}

// Runs in the death test's child with dir as its working directory; the folder the report
// is to go to, as the program is told at start, is written to told (when not -1).
[[noreturn]] void CrashIn(const std::string &dir, const std::function<void()> &crash, int told = -1) {
    if (chdir(dir.c_str()) != 0 || vs_crash_report_install() != 0)
        _exit(3);
    char folder[4096];
    if (told >= 0 && vs_crash_report_folder(folder, sizeof folder) == 0)
        (void)!write(told, folder, strlen(folder));
    crash();
    _exit(4);  // the crash did not happen
}

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Forked children share the case table and the folder made for each case.
        GTEST_FLAG_SET(death_test_style, "fast");
        // A zone far from UTC, written out so no zone database is needed: a report named
        // in UTC shows up as a wrong name.
        setenv("TZ", "CST-8", 1);
        tzset();
        NewOwnFolder();
    }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    // The user's own folder for reports lies in a folder of the test's, not in a home; a
    // case that counts reports there starts with a fresh one.
    void NewOwnFolder() {
        state_ = std::make_unique<TempDir>("crash_state");
        setenv("XDG_STATE_HOME", state_->path().c_str(), 1);
    }
    std::string OwnFolder() const { return state_->path() + "/vexseachtool/dmp"; }

private:
    std::unique_ptr<TempDir> state_;
};

struct CrashCase {
    const char *name;
    std::function<void()> crash;
    int signal;
    const char *signalLine;
    const char *extra;  // a further line the report must hold
};

TEST_F(CrashReportTest, EachFatalSignalLeavesOneReportAndStillKills) {
    const std::vector<CrashCase> cases = {
        {"fault", WriteToInaccessiblePage, SIGSEGV, "signal: 11 SIGSEGV", "code: 2"},
        {"bus error", ReadPastTheEndOfAMappedFile, SIGBUS, "signal: 7 SIGBUS", "backtrace:"},
        {"division by zero", DivideByZero, SIGFPE, "signal: 8 SIGFPE", "code: 3"},
        {"illegal instruction", ExecuteAnIllegalInstruction, SIGILL, "signal: 4 SIGILL", "backtrace:"},
        {"abort", [] { abort(); }, SIGABRT, "signal: 6 SIGABRT", "sent by pid: "},
        {"uncaught exception", ThrowOutOfAThread, SIGABRT, "signal: 6 SIGABRT",
         "reason: uncaught exception: the device table ran out of rows"},
        {"fault on a worker thread", FaultOnAnotherThread, SIGSEGV, "signal: 11 SIGSEGV", "code: 2"},
    };
    for (const CrashCase &c : cases) {
        SCOPED_TRACE(c.name);
        NewOwnFolder();
        const TempDir folder("crash_report");
        const std::string &dir = folder.path();
        const std::string before = LocalStamp(RealtimeNow());
        EXPECT_EXIT(CrashIn(dir, c.crash), ::testing::KilledBySignal(c.signal), "");
        const std::string after = LocalStamp(RealtimeNow());

        const std::vector<std::string> reports = FilesIn(dir + "/dmp");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(FilesIn(OwnFolder()).empty());
        const std::string &file = reports[0];
        ASSERT_TRUE(std::regex_match(file, std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.dmp)"))) << file;
        const std::string stamp = file.substr(0, file.size() - 4);
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);

        const std::string report = ReadFile(dir + "/dmp/" + file);
        EXPECT_NE(report.find(std::string(c.signalLine) + "\n"), std::string::npos) << report.substr(0, 400);
        EXPECT_NE(report.find(c.extra), std::string::npos) << report.substr(0, 400);
#if defined(__x86_64__)
        EXPECT_TRUE(std::regex_search(report, std::regex("\n  rip 0x[0-9a-f]{16}\n")));
#endif
        // The backtrace names this program, and the copy of the maps lists it.
        const std::string backtrace = report.substr(report.find("backtrace:"));
        EXPECT_NE(backtrace.find("platform_crash_report_test"), std::string::npos);
        const std::string maps = report.substr(report.find("\nmaps:\n"));
        EXPECT_NE(maps.find("platform_crash_report_test"), std::string::npos);
        EXPECT_NE(maps.find("[stack]"), std::string::npos);
    }
}

// Makes dir read-only for everybody, root included: a read-only bind mount of it in a
// mount namespace of this process alone; a plain user gets the mode bits instead.
bool MakeReadOnly(const std::string &dir) {
    if (getuid() != 0)
        return chmod(dir.c_str(), 0555) == 0;
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Where the working directory takes no report, the report goes to the user's own folder;
// where neither takes one, the process dies by its signal all the same.
TEST_F(CrashReportTest, WithoutRoomInTheWorkingDirectoryTheReportGoesToTheUsersOwnFolder) {
    struct Case {
        const char *name;
        std::function<bool(const std::string &)> prepare;  // runs in the child
        bool ownFolder;  // a report in the user's own folder; otherwise none anywhere
    };
    const auto fileInTheWay = [](const std::string &dir) {
        return close(open((dir + "/dmp").c_str(), O_CREAT | O_WRONLY, 0644)) == 0;
    };
    const std::vector<Case> cases = {
        {"read-only working directory", MakeReadOnly, true},
        {"a file named dmp in the way", fileInTheWay, true},
        {"read-only working directory and no folder of the user's",
         [](const std::string &dir) { return setenv("XDG_STATE_HOME", "/proc/vs-none", 1) == 0 && MakeReadOnly(dir); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewOwnFolder();
        const TempDir folder("crash_report");
        const std::string &dir = folder.path();
        EXPECT_EXIT(
            {
                if (!c.prepare(dir))
                    _exit(5);
                CrashIn(dir, WriteToInaccessiblePage);
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        const std::vector<std::string> left = FilesIn(dir);
        EXPECT_TRUE(left.empty() || (left.size() == 1 && left[0] == "dmp" && FilesIn(dir + "/dmp").empty()));
        const std::vector<std::string> own = FilesIn(OwnFolder());
        ASSERT_EQ(own.size(), c.ownFolder ? 1u : 0u);
        if (c.ownFolder) {
            EXPECT_NE(ReadFile(OwnFolder() + "/" + own[0]).find("signal: 11 SIGSEGV\n"), std::string::npos);
        }
    }
}

// The working directory is shared with other users, as /tmp is. What a second user planted
// there before the crash (a dmp folder of theirs or one they may write, links at the names
// the coming reports take, a dmp that links into the user's files) neither receives the
// report nor makes it replace a file: every file of the user's stays whole, and the report
// is a new file where the program was told it would go.
TEST_F(CrashReportTest, PlantedFoldersAndLinksLeaveEveryFileWhole) {
    VS_REQUIRE_OTHER_USER();
    struct Where {
        std::string shared;  // the working directory, everyone may write it (sticky)
        std::string victim;  // a folder of the user's alone with files the links point at
        std::vector<std::string> names;  // the names of the reports of the coming minutes
    };
    struct Case {
        const char *name;
        std::function<void(const Where &)> plant;
        bool ownFolder;      // the report goes to the user's own folder; else to dmp
        const char *suffix;  // what follows the time in the report's name
    };
    const auto linkEveryName = [](const Where &w) {
        for (const std::string &name : w.names) {
            if (symlink((w.victim + "/" + name).c_str(), (w.shared + "/dmp/" + name).c_str()) != 0)
                return 1;
        }
        return 0;
    };
    const std::vector<Case> cases = {
        {"dmp of another user's with links at the coming names",
         [&](const Where &w) {
             const auto plant = [&] { return mkdir((w.shared + "/dmp").c_str(), 0755) | linkEveryName(w); };
             ASSERT_EQ(vs::test::run_as_other_user(plant), 0);
         },
         true, ".dmp"},
        {"dmp of the user's that others may write, links planted in it",
         [&](const Where &w) {
             ASSERT_EQ(mkdir((w.shared + "/dmp").c_str(), 0700), 0);
             ASSERT_EQ(chmod((w.shared + "/dmp").c_str(), 0777), 0);
             ASSERT_EQ(vs::test::run_as_other_user([&] { return linkEveryName(w); }), 0);
         },
         true, ".dmp"},
        {"dmp is another user's link into a folder of the user's",
         [&](const Where &w) {
             const auto plant = [&] { return symlink(w.victim.c_str(), (w.shared + "/dmp").c_str()); };
             ASSERT_EQ(vs::test::run_as_other_user(plant), 0);
         },
         true, ".dmp"},
        {"dmp of the user's own holding links at the coming names",
         [&](const Where &w) {
             ASSERT_EQ(mkdir((w.shared + "/dmp").c_str(), 0700), 0);
             ASSERT_EQ(linkEveryName(w), 0);
         },
         false, "-2.dmp"},
    };
    const std::string kept = "a file of the user's\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewOwnFolder();
        const TempDir shared("crash_shared"), victim("crash_victim");
        ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
        Where where{shared.path(), victim.path(), {}};
        const time_t now = RealtimeNow();
        for (time_t t = now - 1; t <= now + 120; ++t)
            where.names.push_back(LocalStamp(t) + ".dmp");
        for (const std::string &name : where.names) {
            std::ofstream(victim.path() + "/" + name) << kept;
            chmod((victim.path() + "/" + name).c_str(), 0600);
        }
        c.plant(where);

        int told[2];
        ASSERT_EQ(pipe(told), 0);
        EXPECT_EXIT(CrashIn(shared.path(), WriteToInaccessiblePage, told[1]), ::testing::KilledBySignal(SIGSEGV), "");
        close(told[1]);
        char folder[4096] = {};
        (void)!read(told[0], folder, sizeof folder - 1);
        close(told[0]);

        // Every file the links point at is whole, and none was added beside them.
        EXPECT_EQ(FilesIn(victim.path()).size(), where.names.size());
        for (const std::string &name : where.names)
            EXPECT_TRUE(ReadFile(victim.path() + "/" + name) == kept) << name << " was replaced";

        const std::string expected = c.ownFolder ? OwnFolder() : shared.path() + "/dmp";
        EXPECT_EQ(std::string(folder), expected);
        std::vector<std::string> reports;
        for (const std::string &name : FilesIn(expected)) {
            struct stat st;
            if (lstat((expected + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                reports.push_back(name);
        }
        EXPECT_EQ(reports.size(), 1u);
        if (reports.size() != 1)
            continue;
        EXPECT_TRUE(std::regex_match(reports[0], std::regex(std::string(R"(\d{4}(_\d\d){5})") + c.suffix)))
            << reports[0];
        struct stat st;
        ASSERT_EQ(stat((expected + "/" + reports[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(ReadFile(expected + "/" + reports[0]).find("signal: 11 SIGSEGV\n"), std::string::npos);
    }
}

}  // namespace
