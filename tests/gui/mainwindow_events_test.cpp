// The main window's search controls and bus handlers over the scripted SDK: search
// requests counted by an asynchronous subscriber of the bus (the start-up search, the
// one-per-second rule for clicks and type changes, the auto-search periods), device events
// turned into rows of the table of their kind and new-device log lines, the visible-columns
// event clearing the store and the three tables, the credentials answer, and the
// credentials requested from a worker while the GUI thread raises log lines, queries the
// store and edits the fields (the two-thread wait cycle, under the watchdog).
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "appevents.h"
#include "devicestore.h"
#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "scripted_app_sdk.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"

using namespace vs::test;

namespace {

using Clock = std::chrono::steady_clock;

// The search requests published on the bus, as the device list receives them: on the
// bus's worker, each with its own copy of the request; or, synchronous, on the publishing
// thread before the publication returns.
class SearchRequests {
public:
    struct Request {
        int type;
        Clock::time_point at;
    };
    explicit SearchRequests(bool sync = false) {
        vs_event_subscribe(g_pEventMng, EVENT_SEARCH, &SearchRequests::OnSearch, this, sync ? 0 : 1);
    }
    ~SearchRequests() { vs_event_unsubscribe(g_pEventMng, EVENT_SEARCH, &SearchRequests::OnSearch, this); }

    std::vector<Request> all() const {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    int count() const { return static_cast<int>(all().size()); }

private:
    static void OnSearch(int, void *data, int len, void *user) {
        auto *self = static_cast<SearchRequests *>(user);
        const int type = len == sizeof(tSearchRequest) ? static_cast<tSearchRequest *>(data)->nSearchType : -99;
        std::lock_guard<std::mutex> hold(self->lock_);
        self->requests_.push_back({type, Clock::now()});
    }

    mutable std::mutex lock_;
    std::vector<Request> requests_;
};

qint64 MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

tVBatchInformation Device(const QString &id, const QString &ip, int kind) {
    tVBatchInformation device = Camera(id, ip);
    device.eDevicetype = kind;
    device.nLinkMode = 0;
    device.nFetchCount = 2;
    return device;
}

}  // namespace

class MainWindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        // The auto-search's 10 s row runs the window's fixed waits at a tenth (the 5 s row
        // and the other tests keep the real ones).
        const bool shortTimers = QByteArray(QTest::currentDataTag()) == "10s";
        app_ = std::make_unique<ScriptedStartUp>(shortTimers ? QVariantMap{{"TIMER_PERCENT", 10}} : QVariantMap{});
        QVERIFY(app_->settingsLoaded);
        QVERIFY(app_->runtime.ok());
        searches_ = std::make_unique<SearchRequests>();
        built_ = Clock::now();
        window_ = std::make_unique<VexSeachTool>(&app_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
    }

    void cleanup() {
        window_.reset();
        searches_.reset();
        app_.reset();
    }

