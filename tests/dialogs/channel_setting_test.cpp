// The video encoding dialog over the scripted SDK, with the replies a fake camera's
// settings store gives: the size lists cut at the camera's largest picture, the controls
// of a value the camera did not report hidden and that value left out of the command
// (fixfps, which has no control, always sent), a size the lists lack kept, keys read whole
// whatever their order, values outside the range hints sent as they stand and only a box
// without a number refused with a tip, nothing written after a failed read, and each
// camera's outcome.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "camera_form_checks.h"
#include "dialog_kit.h"
#include "event_limit.h"
#include "gui_driver.h"
#include "qvexchannelsetting.h"
#include "qvexdialogfactory.h"
#include "qvextipdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// The last argument sets what the dialog does with a record. The tests expect cameras with 0 and 4
// to be written to, and those with 2 and 3 to be passed over without a command.
const tVBatchInformation kFirst = DeviceRecord("C1", "10.9.0.2", 0);
const tVBatchInformation kSecond = DeviceRecord("C2", "10.9.0.4", 4);
const tVBatchInformation kNvr = DeviceRecord("N1", "10.9.0.30", 2);
const tVBatchInformation kOnvif = DeviceRecord("O1", "10.9.0.40", 3);

// The default store's streams written back as read.
const QString kUnchanged =
    "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
    " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";

// Every control of one stream's panel that a missing value can hide, by key.
QStringList ControlsOf(const QString &key, bool main) {
    // The two panels name their widgets alike except for this part, so one function serves both
    // streams. Radio buttons, boxes and lists use Master or Slave, the captions a prefix of their
    // own.
    const QString s = main ? "Master" : "Slave";
    // These are object names as the form carries them, label_Mster_ included. They are compared as
    // plain strings, so a spelling that differs from the form's makes the hidden-control checks
    // fail.
    const QString caption = main ? "label_Mster_" : "label_Slave_";
    if (key == "codec")
        return {caption + "VideoCode", "radioButton_" + s + "_H264", "radioButton_" + s + "_H265"};
    if (key == "vencsize")
        return {caption + "Size", "comboBox_" + s + "_Size"};
    if (key == "gop")
        return {caption + "Interval", "lineEdit_" + s + "_Interval"};
    // The caption's ending differs in case between the panels: label_Mster_Fps but
    // label_Slave_FPS.
    if (key == "fps")
        return {caption + (main ? "Fps" : "FPS"), "lineEdit_" + s + "_FPS"};
    if (key == "bps")
        return {caption + "BPS", "lineEdit_" + s + "_BPS"};
    if (key == "fixbps")
        return {caption + "Mode", "radioButton_" + s + "_CBR", "radioButton_" + s + "_VBR"};
    // A key without controls, such as fixfps, gives an empty list, so a test that drops it expects
    // no widget to be hidden.
    return {};
}

// Returns the entry texts in list order, so comparing the result checks the order of the sizes as
// well as which ones are offered.
QStringList Items(const QComboBox *box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

using Opened = OpenedForm<QVexChannelSetting>;

// The store's replies for C1, and success for every set command.
void Script(FakeDeviceSdk &sdk, SettingsStore &store) {
    // Tests change the store before they call Script, so that the replies carry the change. A test
    // that changes the store later has to script the list command again, as screenshots does.
    ScriptList(sdk, "C1", store, "bootargs");
    ScriptList(sdk, "C1", store, "devvecfg");
    // Only the start of the command is given, because the values that follow it differ from test
    // to test. C2 gets no list replies: its settings are never read, it only receives those of C1.
    sdk.ScriptVxp("C1", "devvecfg -act set", {"[Success]"});
    sdk.ScriptVxp("C2", "devvecfg -act set", {"[Success]"});
}

}  // namespace

// Qt Test runs the private slots in order, and a _data slot supplies the rows for the test of the
// same name. Most tests follow one path: adjust a SettingsStore, script the fake SDK with it, open
// the form, act on its widgets, confirm, then compare the commands the SDK received with the full
// expected text. Tests share no state beyond resources_, which is rebuilt for each row.
class ChannelSettingTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each data row, so every row starts with new resources,
    // ready before the dialog is opened.
    void init() { resources_ = std::make_unique<TestResources>(); }
    // Runs after the test body has returned, so its locals, the dialog and the fake SDK among
    // them, are gone before the resources are.
    void cleanup() { resources_.reset(); }

    void theFormShowsTheFirstCamerasStreams();
    void sizeListsStopAtTheLargestPicture_data();
    void sizeListsStopAtTheLargestPicture();
    void aMissingValueIsHiddenAndLeftOut_data();
    void aMissingValueIsHiddenAndLeftOut();
    void aSizeTheListLacksIsKept_data();
    void aSizeTheListLacksIsKept();
    void codecAndRateModeAreWrittenAsShown();
    void keysAreReadWholeInAnyOrder();
    void aStreamNotReadIsNotWritten_data();
    void aStreamNotReadIsNotWritten();
    void aCameraOutsideTheHintsChangesItsCodec_data();
    void aCameraOutsideTheHintsChangesItsCodec();
    void boxesSendWhatTheyHold_data();
    void boxesSendWhatTheyHold();
    void aFailedReadWritesNothing_data();
    void aFailedReadWritesNothing();
    void eachCameraReportsItsOutcome();
    void theOpenerShowsARefusalAsATip();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

