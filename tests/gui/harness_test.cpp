// The harness itself: the scripted SDK fake, the queued recorder, the popup driver and the
// link recorder, so the program's tests can rely on them.
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>

#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "layout_check.h"
#include "recorders.h"
#include "try_checks.h"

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
    // Both fields are changed only in the closure posted to the GUI thread, and the test reads
    // them there too, so they need no lock.
    QStringList ids;
    QSet<QThread *> threads;
    static void OnResult(const tSearchResult *result, void *user) {
        auto *self = static_cast<SearchSeen *>(user);
        // The id is copied into a QString here because the closure runs later and must not depend
        // on the result pointer. A result that is not of the NVR type is read as a camera's.
        const QString id = QString::fromUtf8(result->searchType == SEARCH_TYPE_NVR ? result->nvr.sDevId
                                                                                   : result->ipc.sDevId);
        // The thread is taken before posting. Inside the closure it would be the GUI thread, and
        // the test's check that no result came from that thread would fail.
        QThread *from = QThread::currentThread();
        // The closure holds a bare pointer to the SearchSeen, so that object must outlive each
        // posted result. The test keeps to this by waiting for all three results before it leaves.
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
    void layoutCheckFindsWhatAPersonSees_data();
    void layoutCheckFindsWhatAPersonSees();
};

void HarnessTest::queuedRecorderTakesSignalsFromOtherThreads() {
    QThread thread;
    Worker worker;
    // The recorder is connected while the worker still lives in the test's thread and before that
    // thread's loop starts, so the one emission cannot be missed.
    QueuedRecorder recorder(&worker, &Worker::SendLine);
    worker.moveToThread(&thread);
    thread.start();
    // With the worker as context, the queued call runs in the thread the worker was moved to. If
    // the event loop is not up yet, the call waits in its queue.
    QMetaObject::invokeMethod(
        &worker, [&worker] { emit worker.SendLine("from the worker", 7); }, Qt::QueuedConnection);
    // The emission happens in another thread, so the count is waited for and not read once.
    VS_TRY_COMPARE(recorder.count(), 1);
    QCOMPARE(recorder.arguments(0), QVariantList({QString("from the worker"), 7}));
    // The recorded sender is the thread the signal was emitted from, not the Worker object.
    QCOMPARE(recorder.at(0).sender, &thread);
    // A QThread must have finished before it is destroyed, so the loop is told to end and then
    // waited for.
    thread.quit();
    thread.wait();
}

void HarnessTest::fakeVxpAnswersAsScripted_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    QTest::newRow("exact command") << "C1" << "sysctrl -act list" << 1 << "[Success]uptime=5;";
    // The command begins with both "ethcfg -act" and "ethcfg -act set". The longer script must
    // win, giving 255 and not 1.
    QTest::newRow("longest prefix") << "C1" << "ethcfg -act set -ethdhcp 1" << 255 << "[Error]";
    // No longer script of C1 fits this command, so the one with the empty prefix answers with 254.
    QTest::newRow("any command of the device") << "C1" << "audiocfg -act list" << 254 << "";
    QTest::newRow("refusing socket") << "C2" << "sysctrl -act list" << -4 << "";
    // C9 has no script at all: the result is 0 and the reply is emptied.
    QTest::newRow("unknown device") << "C9" << "sysctrl -act list" << 0 << "";
    // The room is 19 and the reply keeps 18 characters: the 9 of "[Success]" and the letters a to
    // i. The 18 characters of the first row's reply just fit.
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
    // The text starts out filled, so the rows that expect an empty reply also prove that the fake
    // clears what was there.
    QString text = "stale";
    QCOMPARE(sdk.SendVxpCommand(id, "10.0.0.2", command, &text, 19), result);
    QCOMPARE(text, reply);
    const QVector<FakeSdkCall> calls = sdk.Calls("SendVxpCommand");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].deviceId, id);
    QCOMPARE(calls[0].detail, command);
    // The fake answers in the caller's thread, unlike a search, whose results come from another
    // one.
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
    // No cloud search was scripted, so the start is refused with 0 and adds no result to the three
    // expected below.
    QCOMPARE(sdk.SearchStart(search, SEARCH_TYPE_CLOUD, callback), 0);
    VS_TRY_COMPARE(seen.ids.size(), 3);
    // Compared as sets, because the results of the two searches may arrive in either order.
    QCOMPARE(QSet<QString>(seen.ids.begin(), seen.ids.end()), QSet<QString>({"C1", "C2", "N1"}));
    QVERIFY(!seen.threads.contains(QThread::currentThread()));
    QCOMPARE(sdk.SearchRelease(search), 1);
    QCOMPARE(sdk.LiveSearches(), 0);
}