    // The start-up search 100 ms after construction; then clicks 100 ms apart: a click
    // less than a second after the last accepted search gives nothing, a click a second or
    // more after it gives the next request. The window reads its clock during the click, so
    // each verdict is checked against the times just before and after the clicks: a starved
    // GUI thread spreads the clicks out but never changes what they must give.
    void clicksOncePerSecond() {
        VS_TRY_COMPARE(searches_->count(), 1);
        const SearchRequests::Request first = searches_->all().at(0);
        QCOMPARE(first.type, 0);
        QVERIFY(MsBetween(built_, first.at) >= 100);

        // Whole milliseconds of the window's wall clock: a gap it reads as a second lies
        // between 999 and 1001 ms; 1 ms more either side for its drift from the steady clock.
        const auto shorter = std::chrono::milliseconds(998);
        const auto longer = std::chrono::milliseconds(1002);
        const SearchRequests published(true);
        auto *search = Find<QPushButton>(window_.get(), "SearchButton");
        // The window read its clock for the last accepted search between these two.
        Clock::time_point acceptedFrom = built_, acceptedTo = first.at;
        int accepted = 0, heldBack = 0;
        const Clock::time_point limit = Clock::now() + kEventLimit;
        while (accepted < 2 || heldBack == 0) {
            QVERIFY2(Clock::now() < limit,
                     qPrintable(QString("%1 clicks went through, %2 were held back").arg(accepted).arg(heldBack)));
            const int before = published.count();
            const Clock::time_point from = Clock::now();
            QTest::mouseClick(search, Qt::LeftButton);
            const Clock::time_point to = Clock::now();
            if (published.count() > before) {
                QVERIFY2(to - acceptedFrom >= shorter,
                         qPrintable(QString("a click %1 ms after the last search went through")
                                        .arg(MsBetween(acceptedFrom, to))));
                acceptedFrom = from;
                acceptedTo = to;
                ++accepted;
            } else {
                QVERIFY2(from - acceptedTo <= longer,
                         qPrintable(QString("a click %1 ms after the last search was held back")
                                        .arg(MsBetween(acceptedTo, from))));
                ++heldBack;
            }
            QTest::qWait(100);
        }
        // Each reaches the device list once.
        VS_TRY_COMPARE(searches_->count(), 1 + accepted);
    }

    // Type 0 -> 2 -> 0 within a second switches the page and the count label twice but
    // publishes only the first request.
    void typeChangesOncePerSecond() {
        VS_TRY_COMPARE(searches_->count(), 1);
        QTest::qWait(1100);
        auto *type = Find<QComboBox>(window_.get(), "comboBox_Devicetype");
        auto *pages = Find<QTabWidget>(window_.get(), "tabWidget_seek");
        type->setCurrentIndex(2);
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(Find<QLabel>(window_.get(), "label_onvifDeviceNumber")->isVisible());
        QVERIFY(!Find<QLabel>(window_.get(), "label_ipcDeviceNumber")->isVisible());
        type->setCurrentIndex(0);
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(Find<QLabel>(window_.get(), "label_ipcDeviceNumber")->isVisible());
        QVERIFY(!Find<QLabel>(window_.get(), "label_onvifDeviceNumber")->isVisible());
        VS_TRY_COMPARE(searches_->count(), 2);
        QTest::qWait(300);
        QCOMPARE(searches_->count(), 2);
        QCOMPARE(searches_->all().at(1).type, 2);
    }

