// The audio dialog over the scripted SDK with the replies of a fake camera's settings
// store: the form filled from the first camera, keys read whole whatever their order, a
// value the lists do not hold sent back as read, a value the camera did not list hidden
// and left out, nothing written after a failed read, and each camera's outcome with its
// audio input switch stored only on success.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include "camera_form_checks.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "qvexaudiosetting.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// C1 carries no audio input switch of its own, and the test with "inenable" missing expects -1 to
// be stored for it still, so any 0 or 1 found later was written by the dialog.
const tVBatchInformation kFirst = DeviceRecord("C1", "10.9.0.2", 0);
// The NVR is mixed into the camera lists to be passed over: the tests expect no command to it and
// no status for it.
const tVBatchInformation kNvr = DeviceRecord("N1", "10.9.0.30", 2);

// Takes the record by value, so the one handed in keeps its switch. Starting a camera at 1 lets a
// test tell a stored 0 from a record nobody touched.
tVBatchInformation WithAudioIn(tVBatchInformation device, int on) {
    device.nAudioIn = on;
    return device;
}
const tVBatchInformation kSecond = WithAudioIn(DeviceRecord("C2", "10.9.0.4", 4), 1);

using Opened = OpenedForm<QVexAudioSetting>;

// Call this after the store holds the values the test wants, because the list reply is worded from
// the store once, here. C2 gets no list reply, as the form is read from the first camera alone.
// The set entries give just the start of the command, since the parameters differ from test to
// test.
void Script(FakeDeviceSdk &sdk, SettingsStore &store) {
    ScriptList(sdk, "C1", store, "audiocfg");
    sdk.ScriptVxp("C1", "audiocfg -act set", {"[Success]"});
    sdk.ScriptVxp("C2", "audiocfg -act set", {"[Success]"});
}

}  // namespace

// QTest columns need a metatype, and this list type is a column of aFailedReadWritesNothing_data.
// The macro must stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(QList<tVBatchInformation>)

class AudioSettingTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around each data row too, so every row gets resources of its
    // own and a translation installed by one test is not carried on by this member.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void theFormShowsTheFirstCamerasAudio();
    // QtTest finds a data slot by its name, the test's name plus "_data". Renaming one without the
    // other leaves the test running without its rows.
    void valuesAreSentBackAsShownOrAsRead_data();
    void valuesAreSentBackAsShownOrAsRead();
    void keysAreReadWhole();
    void aMissingValueIsHiddenAndLeftOut_data();
    void aMissingValueIsHiddenAndLeftOut();
    void aFailedReadWritesNothing_data();
    void aFailedReadWritesNothing();
    void eachCameraReportsItsOutcome();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

// Input mode, codec and both volumes are set to values other than the fake's usual 0, 1, 60 and
// 70, so a form that ignored the reply could not pass. The test then switches the input off and
// follows all five values into the command.
void AudioSettingTest::theFormShowsTheFirstCamerasAudio() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    for (const auto &kv : std::vector<std::pair<std::string, std::string>>{
             {"inenable", "1"}, {"inputtype", "1"}, {"involume", "80"}, {"outvolume", "50"}, {"codetype", "2"}})
        store.setValue("audiocfg", kv.first, kv.second);
    Script(sdk, store);
    Opened o(sdk, {kFirst, kSecond});
    // The whole traffic is compared before anything is clicked: one read to C1, and C2 is not
    // asked although it is in the selection.
    QCOMPARE(SentCommands(sdk), QStringList({"C1: audiocfg -act list"}));
    QVERIFY(o.child<QRadioButton>("radioButton_Medallion_Open")->isChecked());
    QVERIFY(!o.child<QRadioButton>("radioButton_Medallion_Close")->isChecked());
    // The lists show names for the camera's numbers: input type 1 is LINE-IN and codec 2 is G711U.
    // The rows of the next test add 0 for MIC and 1 for G711A.
    QCOMPARE(o.child<QComboBox>("comboBox_Inputmode")->currentText(), QString("LINE-IN"));
    QCOMPARE(o.child<QComboBox>("comboBox_Decode")->currentText(), QString("G711U"));
    QCOMPARE(o.child<QSlider>("horizontalSlider_InputVic")->value(), 80);
    QCOMPARE(o.child<QSlider>("horizontalSlider_OutputVic")->value(), 50);
    QCOMPARE(o.child<QLabel>("label_InputVic_Value")->text(), QString("80"));
    QCOMPARE(o.child<QLabel>("label_OutputVic_Value")->text(), QString("50"));
    QCOMPARE(o.child<QLabel>("label_InputVic")->text(), QString("Audio input volume"));
    // All five values were reported, so no row may be hidden. This is the counterpart of
    // aMissingValueIsHiddenAndLeftOut.
    QVERIFY(HiddenWidgets(o.dialog).isEmpty());
    // The pair excludes each other though neither button is auto-exclusive.
    QTest::mouseClick(o.child<QRadioButton>("radioButton_Medallion_Close"), Qt::LeftButton);
    QVERIFY(!o.child<QRadioButton>("radioButton_Medallion_Open")->isChecked());
    o.confirm();
    // Only -inenable comes from the click; the rest is C1's reading, put in the dialog's own
    // order. C2 receives the same text, so C1's volumes are written to it as well.
    const QString command = "audiocfg -act set -inenable 0 -inputtype 1 -codetype 2 -involume 80 -outvolume 50";
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C2: " + command}));
    // With both cameras answered the dialog deletes itself. The QPointer in OpenedForm is then
    // null, which makes the delete in its destructor harmless.
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

