// What a user's gestures on a device table's row send: the camera and NVR menus and each
// entry's request, the click, the double click with the device's address, and the
// Preview and P2P buttons. Every request carries the device's stored record.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "event_limit.h"
#include "log_catcher.h"
#include "qvexbatchtablewidget.h"
#include "recording_dialog_factory.h"
#include "screenshots.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// The menus are compared with this list whole and in order, and Choose finds entries by the same
// texts, so each spelling must match the widget's exactly, "Set Vedio" included. The 16 entries
// here and the three light entries make the 19 that cameraMenuLook counts.
const QStringList kCameraEntries = {"P2P",
                                    "Set IP",
                                    "Set DHCP",
                                    "Update",
                                    "Factory",
                                    "Restart",
                                    "Set IP Adaptive",
                                    "Set Audio",
                                    "Set Vedio",
                                    "Sync time",
                                    "User Set",
                                    "Set supplementary light",
                                    "AudioTest",
                                    "Sound Alarm",
                                    "National standard",
                                    "System maintenance"};
// These follow the camera entries only for a device whose nLightType is 2. A camera row with type
// 0 or 1 must not get them.
const QStringList kLightEntries = {"ForcedWhiteLight", "MandatoryInfraredLight", "ForcedLightsOff"};
const QStringList kNvrEntries = {"P2P", "Set IP", "Factory", "Restart"};

// Notes the menu shown while it lives.
class MenuWatch : public QObject {
public:
    // The filter sits on the application, so it sees the menu's events although the table creates
    // the menu itself and the test has no pointer to it beforehand.
    MenuWatch() { qApp->installEventFilter(this); }
    ~MenuWatch() override { qApp->removeEventFilter(this); }
    bool shown() const { return shown_ != nullptr; }
    // Once the menu has closed: true when the window system has taken its window down. A
    // menu shown again before that (the next gesture of the test comes without a pause)
    // takes in the late notices of its previous hiding, and may close at them.
    bool takenDown() const {
        // A menu that was never shown, or has been deleted since, leaves no window to wait for and
        // counts as taken down.
        QWindow *window = shown_ != nullptr ? shown_->windowHandle() : nullptr;
        return window == nullptr || !window->isExposed();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Show events reach this filter for other widgets too, so the cast picks out menus. A
        // later menu replaces the one noted before.
        if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched) != nullptr)
            shown_ = static_cast<QMenu *>(watched);
        // The event goes on to its receiver: watching must not change how the menu behaves.
        return false;
    }

private:
    // The pointer turns null by itself when the menu is deleted, so takenDown() never touches a
    // dead object.
    QPointer<QMenu> shown_;
};

// A shown table of one type with rows for the given devices, each also in the store.
class Rows {
public:
    // The table type is set before the devices are sent, because a table ignores commands that
    // name another type. Each device is in the store before its row is added, so a gesture can
    // look it up as soon as the row is there. The keys are settings, which have to be in place
    // before the table is built.
    Rows(int tableType, const QList<tVBatchInformation> &devices, const QVariantMap &keys = {})
        : fixture(keys), requests(&table) {
        table.SetTableType(tableType);
        table.SetDialogFactory(&dialogs);
        table.resize(1400, 300);
        table.show();
        for (const tVBatchInformation &device : devices)
            fixture.Store(device);
        table.RecvCommand(Command(TABLE_ADD_DEVICES, devices, tableType), 0);
    }
    // Clicks need real cell positions, so the window must be exposed, and the one count report
    // shows that the add command has been carried out. Both waits are bounded by kEventLimitMs.
    bool ready() { return QTest::qWaitForWindowExposed(&table, kEventLimitMs) && requests.waitCounts(1); }

    // The point is in the viewport's coordinates, as the mouse and context menu events need it.
    // The column is looked up by its ID because hidden columns shift the positions.
    QPoint CellCentre(int row, eBatchTableType id) const {
        return table.visualRect(table.model()->index(row, table.ColumnIndex(id))).center();
    }
    // The button is searched for below the cell's widget. The cell must have a widget, since the
    // result of cellWidget() is used without a check.
    QPushButton *Button(int row, eBatchTableType id) const {
        return table.cellWidget(row, table.ColumnIndex(id))->findChild<QPushButton *>();
    }