void ChannelSettingTest::theFormShowsTheFirstCamerasStreams() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst, kSecond});
    // Compared before OK is pressed, so this is the complete list of reads: the capability first,
    // then the streams. C2 is selected too but is not asked.
    QCOMPARE(SentCommands(sdk), QStringList({"C1: bootargs -act list", "C1: devvecfg -act list"}));
    QVERIFY(o.child<QRadioButton>("radioButton_Master_H265")->isChecked());
    QCOMPARE(o.child<QComboBox>("comboBox_Master_Size")->currentText(), QString("1080P"));
    // An entry shows a name and carries the camera's code as its data. Here 1080P stands for
    // vencsize 5, the number that goes into the command.
    QCOMPARE(o.child<QComboBox>("comboBox_Master_Size")->currentData().toInt(), 5);
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_Interval")->text(), QString("50"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_FPS")->text(), QString("25"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_BPS")->text(), QString("4096"));
    QVERIFY(o.child<QRadioButton>("radioButton_Master_CBR")->isChecked());
    QVERIFY(o.child<QRadioButton>("radioButton_Slave_H264")->isChecked());
    QCOMPARE(o.child<QComboBox>("comboBox_Slave_Size")->currentText(), QString("360P"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_Interval")->text(), QString("30"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_FPS")->text(), QString("15"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_BPS")->text(), QString("512"));
    QVERIFY(o.child<QRadioButton>("radioButton_Slave_VBR")->isChecked());
    QCOMPARE(o.child<QLabel>("label_Slave_Stream")->text(), QString("Slave stream"));
    // The default store reports every key, so no control has a reason to be hidden.
    QVERIFY(HiddenWidgets(o.dialog).isEmpty());
    QVERIFY(o.child<QPushButton>("pushButton_OK")->isEnabled());
    o.confirm();
    // Both cameras get the values read from C1, in the order of the selection. With nothing
    // edited, the command has to repeat what was listed.
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + kUnchanged, "C2: " + kUnchanged}));
    // After the write the dialog closes and deletes itself. Deletion is deferred to the event
    // loop, so the check has to let that run first.
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

void ChannelSettingTest::sizeListsStopAtTheLargestPicture_data() {
    QTest::addColumn<QString>("maxheight");  // "" the key left out, "refused" the read refused
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<QStringList>("sub");
    const QStringList allMain = {"VGA", "D1", "720P", "960P", "1080P", "3M", "4M", "5M", "6M", "8M"};
    const QStringList allSub = {"QCIF", "CIF", "360P", "VGA", "D1"};
    QTest::newRow("1080") << "1080" << QStringList({"VGA", "D1", "720P", "960P", "1080P"}) << allSub;
    // The cut applies to both lists. At 480 the main list keeps only VGA, and the sub list loses
    // D1, its one size higher than that.
    QTest::newRow("480") << "480" << QStringList({"VGA"}) << QStringList({"QCIF", "CIF", "360P", "VGA"});
    // 3M is the sixth main entry, so mid(0, 6) ends with it. Both 1296 and 1536 have to stop
    // there, although the two heights differ.
    QTest::newRow("1296") << "1296" << QStringList(allMain.mid(0, 6)) << allSub;
    QTest::newRow("1536") << "1536" << QStringList(allMain.mid(0, 6)) << allSub;
    QTest::newRow("2160") << "2160" << allMain << allSub;
    QTest::newRow("576") << "576" << QStringList({"VGA", "D1"}) << allSub;
    // The list is cut only at a height that belongs to a size. 1000 lies between 960P and 1080P
    // but matches neither, so nothing is cut, rather than the list ending at 960P.
    QTest::newRow("a height without a size") << "1000" << allMain << allSub;
    QTest::newRow("no maxheight") << "" << allMain << allSub;
    // A refused read is not the same as a reply without maxheight. The main list stays whole in
    // both cases, but here the sub list holds only QCIF, the size the sub stream is set to in this
    // test.
    QTest::newRow("capability refused") << "refused" << allMain << QStringList({"QCIF"});
}

