// The main window's side panel over the scripted SDK: what a selected record shows (with
// the overlay query for a camera whose block is still empty), the command text each Apply
// button sends, the checks that keep an unusable address, an overlong name or a quote from
// reaching the camera, the tips of the NVR and ONVIF pages, the outcome texts in the status
// column and the log, and the camera the buttons act on.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "appevents.h"
#include "config_records.h"
#include "dialog_kit.h"
#include "devicestore.h"
#include "fake_device_sdk.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"

using namespace vs::test;

namespace {

// kCamera and kOther get scripted answers to their set commands in init(). kSilent has only its
// heartbeat answered, so a change sent to it ends in the failure texts.
const char *const kCamera = "IPC1001";
const char *const kOther = "IPC1002";
const char *const kSilent = "IPC1003";
const char *const kCameraIp = "192.168.1.21";
const char *const kOtherIp = "192.168.1.22";
const char *const kSilentIp = "192.168.1.23";
// These strings are the endings of the radio button object names, so ShownCorner() can build a
// name such as "radioButton_BPS_LeftTop" from an overlay and an entry here.
const char *const kCorners[] = {"LeftTop", "LeftBottom", "RightTop", "RightBottom"};
// Slot names for QMetaObject::invokeMethod(), which looks them up as text at run time. A renamed
// slot still compiles, but tipsInsteadOfCommands() then sees no tip and fails.
const char *const kApplySlots[] = {"OnButtonSetIP",   "OnButtonSetOSD",       "OnButtonSetBPS",
                                   "OnButtonSetTime", "OnButtonSetDeviceMsg", "OnButtonSetHuman"};

// The corner shown for one overlay ("ChannelName", "BPS", "Time"); "" when none is.
QString ShownCorner(QWidget *window, const QString &overlay) {
    // The corners are tried in the order of kCorners and the first checked button wins. The
    // returned text is the bare corner name, ready to compare with a test's "corner" column.
    for (const char *corner : kCorners)
        if (Find<QRadioButton>(window, QString("radioButton_%1_%2").arg(overlay, corner))->isChecked())
            return corner;
    return QString();
}

void SetText(QWidget *window, const char *edit, const QString &text) { Find<QLineEdit>(window, edit)->setText(text); }

// Runs act and returns the text of the tip it showed, closing the tip; "" when none showed.
QString TipShownBy(const std::function<void()> &act) {
    // Starts as a null string, which doubles as the "no tip seen yet" flag for the timer below.
    QString shown;
    // A modal tip holds up act() until it is closed, so code after act() could not press OK. The
    // timer fires inside the tip's own event loop, reads the text and clicks the button, which
    // lets act() return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        QWidget *tip = QApplication::activeModalWidget();
        // Ticks without a modal window do nothing, and once a text has been taken later ticks
        // return early, so one call reads and clicks a single tip.
        if (tip == nullptr || !shown.isNull())
            return;
        // The text has to be read before the click, because closing the tip may take the label
        // with it.
        shown = tip->findChild<QLabel *>("label_tipmsg")->text();
        QTest::mouseClick(tip->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    poll.start();
    act();
    // Still null here means that no tick found a tip. Callers get an empty text for that, which
    // they test with isEmpty().
    return shown.isNull() ? QString("") : shown;
}

// An overlay block as the detail fetch stores it.
tOsdCfg Overlays(int bpsLeft, int bpsTop, int bpsEnable = 1) {
    // Zeroes the whole block first, so the fields not set below hold 0 instead of leftover memory.
    tOsdCfg osd{};
    // A non-zero cfgSize marks the block as filled. With 0 the panel treats it as empty and sends
    // "osdcfg -act list" to a camera.
    osd.cfgSize = sizeof osd;
    qstrncpy(osd.name, "Gate 1", sizeof osd.name);
    osd.nameen = 1;
    // The name overlay is on at 0/1080, the left bottom corner, and the time overlay below is off
    // at 1920/0, the right top. Tests rely on these fixed values, for example for the "-nameleft 0
    // -nametop 1080" in textParameters_data().
    osd.nameleft = 0;
    osd.nametop = 1080;
    osd.bpsen = bpsEnable;
    osd.bpsleft = bpsLeft;
    osd.bpstop = bpsTop;
    osd.timeen = 0;
    osd.timeleft = 1920;
    osd.timetop = 0;
    return osd;
}

}  // namespace

// Drives the real window against a scripted SDK. A test hands a record to RecvSelectDeviceMsg(),
// edits the panel's controls and presses an Apply button. It then compares three results: the
// commands the fake SDK recorded, the status and values in the device store, and the log lines.
// Commands are compared right after the click, while statuses and log lines are awaited with the
// VS_TRY macros because they arrive later.
class SidePanelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once ahead of all test functions, while init() and cleanup() run around each data row.
    void initTestCase() { RegisterRecordMetaTypes(); }