    // Right-clicks the row's ID cell (the press has made the row current) and, when a
    // menu opens, reads its entries and does what choose says (or closes it with Escape).
    QStringList OpenMenu(int row, const std::function<void(QMenu *)> &choose = {}) {
        // OpenMenuAt sends the context menu event alone, without the press that comes before it in
        // real use, so the current row is set by hand.
        table.setCurrentCell(row, table.ColumnIndex(BATCH_COLUMN_ID));
        return OpenMenuAt(CellCentre(row, BATCH_COLUMN_ID), choose);
    }
    // The menu is read by a timer because sendEvent() comes back only after the menu has closed:
    // the probe has to fire while that call is still running. When no menu opens, the call returns
    // at once, the probe goes with this function and the list stays empty.
    QStringList OpenMenuAt(const QPoint &pos, const std::function<void(QMenu *)> &choose = {}) {
        QStringList entries;
        MenuWatch watch;
        bool read = false;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The first ticks may come before the menu is up. They find no popup and leave the
            // next tick, 10 ms later, to try again.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Stopped before choose runs, because choose may process events and a second tick
            // would then read the entries twice.
            probe.stop();
            read = true;
            for (QAction *action : menu->actions())
                entries << action->text();
            if (choose)
                choose(menu);
            else
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        probe.start();
        // The event goes to the viewport, which receives the mouse input of a scroll area, with
        // the same point in local and in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(table.viewport(), &event);
        // This text only explains a failed comparison. A full camera menu gives "a menu of 16
        // entries was read", which tells a wrong list from a menu that closed too early.
        opening = read                ? QString("a menu of %1 entries was read").arg(entries.size())
                  : watch.shown() ? QString("a menu was shown, but closed before it was read")
                                  : QString("no menu was shown");
        // Everything the window system says about the closed menu (its hiding, the grabs
        // and focus it gave back) is taken in before the next gesture.
        QGuiApplication::sync();
        // A window that stays up does not fail the test here. It is added to the text, which the
        // caller's own check prints.
        if (!QTest::qWaitFor([&] { return watch.takenDown(); }, kEventLimitMs))
            opening += ", and its window stayed up after it closed";
        return entries;
    }

    // How the last opening went: no menu, a menu that closed unread, or the menu read.
    QString opening;

    TableFixture fixture;
    RecordingDialogFactory dialogs;
    QVexBatchTableWidget table;
    TableRequests requests;
};

// Clicks the menu's entry with that text.
std::function<void(QMenu *)> Choose(const QString &text) {
    // The text is captured by value, as the returned function runs later, from the probe inside
    // OpenMenuAt.
    return [text](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                // A real click at the middle of the entry takes the same way as the user's,
                // instead of triggering the action directly.
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                return;
            }
        }
        // Without such an entry the menu is closed all the same. Left open it would hold
        // OpenMenuAt, and so the test, for good.
        QTest::keyClick(menu, Qt::Key_Escape);
    };
}

// Name and kernel are built from the ID, so a test can tell whose record was sent: "B" gives
// "stored B" and "kernel of B".
tVBatchInformation StoredCamera(const QString &id, const QString &ip, int lightType = 0) {
    tVBatchInformation device = Camera(id, ip);
    device.nLightType = lightType;
    device.sName = "stored " + id;
    device.sKernel = "kernel of " + id;  // not shown, so a request must come from the store
    return device;
}

// Comparing the result with a list of IDs checks number and order of the devices together. A
// request without devices gives an empty list.
QStringList Ids(const QList<tVBatchInformation> &devices) {
    QStringList ids;
    for (const tVBatchInformation &device : devices)
        ids << device.sDeviceID;
    return ids;
}

}  // namespace

class DeviceTableActionsTest : public QObject {
    Q_OBJECT

private slots:
    void menus_data();
    void menus();
    void noMenuOutsideTheRowsOrForADeviceThatLeft();
    void menuEntrySendsItsCodeWithTheCurrentDevice_data();
    void menuEntrySendsItsCodeWithTheCurrentDevice();
    void entryForADeviceThatLeftSendsNothing();
    void clickAndPreviewSendTheStoredRecord();
    void doubleClickOpensOnlyAnIPv4Address_data();
    void doubleClickOpensOnlyAnIPv4Address();
    void p2pEntryAndButtonOpenTheDialogWithTheStoredRecord();
    void withoutTheIdColumnNoDeviceIsActedOn();
    void cameraMenuLook();
};

