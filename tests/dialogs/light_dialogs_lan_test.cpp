// The fill light and sound alarm dialogs with the real SDK against fake cameras on the test
// LAN, opened the way the program opens them (the dialog factory, the main window's tip
// display as parent): the records come from the device list's search and detail fetch,
// each camera's settings store is scripted as one family, and the tests read what each
// store received, what it lists afterwards, and the status column and log rows.
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

#include "dialog_lan.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "recorders.h"
#include "qvexsoundlightdialog.h"
#include "qvexsuplight.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Compared word for word with the tip. The two literals join with no break, so the text stays one
// line. The same tip covers a refused, a silent and an unsupported camera.
const char kUnsupported[] =
    "The device does not support the dual light source function or the device is updating the dual light source "
    "configuration";

// A Family has no meaning to the camera itself: MakeFamily turns it into store settings, and the
// probe has to work the family out from the replies.
enum class Family { Dual, Cloud, SecondPlatform, NoLight, RefusingOptions, Silent };

// The log rows expected below follow this order and quote these addresses, so reordering the
// entries or changing an address changes what the tests expect.
const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

// Makes a camera's settings one of the families the fill light dialog tells apart.
void MakeFamily(SettingsStore &store, Family family) {
    // Written for each family, because this is the first thing the probe asks about. With "1" the
    // probe goes straight to the light settings; with "0" it goes on to ask for aliconfcfg.
    store.setValue("devappopt", "lampselect", family == Family::Dual ? "1" : "0");
    switch (family) {
    case Family::Cloud:
        store.setValue("aliconfcfg", "product_key", "b4kRtGHLmsQ");
        break;
    case Family::SecondPlatform:
        // A refusal, unlike an answer without a product key, sends the probe on to danalecfg. That
        // extra command is what separates this family from NoLight in the table of expected
        // commands.
        store.refuse("aliconfcfg");
        break;
    case Family::RefusingOptions:
        store.refuse("devappopt");
        break;
    case Family::Silent:
        store.silence();
        break;
    case Family::Dual:
    // Dual and NoLight need nothing beyond the lampselect value set above.
    case Family::NoLight:
        break;
    }
}

// Keys that end in the ones the readers look for, listed before them.
void MakeHostile(SettingsStore &store) {
    // Each decoy carries a value that differs from the real one. A reader that matched
    // "lampselect" inside "extlampselect" would take 0 and miss a dual light camera; one that
    // matched "enable" inside "alarmenable" would take 1 for an alarm that is off.
    store.setHostileOrder(true);
    store.setValue("devappopt", "extlampselect", "0");
    store.setValue("audioalarmcfg", "alarmenable", "1");
    store.setValue("audioalarmcfg", "soundtype", "0");
}

// Gives null when the dialog has no such list, and the callers use the result directly, so the
// names must match the form's object names. The dialog owns the list.
QComboBox *List(QWidget *dialog, const char *name) { return dialog->findChild<QComboBox *>(name); }

// Copies the texts, so a c_str() passed in need only last for the call. The exact vector type
// matters: QCOMPARE wants both sides alike, and the test column is declared with it.
std::vector<std::string> Commands(std::initializer_list<const char *> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

}  // namespace

// Needed before these types can be used with addColumn and QFETCH. The macro must stand at global
// scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(Family)
Q_DECLARE_METATYPE(std::vector<std::string>)

class LightDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row as well as each test, so every row gets new stores with no
    // commands recorded. A failed check here keeps the test body from running.
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
    }
    // Takes things down in the reverse of init's order: the LAN goes while the resources still
    // exist.
    void cleanup() {
        lan_.reset();
        resources_.reset();
    }

    // Qt Test pairs a test with its table by the "_data" suffix; renaming one without the other
    // leaves the test without its rows.
    void twoDualLightCamerasGetTheForm_data();
    void twoDualLightCamerasGetTheForm();
    void theProbeTellsTheFamilies_data();
    void theProbeTellsTheFamilies();
    void readingAgainFromACameraThatStoppedAnswering();
    void aCloudProductCameraIsWritten();
    void soundAlarmOpenWithBarking_data();
    void soundAlarmOpenWithBarking();
    void soundAlarmOpenerRefusals_data();
    void soundAlarmOpenerRefusals();

private:
    // Declared before lan_, so that it is also destroyed after it if cleanup has not run.
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
};

