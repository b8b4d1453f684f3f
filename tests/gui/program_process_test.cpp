// The program as a process on the test's display: one copy per user (a second exits 0
// without mapping a window; a killed copy's lock is taken over; a runtime folder another
// user made or holds is passed over for one of the user's own; where no folder can hold
// the lock, a message says why), the restart after a language change (a new process of
// the same binary, no arguments, none of the old sockets, the new language), English when
// the translation is missing, and the crash report of a crash (in the user's own folder
// where the working directory takes none or holds what another user planted, as the log
// said beforehand), and no OpenGL loaded that the program does not use unless the user
// names an integration.
// The program runs in the pc namespace of a test LAN of its own, so its automatic search
// goes to that LAN and nowhere else.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "lan_capture.h"
#include "lan_fixture.h"
#include "other_user.h"
#include "scoped_env.h"
#include "screenshots.h"
#include "test_lan.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

// Skips a test function that needs a second user of the machine where there is none.
#define VS_GUI_REQUIRE_OTHER_USER()                                                                \
    do {                                                                                           \
        std::string vs_other_user_why_;                                                            \
        if (!::vs::test::other_user_available(&vs_other_user_why_))                                \
            QSKIP(qPrintable(QString::fromStdString("needs a second user: " + vs_other_user_why_))); \
    } while (0)

namespace {

// A folder every user may write, as /tmp is.
std::unique_ptr<QTemporaryDir> SharedFolder() {
    auto dir = std::make_unique<QTemporaryDir>();
    chmod(qPrintable(dir->path()), 01777);
    return dir;
}

QString HostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host);
}

// The names the reports of the coming two minutes take.
QStringList ComingReportNames() {
    QStringList names;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s <= 120; ++s)
        names << now.addSecs(s).toString("yyyy_MM_dd_hh_mm_ss") + ".dmp";
    return names;
}

// Output of a command (xdotool), trimmed.
QString Run(const QString &program, const QStringList &args, int timeoutMs = kEventLimitMs) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first visible window of pid, waiting for it; "" when none shows within the event limit.
QString WaitWindowOf(pid_t pid) {
    return Run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)}).section('\n', 0, 0);
}

// The OpenGL pieces a process has mapped: Qt's GL integration plugins and the drivers they
// load. The dispatch stubs libGL.so.1, libGLX.so.0 and libGLdispatch.so.0 are Qt Gui's own
// link-time libraries in every Qt program and carry no driver: they are not counted.
QStringList OpenGlMappedBy(pid_t pid) {
    static const QRegularExpression openGl(
        R"(/(xcbglintegrations/[^/]+|[^/]+_dri\.so|libGLX_[^/]+|libEGL[^/]*|libgallium[^/]*|libglapi[^/]*)$)");
    QFile maps(QString("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {"unreadable: " + maps.fileName()};
    QStringList mapped;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        if (path >= 0 && openGl.match(QString::fromLocal8Bit(line.mid(path))).hasMatch())
            mapped << QString::fromLocal8Bit(line.mid(path));
    }
    mapped.removeDuplicates();
    return mapped;
}

// The main window opens at 1536 px or wider; a message box is far smaller.
bool IsMainWindow(const QString &window) {
    const QString shell = Run("xdotool", {"getwindowgeometry", "--shell", window});
    const QRegularExpressionMatch width = QRegularExpression("WIDTH=(\\d+)").match(shell);
    return width.hasMatch() && width.captured(1).toInt() >= 1000;
}

QStringList VisibleWindowsOf(pid_t pid) {
    return Run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
}

// The socket inodes a process holds ("socket:[123]").
QSet<QString> SocketsOf(pid_t pid) {
    QSet<QString> sockets;
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.isEmpty()) {
            char link[128] = {};
            if (readlink(qPrintable(fds.filePath(fd)), link, sizeof link - 1) > 0 && QString(link).startsWith("socket:"))
                sockets.insert(link);
        } else if (target.contains("socket:")) {
            sockets.insert(target.section('/', -1));
        }
    }
    return sockets;
}