    // "Auto Search" repeats the search of the shown type every 5 s (index 0) or 10 s
    // (index 1); unchecking it stops the repetition.
    void autoSearch_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("5s") << 0 << 5000;
        QTest::newRow("10s") << 1 << 10000;
    }
    void autoSearch() {
        QFETCH(int, interval);
        QFETCH(int, periodMs);
        periodMs = g_SettingManage.TimerMs(periodMs);
        VS_TRY_COMPARE(searches_->count(), 1);
        Find<QComboBox>(window_.get(), "comboBox_interval")->setCurrentIndex(interval);
        auto *box = Find<QCheckBox>(window_.get(), "checkBox_Auto_Search");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        const Clock::time_point armed = Clock::now();
        QTRY_COMPARE_WITH_TIMEOUT(searches_->count(), 2, periodMs + 5000);
        const qint64 tick = MsBetween(armed, searches_->all().at(1).at);
        // A coarse timer may fire up to 5 % early; late only by what a loaded machine takes
        // to run the GUI thread.
        QVERIFY2(tick >= periodMs * 94 / 100 && tick <= periodMs + 1500, qPrintable(QString::number(tick)));
        QCOMPARE(searches_->all().at(1).type, 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::qWait(interval == 0 ? periodMs + 500 : 500);
        QCOMPARE(searches_->count(), 2);
    }

    // Device events reach the table of the record's kind: added, changed and removed; an
    // added device also gets its log line. Kinds without a table produce nothing.
    void deviceEventsReachTheirTable() {
        struct Case {
            int kind;
            const char *table;
        };
        const Case cases[] = {{0, "tableWidget_seekIPC"},
                              {4, "tableWidget_seekIPC"},
                              {2, "tableWidget_seekNVR"},
                              {3, "tableWidget_seekONVIF"}};
        int n = 0;
        for (const Case &c : cases) {
            const QString id = QString("DEV%1").arg(++n);
            const QString ip = QString("192.168.1.%1").arg(60 + n);
            auto *table = Find<QVexBatchTableWidget>(window_.get(), c.table);
            tVBatchInformation device = Device(id, ip, c.kind);
            vs_event_emit(g_pEventMng, EVENT_DEVICE_ADD, &device, sizeof device);
            VS_TRY_VERIFY2(RowIds(*table).contains(id), c.table);
            VS_TRY_VERIFY(LogRows(window_.get()).contains("A new device is found(" + ip + ")"));

            device.sStatus = "changed";
            vs_event_emit(g_pEventMng, EVENT_DEVICE_UPDATE, &device, sizeof device);
            VS_TRY_COMPARE(CellText(*table, RowIds(*table).indexOf(id), BATCH_COLUMN_STATUS), QString("changed"));

            vs_event_emit(g_pEventMng, EVENT_DEVICE_DEL, &device, sizeof device);
            VS_TRY_VERIFY(!RowIds(*table).contains(id));
        }
        // Kind 1 and a record without a kind: no row anywhere and no log line.
        const int lines = LogRows(window_.get()).size();
        for (int kind : {1, -1, 7}) {
            tVBatchInformation device = Device("DEVX", "192.168.1.64", kind);
            vs_event_emit(g_pEventMng, EVENT_DEVICE_ADD, &device, sizeof device);
        }
        tVBatchInformation marker = Device("DEVY", "192.168.1.65", 0);
        vs_event_emit(g_pEventMng, EVENT_DEVICE_ADD, &marker, sizeof marker);
        auto *cameras = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        VS_TRY_VERIFY(RowIds(*cameras).contains("DEVY"));
        VS_TRY_COMPARE(LogRows(window_.get()).size(), lines + 1);
        for (const char *name : {"tableWidget_seekIPC", "tableWidget_seekNVR", "tableWidget_seekONVIF"})
            QVERIFY(!RowIds(*Find<QVexBatchTableWidget>(window_.get(), name)).contains("DEVX"));
        QCOMPARE(LogRows(window_.get()).first(), QString("A new device is found(192.168.1.65)"));
    }

    // A line handed to RecvAddLog shows once in the log table, as given.
    void logLineShownOnce() {
        const QString line = "Modify device information successfully(192.168.1.21)";
        window_->RecvAddLog("IPC1001", line);
        VS_TRY_COMPARE(LogRows(window_.get()), QStringList{line});
        QTest::qWait(100);
        QCOMPARE(LogRows(window_.get()), QStringList{line});
    }

    // The visible-columns event clears the store and sends the same clear command (code 4,
    // with the map) to the three tables, in table order.
    void headerStyleClearsStoreAndTables() {
        std::mutex lock;
        QList<QPair<int, int>> sent;  // (code, table)
        QList<QMap<eBatchTableType, int>> maps;
        const QMetaObject::Connection recording = connect(window_.get(), &VexSeachTool::SendInputCommand, this,
                [&](BATCHTABLEMANAGE command, int) {
                    std::lock_guard<std::mutex> hold(lock);
                    sent << qMakePair(command.nCommand, command.nTableType);
                    maps << command.headerStyle;
                },
                Qt::DirectConnection);
        DeviceStore_Add(new tVBatchInformation(Device("IPC1", "192.168.1.21", 0)));
        DeviceStore_Add(new tVBatchInformation(Device("NVR1", "192.168.1.31", 2)));
        auto *cameras = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        auto *nvrs = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekNVR");
        VS_TRY_COMPARE(RowIds(*cameras), QStringList{"IPC1"});
        VS_TRY_COMPARE(RowIds(*nvrs), QStringList{"NVR1"});
        {
            std::lock_guard<std::mutex> hold(lock);
            sent.clear();
            maps.clear();
        }

        QMap<eBatchTableType, int> style;
        for (int column = 0; column < BATCH_COLUMN_COUNT; ++column)
            style[static_cast<eBatchTableType>(column)] = column == BATCH_COLUMN_MAC ? 0 : 1;
        EmitHeaderStyle(style);
        {
            std::lock_guard<std::mutex> hold(lock);
            QCOMPARE(sent, (QList<QPair<int, int>>{{TABLE_SET_HEADER_STYLE, 0},
                                                   {TABLE_SET_HEADER_STYLE, 1},
                                                   {TABLE_SET_HEADER_STYLE, 2}}));
            for (const auto &map : maps)
                QCOMPARE(map, style);
        }
        tDeviceQuery all;
        tDeviceQueryResult found;
        QCOMPARE(DeviceStore_Query(&all, &found), 0);
        QCOMPARE(found.nMatched, 0);
        VS_TRY_VERIFY(RowIds(*cameras).isEmpty());
        VS_TRY_VERIFY(RowIds(*nvrs).isEmpty());
        VS_TRY_COMPARE(cameras->ColumnIndex(BATCH_COLUMN_MAC), -1);
        disconnect(recording);
    }

    // The credentials as typed at the time of the request, from another thread.
    void credentials() {
        auto *user = Find<QLineEdit>(window_.get(), "lineEdit_username");
        auto *code = Find<QLineEdit>(window_.get(), "lineEdit_password");
        const QList<QPair<QString, QString>> cases = {{"admin", "telos"}, {"", ""}, {" ad min ", "te,los "}};
        for (const auto &c : cases) {
            user->setText(c.first);
            code->setText(c.second);
            QString answer;
            std::thread worker([&answer] { answer = RequestCredentials(); });
            worker.join();
            QCOMPARE(answer, c.first + "," + c.second);
        }
    }

    // Credentials requested from a worker, as the device list does while it logs in to an
    // NVR, while the store's thread announces updates and the GUI thread raises log lines,
    // queries the store and edits the fields: every request answers a pair as typed, and
    // no thread waits for another that waits for it (the watchdog would end the test).
    void credentialsWithoutAWaitCycle() {
        DeviceStore_Add(new tVBatchInformation(Device("IPC1", "192.168.1.21", 0)));
        auto *user = Find<QLineEdit>(window_.get(), "lineEdit_username");
        auto *code = Find<QLineEdit>(window_.get(), "lineEdit_password");
        user->setText("admin");
        code->setText("telos");
        const QSet<QString> typed = {"admin,telos", "installer,telos", "installer,4321"};

        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::atomic<int> wrong{0};
        std::thread requester([&] {
            while (!stop) {
                const QString answer = RequestCredentials();
                if (!typed.contains(answer))
                    ++wrong;
                ++answered;
            }
        });
        std::thread updater([&] {
            for (int i = 0; !stop; ++i) {
                auto *update = new tVBatchInformation;
                update->sDeviceID = "IPC1";
                update->sStatus = QString("update %1").arg(i);
                DeviceStore_Update(update);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        QElapsedTimer running;
        running.start();
        for (int round = 0; running.elapsed() < 3000 || answered < 1000; ++round) {
            EmitAddLog(QString("line %1").arg(round));
            tDeviceQuery all;
            tDeviceQueryResult found;
            QCOMPARE(DeviceStore_Query(&all, &found), 0);
            // The two fields change one after the other; each pair in between is one the
            // user had typed.
            if (round % 3 == 0) {
                user->setText("installer");
                code->setText("4321");
            } else if (round % 3 == 1) {
                code->setText("telos");
                user->setText("admin");
            }
            QCoreApplication::processEvents();
        }
        stop = true;
        requester.join();
        updater.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(answered >= 1000);
    }

private:
    std::unique_ptr<ScriptedStartUp> app_;
    std::unique_ptr<SearchRequests> searches_;
    std::unique_ptr<VexSeachTool> window_;
    Clock::time_point built_;
};

QTEST_MAIN(MainWindowEventsTest)
#include "mainwindow_events_test.moc"