void LightDialogsLanTest::twoDualLightCamerasGetTheForm_data() {
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("hostile");
    // The tail of the expected set command, written out by hand rather than built from the times,
    // so that the number format is checked too: 07:05 must give "-beginhour 7 -beginmin 5".
    QTest::addColumn<QString>("times");
    QTest::addColumn<QStringList>("checkedIds");  // in the table's order
    const QStringList nvrBetween = {"IPC1001", "NVR2001", "IPC1002"};
    QTest::newRow("18:00 to 06:30") << QTime(18, 0) << QTime(6, 30) << false
                                    << "-beginhour 18 -beginmin 0 -endhour 6 -endmin 30" << nvrBetween;
    QTest::newRow("07:05 to 23:59, hostile order") << QTime(7, 5) << QTime(23, 59) << true
                                                   << "-beginhour 7 -beginmin 5 -endhour 23 -endmin 59" << nvrBetween;
    // The probe and the read go to the first camera, after the NVR.
    QTest::newRow("18:00 to 06:30, the NVR first") << QTime(18, 0) << QTime(6, 30) << false
                                                   << "-beginhour 18 -beginmin 0 -endhour 6 -endmin 30"
                                                   << QStringList{"NVR2001", "IPC1001", "IPC1002"};
}

// Two dual-light cameras and an NVR checked (the NVR between them or first); the installer
// sets the pattern, the control levels and a timetable and presses Set.
void LightDialogsLanTest::twoDualLightCamerasGetTheForm() {
    QFETCH(QTime, begin);
    QFETCH(QTime, end);
    QFETCH(bool, hostile);
    QFETCH(QString, times);
    QFETCH(QStringList, checkedIds);
    for (const DialogLanCamera &c : kCameras) {
        // The stores must be set up before fetchDetails, since the light type checked below comes
        // from that fetch.
        MakeFamily(lan_->settings(c.id), Family::Dual);
        // The handler never touches the photosensitive list, so this 0 is also where "-lampmode 0"
        // in the expected command comes from.
        lan_->settings(c.id).setValue("lightextcfg", "lampmode", "0");  // hard photosensitive
        if (hostile)
            MakeHostile(lan_->settings(c.id));
    }
    lan_->fetchDetails();
    std::vector<std::string> ids;
    for (const QString &id : checkedIds)
        ids.push_back(id.toStdString());
    const QList<tVBatchInformation> checked = lan_->records(ids);
    QCOMPARE(StoredDevice("IPC1001").nLightType, 2);
    QCOMPARE(StoredDevice("IPC1002").nLightType, 2);

    TipWindow mainWindow;
    // Turns null by itself when the dialog is deleted, which lets the test check that the dialog
    // is gone without touching freed memory.
    QPointer<QWidget> seen;
    // Registered before the dialog is opened, because the opening call does not return until the
    // modal dialog has ended. The captured locals outlive that call. A failed check inside returns
    // from the handler, not from the test.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(List(dialog, "comboBox_photo_type")->currentIndex(), 0);
        QCOMPARE(List(dialog, "comboBox_light_type")->currentIndex(), 1);  // the store's lamp board
        QCOMPARE(dialog->findChild<QTimeEdit *>("timeEdit_night_begin")->time(), QTime(18, 30));
        // These choices differ from what the store lists (whitectrl 1, irledctrl 2, devtype 1), so
        // a dialog that merely sent back what it had read would fail. Switch item 1 is Timing,
        // sent as irswitchmode 3.
        List(dialog, "comboBox_white_light_control")->setCurrentIndex(0);
        List(dialog, "comboBox_infrared_control")->setCurrentIndex(1);
        List(dialog, "comboBox_light_pattern")->setCurrentIndex(2);
        List(dialog, "comboBox_light_switch")->setCurrentIndex(1);
        dialog->findChild<QTimeEdit *>("timeEdit_night_begin")->setTime(begin);
        dialog->findChild<QTimeEdit *>("timeEdit_night_end")->setTime(end);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Set"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSupLight(checked, &mainWindow);
    // Shows that the handler ran. A pointer that was never set is null too, and could pass for a
    // dialog already deleted.
    QVERIFY(seen);
    QVERIFY(GoneAfterDeferredDelete(seen));

    const std::string command =
        "lightextcfg -act set -lampmode 0 -whitectrl 0 -irledctrl 1 -devtype 2 -irswitchmode 3 " + times.toStdString();
    // The first camera is probed, read and then written; the second gets just the write, made from
    // the same form.
    QCOMPARE(lan_->settings("IPC1001").commands(),
             Commands({"devappopt -act list", "lightextcfg -act list", command.c_str()}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>{command});
    QStringList lines;
    for (const DialogLanCamera &c : kCameras) {
        SettingsStore &store = lan_->settings(c.id);
        QCOMPARE(store.value("lightextcfg", "devtype"), std::string("2"));
        QCOMPARE(store.value("lightextcfg", "irswitchmode"), std::string("3"));
        QCOMPARE(store.value("lightextcfg", "beginhour"), std::to_string(begin.hour()));
        QCOMPARE(store.value("lightextcfg", "endmin"), std::to_string(end.minute()));
        // The key ends in "beginhour", so a write that matched part of a key would replace 19 with
        // 18 or 7, depending on the row.
        QCOMPARE(store.value("lightextcfg", "fcolorbeginhour"), std::string("19"));  // untouched
        QCOMPARE(StoredStatus(QString::fromStdString(c.id)), QString("Set the fill light setting successfully"));
        lines << "Set the fill light setting successfully(" + QString::fromStdString(c.ip) + ")";
    }
    QCOMPARE(lan_->runtime.log().lines(), lines);
    // The checked NVR is passed over: it gets no status and adds no log row.
    QCOMPARE(StoredStatus("NVR2001"), QString());
    QVERIFY(mainWindow.tips.isEmpty());
}

void LightDialogsLanTest::theProbeTellsTheFamilies_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<bool>("hostile");
    QTest::addColumn<bool>("served");
    // Rows that are not served carry -1 and an empty hidden list; the test returns before it
    // compares either.
    QTest::addColumn<int>("lightType");  // the light type list's item when served
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<std::vector<std::string>>("received");
    // Hidden in both served families because the store lists Auto, and the night time belongs to
    // Timing.
    const QStringList night = {"label_night_time", "timeEdit_night_begin", "timeEdit_night_end"};
    const QStringList readValue = {"label_photo_read_value", "comboBox_photo_read_value"};
    const auto dual = Commands({"devappopt -act list", "lightextcfg -act list"});
    // The order is part of the check: options, then product key, then the lamp board from
    // lightcfg, and last the remaining values from lightextcfg.
    const auto cloud =
        Commands({"devappopt -act list", "aliconfcfg -act list", "lightcfg -act list", "lightextcfg -act list"});
    for (bool hostile : {false, true}) {
        const QByteArray order = hostile ? ", hostile order" : "";
        QTest::newRow("dual light" + order) << Family::Dual << hostile << true << 1 << night << dual;
        QTest::newRow("cloud product" + order)
            << Family::Cloud << hostile << true << 1 << readValue + night << cloud;
    }
    QTest::newRow("second cloud platform")
        << Family::SecondPlatform << false << false << -1 << QStringList()
        << Commands({"devappopt -act list", "aliconfcfg -act list", "danalecfg -act list"});
    // Here aliconfcfg is answered rather than refused, and the probe ends there without asking for
    // danalecfg.
    QTest::newRow("no fill light") << Family::NoLight << false << false << -1 << QStringList()
                                   << Commands({"devappopt -act list", "aliconfcfg -act list"});
    QTest::newRow("options refused") << Family::RefusingOptions << false << false << -1 << QStringList()
                                     << Commands({"devappopt -act list"});
    // The SDK tries the broadcast, then the group: the silent camera hears both.
    QTest::newRow("stopped answering") << Family::Silent << false << false << -1 << QStringList()
                                       << Commands({"devappopt -act list", "devappopt -act list"});
}