void ChannelSettingTest::sizeListsStopAtTheLargestPicture() {
    QFETCH(QString, maxheight);
    QFETCH(QStringList, main);
    QFETCH(QStringList, sub);
    FakeDeviceSdk sdk;
    SettingsStore store;
    // With these codes the current size lies inside the list under test in every row. The store's
    // default main size, 1080P, would be above the cut in the 480 and 576 rows.
    store.setValue("devvecfg", "vencsize", "7", 0);  // VGA and QCIF are on every list
    store.setValue("devvecfg", "vencsize", "0", 1);
    // An empty string removes the one key from an otherwise good reply, while "refused" makes the
    // whole bootargs read fail. Any other text is the height the camera reports.
    if (maxheight.isEmpty())
        store.dropKey("bootargs", "maxheight");
    else if (maxheight == "refused")
        store.refuse("bootargs");
    else
        store.setValue("bootargs", "maxheight", maxheight.toStdString());
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QCOMPARE(Items(o.child<QComboBox>("comboBox_Master_Size")), main);
    QCOMPARE(Items(o.child<QComboBox>("comboBox_Slave_Size")), sub);
    // The dialog works without the capability too.
    QVERIFY(o.child<QPushButton>("pushButton_OK")->isEnabled());
}

void ChannelSettingTest::aMissingValueIsHiddenAndLeftOut_data() {
    QTest::addColumn<QString>("key");
    // The whole command is spelled out in each row. Both -id parts stay and the other arguments
    // keep their order, so the dropped key is the only difference from kUnchanged.
    QTest::addColumn<QString>("command");
    QTest::newRow("codec") << "codec"
                           << "devvecfg -act set -id 0 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
                              " -id 1 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("vencsize") << "vencsize"
                              << "devvecfg -act set -id 0 -codec 7 -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
                                 " -id 1 -codec 2 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("gop") << "gop"
                         << "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -fixfps 20 -fixbps 1"
                            " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -fixfps 12 -fixbps 0";
    QTest::newRow("fps") << "fps"
                         << "devvecfg -act set -id 0 -codec 7 -vencsize 5 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
                            " -id 1 -codec 2 -vencsize 11 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("bps") << "bps"
                         << "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -gop 50 -fixfps 20 -fixbps 1"
                            " -id 1 -codec 2 -vencsize 11 -fps 15 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("fixbps") << "fixbps"
                            << "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20"
                               " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12";
    // fixfps has no control and is always sent: unreported, as 0.
    QTest::newRow("fixfps") << "fixfps"
                            << "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 0"
                               " -fixbps 1 -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 0 -fixbps 0";
}

void ChannelSettingTest::aMissingValueIsHiddenAndLeftOut() {
    QFETCH(QString, key);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    SettingsStore store;
    // No stream number is given, so the key goes from both groups. That is why the expected
    // controls are those of both panels.
    store.dropKey("devvecfg", key.toStdString());
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog, kEventLimitMs));
    const QStringList hidden = ControlsOf(key, true) + ControlsOf(key, false);
    // Comparing whole sets catches both mistakes: a control of the missing value left visible, and
    // a control of some other value hidden with it.
    QCOMPARE(HiddenWidgets(o.dialog), QSet<QString>(hidden.begin(), hidden.end()));
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
}

void ChannelSettingTest::aSizeTheListLacksIsKept_data() {
    QTest::addColumn<QString>("size");    // main stream's vencsize as listed
    QTest::addColumn<QString>("picked");  // the entry the user picks, "" none
    QTest::addColumn<QString>("sent");
    // A code without an entry has to return to the camera unchanged, not be replaced by whichever
    // size happens to be first in the list.
    QTest::newRow("1600 x 1200 has no entry") << "4" << "" << "4";
    QTest::newRow("a code the table lacks") << "14" << "" << "14";
    // The default store's largest picture cuts the list below this size, so the code is known to
    // the dialog but has no entry here.
    QTest::newRow("above the camera's largest") << "12" << "" << "12";
    // A pick by the user replaces the kept code: 720P carries 3, so 3 is sent instead of 4.
    QTest::newRow("picked by the user") << "4" << "720P" << "3";
    QTest::newRow("listed, another picked") << "5" << "VGA" << "7";
}

void ChannelSettingTest::aSizeTheListLacksIsKept() {
    QFETCH(QString, size);
    QFETCH(QString, picked);
    QFETCH(QString, sent);
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setValue("devvecfg", "vencsize", size.toStdString(), 0);
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    auto *box = o.child<QComboBox>("comboBox_Master_Size");
    // findData gives -1 when no entry holds the code, so for 4, 14 and 12 this accepts an empty
    // selection, but not some other size shown in its place. For 5 it asks for the 1080P entry.
    QCOMPARE(box->currentIndex(), box->findData(size.toInt()));
    // An empty pick leaves the box untouched, which is the case where the unlisted code must
    // survive.
    if (!picked.isEmpty())
        box->setCurrentText(picked);
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: devvecfg -act set -id 0 -codec 7 -vencsize " + sent +
                                            " -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
                                            " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12"
                                            " -fixbps 0"}));
}

