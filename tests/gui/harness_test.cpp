// The harness itself: the scripted SDK fake, the queued recorder, the popup driver and the
// link recorder, so the program's tests can rely on them.
#include <QDesktopServices>
#include <QMenu>
#include <QtTest>

#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "recorders.h"

using namespace vs::test;

namespace {

// Emits from a thread of its own.
class Worker : public QObject {
    Q_OBJECT

signals:
    void SendLine(const QString &line, int number);
};

// The result callback of a search: hands each result to the GUI thread.
struct SearchSeen {
    QStringList ids;
    QSet<QThread *> threads;
    static void OnResult(const tSearchResult *result, void *user) {
        auto *self = static_cast<SearchSeen *>(user);
        const QString id = QString::fromUtf8(result->searchType == SEARCH_TYPE_NVR ? result->nvr.sDevId
                                                                                   : result->ipc.sDevId);
        QThread *from = QThread::currentThread();
        PostToGuiThread([self, id, from] {
            self->ids << id;
            self->threads << from;
        });
    }
};

}  // namespace

class HarnessTest : public QObject {
    Q_OBJECT

private slots:
    void queuedRecorderTakesSignalsFromOtherThreads();
    void fakeVxpAnswersAsScripted_data();
    void fakeVxpAnswersAsScripted();
    void fakeSearchDeliversFromItsOwnThread();
    void fakeNvrLoginAndCommands();
    void popupDriverPicksAMenuEntry();
    void urlRecorderTakesOpenedLinks();
    void formsFontsAreDrawnWithCjkFonts_data();
    void formsFontsAreDrawnWithCjkFonts();
};

void HarnessTest::queuedRecorderTakesSignalsFromOtherThreads() {
    QThread thread;
    Worker worker;
    QueuedRecorder recorder(&worker, &Worker::SendLine);
    worker.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &worker, [&worker] { emit worker.SendLine("from the worker", 7); }, Qt::QueuedConnection);
    QTRY_COMPARE(recorder.count(), 1);
    QCOMPARE(recorder.arguments(0), QVariantList({QString("from the worker"), 7}));
    QCOMPARE(recorder.at(0).sender, &thread);
    thread.quit();
    thread.wait();
}

void HarnessTest::fakeVxpAnswersAsScripted_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    QTest::newRow("exact command") << "C1" << "sysctrl -act list" << 1 << "[Success]uptime=5;";
    QTest::newRow("longest prefix") << "C1" << "ethcfg -act set -ethdhcp 1" << 255 << "[Error]";
    QTest::newRow("any command of the device") << "C1" << "audiocfg -act list" << 254 << "";
    QTest::newRow("refusing socket") << "C2" << "sysctrl -act list" << -4 << "";
    QTest::newRow("unknown device") << "C9" << "sysctrl -act list" << 0 << "";
    QTest::newRow("reply cut to the room") << "C3" << "devinfo -act list" << 1 << "[Success]abcdefghi";
}

void HarnessTest::fakeVxpAnswersAsScripted() {
    QFETCH(QString, id);
    QFETCH(QString, command);
    QFETCH(int, result);
    QFETCH(QString, reply);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "sysctrl -act list", {"[Success]uptime=5;", 1});
    sdk.ScriptVxp("C1", "ethcfg -act", {"[Success]", 1});
    sdk.ScriptVxp("C1", "ethcfg -act set", {"[Error]", 255});
    sdk.ScriptVxp("C1", "", {"", 254});
    sdk.ScriptVxp("C2", "", {"", -4});
    sdk.ScriptVxp("C3", "", {"[Success]abcdefghijklmnop", 1});
    QString text = "stale";
    QCOMPARE(sdk.SendVxpCommand(id, "10.0.0.2", command, &text, 19), result);
    QCOMPARE(text, reply);
    const QVector<FakeSdkCall> calls = sdk.Calls("SendVxpCommand");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].deviceId, id);
    QCOMPARE(calls[0].detail, command);
    QVERIFY(calls[0].thread == std::this_thread::get_id());
}