// The table type is 0 for cameras, 1 for NVRs and 2 for ONVIF. A customization of 1 adds "Debug"
// after any light entries, while 2 adds nothing. The NVR and ONVIF rows carry light type 2 and
// customization 1 as well, to show that these change nothing there.
void DeviceTableActionsTest::menus_data() {
    QTest::addColumn<int>("tableType");
    QTest::addColumn<int>("lightType");
    QTest::addColumn<int>("customization");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("camera") << 0 << 0 << 0 << kCameraEntries;
    QTest::newRow("camera with the dual light") << 0 << 2 << 0 << kCameraEntries + kLightEntries;
    QTest::newRow("camera with the dual light, extended")
        << 0 << 2 << 1 << kCameraEntries + kLightEntries + QStringList{"Debug"};
    QTest::newRow("camera, extended") << 0 << 1 << 1 << kCameraEntries + QStringList{"Debug"};
    QTest::newRow("camera, another branding") << 0 << 0 << 2 << kCameraEntries;
    QTest::newRow("NVR") << 1 << 2 << 1 << kNvrEntries;
    // An empty list stands for no menu at all, since OpenMenu returns no entries then.
    QTest::newRow("ONVIF") << 2 << 2 << 1 << QStringList{};
}

void DeviceTableActionsTest::menus() {
    QFETCH(int, tableType);
    QFETCH(int, lightType);
    QFETCH(int, customization);
    QFETCH(QStringList, entries);
    // Only A gets the light type of the data row. B keeps 0, so the two openings of one table can
    // differ.
    Rows rows(tableType, {StoredCamera("A", "192.168.1.20", lightType), StoredCamera("B", "192.168.1.21")},
              {{"BASIC_CUSTOMIZATION", QString::number(customization)}});
    QVERIFY(rows.ready());
    const QStringList first = rows.OpenMenu(0);
    QVERIFY2(first == entries, qPrintable("first row: " + rows.opening + ": " + first.join(", ")));
    // The conditional entries were for that opening only.
    const QStringList fixed = tableType == 0 ? kCameraEntries + (customization == 1 ? QStringList{"Debug"} : QStringList{})
                                             : entries;
    // With the dual light and customization 1 the first row has 16 + 3 + 1 = 20 entries and this
    // one 16 + 1 = 17. Light entries left over from the first opening would show up here.
    const QStringList second = rows.OpenMenu(1);
    QVERIFY2(second == fixed, qPrintable("second row: " + rows.opening + ": " + second.join(", ")));
    // Opening a menu and leaving it with Escape must not send anything.
    QVERIFY(rows.requests.requests().isEmpty());
}

void DeviceTableActionsTest::noMenuOutsideTheRowsOrForADeviceThatLeft() {
    Rows rows(0, {StoredCamera("A", "192.168.1.20"), StoredCamera("B", "192.168.1.21")});
    QVERIFY(rows.ready());
    // Five pixels above the lower edge of the 300-pixel table lies below its two rows, so the
    // point hits no cell.
    QCOMPARE(rows.OpenMenuAt(QPoint(100, rows.table.viewport()->height() - 5)), QStringList{});
    // Only the store forgets the device. Its row stays in the table, so the missing menu comes
    // from the look-up in the store.
    rows.fixture.Forget("A");
    QCOMPARE(rows.OpenMenu(0), QStringList{});
    // B still gets its full menu, which shows that the empty results above are not a failure of
    // the helper.
    QCOMPARE(rows.OpenMenu(1), kCameraEntries);
}

// The codes are written as plain numbers, so a renumbering on the table's side is noticed. There
// is no entry for 25, and "P2P" is left out because it opens a dialog instead of sending a
// request.
void DeviceTableActionsTest::menuEntrySendsItsCodeWithTheCurrentDevice_data() {
    QTest::addColumn<int>("tableType");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    const QList<QPair<QString, int>> camera = {
        {"Set IP", 13},     {"Set DHCP", 14},         {"Update", 15},
        {"Factory", 16},    {"Restart", 17},          {"Set IP Adaptive", 18},
        {"Set Audio", 19},  {"Set Vedio", 20},        {"Sync time", 21},
        {"User Set", 22},   {"Set supplementary light", 23}, {"AudioTest", 24},
        {"Sound Alarm", 26}, {"National standard", 27}, {"System maintenance", 28},
        {"ForcedWhiteLight", 29}, {"MandatoryInfraredLight", 30}, {"ForcedLightsOff", 31},
        {"Debug", 32}};
    for (const auto &entry : camera)
        QTest::newRow(qPrintable("camera: " + entry.first)) << 0 << entry.first << entry.second;
    for (const auto &entry : QList<QPair<QString, int>>{{"Set IP", 13}, {"Factory", 16}, {"Restart", 17}})
        QTest::newRow(qPrintable("NVR: " + entry.first)) << 1 << entry.first << entry.second;
}