// A codec other than H.264 shows H265 and is written as H.265 (7); any constant rate mode
// shows CBR and is written as 1.
void ChannelSettingTest::codecAndRateModeAreWrittenAsShown() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    // Neither 5 nor 2 is a code the form writes. Unlike an unlisted size, these are not kept: the
    // command below carries -codec 7 and -fixbps 1 for the main stream.
    store.setValue("devvecfg", "codec", "5", 0);
    store.setValue("devvecfg", "fixbps", "2", 0);
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QVERIFY(o.child<QRadioButton>("radioButton_Master_H265")->isChecked());
    QVERIFY(o.child<QRadioButton>("radioButton_Master_CBR")->isChecked());
    // The sub stream changed by the user: H.265 at constant rate.
    QTest::mouseClick(o.child<QRadioButton>("radioButton_Slave_H265"), Qt::LeftButton);
    QTest::mouseClick(o.child<QRadioButton>("radioButton_Slave_CBR"), Qt::LeftButton);
    // Choosing H265 has to release H264, and the later click on CBR must not disturb the codec.
    // The sub stream's -codec 7 together with -fixbps 1 in the command shows that both choices
    // held.
    QVERIFY(!o.child<QRadioButton>("radioButton_Slave_H264")->isChecked());
    o.confirm();
    QCOMPARE(SetCommands(sdk),
             QStringList({"C1: devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20"
                          " -fixbps 1 -id 1 -codec 7 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 1"}));
}

// Groups listed last first, and inside them fixfps before fps and fixbps before bps.
void ChannelSettingTest::keysAreReadWholeInAnyOrder() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setHostileOrder(true);
    // Adds a blank and a line break after the separators, so a key no longer starts directly
    // behind the one before it.
    store.setSeparatorTail(" \r\n");
    const std::string listed = store.answer("devvecfg -act list");
    // Checks the setup itself. With fixfps listed first, a search for "fps=" would stop inside
    // "fixfps=20" and show 20 instead of 25. In the same way "bps=" would find fixbps and show 1
    // instead of 4096.
    QVERIFY(listed.find("fixfps=20;") < listed.find("\nfps=25;"));
    // The sub stream is listed ahead of the main one, so the streams can only be told apart by
    // their id, not by their position.
    QVERIFY(listed.find("id=1;") < listed.find("id=0;"));
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_FPS")->text(), QString("25"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_BPS")->text(), QString("4096"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_FPS")->text(), QString("15"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_BPS")->text(), QString("512"));
    o.confirm();
    // The command keeps its own fixed order, whatever order the camera used in its list.
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + kUnchanged}));
}

void ChannelSettingTest::aStreamNotReadIsNotWritten_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("mainRead");
    QTest::addColumn<QString>("command");
    // These values differ from the default store's, so a command built from anything but this
    // reply would not match. The groups also list enable, which the command does not write back.
    const QString main = "id=0;enable=1;codec=2;vencsize=7;fps=20;bps=2048;gop=40;fixfps=20;fixbps=0;#";
    const QString sub = "id=1;enable=1;codec=2;vencsize=0;fps=10;bps=256;gop=20;fixfps=10;fixbps=1;#";
    const QString mainSet = " -id 0 -codec 2 -vencsize 7 -fps 20 -bps 2048 -gop 40 -fixfps 20 -fixbps 0";
    const QString subSet = " -id 1 -codec 2 -vencsize 0 -fps 10 -bps 256 -gop 20 -fixfps 10 -fixbps 1";
    QTest::newRow("no sub group") << "[Success]" + main << true << "devvecfg -act set" + mainSet;
    // chopped(1) removes the closing "#". The group's values are all there, but an unclosed group
    // counts as not read, so the sub stream is left out of the command.
    QTest::newRow("sub group not closed") << "[Success]" + main + sub.chopped(1) << true << "devvecfg -act set" + mainSet;
    // The reverse case: the main stream is missing, so the command starts directly with -id 1.
    QTest::newRow("only the sub group") << "[Success]" + sub << false << "devvecfg -act set" + subSet;
    // "devid=1;" ends in "id=1;". Taken for the sub stream's id it would send codec 7 to stream 1,
    // so the key has to be matched from its beginning.
    QTest::newRow("an id inside another key") << "[Success]" + main + "devid=1;codec=7;#" << true
                                              << "devvecfg -act set" + mainSet;
}