// Each row changes one key and leaves the other four at the fake's usual values. List values
// unknown to the form survive unless the user picks an item, whereas the switch and the volumes go
// back as the form shows them.
void AudioSettingTest::valuesAreSentBackAsShownOrAsRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("box");     // the box the value shows in, "" none
    QTest::addColumn<QString>("shown");   // its text, "" nothing selected
    QTest::addColumn<QString>("picked");  // the item the user picks, "" none
    QTest::addColumn<QString>("sent");    // the parameter in the command
    // The box offers no item for 2, so it shows nothing selected, yet the 2 must be sent back.
    // Falling back to the first item would silently change the camera's input.
    QTest::newRow("input mode 2 kept") << "inputtype" << "2" << "comboBox_Inputmode" << "" << "" << "-inputtype 2";
    QTest::newRow("input mode 2, MIC picked")
        << "inputtype" << "2" << "comboBox_Inputmode" << "" << "MIC" << "-inputtype 0";
    QTest::newRow("codec 0 kept") << "codetype" << "0" << "comboBox_Decode" << "" << "" << "-codetype 0";
    QTest::newRow("codec 3, G711U picked") << "codetype" << "3" << "comboBox_Decode" << "" << "G711U" << "-codetype 2";
    QTest::newRow("codec 1") << "codetype" << "1" << "comboBox_Decode" << "G711A" << "" << "-codetype 1";
    QTest::newRow("input off") << "inenable" << "0" << "" << "" << "" << "-inenable 0";
    // The switch has just two positions: a 2 shows as off and goes back as 0, unlike an unknown
    // list value, which is kept.
    QTest::newRow("input 2 shows off") << "inenable" << "2" << "" << "" << "" << "-inenable 0";
    // The sliders clamp what they are given, and the clamped number is what is sent: 150 becomes
    // 100, and in the next row -5 becomes 0.
    QTest::newRow("volume 150 held at 100") << "involume" << "150" << "" << "" << "" << "-involume 100";
    QTest::newRow("volume -5 held at 0") << "outvolume" << "-5" << "" << "" << "" << "-outvolume 0";
}

void AudioSettingTest::valuesAreSentBackAsShownOrAsRead() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(QString, picked);
    QFETCH(QString, sent);
    FakeDeviceSdk sdk;
    SettingsStore store;
    // Has to come before Script, which words the list reply from the store as it is at that
    // moment.
    store.setValue("audiocfg", key.toStdString(), value.toStdString());
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    if (!box.isEmpty()) {
        auto *combo = o.child<QComboBox>(box);
        QCOMPARE(combo->currentText(), shown);
        // An empty pick leaves the box alone, which is how the "kept" rows prove that an untouched
        // unknown value is returned.
        if (!picked.isEmpty())
            combo->setCurrentText(picked);
    }
    o.confirm();
    QString command = "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 60 -outvolume 70";
    // Swaps the one parameter under test in the command built from the usual values. For
    // "outvolume" with -5 read, "-outvolume 70" becomes "-outvolume 0". The leading dash ties the
    // match to the start of the parameter name.
    command.replace(QRegularExpression(QString("-%1 -?\\d+").arg(key)), sent);
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
}

// "involume=" is not "definvolume=", however the camera orders its keys.
void AudioSettingTest::keysAreReadWhole() {
    // "definvolume=" contains "involume=", so a plain text search would take 11 for the input
    // volume instead of 60, and 12 instead of 70 for the output.
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setHostileOrder(true);
    store.setValue("audiocfg", "definvolume", "11");
    store.setValue("audiocfg", "defoutvolume", "12");
    const std::string listed = store.answer("audiocfg -act list");
    // Proves that the trap is set, with the longer key standing first. The semicolon in
    // ";involume=" keeps the second search from matching inside "definvolume=".
    QVERIFY(listed.find("definvolume=") < listed.find(";involume="));
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QCOMPARE(o.child<QSlider>("horizontalSlider_InputVic")->value(), 60);
    QCOMPARE(o.child<QSlider>("horizontalSlider_OutputVic")->value(), 70);

    store.dropKey("audiocfg", "involume");
    // The reply scripted earlier does not follow the store, so it is worded again without the key.
    // "definvolume=11" is still in it and must not stand in for the missing value.
    ScriptList(sdk, "C1", store, "audiocfg");
    Opened dropped(sdk, {kFirst});
    // isHidden is true only for a widget hidden itself, not for one inside a hidden parent, so the
    // check goes to the box around the slider.
    QVERIFY(dropped.child<QSlider>("horizontalSlider_InputVic")->parentWidget()->isHidden());
}