void LightDialogsLanTest::theProbeTellsTheFamilies() {
    QFETCH(Family, family);
    QFETCH(bool, hostile);
    QFETCH(bool, served);
    QFETCH(int, lightType);
    QFETCH(QStringList, hidden);
    QFETCH(std::vector<std::string>, received);
    SettingsStore &store = lan_->settings("IPC1001");
    MakeFamily(store, family);
    if (hostile)
        MakeHostile(store);
    // Built directly rather than through the factory, so CheckLightType can be called on its own
    // and the dialog is never shown. When the probe fails the dialog deletes itself; when it
    // succeeds the test must delete it.
    QPointer<QVexSupLight> dialog = new QVexSupLight(lan_->records({"IPC1001", "IPC1002"}));
    QStringList tips;
    // Connected before CheckLightType, since the tip is sent during that call.
    connect(dialog, &QVexSupLight::SendTip, [&tips](const QString &tip) { tips << tip; });
    QCOMPARE(dialog->CheckLightType(), served);
    QCOMPARE(store.commands(), received);
    // Only the first record is probed, whatever the outcome.
    QCOMPARE(lan_->settings("IPC1002").commandCount(), size_t(0));
    if (!served) {
        QCOMPARE(tips, QStringList{kUnsupported});
        QVERIFY(GoneAfterDeferredDelete(dialog));
        return;
    }
    QVERIFY(tips.isEmpty());
    QStringList actuallyHidden;
    // isVisibleTo asks whether a widget would show if the dialog did. Plain isVisible would be
    // false for every child of a dialog not yet shown. Both name lists are sorted because
    // findChildren returns them in tree order.
    for (QWidget *w : dialog->findChildren<QWidget *>(QRegularExpression("^(label|comboBox|timeEdit)_")))
        if (!w->isVisibleTo(dialog) && w->objectName() != "label_parameters_tip")
            actuallyHidden << w->objectName();
    actuallyHidden.sort();
    hidden.sort();
    QCOMPARE(actuallyHidden, hidden);
    QCOMPARE(List(dialog, "comboBox_light_type")->currentIndex(), lightType);
    QCOMPARE(List(dialog, "comboBox_light_switch")->currentIndex(), 0);  // the store lists Auto
    delete dialog;
}