void HarnessTest::fakeSearchDeliversFromItsOwnThread() {
    FakeDeviceSdk sdk;
    sdk.ScriptSearch(SEARCH_TYPE_IPC, {FakeCameraResult("C1", "10.0.0.2"), FakeCameraResult("C2", "10.0.0.3")});
    sdk.ScriptSearch(SEARCH_TYPE_NVR, {FakeNvrResult("N1", "10.0.0.9")});
    SearchSeen seen;
    SdkSearch *search = sdk.SearchCreate();
    const tSearchCallback callback{&SearchSeen::OnResult, nullptr, &seen};
    QCOMPARE(sdk.SearchStart(search, SEARCH_TYPE_IPC, callback), 1);
    QCOMPARE(sdk.SearchStart(search, SEARCH_TYPE_NVR, callback), 1);
    QCOMPARE(sdk.SearchStart(search, SEARCH_TYPE_CLOUD, callback), 0);
    QTRY_COMPARE(seen.ids.size(), 3);
    QCOMPARE(QSet<QString>(seen.ids.begin(), seen.ids.end()), QSet<QString>({"C1", "C2", "N1"}));
    QVERIFY(!seen.threads.contains(QThread::currentThread()));
    QCOMPARE(sdk.SearchRelease(search), 1);
    QCOMPARE(sdk.LiveSearches(), 0);
}

void HarnessTest::fakeNvrLoginAndCommands() {
    FakeDeviceSdk sdk;
    sdk.ScriptLogin("N2", DEVICE_STATE_FAILED);
    QByteArray p2p(136, '\0');
    p2p[4] = 1;
    p2p.replace(8, 9, "P2P-00042");
    sdk.ScriptNvrConfig("N1", 97, {0, p2p});
    sdk.ScriptNvrConfig("N1", 203, {0, {}});

    tDevLoginInfo info{};
    info.devType = DEV_TYPE_NVR;
    qstrcpy(info.devId, "N1");
    SdkDevice *nvr = sdk.Login(info);
    qstrcpy(info.devId, "N2");
    SdkDevice *refused = sdk.Login(info);
    QCOMPARE(sdk.GetState(nvr), int(DEVICE_STATE_ONLINE));
    QCOMPARE(sdk.GetState(refused), int(DEVICE_STATE_FAILED));
    QCOMPARE(sdk.GetState(nullptr), int(DEVICE_STATE_NONE));

    QByteArray out(136, 'x');
    QCOMPARE(sdk.NvrConfigGet(nvr, 97, {}, &out), 0);
    QCOMPARE(out, p2p);
    QCOMPARE(sdk.NvrConfigGet(refused, 97, {}, &out), -1);
    const int reboot = 1;
    QCOMPARE(sdk.NvrConfigSet(nvr, 203, QByteArray(reinterpret_cast<const char *>(&reboot), 4)), 0);
    QCOMPARE(sdk.NvrConfigSet(nvr, 201, {}), -1);  // not scripted
    QCOMPARE(sdk.Calls("NvrConfigSet")[0].detail, QString("203 01000000"));

    QCOMPARE(sdk.LiveDevices(), 2);
    sdk.Logout(nvr);
    sdk.Logout(refused);
    QCOMPARE(sdk.LiveDevices(), 0);
}

void HarnessTest::popupDriverPicksAMenuEntry() {
    QMenu menu;
    menu.addAction("Reboot");
    QAction *reset = menu.addAction("Factory reset");
    WhenPopup([](QWidget *popup) {
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QCOMPARE(menu.exec(QPoint(300, 300)), reset);
}

void HarnessTest::urlRecorderTakesOpenedLinks() {
    UrlRecorder links;
    QVERIFY(QDesktopServices::openUrl(QUrl("http://192.168.1.20")));
    QCOMPARE(links.urls(), QList<QUrl>({QUrl("http://192.168.1.20")}));
}

void HarnessTest::formsFontsAreDrawnWithCjkFonts_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("SimSun") << "SimSun";
    QTest::newRow("Source Han Sans CN Bold") << "Source Han Sans CN Bold";
}

// The forms name Windows fonts; the test font configuration must give them a face that has
// the Chinese texts, or every screenshot in Chinese shows empty boxes.
void HarnessTest::formsFontsAreDrawnWithCjkFonts() {
    QFETCH(QString, family);
    const QFontInfo info(QFont(family, 12));
    QCOMPARE(info.family(), QString("Noto Sans CJK SC"));
    QVERIFY(QFontMetrics(QFont(family, 12)).inFont(QChar(0x63D0)));  // 提
}

QTEST_MAIN(HarnessTest)
#include "harness_test.moc"
