// One running copy per user and the restart: the lock is refused while a live copy holds
// it (however old its file), taken over from a killed copy and given up at once on
// release; a runtime folder that is not the user's alone is passed over for one of the
// user's own, and where none can be had the lock is unavailable and says why; a fresh
// copy starts with no arguments and inherits no descriptor.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "event_limit.h"
#include "other_user.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "vs_restart.h"
#include "vs_single_instance.h"

namespace {

// Checks the lock with real processes and real folders, and the restart with real descriptors and
// a shell script. The lock tests set the environment first and only then build a SingleInstance or
// fork an OtherCopy; the child inherits that environment and so arrives at the same lock path. The
// parent learns through a pipe whether the child got the lock, so no test depends on timing for
// that. Every copy shares the one key below, which also names the lock file.
const char *const kKey = "VexSeachTool-666666";

// A private runtime folder for the test, as a login session provides one.
class RuntimeDir {
public:
    // Keeps the previous value for the destructor and narrows the folder to its owner, since a
    // folder open to others would be passed over.
    RuntimeDir() {
        old_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    }
    ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", old_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// Another copy of the program: a child process that takes the lock and reports it, then
// holds it until killed.
class OtherCopy {
public:
    // Returns only once the child has reported or died, so held() is settled from then on. The
    // child builds its own SingleInstance after the fork, which makes the child the lock's holder
    // and not the test process.
    OtherCopy() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            SingleInstance lock(kKey);
            // Both a lock held elsewhere and an unavailable one report 'n'.
            char result = lock.Acquire() == SingleInstance::ACQUIRED ? 'y' : 'n';
            (void)!write(ready[1], &result, 1);
            // Keeps the lock object alive; the child never returns into the test code and ends
            // only by a signal.
            for (;;)
                pause();
        }
        // With the parent's write end closed, a child that dies without reporting gives end of
        // file, and held_ stays false instead of the read blocking.
        close(ready[1]);
        char result = 0;
        held_ = read(ready[0], &result, 1) == 1 && result == 'y';
        close(ready[0]);
    }
    ~OtherCopy() { Kill(); }
    bool held() const { return held_; }
    // SIGKILL lets no destructor run, so the lock is left behind as by a crash. The wait reaps the
    // child, since a zombie's pid would still look alive. Calling it again, as the destructor
    // does, has no effect.
    void Kill() {
        // Also covers a failed pipe or fork, where pid_ is -1: kill(-1) would signal every process
        // the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(SingleInstanceTest, SecondCopyIsRefusedWhileTheFirstLivesAndTakesOverAfterItDied) {
    struct Case {
        const char *name;
        // Runs while the other copy holds the lock and before the second one tries for it.
        std::function<void(OtherCopy &, const QString &lockPath)> between;
        SingleInstance::Result expected;
    };
    const std::vector<Case> cases = {
        {"first copy running", [](OtherCopy &, const QString &) {}, SingleInstance::HELD_ELSEWHERE},
        {"first copy running for an hour",
         [](OtherCopy &, const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Backdates the file by 3,600 seconds; age alone must not make a live copy's lock
             // count as stale.
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         },
         SingleInstance::HELD_ELSEWHERE},
        {"first copy killed", [](OtherCopy &other, const QString &) { other.Kill(); }, SingleInstance::ACQUIRED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the other copy, so the child is killed before its folder is removed.
        RuntimeDir runtime;
        OtherCopy other;
        ASSERT_TRUE(other.held());
        SingleInstance second(kKey);
        EXPECT_EQ(second.LockPath(), runtime.path() + "/" + kKey + ".lock");
        // The file already exists because the other copy made it; second has not tried yet.
        ASSERT_TRUE(QFileInfo::exists(second.LockPath()));
        c.between(other, second.LockPath());
        EXPECT_EQ(second.Acquire(), c.expected);
        EXPECT_EQ(second.Held(), c.expected == SingleInstance::ACQUIRED);
    }
}

TEST(SingleInstanceTest, ReleaseLetsTheNextCopyStartAtOnce) {
    RuntimeDir runtime;
    SingleInstance first(kKey);
    ASSERT_EQ(first.Acquire(), SingleInstance::ACQUIRED);
    {
        // Reports failure while first holds the lock, and is killed at the end of this block.
        OtherCopy refused;
        EXPECT_FALSE(refused.held());
    }
    first.Release();
    EXPECT_FALSE(first.Held());
    OtherCopy next;
    EXPECT_TRUE(next.held());
}

std::string HostName() {
    char host[256] = {};
    // Leaving out the last byte keeps the text terminated even if the name is cut short.
    gethostname(host, sizeof host - 1);
    return host;
}

// Folders of a machine the user shares with another: a folder everyone may write (as
// /tmp) and the user's home folder.
struct Shared {
    TempDir tmp{"vs-instance-tmp"};
    TempDir home{"vs-instance-home"};
    // The sticky bit lets everyone create entries but not remove those of others; chmod is used
    // because it ignores the umask.
    Shared() { chmod(tmp.path().c_str(), 01777); }
    // The lock in the user's own fallback folder.
    std::string FallbackLock() const {
        return home.path() + "/.cache/vexseachtool/runtime-" + HostName() + "/" + kKey + ".lock";
    }
};

TEST(SingleInstanceTest, ARuntimeFolderNotTheUsersAloneIsPassedOverAndTheLockStillHolds) {
    VS_REQUIRE_OTHER_USER();
    struct Case {
        const char *name;
        // Prepares the runtime folder and sets XDG_RUNTIME_DIR; returns the folder passed over.
        std::function<std::string(const Shared &, vs::test::ScopedEnv &)> prepare;
        PrivateDirFault refusedFault;
    };
    const std::vector<Case> cases = {
        {"unset; the usual fallback made by another user",
         [](const Shared &s, vs::test::ScopedEnv &env) {
             // With no runtime folder named, there is none to report as passed over: the case
             // expects an empty path and NONE, although the planted folder must not be used
             // either.
             env.set("XDG_RUNTIME_DIR", nullptr);
             env.set("TMPDIR", s.tmp.path());
             const std::string planted = s.tmp.path() + "/runtime-root";
             EXPECT_EQ(vs::test::run_as_other_user([&] { return mkdir(planted.c_str(), 0700); }), 0);
             return std::string();
         },
         PrivateDirFault::NONE},
        {"of another user's",
         [](const Shared &s, vs::test::ScopedEnv &env) {
             const std::string theirs = s.tmp.path() + "/theirs";
             // Mode 0700 is what a private folder needs, so the owner is the only thing wrong with
             // it.
             EXPECT_EQ(vs::test::run_as_other_user([&] { return mkdir(theirs.c_str(), 0700); }), 0);
             env.set("XDG_RUNTIME_DIR", theirs);
             return theirs;
         },
         PrivateDirFault::OTHER_OWNER},
        {"open to other users",
         [](const Shared &s, vs::test::ScopedEnv &env) {
             const std::string open = s.home.path() + "/open";
             mkdir(open.c_str(), 0700);
             // Set apart from mkdir so that the umask cannot take away the bits the case is about.
             chmod(open.c_str(), 0755);
             env.set("XDG_RUNTIME_DIR", open);
             return open;
         },
         PrivateDirFault::OPEN_TO_OTHERS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Shared shared;
        vs::test::ScopedEnv env;
        env.set("HOME", shared.home.path());
        // Cleared so that the fallback lies in .cache under the test's HOME, where FallbackLock()
        // expects it.
        env.set("XDG_CACHE_HOME", nullptr);
        const std::string refused = c.prepare(shared, env);

        SingleInstance first(kKey);
        EXPECT_EQ(first.Acquire(), SingleInstance::ACQUIRED);
        EXPECT_EQ(first.LockPath().toStdString(), shared.FallbackLock());
        EXPECT_EQ(first.Folder().refused, refused);
        EXPECT_EQ(first.Folder().refusedFault, c.refusedFault);
        {
            // The second copy makes the same folder choice on its own. If it landed elsewhere, it
            // would get a lock there and both would run.
            OtherCopy second;
            EXPECT_FALSE(second.held()) << "a second copy of the same user starts beside the first";
        }
        first.Release();
        // Success here shows that the refusal above came from the held lock and not from an
        // unusable folder.
        OtherCopy next;
        EXPECT_TRUE(next.held());
    }
}

TEST(SingleInstanceTest, WithoutAFolderOfTheUsersTheLockIsUnavailableAndSaysWhy) {
    VS_REQUIRE_OTHER_USER();
    struct Case {
        const char *name;
        std::function<void(const Shared &, vs::test::ScopedEnv &)> prepare;
        PrivateDirFault fault;
    };
    const std::vector<Case> cases = {
        {"home folder of another user's",
         [](const Shared &s, vs::test::ScopedEnv &env) {
             const std::string theirs = s.tmp.path() + "/theirs";
             // Others may enter this folder but not write to it, and its owner could swap whatever
             // lies inside; hence REPLACEABLE.
             EXPECT_EQ(vs::test::run_as_other_user([&] { return mkdir(theirs.c_str(), 0755); }), 0);
             env.set("HOME", theirs);
         },
         PrivateDirFault::REPLACEABLE},
        {"cache folder is a file",
         [](const Shared &s, vs::test::ScopedEnv &env) {
             const std::string file = s.home.path() + "/cache";
             // Leaves an empty file where a folder is needed, so nothing can be created beneath it
             // and the fault is MISSING.
             close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
             env.set("XDG_CACHE_HOME", file);
         },
         PrivateDirFault::MISSING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Shared shared;
        vs::test::ScopedEnv env;
        env.set("XDG_RUNTIME_DIR", nullptr);
        env.set("HOME", shared.home.path());
        env.set("XDG_CACHE_HOME", nullptr);
        // Runs after the defaults above, so a case can override HOME or XDG_CACHE_HOME.
        c.prepare(shared, env);
        SingleInstance lock(kKey);
        EXPECT_EQ(lock.Acquire(), SingleInstance::UNAVAILABLE);
        EXPECT_FALSE(lock.Held());
        // fault tells why no folder was usable at all, while refusedFault in the test before
        // describes one passed over on the way to a usable folder.
        EXPECT_EQ(lock.Folder().fault, c.fault);
    }
}

TEST(RestartTest, EveryOpenDescriptorBecomesCloseOnExec) {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    const int file = open("/proc/self/status", O_RDONLY);
    const int kept = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    ASSERT_GE(file, 0);
    // At least two, for sock and file; the test process may hold further unmarked descriptors.
    // kept has the flag from the start.
    EXPECT_GE(MarkDescriptorsCloseOnExec(), 2);
    for (int fd : {sock, file, kept})
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    // Zero on the second call shows that the result counts only newly marked descriptors.
    EXPECT_EQ(MarkDescriptorsCloseOnExec(), 0);
    for (int fd : {sock, file, kept})
        close(fd);
}

TEST(RestartTest, FreshCopyStartsWithoutArgumentsAndInheritsNoSocket) {
    QTemporaryDir dir;
    const QString script = dir.filePath("program.sh");
    const QString report = dir.filePath("report");
    {
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Lists its own descriptors and arguments, then renames the list into place so
        // the test never reads half of it.
        out.write("#!/bin/sh\n"
                  "{ echo \"args=$#\"; ls -l /proc/$$/fd; } > \"$VS_REPORT.tmp\"\n"
                  "mv \"$VS_REPORT.tmp\" \"$VS_REPORT\"\n");
    }
    // Comes after the block that closes the script, since the system refuses to execute a file
    // still open for writing.
    ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The path travels in the environment because the fresh copy must get no arguments.
    qputenv("VS_REPORT", report.toLocal8Bit());
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);  // as a search socket opened without the flag
    ASSERT_GE(sock, 0);

    ASSERT_TRUE(StartFreshCopy(script));
    ASSERT_TRUE(vs::test::wait_until([&] { return QFileInfo::exists(report); }));
    QFile in(report);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString listing = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(listing.startsWith("args=0\n")) << listing.toStdString();
    // ls shows an inherited socket as a link to "socket:[number]". sock stays open until after
    // this check, so it was there to be inherited when the copy started.
    EXPECT_FALSE(listing.contains("socket:")) << listing.toStdString();
    close(sock);
}

}  // namespace