// Each value has a label and a group box that disappear together. The boxes are not numbered in
// the order of the command: number 5 holds the input volume and number 4 the output volume.
void AudioSettingTest::aMissingValueIsHiddenAndLeftOut_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("command");
    QTest::newRow("inenable") << "inenable" << QStringList({"label_Medallion", "groupBox_Master_VideoCode"})
                              << "audiocfg -act set -inputtype 0 -codetype 1 -involume 60 -outvolume 70";
    QTest::newRow("inputtype") << "inputtype" << QStringList({"label_Inputmode", "groupBox_Master_VideoCode_2"})
                               << "audiocfg -act set -inenable 1 -codetype 1 -involume 60 -outvolume 70";
    QTest::newRow("codetype") << "codetype" << QStringList({"label_Decode", "groupBox_Master_VideoCode_3"})
                              << "audiocfg -act set -inenable 1 -inputtype 0 -involume 60 -outvolume 70";
    QTest::newRow("involume") << "involume" << QStringList({"label_InputVic", "groupBox_Master_VideoCode_5"})
                              << "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -outvolume 70";
    QTest::newRow("outvolume") << "outvolume" << QStringList({"label_OutputVic", "groupBox_Master_VideoCode_4"})
                               << "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 60";
}

void AudioSettingTest::aMissingValueIsHiddenAndLeftOut() {
    QFETCH(QString, key);
    QFETCH(QStringList, hidden);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.dropKey("audiocfg", key.toStdString());
    Script(sdk, store);
    Opened o(sdk, {kFirst, kSecond});
    // Compared as a complete set, so hiding one widget too many fails as well as hiding one too
    // few.
    QCOMPARE(HiddenWidgets(o.dialog), QSet<QString>(hidden.begin(), hidden.end()));
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C2: " + command}));
    // A switch that was not read is not stored either.
    QCOMPARE(StoredDevice("C1").nAudioIn, key == "inenable" ? -1 : 1);
}

void AudioSettingTest::aFailedReadWritesNothing_data() {
    QTest::addColumn<QList<tVBatchInformation>>("devices");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("asked");
    const QStringList asked = {"C1: audiocfg -act list"};
    // The result is cast to int because QTest checks the type of each streamed value against its
    // column.
    QTest::newRow("camera refuses") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_ERROR)
                                    << "[Error]" << asked;
    QTest::newRow("camera silent") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_NONE) << ""
                                   << asked;
    // The verdict is success, but none of the five keys is present, and "definvolume=50" must not
    // pass for "involume". A successful reply with nothing usable counts as a failed read.
    QTest::newRow("no audio value") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_SUCCESS)
                                    << "[Success]definvolume=50;amrbps=12200;" << asked;
    // With no camera to read from, nothing is sent at all and the form ends up in the same failed
    // state.
    QTest::newRow("no camera in the list") << QList<tVBatchInformation>{kNvr} << int(VXP_RESULT_SUCCESS) << ""
                                           << QStringList();
    // The form shows the first camera's values or none: a later camera is not asked instead.
    QTest::newRow("the first camera after an NVR refuses")
        << QList<tVBatchInformation>{kNvr, kFirst, kSecond} << int(VXP_RESULT_ERROR) << "[Error]" << asked;
}

// Without a read the cameras are not muted with made-up values.
void AudioSettingTest::aFailedReadWritesNothing() {
    QFETCH(QList<tVBatchInformation>, devices);
    QFETCH(int, result);
    QFETCH(QString, reply);
    QFETCH(QStringList, asked);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "audiocfg -act list", {reply, result});
    // Any other command would be answered with success, so a stray read of C2 or a stray write
    // would go through and show up in the list of sent commands.
    sdk.SetDefaultVxp({"[Success]"});
    Opened o(sdk, devices);
    QVERIFY(!o.child<QPushButton>("pushButton_OK")->isEnabled());
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString("Failed to read the device parameters"));
    // Return is tried as well as the click, since a disabled button alone does not prove that the
    // keyboard way to confirm is closed too.
    QTest::keyClick(o.dialog, Qt::Key_Return);
    o.confirm();
    QCOMPARE(SentCommands(sdk), asked);
    QVERIFY(o.runtime.log().lines().isEmpty());
    QVERIFY(o.dialog->isVisible());
}