void ChannelSettingTest::aStreamNotReadIsNotWritten() {
    QFETCH(QString, reply);
    QFETCH(bool, mainRead);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    // The replies are written out by hand here, because the rows need groups that are missing or
    // cut short.
    sdk.ScriptVxp("C1", "bootargs -act list", {"[Success]maxheight=1080;"});
    sdk.ScriptVxp("C1", "devvecfg -act list", {reply});
    sdk.ScriptVxp("C1", "devvecfg -act set", {"[Success]"});
    Opened o(sdk, {kFirst});
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog, kEventLimitMs));
    const QSet<QString> hidden = HiddenWidgets(o.dialog);
    // The unread panel keeps only its title and range hints.
    for (const char *key : {"codec", "vencsize", "gop", "fps", "bps", "fixbps"}) {
        // The second argument of ControlsOf picks the main panel when true. With mainRead true,
        // !mainRead therefore names the sub panel, the one that was not read, and the loop below
        // names the panel that must stay visible.
        for (const QString &name : ControlsOf(key, !mainRead))
            QVERIFY2(hidden.contains(name), qPrintable(name));
        for (const QString &name : ControlsOf(key, mainRead))
            QVERIFY2(!hidden.contains(name), qPrintable(name));
    }
    QVERIFY(!hidden.contains(mainRead ? "label_Slave_Stream" : "label_Master_Stream"));
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
}

// A camera running outside the hints beside the boxes ("(1~25)", "(1~15)", "(32~8192)")
// keeps its values when only its codec changes: OK sends every number as the camera listed
// it.
void ChannelSettingTest::aCameraOutsideTheHintsChangesItsCodec_data() {
    QTest::addColumn<QString>("mainFps");
    QTest::addColumn<QString>("subFps");
    QTest::addColumn<QString>("mainBps");
    // The test clicks H264 on the main stream, so each row expects codec 2 there instead of the
    // listed 7. Every other number is the one the row or the default store reports.
    QTest::addColumn<QString>("command");
    QTest::newRow("main stream at 30 fps")
        << "30" << "15" << "4096"
        << "devvecfg -act set -id 0 -codec 2 -vencsize 5 -fps 30 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("sub stream at 25 fps")
        << "25" << "25" << "4096"
        << "devvecfg -act set -id 0 -codec 2 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 25 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("main stream at 10240 kbit/s")
        << "25" << "15" << "10240"
        << "devvecfg -act set -id 0 -codec 2 -vencsize 5 -fps 25 -bps 10240 -gop 50 -fixfps 20 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QTest::newRow("30 fps, 25 fps and 10240 kbit/s")
        << "30" << "25" << "10240"
        << "devvecfg -act set -id 0 -codec 2 -vencsize 5 -fps 30 -bps 10240 -gop 50 -fixfps 20 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 25 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
}