    // QtTest calls this before every data row, so no row sees commands, scripts or panel contents
    // from another one. Exact counts such as "one set command sent" depend on that.
    void init() {
        app_ = std::make_unique<ScriptedStartUp>();
        QVERIFY(app_->settingsLoaded);
        QVERIFY(app_->runtime.ok());
        // The heartbeat keeps every camera; set commands are answered only where scripted.
        for (const char *id : {kCamera, kOther, kSilent})
            app_->sdk.ScriptVxp(id, "sysctrl -act list", {"[Success]"});
        // The scripts name only the start of a command, yet they answer the full text with its
        // parameters, such as "osdcfg -act set -bpsen 1 ...". kSilent is left out on purpose:
        // silentCameraFails() needs its set commands unanswered.
        for (const char *set : {"osdcfg -act set", "version -act set", "humandetectcfg -act set", "ethcfg -act set"})
            for (const char *id : {kCamera, kOther})
                app_->sdk.ScriptVxp(id, set, {"[Success]"});
        // Created after the scripts are in place, so whatever the window sends from its first
        // moment finds its answer.
        window_ = std::make_unique<VexSeachTool>(&app_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
        // The cameras come after the window because Add() waits for each one's row in the window's
        // table.
        Add(Record(kCamera, kCameraIp));
        Add(Record(kOther, kOtherIp));
        Add(Record(kSilent, kSilentIp));
    }

    void cleanup() {
        // The window holds a pointer to the SDK inside app_, so it has to go first.
        window_.reset();
        app_.reset();
    }

    // A stored block is shown as it is, without asking the camera; positions map to the
    // corner of their quarter of the 1920 x 1080 frame.
    void showsTheStoredRecord_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("corner");
        // The first two rows sit on either side of both limits: 959 and 539 still count as left
        // and top, 960 and 540 already as right and bottom. The mixed rows change one axis at a
        // time, so 0/1080 is left because 0 is below 960 and bottom because 1080 is not below 540.
        QTest::newRow("959/539") << 959 << 539 << "LeftTop";
        QTest::newRow("960/540") << 960 << 540 << "RightBottom";
        QTest::newRow("0/1080") << 0 << 1080 << "LeftBottom";
        QTest::newRow("1919/0") << 1919 << 0 << "RightTop";
        QTest::newRow("1920/1080") << 1920 << 1080 << "RightBottom";
    }
    void showsTheStoredRecord() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(QString, corner);
        tVBatchInformation device = Record(kCamera, kCameraIp);
        // With the overlay block filled in, the panel has what it needs in the record itself. The
        // last check of this test confirms that no query went out.
        device.osd = Overlays(left, top);
        // The two human detection switches get different values, so a panel that mixed them up
        // would show the wrong pair of radio buttons.
        device.human.cfgSize = sizeof device.human;
        device.human.enable = 1;
        device.human.screenenable = 0;
        window_->RecvSelectDeviceMsg(device);