void AudioSettingTest::eachCameraReportsItsOutcome() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    // Replaces the success that Script set up for C2 with silence. The single C2 command expected
    // below also shows that a camera that does not answer is not asked again.
    sdk.ScriptVxp("C2", "audiocfg -act set", {"", VXP_RESULT_NONE});
    const tVBatchInformation third = WithAudioIn(DeviceRecord("C3", "10.9.0.6", 0), 1);
    sdk.ScriptVxp("C3", "audiocfg -act set", {"[Success]"});
    Opened o(sdk, {kFirst, kNvr, kSecond, third});
    QTest::mouseClick(o.child<QRadioButton>("radioButton_Medallion_Close"), Qt::LeftButton);
    QTest::keyClick(o.dialog, Qt::Key_Enter);
    const QString command = "audiocfg -act set -inenable 0 -inputtype 0 -codetype 1 -involume 60 -outvolume 70";
    // C3 is still set after C2 failed: one camera's failure does not end the run.
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C2: " + command, "C3: " + command}));
    QCOMPARE(StoredStatus("C1"), QString("set audio settings successfully"));
    QCOMPARE(StoredStatus("C2"), QString("Failed to set audio settings"));
    QCOMPARE(StoredStatus("C3"), QString("set audio settings successfully"));
    QCOMPARE(StoredStatus("N1"), QString());
    // C1 went from -1 to 0 and C3 from 1 to 0, while the failed C2 stays at 1, so the stored
    // switch follows what the cameras accepted.
    QCOMPARE(StoredDevice("C1").nAudioIn, 0);
    QCOMPARE(StoredDevice("C2").nAudioIn, 1);  // the failed camera keeps what it had
    QCOMPARE(StoredDevice("C3").nAudioIn, 0);
    QCOMPARE(o.runtime.log().lines(),
             QStringList({"set audio settings successfully(10.9.0.2)", "Failed to set audio settings(10.9.0.4)",
                          "set audio settings successfully(10.9.0.6)"}));
    // The dialog goes away even though one camera failed; the outcome is left to the status column
    // and the log.
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

void AudioSettingTest::screenshots() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    const QImage shot = SaveDialogScreenshot(o.dialog, "audio_setting");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // The pixel positions below count from the top left corner of a dialog of exactly this size,
    // so a change of layout means choosing them anew.
    QCOMPARE(shot.size(), QSize(507, 382));
    VS_VERIFY_PIXEL(shot, 100, 355, 54, 171, 76);  // OK
    VS_VERIFY_PIXEL(shot, 310, 355, 54, 171, 76);  // Cancel
    VS_VERIFY_PIXEL(shot, 503, 200, 54, 171, 76);  // the right margin
    VS_VERIFY_PIXEL(shot, 50, 200, 255, 250, 250);  // the client left of the rows
    // Each slider's handle is drawn green where its value puts it.
    for (const char *name : {"horizontalSlider_InputVic", "horizontalSlider_OutputVic"}) {
        auto *slider = o.child<QSlider>(name);
        // The picture is of the whole dialog, so the slider's rectangle has to be moved into the
        // dialog's coordinates first.
        const QRect r(slider->mapTo(o.dialog, QPoint(0, 0)), slider->size());
        // Walks along the middle line of the slider and stops at the first green pixel, which
        // leaves the handle's exact position open.
        bool green = false;
        for (int x = r.left(); x <= r.right() && !green; ++x)
            green = PixelMismatch(shot, QPoint(x, r.center().y()), QColor(54, 171, 76), 8).isEmpty();
        QVERIFY2(green, name);
    }

    store.refuse("audiocfg");
    // The refusal reaches the dialog only through a newly scripted reply; the earlier one still
    // holds C1's values.
    ScriptList(sdk, "C1", store, "audiocfg");
    Opened failed(sdk, {kFirst});
    const QImage failure = SaveDialogScreenshot(failed.dialog, "audio_setting_read_failure");
    VS_VERIFY_PIXEL(failure, 100, 355, 0xCD, 0xCD, 0xCD);  // OK disabled
}

void AudioSettingTest::chineseTexts() {
    // Must come before the dialog is built, so that the texts it sets while being constructed are
    // already translated.
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString::fromUtf8("音频设置"));
    QCOMPARE(o.child<QLabel>("label_InputVic")->text(), QString::fromUtf8("输入音量"));
    const QImage shot = SaveDialogScreenshot(o.dialog, "audio_setting_zh");
    // The frame is checked again because the Chinese texts have other widths than the English
    // ones.
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    o.confirm();
    QCOMPARE(o.runtime.log().lines(), QStringList({QString::fromUtf8("设置音频成功(10.9.0.2)")}));
}

// Creates the QApplication that the widgets need and then runs the slots. The moc file is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(AudioSettingTest)
#include "audio_setting_test.moc"