void HarnessTest::fakeNvrLoginAndCommands() {
    FakeDeviceSdk sdk;
    // Only N2 needs a login script: a device without one, such as N1, comes online.
    sdk.ScriptLogin("N2", DEVICE_STATE_FAILED);
    QByteArray p2p(136, '\0');
    p2p[4] = 1;
    // Nine bytes are replaced by nine, so the block stays 136 bytes long and the zeros after the
    // text end it.
    p2p.replace(8, 9, "P2P-00042");
    sdk.ScriptNvrConfig("N1", 97, {0, p2p});
    sdk.ScriptNvrConfig("N1", 203, {0, {}});

    tDevLoginInfo info{};
    info.devType = DEV_TYPE_NVR;
    qstrcpy(info.devId, "N1");
    SdkDevice *nvr = sdk.Login(info);
    qstrcpy(info.devId, "N2");
    // A failed login still returns a handle. The failure shows in its state, and the handle counts
    // as live until it is logged out, hence the 2 below.
    SdkDevice *refused = sdk.Login(info);
    QCOMPARE(sdk.GetState(nvr), int(DEVICE_STATE_ONLINE));
    QCOMPARE(sdk.GetState(refused), int(DEVICE_STATE_FAILED));
    QCOMPARE(sdk.GetState(nullptr), int(DEVICE_STATE_NONE));

    // Filled with 'x' so that the comparison shows the whole block was written, its zero bytes
    // included.
    QByteArray out(136, 'x');
    QCOMPARE(sdk.NvrConfigGet(nvr, 97, {}, &out), 0);
    QCOMPARE(out, p2p);
    QCOMPARE(sdk.NvrConfigGet(refused, 97, {}, &out), -1);
    const int reboot = 1;
    QCOMPARE(sdk.NvrConfigSet(nvr, 203, QByteArray(reinterpret_cast<const char *>(&reboot), 4)), 0);
    QCOMPARE(sdk.NvrConfigSet(nvr, 201, {}), -1);  // not scripted
    // The call's detail is the command number and the body in hex, in memory order: the int 1 is
    // stored as 01 00 00 00 on a little-endian machine.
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
    // Set up before exec(), which blocks until the menu closes. The first Down selects "Reboot",
    // the second "Factory reset", and Return triggers it.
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
    // QFontInfo tells the font really used, while QFont::family() would only repeat the name asked
    // for.
    const QFontInfo info(QFont(family, 12));
    QCOMPARE(info.family(), QString("Noto Sans CJK SC"));
    // The family name alone does not prove that the face has Chinese glyphs, so one character is
    // looked up as well.
    QVERIFY(QFontMetrics(QFont(family, 12)).inFont(QChar(0x63D0)));  // 提
}

using FormBuilder = std::function<void(QWidget *)>;
// Lets QVariant hold the function, which the test table needs to store it in a column and fetch it
// again.
Q_DECLARE_METATYPE(FormBuilder)