// "Reading Device Information" after the camera stopped answering ends the open dialog with
// the tip; nothing is written.
void LightDialogsLanTest::readingAgainFromACameraThatStoppedAnswering() {
    MakeFamily(lan_->settings("IPC1001"), Family::Dual);
    TipWindow mainWindow;
    QPointer<QWidget> seen;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        // Silenced only now, after the opening probe and read were answered, so it is the button's
        // own probe that fails.
        lan_->settings("IPC1001").silence();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Read_msg"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSupLight(lan_->records({"IPC1001"}), &mainWindow);
    QVERIFY(seen);
    QVERIFY(GoneAfterDeferredDelete(seen));
    QCOMPARE(mainWindow.tips, QStringList{kUnsupported});
    // The first two commands come from opening. The button starts again at devappopt, heard twice
    // for lack of an answer, and lightextcfg is not asked for again.
    QCOMPARE(lan_->settings("IPC1001").commands(),
             Commands({"devappopt -act list", "lightextcfg -act list", "devappopt -act list", "devappopt -act list"}));
    QVERIFY(lan_->runtime.log().lines().isEmpty());
}

// The device list gives the cloud product's camera light type 1; its timetable is left for
// Auto with the shown (hard) photosensitive type.
void LightDialogsLanTest::aCloudProductCameraIsWritten() {
    SettingsStore &store = lan_->settings("IPC1001");
    MakeFamily(store, Family::Cloud);
    // Set before opening so the dialog starts on Timing. That mode says nothing of the
    // photosensitive type, so its list is hidden until Auto is chosen, and then shows its first
    // item, hard, which is sent as irswitchmode 1.
    store.setValue("lightextcfg", "irswitchmode", "3");
    lan_->fetchDetails();
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001"});
    QCOMPARE(checked.first().nLightType, 1);
    TipWindow mainWindow;
    QPointer<QWidget> seen;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(List(dialog, "comboBox_light_switch")->currentIndex(), 1);
        QVERIFY(!List(dialog, "comboBox_photo_type")->isVisible());
        List(dialog, "comboBox_light_switch")->setCurrentIndex(0);
        // The list must reappear at once on the change of switch mode, without another read. Plain
        // isVisible works here because the dialog is on screen.
        QVERIFY(List(dialog, "comboBox_photo_type")->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Set"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSupLight(checked, &mainWindow);
    QVERIFY(GoneAfterDeferredDelete(seen));
    // The store lists irledctrl 2, which the list cannot show: it goes back unchanged.
    QCOMPARE(store.commands().back(), std::string("lightextcfg -act set -irswitchmode 1 -whitectrl 1 -irledctrl 2 "
                                                  "-devtype 1"));
    QCOMPARE(store.value("lightextcfg", "irswitchmode"), std::string("1"));
    QCOMPARE(StoredStatus("IPC1001"), QString("Set the fill light setting successfully"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList{"Set the fill light setting successfully(192.168.1.21)"});
}

void LightDialogsLanTest::soundAlarmOpenWithBarking_data() {
    QTest::addColumn<bool>("hostile");
    QTest::newRow("camera order") << false;
    QTest::newRow("hostile order") << true;
}

void LightDialogsLanTest::soundAlarmOpenWithBarking() {
    QFETCH(bool, hostile);
    for (const DialogLanCamera &c : kCameras) {
        // Makes the dialog open on "close". In hostile order "alarmenable" is 1, so a reader
        // matching part of a key would open it on "open" instead.
        lan_->settings(c.id).setValue("audioalarmcfg", "enable", "0");
        if (hostile)
            MakeHostile(lan_->settings(c.id));
    }
    // The dialog reads from the first camera, so this refusal does not stop it from opening and
    // shows up at the write.
    lan_->settings("IPC1002").refuse("audioalarmcfg");  // the second camera refuses the write
    TipWindow mainWindow;
    QPointer<QWidget> seen;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QVERIFY(dialog->findChild<QRadioButton *>("radioButton_close")->isChecked());
        QCOMPARE(List(dialog, "comboBox")->currentIndex(), 2);  // the store's customised sound
        QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_open"), Qt::LeftButton);
        List(dialog, "comboBox")->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSoundLightDialog(lan_->records({"IPC1001", "NVR2001", "IPC1002"}), &mainWindow);
    QVERIFY(GoneAfterDeferredDelete(seen));
    const char *command = "audioalarmcfg -act set -enable 1 -type 1";
    // The listing is expected twice before the write, so merging the two requests would change
    // this list.
    QCOMPARE(lan_->settings("IPC1001").commands(),
             Commands({"audioalarmcfg -act list", "audioalarmcfg -act list", command}));
    // A refused command is still recorded, though the store keeps its old value: enable is checked
    // to be 0 below.
    QCOMPARE(lan_->settings("IPC1002").commands(), Commands({command}));
    QCOMPARE(lan_->settings("IPC1001").value("audioalarmcfg", "enable"), std::string("1"));
    QCOMPARE(lan_->settings("IPC1001").value("audioalarmcfg", "type"), std::string("1"));
    QCOMPARE(lan_->settings("IPC1002").value("audioalarmcfg", "enable"), std::string("0"));
    QCOMPARE(StoredStatus("IPC1001"), QString("Modified Sound Alarm successfully"));
    QCOMPARE(StoredStatus("IPC1002"), QString("Modified Sound Alarm failure"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Modified Sound Alarm successfully(192.168.1.21)",
                                                       "Modified Sound Alarm failure(192.168.1.22)"}));
    QVERIFY(mainWindow.tips.isEmpty());
}

void LightDialogsLanTest::soundAlarmOpenerRefusals_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("tip");
    QTest::newRow("refusing camera") << false << "The device does not support setting sound alarm";
    QTest::newRow("silent camera") << true << "The device is offline";
}

// No modal handler is registered, because the opener is expected to return with a tip and without
// a dialog. The second camera would answer, yet it is not asked: the first camera decides for the
// whole selection.
void LightDialogsLanTest::soundAlarmOpenerRefusals() {
    QFETCH(bool, silent);
    QFETCH(QString, tip);
    if (silent)
        lan_->settings("IPC1001").silence();
    else
        lan_->settings("IPC1001").refuse("audioalarmcfg");
    TipWindow mainWindow;
    QVexDialogFactory().OpenSoundLightDialog(lan_->records({"IPC1001", "IPC1002"}), &mainWindow);
    QCOMPARE(mainWindow.tips, QStringList{tip});
    QVERIFY(mainWindow.findChildren<QVexSoundLightDialog *>().isEmpty());
    QCOMPARE(lan_->settings("IPC1002").commandCount(), size_t(0));
    QVERIFY(lan_->runtime.log().lines().isEmpty());
}

// The moc include below is needed because a class with Q_OBJECT is defined in this source file
// rather than in a header.
QTEST_MAIN(LightDialogsLanTest)
#include "light_dialogs_lan_test.moc"