void DeviceTableActionsTest::menuEntrySendsItsCodeWithTheCurrentDevice() {
    QFETCH(int, tableType);
    QFETCH(QString, entry);
    QFETCH(int, code);
    // Light type 2 and customization 1 give the camera menu all its conditional entries, so one
    // setup serves every data row.
    Rows rows(tableType,
              {StoredCamera("A", "192.168.1.20", 2), StoredCamera("B", "192.168.1.21", 2),
               StoredCamera("C", "192.168.1.22", 2)},
              {{"BASIC_CUSTOMIZATION", "1"}});
    QVERIFY(rows.ready());
    // Checked rows are not what a menu entry acts on.
    SetRowChecked(rows.table, 0, true);
    SetRowChecked(rows.table, 2, true);
    rows.OpenMenu(1, Choose(entry));
    QVERIFY(QTest::qWaitFor([&] { return !rows.requests.requests().isEmpty(); }, kEventLimitMs));
    // A second request still on its way would arrive here, so that the size check below can catch
    // it.
    QCoreApplication::processEvents();
    const QList<BATCHTABLEMANAGE> sent = rows.requests.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().nCommand, code);
    QCOMPARE(sent.first().nTableType, tableType);
    QCOMPARE(Ids(sent.first().devices), QStringList{"B"});
    // The kernel text is not in the row, so it can only have come from the store's record.
    QCOMPARE(sent.first().devices.first().sKernel, QString("kernel of B"));
    QVERIFY(rows.requests.allFromGuiThread());
}

void DeviceTableActionsTest::entryForADeviceThatLeftSendsNothing() {
    Rows rows(0, {StoredCamera("A", "192.168.1.20")});
    QVERIFY(rows.ready());
    // The device leaves while the menu is open.
    rows.OpenMenu(0, [&](QMenu *menu) {
        // This runs inside the open menu, after its entries were read. The click that follows must
        // look the device up again and find nothing.
        rows.fixture.Forget("A");
        Choose("Restart")(menu);
    });
    QCoreApplication::processEvents();
    QVERIFY(rows.requests.requests().isEmpty());
}

// The click and the button are each used twice, once with the device in the store and once after
// it has left. The request still goes out the second time, but with no devices in it.
void DeviceTableActionsTest::clickAndPreviewSendTheStoredRecord() {
    Rows rows(0, {StoredCamera("A", "192.168.1.20"), StoredCamera("B", "192.168.1.21")});
    QVERIFY(rows.ready());
    QTest::mouseClick(rows.table.viewport(), Qt::LeftButton, Qt::NoModifier, rows.CellCentre(1, BATCH_COLUMN_NAME));
    QTest::mouseClick(rows.Button(0, BATCH_COLUMN_PREVIEW), Qt::LeftButton);
    rows.fixture.Forget("B");
    QTest::mouseClick(rows.table.viewport(), Qt::LeftButton, Qt::NoModifier, rows.CellCentre(1, BATCH_COLUMN_MAC));
    rows.fixture.Forget("A");
    QTest::mouseClick(rows.Button(0, BATCH_COLUMN_PREVIEW), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return rows.requests.requests().size() == 4; }, kEventLimitMs));

    const QList<BATCHTABLEMANAGE> sent = rows.requests.requests();
    // One pair per gesture, in the order they were made: the code and the IDs sent with it.
    const QList<QPair<int, QStringList>> expected = {
        {TABLE_SHOW_SETTINGS, {"B"}}, {TABLE_PREVIEW, {"A"}}, {TABLE_SHOW_SETTINGS, {}}, {TABLE_PREVIEW, {}}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(sent.at(i).nCommand, expected.at(i).first);
        QCOMPARE(Ids(sent.at(i).devices), expected.at(i).second);
        QCOMPARE(sent.at(i).nTableType, 0);
    }
    QCOMPARE(sent.at(0).devices.first().sName, QString("stored B"));
    QVERIFY(rows.requests.allFromGuiThread());
}