void ChannelSettingTest::aCameraOutsideTheHintsChangesItsCodec() {
    QFETCH(QString, mainFps);
    QFETCH(QString, subFps);
    QFETCH(QString, mainBps);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    SettingsStore store;
    // The last argument is the stream: 0 is the main one, 1 the sub one. The rows change one frame
    // rate, one bit rate or all three values.
    store.setValue("devvecfg", "fps", mainFps.toStdString(), 0);
    store.setValue("devvecfg", "fps", subFps.toStdString(), 1);
    store.setValue("devvecfg", "bps", mainBps.toStdString(), 0);
    Script(sdk, store);
    Opened o(sdk, {kFirst, kSecond});
    // The spy has to be connected before OK is pressed, or a tip sent during the confirmation
    // would be missed and the count of 0 below would prove nothing.
    QSignalSpy tips(o.dialog.data(), &QVexSettingDialog::SendTip);
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_FPS")->text(), mainFps);
    QCOMPARE(o.child<QLineEdit>("lineEdit_Slave_FPS")->text(), subFps);
    QCOMPARE(o.child<QLineEdit>("lineEdit_Master_BPS")->text(), mainBps);
    // The hints stay as they are: labels, not limits.
    QCOMPARE(o.child<QLabel>("label_2")->text(), QString("(1~25)"));
    QCOMPARE(o.child<QLabel>("label_5")->text(), QString("(1~15)"));
    QCOMPARE(o.child<QLabel>("label_3")->text(), QString("(32~8192)"));
    QTest::mouseClick(o.child<QRadioButton>("radioButton_Master_H264"), Qt::LeftButton);
    // This has to match the row's name letter for letter. If the row is renamed alone, the test
    // still passes but no longer takes the picture.
    if (QByteArray(QTest::currentDataTag()) == "30 fps, 25 fps and 10240 kbit/s") {
        QVERIFY(QTest::qWaitForWindowExposed(o.dialog, kEventLimitMs));
        const QImage shot = SaveDialogScreenshot(o.dialog, "channel_setting_outside_the_hints");
        QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    }
    o.confirm();
    QCOMPARE(tips.count(), 0);
    // C2 gets the out-of-range values as well: they are not checked against the hints for the
    // first camera or for the others.
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C2: " + command}));
    QCOMPARE(StoredStatus("C1"), QString("Modify vedio information successfully"));
    QCOMPARE(StoredStatus("C2"), QString("Modify vedio information successfully"));
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

void ChannelSettingTest::boxesSendWhatTheyHold_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");    // typed into the emptied box
    QTest::addColumn<QString>("tip");      // "" accepted
    QTest::addColumn<QString>("command");  // sent when accepted
    const QString main = "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 25 -bps 4096 -gop 50 -fixfps 20 -fixbps 1";
    const QString sub = " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    // main is const, so the replacement works on a copy. The dash in "-fps 25" keeps it away from
    // -fixfps, just as "-bps" does not match -fixbps.
    QTest::newRow("main FPS 26") << "lineEdit_Master_FPS" << "26" << ""
                                 << QString(main).replace("-fps 25", "-fps 26") + sub;
    // Zero is a number, so it is sent. Only a text that is no number at all is refused.
    QTest::newRow("main interval 0") << "lineEdit_Master_Interval" << "0" << ""
                                     << QString(main).replace("-gop 50", "-gop 0") + sub;
    QTest::newRow("main BPS 20000") << "lineEdit_Master_BPS" << "20000" << ""
                                    << QString(main).replace("-bps 4096", "-bps 20000") + sub;
    QTest::newRow("sub FPS 30") << "lineEdit_Slave_FPS" << "30" << ""
                                << main + QString(sub).replace("-fps 15", "-fps 30");
    QTest::newRow("sub BPS 2048") << "lineEdit_Slave_BPS" << "2048" << ""
                                  << main + QString(sub).replace("-bps 512", "-bps 2048");
    QTest::newRow("sub interval 400") << "lineEdit_Slave_Interval" << "400" << ""
                                      << main + QString(sub).replace("-gop 30", "-gop 400");
    // A box without a number has no value to send: sending 0 would stop the stream.
    QTest::newRow("main FPS empty") << "lineEdit_Master_FPS" << "" << "Master stream: FPS must be a number" << "";
    QTest::newRow("main interval letters") << "lineEdit_Master_Interval" << "abc"
                                           << "Master stream: Interval must be a number" << "";
    // The text is judged as a whole: "12a" is refused, not read as 12.
    QTest::newRow("main BPS digits and letters") << "lineEdit_Master_BPS" << "12a"
                                                 << "Master stream: BPS must be a number" << "";
    QTest::newRow("sub FPS blanks") << "lineEdit_Slave_FPS" << "  " << "Slave stream: FPS must be a number" << "";
    // 99999999999 consists of digits only but does not fit a 32-bit integer, whose largest value
    // is 2147483647, so it counts as no number.
    QTest::newRow("sub BPS past the integers") << "lineEdit_Slave_BPS" << "99999999999"
                                               << "Slave stream: BPS must be a number" << "";
    QTest::newRow("sub interval a decimal") << "lineEdit_Slave_Interval" << "2.5"
                                            << "Slave stream: Interval must be a number" << "";
}

void ChannelSettingTest::boxesSendWhatTheyHold() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, tip);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QSignalSpy tips(o.dialog.data(), &QVexSettingDialog::SendTip);
    auto *edit = o.child<QLineEdit>(box);
    // The box already shows the camera's value, and typing would add to it.
    edit->clear();
    // Real key presses are used because a validator on the box would swallow them, while setText
    // is not held to one. The comparison below shows that every character arrived.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);  // the boxes take what is typed; OK judges it
    o.confirm();
    if (tip.isEmpty()) {
        QCOMPARE(tips.count(), 0);
        QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
        // The accepted rows end here. The checks below need a dialog that is still open, and edit
        // belongs to that dialog.
        return;
    }
    // A refusal gives exactly one tip, sends nothing, even for the stream whose boxes are fine,
    // and leaves the dialog open.
    QCOMPARE(tips.count(), 1);
    QCOMPARE(tips.first().first().toString(), tip);
    QVERIFY(SetCommands(sdk).isEmpty());
    QVERIFY(o.dialog->isVisible());
    QCOMPARE(o.dialog->focusWidget(), edit);  // the refused box, ready for a number
}