// A form of a label and a line edit side by side, well apart, each with room for its text;
// each row spoils it in one way a person would see, and names the fault the check reports.
void HarnessTest::layoutCheckFindsWhatAPersonSees_data() {
    QTest::addColumn<FormBuilder>("spoil");
    QTest::addColumn<QString>("fault");
    QTest::newRow("clean") << FormBuilder([](QWidget *) {}) << "";
    QTest::newRow("siblings overlap") << FormBuilder([](QWidget *form) {
        // The label spans x 10 to 110, so an edit starting at 60 covers its right half.
        form->findChild<QLineEdit *>()->move(60, 10);
    }) << "form/label (10,10 100x24) overlaps edit (60,10 150x24)";
    QTest::newRow("cut by the parent's edge") << FormBuilder([](QWidget *form) {
        // The edit would end at 300 + 150 = 450, past the form's width of 400.
        form->findChild<QLineEdit *>()->move(300, 10);
    }) << "form/edit (300,10 150x24) is cut by the edge of form (0,0 400x100)";
    QTest::newRow("label text too wide") << FormBuilder([](QWidget *form) {
        form->findChild<QLabel *>()->setText("Register Interval(s):");
    }) << "form/label: \"Register Interval(s):\" needs";
    QTest::newRow("line edit shows part of its text") << FormBuilder([](QWidget *form) {
        // 38 digits in 150 pixels leave less than 4 pixels for each.
        form->findChild<QLineEdit *>()->setText("34020000001320000001340200000013200000");
    }) << "form/edit: \"34020000001320000001340200000013200000\" needs";
    QTest::newRow("check box text too wide") << FormBuilder([](QWidget *form) {
        auto *box = new QCheckBox("Automatic search", form);
        box->setObjectName("box");
        // The row at y 50 lies below the label and the edit, which end at 34, so the box adds no
        // overlap to the fault under test.
        box->setGeometry(10, 50, 60, 24);
        box->show();
    }) << "form/box: \"Automatic search\" needs";
    QTest::newRow("button text too wide") << FormBuilder([](QWidget *form) {
        auto *button = new QPushButton("Read the device information", form);
        button->setObjectName("button");
        button->setGeometry(10, 50, 80, 30);
        button->show();
    }) << "form/button: \"Read the device information\" needs";
    QTest::newRow("table cell too narrow") << FormBuilder([](QWidget *form) {
        auto *table = new QTableWidget(1, 1, form);
        table->setObjectName("table");
        // The table spans y 40 to 95, clear of the widgets above and inside the form's height of
        // 100, so only its cell is at fault.
        table->setGeometry(10, 40, 380, 55);
        table->setColumnWidth(0, 60);
        table->setItem(0, 0, new QTableWidgetItem("2026-12-13 00:19:55"));
        table->show();
    }) << "form/table cell (0,0): \"2026-12-13 00:19:55\" needs";
    QTest::newRow("hidden widgets do not count") << FormBuilder([](QWidget *form) {
        auto *edit = form->findChild<QLineEdit *>();
        edit->move(60, 10);
        // The same move as in the overlap row, but a widget hidden explicitly stays hidden when
        // its form is shown.
        edit->hide();
    }) << "";
}

void HarnessTest::layoutCheckFindsWhatAPersonSees() {
    QFETCH(FormBuilder, spoil);
    QFETCH(QString, fault);
    QWidget form;
    form.setObjectName("form");
    form.resize(400, 100);
    auto *label = new QLabel("Port:", &form);
    label->setObjectName("label");
    label->setGeometry(10, 10, 100, 24);
    auto *edit = new QLineEdit("5060", &form);
    edit->setObjectName("edit");
    edit->setGeometry(150, 10, 150, 24);
    // The form is spoilt before it is shown, so the check sees the final state of its widgets.
    spoil(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, kEventLimitMs));
    const QStringList faults = LayoutFaults(&form);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        return;
    }
    // Exactly one fault: a spoiler that caused a second one would fail its row.
    QCOMPARE(faults.size(), 1);
    // Only the start is compared, since the rows on text end at "needs" and leave out what the
    // check reports after it.
    QVERIFY2(faults.first().startsWith(fault), qPrintable(faults.first()));
}

QTEST_MAIN(HarnessTest)
#include "harness_test.moc"