// An empty second column means that no page may open. The refused texts are near misses of a good
// address. The sign and the space are there because a lenient number parser such as
// QString::toInt() accepts "+2" and " 192".
void DeviceTableActionsTest::doubleClickOpensOnlyAnIPv4Address_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");
    QTest::newRow("an address") << "192.168.1.20" << "http://192.168.1.20";
    QTest::newRow("the lowest") << "0.0.0.0" << "http://0.0.0.0";
    QTest::newRow("a host and path") << "x.com/a" << "";
    QTest::newRow("a number above 255") << "192.168.1.300" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("three numbers") << "192.168.1" << "";
    QTest::newRow("five numbers") << "192.168.1.20.5" << "";
    QTest::newRow("a leading zero") << "192.168.1.020" << "";
    QTest::newRow("a user part") << "evil.com@192.168.1.20" << "";
    QTest::newRow("a port") << "192.168.1.20:8080" << "";
    QTest::newRow("a sign") << "192.168.1.+2" << "";
    QTest::newRow("a space") << " 192.168.1.20" << "";
}

void DeviceTableActionsTest::doubleClickOpensOnlyAnIPv4Address() {
    QFETCH(QString, address);
    QFETCH(QString, opened);
    // The log catcher and the URL recorder are in place before the gestures, so nothing these
    // cause is missed.
    LogCatcher log("vex_device_actions_test");
    QVERIFY(log.ok());
    UrlRecorder urls;
    Rows rows(0, {StoredCamera("A", address)});
    QVERIFY(rows.ready());
    // What a double click delivers: press, release, double click, release. (QTest's double
    // click on a widget sends the third event only.)
    QWidget *viewport = rows.table.viewport();
    const QPoint cell = rows.CellCentre(0, BATCH_COLUMN_ID);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell);
    QCoreApplication::processEvents();
    const QList<QUrl> seen = urls.urls();
    if (opened.isEmpty()) {
        QVERIFY(seen.isEmpty());
        // For an empty address the test asks only that nothing opens. Any other refused text must
        // also leave a line in the log.
        if (!address.isEmpty())
            QVERIFY(log.wait_contains("no page opened"));
    } else {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toString(), opened);
    }
}

// The first dialog comes from the menu entry on row 0 and the second from the button on row 1, so
// both ways are held to the same parent, flags and position.
void DeviceTableActionsTest::p2pEntryAndButtonOpenTheDialogWithTheStoredRecord() {
    tVBatchInformation nvr = StoredCamera("N", "192.168.1.30");
    nvr.eDevicetype = 2;
    nvr.sP2PID = "Device Online(ABCDEF)";
    Rows rows(1, {nvr, StoredCamera("M", "192.168.1.31")});
    QVERIFY(rows.ready());
    rows.OpenMenu(0, Choose("P2P"));
    QTest::mouseClick(rows.Button(1, BATCH_COLUMN_P2P), Qt::LeftButton);
    rows.fixture.Forget("M");
    QTest::mouseClick(rows.Button(1, BATCH_COLUMN_P2P), Qt::LeftButton);  // gone: nothing opens

    const QList<OpenedDialog> opened = rows.dialogs.opened();
    // Two dialogs for three gestures: the click after M left the store opened none.
    QCOMPARE(opened.size(), 2);
    const QRect desktop = QApplication::desktop()->geometry();
    for (const OpenedDialog &dialog : opened) {
        QCOMPARE(dialog.kind, QString("QVexP2PCodeDialog"));
        QCOMPARE(dialog.parent, static_cast<QWidget *>(&rows.table));
        QVERIFY(dialog.ranModal);
        QVERIFY(dialog.flags.testFlag(Qt::FramelessWindowHint));
        // The position centres a dialog of 320 by 200 on the desktop: on 1920 by 1080 that is
        // (800, 440).
        QCOMPARE(dialog.position, QPoint((desktop.width() - 320) / 2, (desktop.height() - 200) / 2));
    }
    QCOMPARE(Ids(opened.at(0).devices), QStringList{"N"});
    QCOMPARE(opened.at(0).devices.first().sP2PID, QString("Device Online(ABCDEF)"));
    QCOMPARE(opened.at(1).devices.first().sName, QString("stored M"));
    QVERIFY(rows.requests.requests().isEmpty());
}