void ChannelSettingTest::aFailedReadWritesNothing_data() {
    QTest::addColumn<QList<tVBatchInformation>>("devices");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("asked");
    const QStringList both = {"C1: bootargs -act list", "C1: devvecfg -act list"};
    QTest::newRow("camera refuses") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_ERROR)
                                    << "[Error]" << both;
    // Result and reply are both empty here, unlike a refusal, where the camera does answer. The
    // form has to treat the two alike.
    QTest::newRow("camera silent") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_NONE) << ""
                                   << both;
    // The call succeeds and the reply has values, but without an id they belong to no stream, so
    // this is a failed read too.
    QTest::newRow("no stream group") << QList<tVBatchInformation>{kFirst, kSecond} << int(VXP_RESULT_SUCCESS)
                                     << "[Success]enable=1;fps=25;" << both;
    // Nothing is asked in this row, so its result and reply are never used. The form still has to
    // report the failure and keep OK disabled.
    QTest::newRow("no camera in the list") << QList<tVBatchInformation>{kNvr, kOnvif} << int(VXP_RESULT_SUCCESS)
                                           << "" << QStringList();
    // The form shows the first camera's values or none: a later camera is not asked instead.
    QTest::newRow("the first camera after an NVR refuses")
        << QList<tVBatchInformation>{kNvr, kFirst, kSecond} << int(VXP_RESULT_ERROR) << "[Error]" << both;
}

void ChannelSettingTest::aFailedReadWritesNothing() {
    QFETCH(QList<tVBatchInformation>, devices);
    QFETCH(int, result);
    QFETCH(QString, reply);
    QFETCH(QStringList, asked);
    FakeDeviceSdk sdk;
    // The capability read succeeds, so the failure under test comes from the stream read alone.
    sdk.ScriptVxp("C1", "bootargs -act list", {"[Success]maxheight=1080;"});
    sdk.ScriptVxp("C1", "devvecfg -act list", {reply, result});
    // Any other command would succeed, whichever camera it went to. A write or a read from a later
    // camera would therefore show up in the sent commands instead of failing unnoticed.
    sdk.SetDefaultVxp({"[Success]"});
    Opened o(sdk, devices);
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog, kEventLimitMs));
    QVERIFY(!o.child<QPushButton>("pushButton_OK")->isEnabled());
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString("Failed to read the device parameters"));
    // Return is tried as well as the OK button, since a dialog can accept the key by a path of its
    // own.
    QTest::keyClick(o.dialog, Qt::Key_Return);
    o.confirm();
    // Compares all commands, not just the set commands, so a repeated read fails the test as well
    // as a write.
    QCOMPARE(SentCommands(sdk), asked);
    QVERIFY(o.runtime.log().lines().isEmpty());
    QVERIFY(o.dialog->isVisible());
}

// A mixed selection: the first camera confirms, an NVR is skipped, the second camera
// refuses; each camera gets the first camera's values and its own status and log line.
void ChannelSettingTest::eachCameraReportsItsOutcome() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    // This has to come after Script, which gives C2 a successful reply. The later reply is the one
    // that counts.
    sdk.ScriptVxp("C2", "devvecfg -act set", {"[Error]", VXP_RESULT_ERROR});
    Opened o(sdk, {kFirst, kNvr, kSecond});
    o.child<QLineEdit>("lineEdit_Master_FPS")->setText("20");
    // Return inside a box confirms the dialog just as the OK button does.
    QTest::keyClick(o.child<QLineEdit>("lineEdit_Master_FPS"), Qt::Key_Return);
    // Only the main stream runs at 25, so the replacement leaves the sub stream's -fps 15 alone.
    const QString command = QString(kUnchanged).replace("-fps 25", "-fps 20");
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C2: " + command}));
    QCOMPARE(StoredStatus("C1"), QString("Modify vedio information successfully"));
    QCOMPARE(StoredStatus("C2"), QString("Failed to modify the video"));
    // An empty status shows that the NVR was passed over: it is reported neither as a success nor
    // as a failure, and it has no log line either.
    QCOMPARE(StoredStatus("N1"), QString());
    QCOMPARE(o.runtime.log().lines(), QStringList({"Modified video successfully(10.9.0.2)",
                                                   "Failed to modify video information(10.9.0.4)"}));
    // No other field of the stored records changed.
    QCOMPARE(StoredDevice("C1").nMaxHeight, -1);
    // One camera's refusal does not keep the dialog open. It closes once every camera has had its
    // turn.
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

