// One running copy per user and the restart: the lock is refused while a live copy holds
// it (however old its file), taken over from a killed copy and given up at once on
// release; a fresh copy starts with no arguments and inherits no descriptor.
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
#include "vs_restart.h"
#include "vs_single_instance.h"

namespace {

const char *const kKey = "VexSeachTool-666666";

// A private runtime folder for the test, as a login session provides one.
class RuntimeDir {
public:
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
    OtherCopy() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            SingleInstance lock(kKey);
            char result = lock.Acquire() == SingleInstance::ACQUIRED ? 'y' : 'n';
            (void)!write(ready[1], &result, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char result = 0;
        held_ = read(ready[0], &result, 1) == 1 && result == 'y';
        close(ready[0]);
    }
    ~OtherCopy() { Kill(); }
    bool held() const { return held_; }
    void Kill() {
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
        std::function<void(OtherCopy &, const QString &lockPath)> between;
        SingleInstance::Result expected;
    };
    const std::vector<Case> cases = {
        {"first copy running", [](OtherCopy &, const QString &) {}, SingleInstance::HELD_ELSEWHERE},
        {"first copy running for an hour",
         [](OtherCopy &, const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         },
         SingleInstance::HELD_ELSEWHERE},
        {"first copy killed", [](OtherCopy &other, const QString &) { other.Kill(); }, SingleInstance::ACQUIRED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeDir runtime;
        OtherCopy other;
        ASSERT_TRUE(other.held());
        SingleInstance second(kKey);
        EXPECT_EQ(second.LockPath(), runtime.path() + "/" + kKey + ".lock");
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
        OtherCopy refused;
        EXPECT_FALSE(refused.held());
    }
    first.Release();
    EXPECT_FALSE(first.Held());
    OtherCopy next;
    EXPECT_TRUE(next.held());
}

TEST(RestartTest, EveryOpenDescriptorBecomesCloseOnExec) {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    const int file = open("/proc/self/status", O_RDONLY);
    const int kept = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    ASSERT_GE(file, 0);
    EXPECT_GE(MarkDescriptorsCloseOnExec(), 2);
    for (int fd : {sock, file, kept})
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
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
    ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    qputenv("VS_REPORT", report.toLocal8Bit());
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);  // as a search socket opened without the flag
    ASSERT_GE(sock, 0);

    ASSERT_TRUE(StartFreshCopy(script));
    ASSERT_TRUE(vs::test::wait_until([&] { return QFileInfo::exists(report); }));
    QFile in(report);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString listing = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(listing.startsWith("args=0\n")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("socket:")) << listing.toStdString();
    close(sock);
}

}  // namespace