void DeviceTableActionsTest::withoutTheIdColumnNoDeviceIsActedOn() {
    // A hand-edited setting without the ID column: no row names a device, and an empty ID
    // must not reach the store, which would read it as "any device".
    Rows rows(0, {StoredCamera("A", "192.168.1.20")}, {{"TABLE_HEAD", AllColumnsShown({"ID"})}});
    QVERIFY(rows.ready());
    QCOMPARE(rows.table.ColumnIndex(BATCH_COLUMN_ID), -1);
    // A current cell is set, so that a missing menu comes from the missing ID and not from the
    // lack of a current row.
    rows.table.setCurrentCell(0, rows.table.ColumnIndex(BATCH_COLUMN_MAC));
    QCOMPARE(rows.OpenMenuAt(rows.CellCentre(0, BATCH_COLUMN_MAC)), QStringList{});
    QTest::mouseClick(rows.table.viewport(), Qt::LeftButton, Qt::NoModifier, rows.CellCentre(0, BATCH_COLUMN_NAME));
    QTest::mouseClick(rows.Button(0, BATCH_COLUMN_P2P), Qt::LeftButton);
    // With a checked row and a current row in place, each of the three read-backs below has a row
    // it could wrongly report.
    SetRowChecked(rows.table, 0, true);
    for (int code : {TABLE_GET_CHECKED, TABLE_GET_CURRENT, TABLE_GET_ALL}) {
        BATCHTABLEMANAGE readBack = Command(code);
        rows.table.RecvGetCommand(readBack);
        QVERIFY(readBack.devices.isEmpty());
    }
    // The Preview button holds the ID the row was made with.
    QTest::mouseClick(rows.Button(0, BATCH_COLUMN_PREVIEW), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !rows.requests.requests().isEmpty(); }, kEventLimitMs));
    QCoreApplication::processEvents();
    // The single request is the Preview button's. The click on the name cell before it sent none.
    QCOMPARE(rows.requests.requests().size(), 1);
    QCOMPARE(rows.requests.requests().first().nCommand, int(TABLE_PREVIEW));
    QCOMPARE(Ids(rows.requests.requests().first().devices), QStringList{"A"});
    QVERIFY(rows.dialogs.opened().size() == 1);  // the P2P button, by the same ID
}

void DeviceTableActionsTest::cameraMenuLook() {
    Rows rows(0, {StoredCamera("A", "192.168.1.20", 2)});
    QVERIFY(rows.ready());
    QImage shot;
    int entries = 0;
    QList<QRect> lines;
    QColor ground;
    // Everything the checks need is copied while the menu is open, since the menu itself may be
    // gone once OpenMenu returns.
    rows.OpenMenu(0, [&](QMenu *menu) {
        entries = menu->actions().size();
        for (QAction *action : menu->actions())
            lines << menu->actionGeometry(action);
        ground = menu->palette().color(QPalette::Base);
        shot = SaveScreenshot(menu, "tables", "camera_menu");
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QCOMPARE(entries, 19);
    QVERIFY(!shot.isNull());
    // Every entry lies inside the menu, below the one before, and shows its text: dark
    // pixels on the menu's ground.
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(shot.rect().contains(lines.at(i)));
        // QRect::bottom() is the last row of pixels inside the rectangle, so entries that touch
        // each other pass.
        if (i > 0)
            QVERIFY(lines.at(i).top() >= lines.at(i - 1).bottom());
        // Only the entry's middle line of pixels is scanned. A pixel counts as dark below a grey
        // value of 100, and three are enough to prove text.
        int dark = 0;
        for (int x = lines.at(i).left(); x < lines.at(i).right(); ++x) {
            if (qGray(shot.pixel(x, lines.at(i).center().y())) < 100)
                ++dark;
        }
        QVERIFY2(dark > 2, qPrintable(QString("entry %1 shows no text").arg(i)));
        // Three pixels inside the right edge the bare ground must show, so the text has to end
        // before it.
        const QPoint right(lines.at(i).right() - 3, lines.at(i).center().y());
        VS_VERIFY_PIXEL(shot, right.x(), right.y(), ground.red(), ground.green(), ground.blue());
    }
}

QTEST_MAIN(DeviceTableActionsTest)
#include "device_table_actions_test.moc"