// Opened by the main window's opener, a refused box is explained in the program's tip,
// and the dialog waits for a value it can send.
void ChannelSettingTest::theOpenerShowsARefusalAsATip() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    // The runtime is set up directly, without OpenedForm, because here the opener creates the
    // dialog itself.
    DialogRuntime runtime(&sdk, {kFirst});
    QWidget mainWindow;
    QString tip;
    bool openAfterTheTip = false;
    QPointer<QWidget> seen;
    // OpenChannelSetting does not return while its dialog is open, so the steps to take have to be
    // registered before the call. They run once the dialog is modal.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        // The click on OK below does not return until the tip is closed, so something else has to
        // close it. The timer fires inside the tip's own event loop.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            // Until the tip appears, the active modal widget is the settings dialog. The cast then
            // gives null and the timer tries again 10 ms later.
            auto *shown = qobject_cast<QVexTipDialog *>(QApplication::activeModalWidget());
            if (shown == nullptr)
                return;
            // Stopped before the tip is closed, so that no further tick handles the same tip
            // twice.
            poll.stop();
            tip = shown->findChild<QLabel *>("label_tipmsg")->text();
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        // Has to be running before the click, which blocks.
        poll.start();
        dialog->findChild<QLineEdit *>("lineEdit_Slave_BPS")->setText("4k");
        // Returns once the tip has closed.
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        // Read at this point because the Escape that follows closes the settings dialog and lets
        // OpenChannelSetting return.
        openAfterTheTip = dialog->isVisible();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVexDialogFactory().OpenChannelSetting({kFirst}, &mainWindow);
    // The tip's text goes on after the message. The line break in the comparison makes sure the
    // message itself ends there.
    QVERIFY(tip.startsWith("Slave stream: BPS must be a number\n"));
    QVERIFY(openAfterTheTip);
    QVERIFY(SetCommands(sdk).isEmpty());
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void ChannelSettingTest::screenshots() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog, kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(o.dialog, "channel_setting");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // Checked before the pixels below, whose fixed coordinates only hit the intended spots at this
    // size.
    QCOMPARE(shot.size(), QSize(943, 533));
    VS_VERIFY_PIXEL(shot, 170, 495, 54, 171, 76);   // OK
    VS_VERIFY_PIXEL(shot, 660, 495, 54, 171, 76);   // Cancel
    VS_VERIFY_PIXEL(shot, 940, 300, 54, 171, 76);   // the right margin
    VS_VERIFY_PIXEL(shot, 300, 528, 54, 171, 76);   // the bottom margin
    VS_VERIFY_PIXEL(shot, 200, 60, 255, 250, 250);  // the client above the panels
    // The size boxes' field colour, away from their texts.
    const QRect size = o.child<QComboBox>("comboBox_Master_Size")->geometry().translated(
        o.child<QWidget>("gridLayoutWidget")->pos());
    // The box's geometry counts from gridLayoutWidget, so that widget's position was added to get
    // a point in the picture. 30 pixels in from the right and 4 down from the top is clear of the
    // text.
    VS_VERIFY_PIXEL(shot, size.right() - 30, size.top() + 4, 0xF5, 0xF5, 0xF5);

    store.dropKey("devvecfg", "vencsize");
    store.dropKey("devvecfg", "fixbps");
    // The keys were dropped after Script ran, so the list reply is scripted again for the second
    // form.
    ScriptList(sdk, "C1", store, "devvecfg");
    Opened hidden(sdk, {kFirst});
    QVERIFY(QTest::qWaitForWindowExposed(hidden.dialog, kEventLimitMs));
    // This picture is only saved. It shows how the panels look with the size and rate mode
    // controls hidden, and nothing is compared with it.
    SaveDialogScreenshot(hidden.dialog, "channel_setting_missing_values");
}

void ChannelSettingTest::chineseTexts() {
    // Installed before the form is opened, so its texts are translated as it is built.
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, {kFirst});
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString::fromUtf8("编码参数"));
    QCOMPARE(o.child<QLabel>("label_Slave_Stream")->text(), QString::fromUtf8("子码流"));
    const QImage shot = SaveDialogScreenshot(o.dialog, "channel_setting_zh");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // A box without a number is refused in Chinese too, naming its panel and caption.
    QSignalSpy tips(o.dialog.data(), &QVexSettingDialog::SendTip);
    o.child<QLineEdit>("lineEdit_Slave_FPS")->clear();
    o.confirm();
    QCOMPARE(tips.count(), 1);
    QCOMPARE(tips.first().first().toString(),
             QString::fromUtf8("子码流：%1必须是数字").arg(o.child<QLabel>("label_Slave_FPS")->text()));
    // The refused attempt sent nothing. The same dialog is then given a number and confirmed
    // again, which shows that a refusal does not block a later OK.
    QVERIFY(SetCommands(sdk).isEmpty());
    o.child<QLineEdit>("lineEdit_Slave_FPS")->setText("15");
    o.confirm();
    QCOMPARE(StoredStatus("C1"), QString::fromUtf8("修改视频信息成功"));
    // Exactly one line: the refused attempt left no trace in the log.
    QCOMPARE(o.runtime.log().lines(), QStringList({QString::fromUtf8("修改视频成功(10.9.0.2)")}));
}

// Provides main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ChannelSettingTest)
#include "channel_setting_test.moc"