// Counts the windows mapped on the display while it lives.
class MapWatcher {
public:
    MapWatcher() {
        conn_ = xcb_connect(nullptr, nullptr);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, screen->root, XCB_CW_EVENT_MASK, &mask);
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    ~MapWatcher() { xcb_disconnect(conn_); }
    // Maps announced so far: a round trip first, so every map the server made before this
    // call has been delivered.
    int Maps() {
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                ++maps_;
            free(event);
        }
        return maps_;
    }

private:
    xcb_connection_t *conn_;
    int maps_ = 0;
};

}  // namespace

class ProgramProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The restarted copy is detached from its parent; it comes to this process instead
        // of to init, so the test can find and end it.
        QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        lan_ = std::make_unique<TestLan>();
        lan_->add_adapter("eth0", std::string(GuiLan::kPcAddress) + "/24", "02:00:00:00:01:05", "lan0",
                          {"192.168.1.254/24"});
        pcNet_ = open(qPrintable("/var/run/netns/" + QString::fromStdString(lan_->pc.name())), O_RDONLY | O_CLOEXEC);
        QVERIFY(pcNet_ >= 0);
        runtime_ = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(runtime_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_ = std::make_unique<ScopedEnv>();
        env_->set("XDG_RUNTIME_DIR", runtime_->path().toStdString());
        env_->set("VEXSEACHTOOL_CRASH", nullptr);
        env_->set("VS_LOG_STDERR", nullptr);
        // The user's own folders (crash reports, the lock's fallback) lie in the test's.
        own_ = std::make_unique<QTemporaryDir>();
        env_->set("XDG_STATE_HOME", (own_->path() + "/state").toStdString());
        env_->set("XDG_CACHE_HOME", (own_->path() + "/cache").toStdString());
        resources_ = std::make_unique<TestResources>();
        work_ = std::make_unique<QTemporaryDir>();
    }

    void cleanup() {
        for (pid_t pid : started_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        started_.clear();
        resources_.reset();
        env_.reset();
        if (pcNet_ >= 0)
            close(pcNet_);
        pcNet_ = -1;
        lan_.reset();
    }

    // The search the program starts by itself goes out on the test's LAN, from the PC's
    // address, as multicast and as broadcast.
    void automaticSearchGoesToTheTestsLan() {
        LanCapture capture(lan_->lan, "lan0", "udp dst port 8002");
        QVERIFY2(capture.capturing(), qPrintable(capture.error()));
        QVERIFY(capture.prime([&] { lan_->pc.run([] { SendUdpProbe("192.168.1.254", 8002, "probe"); }); }, "probe"));
        const pid_t pid = Start();
        QVERIFY(!WaitWindowOf(pid).isEmpty());
        const auto searched = [](const QVector<CapturedDatagram> &seen, const char *dst) {
            for (const CapturedDatagram &d : seen)
                if (d.dst == dst && d.payload.startsWith("SEARCH *HDS/1.0 LOCALIP=192.168.1.5#"))
                    return true;
            return false;
        };
        QVERIFY(capture.waitFor([&](const QVector<CapturedDatagram> &seen) {
            return searched(seen, "230.230.230.230") && searched(seen, "255.255.255.255");
        }));
        for (const CapturedDatagram &d : capture.stop())
            QCOMPARE(d.src, QString(GuiLan::kPcAddress));
    }

    void secondCopyEndsAtOnceWithoutAWindow() {
        const pid_t first = Start();
        QVERIFY(!WaitWindowOf(first).isEmpty());
        VerifySecondCopyEndsAtOnce(first);
    }

    // A runtime folder that is not the user's alone is passed over: the program starts with
    // its lock in a folder of the user's own, makes nothing in the other user's folder, and
    // a second copy still ends at once.
    void runtimeFolderOfAnotherUserIsPassedOver_data() {
        QTest::addColumn<bool>("unset");
        QTest::newRow("XDG_RUNTIME_DIR unset, its usual fallback made by another user") << true;
        QTest::newRow("XDG_RUNTIME_DIR of another user's") << false;
    }

    void runtimeFolderOfAnotherUserIsPassedOver() {
        VS_GUI_REQUIRE_OTHER_USER();
        QFETCH(bool, unset);
        const auto shared = SharedFolder();
        const QString planted = shared->path() + (unset ? "/runtime-root" : "/theirs");
        QCOMPARE(run_as_other_user([&] { return mkdir(qPrintable(planted), 0700); }), 0);
        if (unset) {
            env_->set("XDG_RUNTIME_DIR", nullptr);
            env_->set("TMPDIR", shared->path().toStdString());
        } else {
            env_->set("XDG_RUNTIME_DIR", planted.toStdString());
        }
        const pid_t first = Start();
        const QString window = WaitWindowOf(first);
        QVERIFY2(!window.isEmpty() && IsMainWindow(window), "the program did not start");
        QVERIFY(QFileInfo::exists(own_->path() + "/cache/vexseachtool/runtime-" + HostName() +
                                  "/VexSeachTool-666666.lock"));
        QVERIFY(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        VerifySecondCopyEndsAtOnce(first);
    }

    // Where no folder of the user's can hold the lock, the program says why and ends with
    // a failure once the user closes the message; no main window comes.
    void noFolderForTheLockSaysWhy() {
        VS_GUI_REQUIRE_OTHER_USER();
        const auto shared = SharedFolder();
        const QString theirs = shared->path() + "/theirs";
        QCOMPARE(run_as_other_user([&] { return mkdir(qPrintable(theirs), 0755); }), 0);
        env_->set("XDG_RUNTIME_DIR", nullptr);
        env_->set("XDG_CACHE_HOME", theirs.toStdString());
        MapWatcher watcher;
        const int mapsBefore = watcher.Maps();
        const pid_t pid = Start();
        const QString message = WaitWindowOf(pid);
        QVERIFY2(!message.isEmpty(), "the program ended without a word");
        QCOMPARE(Run("xdotool", {"getwindowname", message}), QString("VexSeachTool"));
        SaveForeignWindow(message.toULong(), "gui", "program_lock_failure");
        QVERIFY2(!IsMainWindow(message), "the main window came instead of the message");
        Run("xdotool", {"windowfocus", "--sync", message});
        Run("xdotool", {"key", "--clearmodifiers", "Return"});
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        started_.removeAll(pid);
        QVERIFY2(WIFEXITED(status), qPrintable(QString("status %1").arg(status)));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(watcher.Maps(), mapsBefore + 1);
    }

    void killedCopyLeavesALockTheNextTakesOver() {
        const pid_t first = Start();
        QVERIFY(!WaitWindowOf(first).isEmpty());
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        started_.removeAll(first);
        const pid_t next = Start();
        QVERIFY2(!WaitWindowOf(next).isEmpty(), "the copy started after the kill shows no window");
    }

    // Choosing Chinese and confirming ends the old process and leaves a new one of the
    // same binary, started without arguments, holding none of the old sockets, in Chinese.
    void languageChangeRestartsTheProgram() {
        const pid_t first = Start();
        const QString window = WaitWindowOf(first);
        QVERIFY(!window.isEmpty());
        QCOMPARE(Run("xdotool", {"getwindowname", window}), QString("VexSeachTool"));
        const QSet<QString> oldSockets = SocketsOf(first);

        // The wheel over the language combo (right end of the title bar, restored window at
        // 1536 px) moves it from English to Chinese; Return confirms the question.
        Run("xdotool", {"mousemove", "--window", window, "1187", "30", "click", "4"});
        QString question;
        VS_TRY_VERIFY(!(question = NewWindowOf(first, window)).isEmpty());
        Run("xdotool", {"windowfocus", question});
        Run("xdotool", {"key", "--clearmodifiers", "Return"});

        int status = 0;
        QCOMPARE(waitpid(first, &status, 0), first);
        started_.removeAll(first);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        QString restarted;
        VS_TRY_VERIFY(!(restarted = Run("xdotool", {"search", "--onlyvisible", "--name", "."})).isEmpty());
        const pid_t next = Run("xdotool", {"getwindowpid", restarted.section('\n', 0, 0)}).toInt();
        QVERIFY(next > 0 && next != first);
        started_.append(next);
        QCOMPARE(QFileInfo(QString("/proc/%1/exe").arg(next)).symLinkTarget(), QFileInfo(VS_PROGRAM).canonicalFilePath());
        QFile cmdline(QString("/proc/%1/cmdline").arg(next));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QCOMPARE(cmdline.readAll().count('\0'), 1);  // the program's name alone
        QVERIFY((SocketsOf(next) & oldSockets).isEmpty());
        QCOMPARE(Run("xdotool", {"getwindowname", restarted.section('\n', 0, 0)}), QString::fromUtf8("搜索工具"));
        QCOMPARE(QSettings(resources_->iniPath(), QSettings::IniFormat).value("VSearchTool/BASIC_LANGUAGE").toString(),
                 QString("0"));
    }

    void missingTranslationGivesEnglish() {
        QSettings(resources_->iniPath(), QSettings::IniFormat).setValue("VSearchTool/BASIC_LANGUAGE", "0");
        QVERIFY(QFile::remove(resources_->dir() + "/Language/vexseachtool_zh.qm"));
        const pid_t pid = Start();
        const QString window = WaitWindowOf(pid);
        QVERIFY(!window.isEmpty());
        QCOMPARE(Run("xdotool", {"getwindowname", window}), QString("VexSeachTool"));
    }

    // The program draws nothing with OpenGL: Qt starts without its GL integration, so once
    // the window shows neither the integration nor a driver is mapped. An integration the
    // user's environment names is still the one Qt loads.
    void openGlLoadsOnlyWhenTheUserNamesIt_data() {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QStringList>("integrations");
        QTest::newRow("none named") << QByteArray() << QStringList();
        QTest::newRow("xcb_glx named") << QByteArray("xcb_glx") << QStringList{"libqxcb-glx-integration.so"};
    }

    void openGlLoadsOnlyWhenTheUserNamesIt() {
        QFETCH(QByteArray, named);
        QFETCH(QStringList, integrations);
        const pid_t pid = Start(QString(), false, named);
        QVERIFY(!WaitWindowOf(pid).isEmpty());
        const QStringList mapped = OpenGlMappedBy(pid);
        QStringList integrationsMapped;
        for (const QString &path : mapped)
            if (path.contains("/xcbglintegrations/"))
                integrationsMapped << path.section('/', -1);
        const QByteArray seen = "mapped: " + mapped.join(' ').toLocal8Bit();
        QVERIFY2(integrationsMapped == integrations, seen.constData());
        // The driver that a named integration loads is the machine's own matter.
        QVERIFY2(!named.isEmpty() || mapped.isEmpty(), seen.constData());
    }

    void crashLeavesAReportAndDiesBySegv_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable working directory") << false;
        QTest::newRow("read-only working directory") << true;
    }

    void crashLeavesAReportAndDiesBySegv() {
        QFETCH(bool, readOnly);
        qputenv("VEXSEACHTOOL_CRASH", "segv");
        const pid_t pid = Start(work_->path(), readOnly);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        started_.removeAll(pid);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString("status %1").arg(status)));
        QCOMPARE(WTERMSIG(status), SIGSEGV);
        // A working directory that takes no report leaves it to the user's own folder.
        if (readOnly)
            QVERIFY(!QFileInfo::exists(work_->path() + "/dmp"));
        const QString folder = readOnly ? OwnReportFolder() : work_->path() + "/dmp";
        const QStringList reports = QDir(folder).entryList(QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(QRegularExpression(R"(^\d{4}(_\d\d){5}\.dmp$)").match(reports[0]).hasMatch());
        QFile report(folder + "/" + reports[0]);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        QVERIFY(text.contains("signal: 11 SIGSEGV\n"));
        QVERIFY(text.contains("program: " + QFileInfo(VS_PROGRAM).canonicalFilePath().toUtf8()));
        QVERIFY(text.contains("libQt5Core"));
    }

    // The working directory is shared with other users, and another user made "dmp" there
    // with links at the names of the coming reports, pointing at files of the user's: the
    // crash replaces none of them, and the report is where the log said it would go.
    void crashWithAPlantedReportFolderLeavesFilesWhole() {
        VS_GUI_REQUIRE_OTHER_USER();
        const auto shared = SharedFolder();
        QTemporaryDir victim;
        const QStringList names = ComingReportNames();
        for (const QString &name : names) {
            QFile file(victim.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a file of the user's\n");
        }
        const QString dmp = shared->path() + "/dmp";
        QCOMPARE(run_as_other_user([&] {
                     int failed = mkdir(qPrintable(dmp), 0755);
                     for (const QString &name : names)
                         failed |= symlink(qPrintable(victim.path() + "/" + name), qPrintable(dmp + "/" + name));
                     return failed;
                 }),
                 0);
        env_->set("VEXSEACHTOOL_CRASH", "segv");
        env_->set("VS_LOG_STDERR", "1");
        const QString log = work_->path() + "/stderr.log";
        const pid_t pid = Start(shared->path(), false, QByteArray(), log);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        started_.removeAll(pid);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV, qPrintable(QString("status %1").arg(status)));

        for (const QString &name : names) {
            QFile file(victim.path() + "/" + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == "a file of the user's\n", qPrintable(name + " was replaced"));
        }
        QCOMPARE(QDir(victim.path()).entryList(QDir::Files).size(), names.size());
        QFile err(log);
        QVERIFY(err.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch said =
            QRegularExpression("crash reports go to (.*)\n").match(QString::fromLocal8Bit(err.readAll()));
        QVERIFY2(said.hasMatch(), "the log does not say where crash reports go");
        QCOMPARE(said.captured(1), OwnReportFolder());
        const QStringList reports = QDir(said.captured(1)).entryList(QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile report(said.captured(1) + "/" + reports[0]);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().contains("signal: 11 SIGSEGV\n"));
    }

private:
    QString OwnReportFolder() const { return own_->path() + "/state/vexseachtool/dmp"; }

    // A second copy started beside first ends at once with 0, mapping no window.
    void VerifySecondCopyEndsAtOnce(pid_t first) {
        MapWatcher watcher;
        const int mapsBefore = watcher.Maps();
        const pid_t second = Start();
        int status = 0;
        QCOMPARE(waitpid(second, &status, 0), second);
        started_.removeAll(second);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(watcher.Maps(), mapsBefore);
        QCOMPARE(kill(first, 0), 0);
    }

    // Starts the program with its working directory in dir ("" for this test's), made
    // read-only for it (root included) when asked, in this test's environment with the
    // OpenGL integration the user names ("" for none named; the one this test program's
    // start chose for itself is not handed on), its standard error going to errPath when
    // one is given.
    pid_t Start(const QString &dir = QString(), bool readOnly = false, const QByteArray &glIntegration = QByteArray(),
                const QString &errPath = QString()) {
        const QByteArray errFile = errPath.toLocal8Bit();
        const QByteArray cwd = (dir.isEmpty() ? QDir::currentPath() : dir).toLocal8Bit();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_XCB_GL_INTEGRATION");
        if (!glIntegration.isEmpty())
            environment.insert("QT_XCB_GL_INTEGRATION", glIntegration);
        QByteArrayList entries;
        for (const QString &entry : environment.toStringList())
            entries << entry.toLocal8Bit();
        std::vector<char *> envp;
        for (QByteArray &entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (setns(pcNet_, CLONE_NEWNET) != 0)
                _exit(89);
            if (readOnly && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             mount(cwd.constData(), cwd.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                             mount(nullptr, cwd.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
                _exit(90);
            if (chdir(cwd.constData()) != 0)
                _exit(91);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            if (!errFile.isEmpty())
                dup2(open(errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            execle(VS_PROGRAM, VS_PROGRAM, static_cast<char *>(nullptr), envp.data());
            _exit(92);
        }
        started_.append(pid);
        return pid;
    }

    // A visible window of pid other than known, or "".
    static QString NewWindowOf(pid_t pid, const QString &known) {
        for (const QString &w : VisibleWindowsOf(pid))
            if (w != known)
                return w;
        return QString();
    }

    std::unique_ptr<TestLan> lan_;
    int pcNet_ = -1;  // the pc namespace, which every copy of the program is started in
    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<QTemporaryDir> own_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<QTemporaryDir> work_;
    QList<pid_t> started_;
};

QTEST_MAIN(ProgramProcessTest)
#include "program_process_test.moc"