        QWidget *w = window_.get();
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_IP")->text(), QString(kCameraIp));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_mask")->text(), QString("255.255.255.0"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_gateway")->text(), QString("192.168.1.1"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_DeviceName")->text(), QString("Door"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_DeviceType")->text(), QString("IPC"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_OSD")->text(), QString("Gate 1"));
        QVERIFY(Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
        QCOMPARE(ShownCorner(w, "BPS"), corner);
        QVERIFY(Find<QCheckBox>(w, "checkBox_ChannelName")->isChecked());
        QCOMPARE(ShownCorner(w, "ChannelName"), QString("LeftBottom"));
        // The time overlay is switched off but still has a position, and the panel shows its
        // corner all the same: 1920/0 gives RightTop.
        QVERIFY(!Find<QCheckBox>(w, "checkBox_Time")->isChecked());
        QCOMPARE(ShownCorner(w, "Time"), QString("RightTop"));
        QVERIFY(Find<QRadioButton>(w, "radioButton_HDetect_Open")->isChecked());
        QVERIFY(Find<QRadioButton>(w, "radioButton_HF_Detect_Close")->isChecked());
        QVERIFY(!VxpSent(kCamera).contains("osdcfg -act list"));
    }

    // An empty block makes the panel ask the camera once per selection; the answer fills
    // only the panel. A key missing from the answer reads as 0.
    void asksTheCameraForAnEmptyBlock() {
        // The answer has no bpsen key, which is the missing key this test is about. Its positions
        // fall into quarters rather than exact corners: time 10/1000 is LeftBottom, since 10 is
        // below 960 and 1000 is not below 540, and 959/539 is just LeftTop. The name has a
        // non-ASCII letter to check its decoding.
        app_->sdk.ScriptVxp(kCamera, "osdcfg -act list",
                        {"[Success]timeen=1;timeleft=10;timetop=1000;bpsleft=959;bpstop=539;nameen=1;"
                         "nameleft=1920;nametop=1080;name=Tor Süd;gpsen=0;gpsleft=0;gpstop=0;osdcolormode=0;"});
        QWidget *w = window_.get();
        // Checked beforehand, so finding the box unchecked after the selection proves that the
        // missing key cleared it and that it was not just left in its initial state.
        Find<QCheckBox>(w, "checkBox_BPS")->setChecked(true);
        for (int selection = 1; selection <= 2; ++selection) {
            // A fresh record with an empty block is passed in both rounds, so the query count must
            // grow with each selection: 1, then 2.
            window_->RecvSelectDeviceMsg(Record(kCamera, kCameraIp));
            QCOMPARE(VxpSent(kCamera).count("osdcfg -act list"), selection);
            QVERIFY(!Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
            QCOMPARE(ShownCorner(w, "BPS"), QString("LeftTop"));
            QVERIFY(Find<QCheckBox>(w, "checkBox_Time")->isChecked());
            QCOMPARE(ShownCorner(w, "Time"), QString("LeftBottom"));
            QCOMPARE(ShownCorner(w, "ChannelName"), QString("RightBottom"));
            QCOMPARE(Find<QLineEdit>(w, "lineEdit_OSD")->text(), QString("Tor Süd"));
        }
        // What the panel read stays in the panel. The stored record still counts as empty.
        QCOMPARE(StoredDevice(kCamera).osd.cfgSize, 0);

        // A camera that does not answer, and an NVR, show the defaults.
        for (const tVBatchInformation &device : {Record(kSilent, kSilentIp), Record("NVR2001", "192.168.1.31", 2)}) {
            window_->RecvSelectDeviceMsg(device);
            for (const char *overlay : {"ChannelName", "BPS", "Time"})
                QCOMPARE(ShownCorner(w, overlay), QString("LeftTop"));
            QVERIFY(!Find<QCheckBox>(w, "checkBox_ChannelName")->isChecked());
            QVERIFY(!Find<QCheckBox>(w, "checkBox_Time")->isChecked());
            QCOMPARE(Find<QLineEdit>(w, "lineEdit_OSD")->text(), QString(""));
            QVERIFY(Find<QRadioButton>(w, "radioButton_HDetect_Close")->isChecked());
            QVERIFY(Find<QRadioButton>(w, "radioButton_HF_Detect_Close")->isChecked());
        }
        QVERIFY(!VxpSent("NVR2001").contains("osdcfg -act list"));
    }

    // Each button's command as the camera receives it, its status and its log line.
    void applySendsItsCommand() {
        // One Apply button with the controls to set before the click, the exact command expected
        // and the status text that is also used to build the log line.
        struct Case {
            const char *button;
            std::function<void(QWidget *)> set;
            QString command;
            QString status;
        };
        // These two helpers return functions that run later, inside a case's set. They capture by
        // value because their own parameters are gone by then.
        const auto check = [](const char *name, bool on) {
            return [=](QWidget *w) { Find<QCheckBox>(w, name)->setChecked(on); };
        };
        const auto corner = [](const char *name) {
            return [=](QWidget *w) { Find<QRadioButton>(w, name)->setChecked(true); };
        };
        // The address case has to stay last. Each case's log line is compared with kCameraIp, and
        // after the address change the stored address ends in .80. In the expected commands a
        // corner becomes a position at the edge of the frame: right is 1920, bottom 1080, left and
        // top 0.
        const QList<Case> cases = {
            {"pushButton_Apply_BPS",
             [&](QWidget *w) {
                 check("checkBox_BPS", true)(w);
                 corner("radioButton_BPS_RightBottom")(w);
             },
             "osdcfg -act set -bpsen 1 -bpsleft 1920 -bpstop 1080", "Modify the BPS configuration successfully"},
            {"pushButton_Apply_Time",
             [&](QWidget *w) {
                 // Switching an overlay off still sends its position, so the command carries
                 // -timeen 0 together with the left bottom corner, 0 and 1080.
                 check("checkBox_Time", false)(w);
                 corner("radioButton_Time_LeftBottom")(w);
             },
             "osdcfg -act set -timeen 0 -timeleft 0 -timetop 1080", "Modify the Time configuration successfully"},
            {"pushButton_Apply_OSD",
             [&](QWidget *w) {
                 check("checkBox_ChannelName", true)(w);
                 corner("radioButton_ChannelName_RightTop")(w);
                 SetText(w, "lineEdit_OSD", "Gate");
             },
             "osdcfg -act set -name 'Gate' -nameen 1 -nameleft 1920 -nametop 0",
             "Modify the OSD configuration successfully"},
            {"pushButton_Apply_Device",
             [](QWidget *w) {
                 SetText(w, "lineEdit_DeviceName", "Gate");
                 SetText(w, "lineEdit_DeviceType", "IPC");
             },
             "version -act set -devname 'Gate' -devtype 'IPC'", "Modify device information successfully"},
            {"pushButton_Apply_Human",
             [&](QWidget *w) {
                 corner("radioButton_HDetect_Open")(w);
                 corner("radioButton_HF_Detect_Close")(w);
             },
             "humandetectcfg -act set -enable 1 -screenenable 0", "Set the humanoid setting successfully"},
            {"pushButton_Apply_IP",
             [](QWidget *w) {
                 SetText(w, "lineEdit_IP", "192.168.1.80");
                 SetText(w, "lineEdit_mask", "255.255.255.0");
                 SetText(w, "lineEdit_gateway", "192.168.1.1");
             },
             "ethcfg -act set -ethip 192.168.1.80 -ethmask 255.255.255.0 -ethgw 192.168.1.1",
             "Modify Ethernet information successfully"},
        };
        // One selection serves all the cases, since the panel keeps acting on the shown camera
        // until another one is selected.
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        for (const Case &c : cases) {
            c.set(window_.get());
            // Commands pile up over the cases. Skipping as many entries as there were before the
            // click leaves just this case's, and comparing with a one-element list also rules out
            // a second command.
            const QStringList before = VxpSent(kCamera);
            // The click goes through TipShownBy() although no tip is expected: an unexpected one
            // is closed and reported by the next check instead of blocking the test.
            const QString tip = TipShownBy([&] { QTest::mouseClick(Find<QPushButton>(window_.get(), c.button), Qt::LeftButton); });
            QVERIFY2(tip.isEmpty(), qPrintable(tip));
            QCOMPARE(VxpSent(kCamera).mid(before.size()), QStringList{c.command});
            VS_TRY_COMPARE(StoredStatus(kCamera), c.status);
            // The log line is the status followed directly by the address in brackets, with no
            // blank between them.
            VS_TRY_COMPARE(app_->runtime.log().lines().last(), c.status + "(" + kCameraIp + ")");
        }
        // The address change stores the new address, mask and gateway; its log line above
        // carried the address the camera had when it was told.
        const tVBatchInformation stored = StoredDevice(kCamera);
        QCOMPARE(stored.sIP, QString("192.168.1.80"));
        QCOMPARE(stored.sMask, QString("255.255.255.0"));
        QCOMPARE(stored.sGateway, QString("192.168.1.1"));
        QCOMPARE(stored.sName, QString("Gate"));
        // This follows from the "-enable 1" of the human detection case. The 0 sent for
        // screenenable does not end up in this field.
        QCOMPARE(stored.nHumanDetect, 1);
        auto *table = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        // The row is looked up by device id instead of assuming a position. The loop checked the
        // status in the store, and this checks that the last one also reaches the visible table.
        const int row = RowIds(*table).indexOf(kCamera);
        VS_TRY_COMPARE(CellText(*table, row, BATCH_COLUMN_STATUS), QString("Modify Ethernet information successfully"));
    }

    // Addresses the camera could not use never leave the program. The tips keep their
    // established wording.
    void addressChecks_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        // An empty tip marks a row whose command must be sent. Otherwise the column holds the
        // beginning of the tip that refuses the address.
        QTest::addColumn<QString>("tip");
        const QString badIp = "Please enter the correct IP address";
        const QString badGateway = "Please enter the correct gataway address";
        const QString badMask = "Please enter the correct mask address";
        const QString apart = "The ip address is inconsistent with the gateway";
        const QString m24 = "255.255.255.0";
        QTest::newRow("fine") << "192.168.1.80" << m24 << "192.168.1.1" << "";
        QTest::newRow("octet 999") << "192.168.1.999" << m24 << "192.168.1.1" << badIp;
        QTest::newRow("missing octet") << "192.168.1" << m24 << "192.168.1.1" << badIp;
        QTest::newRow("empty octet") << "192.168..1" << m24 << "192.168.1.1" << badIp;
        QTest::newRow("letter at the end") << "192.168.1.2x" << m24 << "192.168.1.1" << badIp;
        QTest::newRow("letter at the start") << "x192.168.1.2" << m24 << "192.168.1.1" << badIp;
        QTest::newRow("CJK in address") << QString("192.168.1.%1").arg(QChar(0x4E8C)) << m24 << "192.168.1.1" << badIp;
        QTest::newRow("last CJK in address") << QString("192.168.1.%1").arg(QChar(0x9FA5)) << m24 << "192.168.1.1"
                                             << badIp;
        QTest::newRow("blank in address") << "192.168.1.80 " << m24 << "192.168.1.1" << badIp;
        QTest::newRow("CJK in gateway") << "192.168.1.80" << m24 << QString("192.168.1.%1").arg(QChar(0x4E2D))
                                        << badGateway;
        QTest::newRow("gateway 256") << "192.168.1.80" << m24 << "192.168.1.256" << badGateway;
        QTest::newRow("empty gateway") << "192.168.1.80" << m24 << "" << badGateway;
        QTest::newRow("empty mask") << "192.168.1.80" << "" << "192.168.1.1" << badMask;
        QTest::newRow("zero mask") << "192.168.1.80" << "0.0.0.0" << "192.168.1.1" << badMask;
        // Each octet is valid by itself, but one bits follow zero bits, so this is no network
        // mask.
        QTest::newRow("non-contiguous mask") << "192.168.1.80" << "255.0.255.0" << "192.168.1.1" << badMask;
        QTest::newRow("letters in mask") << "192.168.1.80" << "255.255.255.0a" << "192.168.1.1" << badMask;
        // These three rows compare address and gateway under the mask. Under /24 the third octets
        // 1 and 2 differ, so the gateway is out of reach. Under /16 only the first two octets
        // count, and they match. Under /25 the last octet's top bit counts too: 20 has it clear
        // and 200 has it set, so they lie in different halves.
        QTest::newRow("gateway in the next /24") << "192.168.1.20" << m24 << "192.168.2.1" << apart;
        QTest::newRow("gateway of a /16") << "192.168.1.20" << "255.255.0.0" << "192.168.2.1" << "";
        QTest::newRow("gateway outside a /25") << "192.168.1.20" << "255.255.255.128" << "192.168.1.200" << apart;
    }
    void addressChecks() {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, tip);
        // Selecting fills the address fields from the record, so the texts under test have to be
        // typed after it.
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        SetText(window_.get(), "lineEdit_IP", ip);
        SetText(window_.get(), "lineEdit_mask", mask);
        SetText(window_.get(), "lineEdit_gateway", gateway);
        const QString shown = TipShownBy([this] { window_->OnButtonSetIP(); });
        // Compared by its beginning, so whatever the tip adds after the wording does not matter.
        QVERIFY2(shown.startsWith(tip), qPrintable(shown));
        const QStringList sent = VxpSent(kCamera).filter("ethcfg -act set");
        if (tip.isEmpty()) {
            QCOMPARE(sent, QStringList{QString("ethcfg -act set -ethip %1 -ethmask %2 -ethgw %3").arg(ip, mask, gateway)});
            // The stored address changes only after the camera's answer has been handled, so this
            // has to wait.
            VS_TRY_COMPARE(StoredDevice(kCamera).sIP, ip);
        } else {
            QVERIFY(sent.isEmpty());
            // A refused address must not leave a status either, since nothing was sent that could
            // succeed or fail.
            QCOMPARE(StoredStatus(kCamera), QString(""));
        }
    }

    // Name and type are cut to the camera's 63 bytes without splitting a character, and the
    // record keeps them as sent; the overlay text to 127 bytes. A quote is refused with a
    // tip before anything is sent; the "not reported" marker is left out of the command.
    void textParameters_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        // An empty command marks a text that must be refused. The "stored" column is what the
        // record holds afterwards: the sent text, or the old value when nothing was sent for it.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stored");
        const QString cjk30 = QString(30, QChar(0x95E8));  // 90 bytes in UTF-8
        QTest::newRow("200-byte name") << "Device" << QString(200, 'a')
                                       << "version -act set -devname '" + QString(63, 'a') + "' -devtype 'IPC'"
                                       << QString(63, 'a');
        // Each of these characters takes 3 bytes in UTF-8, so 63 bytes hold exactly 21 of the 30.
        // A limit counted in characters would let all 30 through.
        QTest::newRow("CJK name") << "Device" << cjk30
                                  << "version -act set -devname '" + cjk30.left(21) + "' -devtype 'IPC'" << cjk30.left(21);
        // The -devname parameter disappears from the command while -devtype still goes out, and
        // the record keeps its old name "Door".
        QTest::newRow("marker as name") << "Device" << "VXP_PARAM_UNSUPPORTED" << "version -act set -devtype 'IPC'"
                                        << "Door";
        QTest::newRow("quote in name") << "Device" << "Gate's" << "" << "Door";
        QTest::newRow("200-byte overlay") << "OSD" << QString(200, 'b')
                                          << "osdcfg -act set -name '" + QString(127, 'b') +
                                                 "' -nameen 1 -nameleft 0 -nametop 1080"
                                          << QString(127, 'b');
        // The name parameter is left out here too, but the overlay's switch and position are still
        // sent, and the stored text stays "Gate 1".
        QTest::newRow("marker as overlay") << "OSD" << "VXP_PARAM_UNSUPPORTED"
                                           << "osdcfg -act set -nameen 1 -nameleft 0 -nametop 1080" << "Gate 1";
        QTest::newRow("quote in overlay") << "OSD" << "it's" << "" << "Gate 1";
    }
    void textParameters() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, command);
        QFETCH(QString, stored);
        // Gives the camera a stored overlay block, so the panel shows known values and the
        // expected OSD commands can name -nameen 1, -nameleft 0 and -nametop 1080.
        Add(WithOverlays(kCamera, kCameraIp, Overlays(0, 0)));
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        const bool device = button == "Device";
        SetText(window_.get(), device ? "lineEdit_DeviceName" : "lineEdit_OSD", text);
        const QString shown = TipShownBy([&] { QTest::mouseClick(Find<QPushButton>(window_.get(), "pushButton_Apply_" + button), Qt::LeftButton); });
        const QStringList sent = VxpSent(kCamera).filter("-act set");
        if (command.isEmpty()) {
            QVERIFY2(shown.startsWith("The text cannot contain a single quote"), qPrintable(shown));
            QVERIFY(sent.isEmpty());
            QCOMPARE(StoredStatus(kCamera), QString(""));
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            QCOMPARE(sent, QStringList{command});
            // Waiting for any status makes sure the outcome has been handled before the record is
            // read below.
            VS_TRY_VERIFY(!StoredStatus(kCamera).isEmpty());
        }
        const tVBatchInformation after = StoredDevice(kCamera);
        // The overlay text is held as UTF-8 bytes in the block, unlike the name, which is a
        // QString.
        QCOMPARE(device ? after.sName : QString::fromUtf8(after.osd.name), stored);
    }

    // The NVR and ONVIF pages answer every button with their tip alone; without a shown
    // device the tip asks for one.
    void tipsInsteadOfCommands() {
        auto *type = Find<QComboBox>(window_.get(), "comboBox_Devicetype");
        const QList<QPair<int, QString>> pages = {{0, "please select some devices first"},
                                                  {1, "NVR does not support this function"},
                                                  {2, "ONVIF does not support this function"}};
        // The order matters: page 0 runs while no device has been selected, which is what its tip
        // is about. The selection at the end of each round then gives pages 1 and 2 a shown
        // camera, so their tips cannot be caused by a missing one.
        for (const auto &page : pages) {
            type->setCurrentIndex(page.first);
            for (const char *slot : kApplySlots) {
                const QString shown = TipShownBy([&] { QMetaObject::invokeMethod(window_.get(), slot); });
                QVERIFY2(shown.startsWith(page.second), qPrintable(QString("%1 %2: %3").arg(page.first).arg(slot, shown)));
            }
            // Selecting a camera lifts only the first page's tip.
            window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        }
        QVERIFY(VxpSent(kCamera).filter("-act set").isEmpty());
    }

    // The buttons act on the camera shown, also after the camera table's current row moved
    // to another camera.
    void actsOnTheShownCamera() {
        auto *table = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        // Moves the table's current row without going through RecvSelectDeviceMsg(), so the table
        // and the panel now point at different cameras. The next check makes sure the move really
        // happened.
        table->setCurrentCell(RowIds(*table).indexOf(kOther), 1);
        QCOMPARE(RowIds(*table).at(table->currentRow()), QString(kOther));
        QTest::mouseClick(Find<QPushButton>(window_.get(), "pushButton_Apply_BPS"), Qt::LeftButton);
        QCOMPARE(VxpSent(kCamera).filter("osdcfg -act set").size(), 1);
        QVERIFY(VxpSent(kOther).filter("-act set").isEmpty());

        // A shown camera that has left the store is no target any more.
        auto *gone = new tVBatchInformation(Record(kCamera, kCameraIp));
        // A newly built record with the same id is enough to take the stored camera out.
        DeviceStore_Remove(gone);
        const QString shown = TipShownBy([this] { window_->OnButtonSetBPS(); });
        QVERIFY2(shown.startsWith("please select some devices first"), qPrintable(shown));
        // Still the one command from the first half, so the second press sent nothing.
        QCOMPARE(VxpSent(kCamera).filter("osdcfg -act set").size(), 1);
    }

    // A camera that does not answer gets each button's failure status and log line; the
    // panel keeps what the user typed.
    void silentCameraFails_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("log");
        // Status and log need separate columns because of this button: its two failure texts
        // differ, while those of the other buttons are the same.
        QTest::newRow("IP") << "IP" << "Failed to change IP address" << "Failed to modify Ethernet information";
        QTest::newRow("OSD") << "OSD" << "Failed to modify OSD configuration" << "Failed to modify OSD configuration";
        QTest::newRow("BPS") << "BPS" << "Failed to modify BPS configuration" << "Failed to modify BPS configuration";
        QTest::newRow("Time") << "Time" << "Failed to modify Time configuration"
                              << "Failed to modify Time configuration";
        QTest::newRow("Device") << "Device" << "Failed to modify device information"
                                << "Failed to modify device information";
        QTest::newRow("Human") << "Human" << "Failed to set up humanoid settings"
                               << "Failed to set up humanoid settings";
    }
    void silentCameraFails() {
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(QString, log);
        window_->RecvSelectDeviceMsg(StoredDevice(kSilent));
        // Typed for every button, not just IP, to show that a failure does not reset the field.
        // The address is valid and shares the /24 of its gateway, so the IP row passes the address
        // checks and its command really goes out.
        SetText(window_.get(), "lineEdit_IP", "192.168.1.90");
        QTest::mouseClick(Find<QPushButton>(window_.get(), "pushButton_Apply_" + button), Qt::LeftButton);
        // Sent exactly once: a missing answer does not lead to a second attempt.
        QCOMPARE(VxpSent(kSilent).filter("-act set").size(), 1);
        VS_TRY_COMPARE(StoredStatus(kSilent), status);
        VS_TRY_COMPARE(app_->runtime.log().lines().last(), log + "(" + kSilentIp + ")");
        QCOMPARE(Find<QLineEdit>(window_.get(), "lineEdit_IP")->text(), QString("192.168.1.90"));
        const tVBatchInformation stored = StoredDevice(kSilent);
        QCOMPARE(stored.sIP, QString(kSilentIp));
        // Both blocks still count as empty, so values the camera never confirmed are not shown as
        // its own on the next selection.
        QCOMPARE(stored.osd.cfgSize, 0);
        QCOMPARE(stored.human.cfgSize, 0);
    }

    // After a confirmed change the record holds what the camera now has, so showing the
    // camera again shows it: from the stored block, or from the block the panel read.
    void showsTheNewValuesAgain_data() {
        QTest::addColumn<bool>("storedBlock");
        QTest::newRow("stored block") << true;
        QTest::newRow("block read by the panel") << false;
    }
    void showsTheNewValuesAgain() {
        QFETCH(bool, storedBlock);
        // Used when the record has no block of its own. It agrees with Overlays(0, 0, 0) on the
        // name overlay and on the BPS overlay being off, so both data rows can share the checks at
        // the end.
        app_->sdk.ScriptVxp(kCamera, "osdcfg -act list",
                        {"[Success]timeen=0;timeleft=0;timetop=0;bpsen=0;bpsleft=0;bpstop=0;nameen=1;"
                         "nameleft=0;nametop=1080;name=Gate 1;"});
        if (storedBlock)
            Add(WithOverlays(kCamera, kCameraIp, Overlays(0, 0, 0)));
        QWidget *w = window_.get();
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        Find<QCheckBox>(w, "checkBox_BPS")->setChecked(true);
        Find<QRadioButton>(w, "radioButton_BPS_RightBottom")->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(w, "pushButton_Apply_BPS"), Qt::LeftButton);
        Find<QCheckBox>(w, "checkBox_Time")->setChecked(true);
        Find<QRadioButton>(w, "radioButton_Time_RightTop")->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(w, "pushButton_Apply_Time"), Qt::LeftButton);
        Find<QRadioButton>(w, "radioButton_HDetect_Open")->setChecked(true);
        Find<QRadioButton>(w, "radioButton_HF_Detect_Open")->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(w, "pushButton_Apply_Human"), Qt::LeftButton);
        SetText(w, "lineEdit_DeviceName", "Gate");
        SetText(w, "lineEdit_DeviceType", "IPC-B");
        QTest::mouseClick(Find<QPushButton>(w, "pushButton_Apply_Device"), Qt::LeftButton);
        // Waits for the last button's status only. The results of the other three are checked
        // below through what the panel shows.
        VS_TRY_COMPARE(StoredStatus(kCamera), QString("Modify device information successfully"));

        // kOther has no stored block and no scripted overlay answer, so the panel falls back to
        // its defaults. The unchecked box proves that, and the values seen afterwards must
        // therefore come from the record and not from controls left as they were.
        window_->RecvSelectDeviceMsg(StoredDevice(kOther));
        QVERIFY(!Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
        const int asked = VxpSent(kCamera).count("osdcfg -act list");
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        QCOMPARE(VxpSent(kCamera).count("osdcfg -act list"), asked);  // the block is stored now
        QVERIFY(Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
        QCOMPARE(ShownCorner(w, "BPS"), QString("RightBottom"));
        QVERIFY(Find<QCheckBox>(w, "checkBox_Time")->isChecked());
        QCOMPARE(ShownCorner(w, "Time"), QString("RightTop"));
        // The name overlay was never applied in this test, so its old values must survive: a
        // change to one overlay must not wipe the others in the block.
        QVERIFY(Find<QCheckBox>(w, "checkBox_ChannelName")->isChecked());
        QCOMPARE(ShownCorner(w, "ChannelName"), QString("LeftBottom"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_OSD")->text(), QString("Gate 1"));
        QVERIFY(Find<QRadioButton>(w, "radioButton_HDetect_Open")->isChecked());
        QVERIFY(Find<QRadioButton>(w, "radioButton_HF_Detect_Open")->isChecked());
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_DeviceName")->text(), QString("Gate"));
        QCOMPARE(Find<QLineEdit>(w, "lineEdit_DeviceType")->text(), QString("IPC-B"));
    }

    // The outcome and tip texts come translated.
    void chineseTexts() {
        // Installed before any button is pressed, because the checks below read texts that are
        // produced after this point.
        QVERIFY(app_->resources.InstallTranslation("zh"));
        window_->RecvSelectDeviceMsg(StoredDevice(kCamera));
        window_->OnButtonSetBPS();
        VS_TRY_COMPARE(StoredStatus(kCamera), QString("修改码率配置成功"));
        window_->RecvSelectDeviceMsg(StoredDevice(kSilent));
        window_->OnButtonSetDeviceMsg();
        VS_TRY_COMPARE(StoredStatus(kSilent), QString("修改设备信息失败"));
        // The shown camera's address has 1 as its third octet and this gateway has 2, so under the
        // /24 mask the two do not fit and the tip appears.
        SetText(window_.get(), "lineEdit_gateway", "192.168.2.1");
        const QString shown = TipShownBy([this] { window_->OnButtonSetIP(); });
        QVERIFY2(shown.startsWith("IP地址与网关不一致"), qPrintable(shown));
    }

    // The panel of a camera with its bit-rate overlay at the bottom right: the BPS box and
    // the RightBottom button drawn checked, the others of the group unchecked.
    void screenshot() {
        window_->RecvSelectDeviceMsg(WithOverlays(kCamera, kCameraIp, Overlays(1920, 1080)));
        const QImage grab = SaveScreenshot(window_.get(), "mainwindow", "side_panel_bps_right_bottom");
        QWidget *w = window_.get();
        // Samples one pixel in the middle of a button's indicator. The checks compare these
        // colours with each other instead of with fixed values, so they do not depend on the exact
        // shade of the images.
        const auto indicator = [&](const QString &name) {
            auto *button = Find<QAbstractButton>(w, name);
            // The indicator is the 24 x 24 image at the button's left edge.
            const QPoint centre = button->mapTo(w, QPoint(12, button->height() / 2));
            // The grab is measured in device pixels and the widget position in logical ones. At a
            // ratio of 2, for example, x = 12 becomes 24.
            return grab.pixelColor(centre * grab.devicePixelRatio());
        };
        const QColor checked = indicator("radioButton_BPS_RightBottom");
        for (const char *corner : {"LeftTop", "LeftBottom", "RightTop"}) {
            const QColor unchecked = indicator(QString("radioButton_BPS_") + corner);
            QVERIFY2(unchecked != checked, corner);
            // The time overlay of this record sits at 1920/0, so its LeftTop button is known to be
            // unchecked and its RightTop button, used below, to be checked.
            QCOMPARE(unchecked, indicator("radioButton_Time_LeftTop"));
        }
        QCOMPARE(checked, indicator("radioButton_Time_RightTop"));
        // BPS and the channel name are switched on in this record and the time is off, so the
        // first two boxes must look alike and the third must differ.
        QCOMPARE(indicator("checkBox_BPS"), indicator("checkBox_ChannelName"));
        QVERIFY(indicator("checkBox_BPS") != indicator("checkBox_Time"));
    }

private:
    // A camera as a search and the detail fetch leave it, with no overlay block yet.
    static tVBatchInformation Record(const QString &id, const QString &ip, int kind = 0) {
        tVBatchInformation device = Camera(id, ip);
        // Kind 0, the default, is a camera; the tests pass 2 for an NVR.
        device.eDevicetype = kind;
        device.nLinkMode = 0;
        device.nFetchCount = 2;  // fetched: the detail fetch leaves it alone
        device.sMask = "255.255.255.0";
        device.sGateway = "192.168.1.1";
        device.sName = "Door";
        device.sDevType = "IPC";
        return device;
    }
    static tVBatchInformation WithOverlays(const QString &id, const QString &ip, const tOsdCfg &osd) {
        tVBatchInformation device = Record(id, ip);
        device.osd = osd;
        return device;
    }
    // Stores the record (merging it into a stored one) and waits for its row.
    void Add(const tVBatchInformation &device) {
        // The store is given its own heap copy, which is not deleted here, so the caller's record
        // stays independent of it.
        DeviceStore_Add(new tVBatchInformation(device));
        auto *table = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        VS_TRY_VERIFY(RowIds(*table).contains(device.sDeviceID));
        StoredDevice(device.sDeviceID);
    }
    // The commands sent to one device, in recorded order. The heartbeat is dropped because it
    // comes by timer, and counting it would make the results depend on how long a test runs.
    QStringList VxpSent(const QString &id) const {
        QStringList sent;
        for (const FakeSdkCall &call : app_->sdk.Calls("SendVxpCommand"))
            if (call.deviceId == id && call.detail != "sysctrl -act list")
                sent << call.detail;
        return sent;
    }

    // Declared before window_, so that it is destroyed after it even without cleanup(): the window
    // uses the SDK in here.
    std::unique_ptr<ScriptedStartUp> app_;
    std::unique_ptr<VexSeachTool> window_;
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(SidePanelTest)
#include "side_panel_test.moc"
