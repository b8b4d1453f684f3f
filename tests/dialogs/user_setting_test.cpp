// The user and web authentication dialog over the scripted SDK: the mode and the account
// name read from the first camera (whatever order it lists them in), the read-failure rule,
// the two commands each camera gets and the outcome that needs both, and the names and
// passwords that are refused before anything is sent.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "qvexusersetting.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Checks how the account dialog fills its form from the first camera and what it then sends to
// every camera in the list. A button's place in this table is the mode number used in the camera's
// answers and commands: 0, 1 or 2. The dialog's constructor sends the two list commands, so a test
// scripts their answers and installs the SDK before making it. The tests then edit the form, apply
// it, and compare the sent commands, the log lines and the stored status.
const char *const kModeButtons[] = {"radioButton_Disable", "radioButton_Basic", "radioButton_Digest"};

// The mode whose button is checked, -1 for none.
int CheckedMode(QWidget *dialog) {
    int checked = -1;
    // Goes through all three buttons instead of stopping at the first checked one, so that a
    // second checked button is noticed.
    for (int mode = 0; mode < 3; ++mode) {
        if (dialog->findChild<QRadioButton *>(kModeButtons[mode])->isChecked()) {
            if (checked >= 0)
                return -2;  // two at once: never right
            checked = mode;
        }
    }
    return checked;
}

// Both fields are found by object name; a renamed field would give a null pointer here.
QLineEdit *Name(QWidget *dialog) { return dialog->findChild<QLineEdit *>("lineEdit_admin_name"); }
QLineEdit *Password(QWidget *dialog) { return dialog->findChild<QLineEdit *>("lineEdit_password"); }

// Lists reads and writes together in call order. When the reads were made, the first two entries
// are the mode list and the account list.
QStringList Sent(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

// These two texts serve both as the script key for the fake's answer and as the expected command,
// so they must match what the dialog sends exactly.
const QString kModes = "authmode -act list";
const QString kAccounts = "userpasswd -act list";

}  // namespace

class UserSettingTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row, and cleanup after it, so rows do not share their TestResources.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void formReadFromTheFirstCamera_data();
    void formReadFromTheFirstCamera();
    void valuesNeverReadAreNeverWritten_data();
    void valuesNeverReadAreNeverWritten();
    void eachCameraGetsBothCommands();
    void anUnknownModeIsLeftAsItIs();
    void refusedAccounts_data();
    void refusedAccounts();
    void factoryShowsTheTip();
    void screenshots();

private:
    std::unique_ptr<TestResources> resources_;
};

void UserSettingTest::formReadFromTheFirstCamera_data() {
    QTest::addColumn<QString>("modes");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("Digest, root") << "[Success]mode=2;" << "[Success]id=0;user=root;#id=1;user=guest;#" << 2 << "root";
    // Fields may stand before the id, and "rtspmode" must not be taken for "mode".
    QTest::newRow("Basic, with the account count first")
        << "[Success]mode=1;rtspmode=0;" << "[Success]gnum=2;id=0;user=admin;group=0;#id=1;user=guest;group=1;#" << 1
        << "admin";
    QTest::newRow("Disable") << "[Success]mode=0;" << "[Success]id=0;user=root;#" << 0 << "root";
    // A plain search for "mode=" would stop inside "rtspmode=0" and give 0; the right answer is 2.
    // Likewise the name has to come from the account with id 0, which is listed second, and not
    // from the first one.
    QTest::newRow("longer keys first, other accounts first")
        << "[Success]rtspmode=0;mode=2;" << "[Success]gnum=2;id=1;group=1;user=guest;#id=0;group=0;user=root;#" << 2
        << "root";
    // The id has to be compared as a whole: "10" ends in 0 but belongs to guest, so the name must
    // be root.
    QTest::newRow("an account numbered 10 is not account 0")
        << "[Success]mode=1;" << "[Success]id=10;user=guest;#id=0;user=root;#" << 1 << "root";
    QTest::newRow("a single account without its end mark") << "[Success]mode=1;" << "[Success]id=0;user=root;group=0;"
                                                            << 1 << "root";
    // "#" ends an account. Account 0 has no name here, and the search must not run on into the
    // next account and return guest.
    QTest::newRow("'#' right after id=0: no name")
        << "[Success]mode=2;" << "[Success]id=0#id=1;user=guest;#" << 2 << "";
    QTest::newRow("no account 0: no name") << "[Success]mode=2;" << "[Success]id=1;user=guest;#" << 2 << "";
    // Mode 3 has no button, so none is checked, but the account name is still filled in.
    QTest::newRow("unknown mode checks nothing") << "[Success]mode=3;" << "[Success]id=0;user=root;#" << -1 << "root";
    QTest::newRow("no mode listed checks nothing") << "[Success]" << "[Success]id=0;user=root;#" << -1 << "root";
}

void UserSettingTest::formReadFromTheFirstCamera() {
    QFETCH(QString, modes);
    QFETCH(QString, accounts);
    QFETCH(int, mode);
    QFETCH(QString, name);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kModes, {modes, VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {accounts, VXP_RESULT_SUCCESS});
    AppSdkScope scope(&sdk);
    // C2 has no script and must not be asked: the form speaks for the first camera alone.
    QVexUserSetting dialog({DeviceRecord("C1", "10.9.0.2", 4), DeviceRecord("C2", "10.9.0.4", 0)});
    QCOMPARE(CheckedMode(&dialog), mode);
    QCOMPARE(Name(&dialog)->text(), name);
    // The password is never read: it starts empty and hides what is typed.
    QCOMPARE(Password(&dialog)->text(), QString());
    QCOMPARE(Password(&dialog)->echoMode(), QLineEdit::Password);
    // OK stays enabled in every row, even with no mode checked or an empty name, because both
    // reads were answered with success.
    QVERIFY(dialog.findChild<QPushButton *>("pushButton_OK")->isEnabled());
    // Exactly two commands, modes before accounts, and both to C1.
    QCOMPARE(Sent(sdk), QStringList({"C1: " + kModes, "C1: " + kAccounts}));
}

void UserSettingTest::valuesNeverReadAreNeverWritten_data() {
    QTest::addColumn<int>("firstKind");
    QTest::addColumn<int>("modesResult");
    QTest::addColumn<int>("accountsResult");
    // One failed read is enough to block the dialog, whichever of the two it is.
    QTest::newRow("modes refused") << 0 << int(VXP_RESULT_ERROR) << int(VXP_RESULT_SUCCESS);
    QTest::newRow("accounts unanswered") << 0 << int(VXP_RESULT_SUCCESS) << int(VXP_RESULT_NONE);
    // The later device is a camera only when the first one is: a camera after an NVR is read
    // (the mixed selection test).
    QTest::newRow("no camera: an NVR, an ONVIF device") << 2 << int(VXP_RESULT_SUCCESS) << int(VXP_RESULT_SUCCESS);
    QTest::newRow("no camera: two ONVIF devices") << 3 << int(VXP_RESULT_SUCCESS) << int(VXP_RESULT_SUCCESS);
}

void UserSettingTest::valuesNeverReadAreNeverWritten() {
    QFETCH(int, firstKind);
    QFETCH(int, modesResult);
    QFETCH(int, accountsResult);
    FakeDeviceSdk sdk;
    // The text is well formed even in the rows where the result is a failure, so values from a
    // refused answer must not be accepted.
    sdk.ScriptVxp("F1", kModes, {"[Success]mode=1;", modesResult});
    sdk.ScriptVxp("F1", kAccounts, {"[Success]id=0;user=root;#", accountsResult});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // The kinds become 0 and 0, 2 and 3, or 3 and 3: either both devices are cameras or neither
    // is.
    const QList<tVBatchInformation> devices = {DeviceRecord("F1", "10.9.0.2", firstKind),
                                               DeviceRecord("C2", "10.9.0.4", firstKind == 2 ? 3 : firstKind)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexUserSetting> dialog = new QVexUserSetting(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QVERIFY(!dialog->findChild<QPushButton *>("pushButton_OK")->isEnabled());
    QCOMPARE(dialog->findChild<QLabel *>("label_tip")->text(), QString("Failed to read the device parameters"));
    // Counted after the dialog was made, and used as the base below, so the check holds whatever
    // number of reads a row causes.
    const int reads = Sent(sdk).size();
    // A valid password is entered so that an empty field cannot be the reason why nothing is sent.
    Password(dialog)->setText("n3wPass");
    // Return does not go through the disabled OK button, so the key has to be blocked separately.
    QTest::keyClick(Password(dialog), Qt::Key_Return);
    QCOMPARE(Sent(sdk).size(), reads);
    QVERIFY(runtime.log().lines().isEmpty());
    // The blocked Return must not close the dialog either; Escape still does.
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// The mode command, then the account command, per camera in list order; a camera succeeded
// only when it confirmed both.
void UserSettingTest::eachCameraGetsBothCommands() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kModes, {"[Success]mode=1;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {"[Success]id=0;user=admin;#", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", "", {"[Success]", VXP_RESULT_SUCCESS});
    // C2 refuses the mode and accepts the account, C3 does the reverse. Both must end as failures,
    // which shows that neither answer alone decides the outcome.
    sdk.ScriptVxp("C2", "authmode", {"[Error]", VXP_RESULT_ERROR});
    sdk.ScriptVxp("C2", "userpasswd", {"[Success]", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C3", "authmode", {"[Success]", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C3", "userpasswd", {"[Error]", VXP_RESULT_ERROR});
    // C4 does not answer at all.
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("N1", "10.9.0.30", 2),
                                               DeviceRecord("C2", "10.9.0.4", 4), DeviceRecord("C3", "10.9.0.6", 0),
                                               DeviceRecord("C4", "10.9.0.8", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexUserSetting> dialog = new QVexUserSetting(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    // The mode moves from the 1 that was read to 2, and the name from admin to installer, so the
    // commands must carry the edited form and not the values read.
    QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Digest"), Qt::LeftButton);
    Name(dialog)->setText("installer");
    Password(dialog)->setText("Ladder-2024!");
    QTest::keyClick(Password(dialog), Qt::Key_Return);

    const QString mode = "authmode -act set -mode 2";
    const QString account = "userpasswd -act set -user installer -password Ladder-2024!";
    QStringList expected = {"C1: " + kModes, "C1: " + kAccounts};
    // The account command follows even where the mode command failed, so the four cameras get
    // eight commands after the two reads. N1 gets none.
    for (const char *id : {"C1", "C2", "C3", "C4"})
        expected << QString(id) + ": " + mode << QString(id) + ": " + account;
    QCOMPARE(Sent(sdk), expected);
    // One line per camera, not one per command.
    QCOMPARE(runtime.log().lines(), QStringList({"User modification succeeded(10.9.0.2)",
                                                 "User modification failure(10.9.0.4)",
                                                 "User modification failure(10.9.0.6)",
                                                 "User modification failure(10.9.0.8)"}));
    QCOMPARE(StoredStatus("C1"), QString("User modification succeeded"));
    QCOMPARE(StoredStatus("C2"), QString("User modification failure"));
    QCOMPARE(StoredStatus("N1"), QString());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// A mode the dialog does not know is not overwritten: only the account command goes out.
void UserSettingTest::anUnknownModeIsLeftAsItIs() {
    FakeDeviceSdk sdk;
    // The read succeeds, so the form can be applied, but no mode button is checked.
    sdk.ScriptVxp("C1", kModes, {"[Success]mode=3;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {"[Success]id=0;user=admin;#", VXP_RESULT_SUCCESS});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("C2", "10.9.0.4", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexUserSetting> dialog = new QVexUserSetting(devices);
    // The name is left as it was read, so the commands below must carry admin.
    Password(dialog)->setText("secret");
    dialog->OnButtonAffirm();
    // mid(2) drops the two reads. C2 gets no mode command either, although its own mode was never
    // asked for.
    QCOMPARE(Sent(sdk).mid(2), QStringList({"C1: userpasswd -act set -user admin -password secret",
                                            "C2: userpasswd -act set -user admin -password secret"}));
    // With no mode command to send, the confirmed account command is enough for success.
    QCOMPARE(StoredStatus("C2"), QString("User modification succeeded"));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void UserSettingTest::refusedAccounts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("tip");
    // Shared by the rows below that hold a forbidden character. A blank separates the parameters
    // of the command, and ";" and "#" separate fields and accounts in the camera's list.
    const QString characters = "The admin name and password cannot contain blanks, quotes, \";\" or \"#\"";
    // An empty field has its own text, different for the password and the name.
    QTest::newRow("empty password") << "admin" << "" << "Please enter the password";
    QTest::newRow("empty name") << "" << "secret" << "Please enter the admin name";
    QTest::newRow("blank in the name") << "ad min" << "secret" << characters;
    QTest::newRow("blank in the password") << "admin" << "pass word" << characters;
    QTest::newRow("tab in the password") << "admin" << "pass\tword" << characters;
    QTest::newRow("';' in the name") << "admin;x" << "secret" << characters;
    QTest::newRow("'#' in the password") << "admin" << "se#cret" << characters;
    QTest::newRow("quote in the password") << "admin" << "se'cret" << characters;
    QTest::newRow("double quote in the name") << "ad\"min" << "secret" << characters;
}

// Refused before any command: Return in the empty password field cannot reset every
// camera's password, and no text can carry further parameters into the command.
void UserSettingTest::refusedAccounts() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, tip);
    FakeDeviceSdk sdk;
    // Both reads succeed, so the dialog can be applied and a refusal must come from the account
    // check itself.
    sdk.ScriptVxp("C1", kModes, {"[Success]mode=1;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {"[Success]id=0;user=admin;#", VXP_RESULT_SUCCESS});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexUserSetting> dialog = new QVexUserSetting(devices);
    // The spy is connected before the key is pressed and after the reads, so it counts the tips of
    // this one attempt. It needs the plain pointer, hence data().
    QSignalSpy tips(dialog.data(), &QVexSettingDialog::SendTip);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    // Replaces the admin that was read from the camera; without this the empty name row would not
    // be empty.
    Name(dialog)->setText(name);
    Password(dialog)->setText(password);
    QTest::keyClick(Password(dialog), Qt::Key_Return);
    // Exactly one tip per attempt, even if a row broke more than one rule.
    QCOMPARE(tips.size(), 1);
    QCOMPARE(tips.at(0).at(0).toString(), tip);
    QCOMPARE(Sent(sdk).size(), 2);  // the two reads only
    QVERIFY(runtime.log().lines().isEmpty());
    // The dialog stays open so that the entry can be corrected.
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void UserSettingTest::factoryShowsTheTip() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kModes, {"[Success]mode=1;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {"[Success]id=0;user=admin;#", VXP_RESULT_SUCCESS});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QWidget mainWindow;
    QPointer<QWidget> seen;
    QString tipShown;
    // Registered before the factory call, since this callback drives the dialog and finally closes
    // it.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), "QVexUserSetting");
        QCOMPARE(dialog->pos(), QPoint((1920 - 400) / 2, (1080 - 300) / 2));
        // The tip is a second modal window opened from within the click on OK. Its callback has to
        // be registered before that click, because it is what closes the tip again.
        WhenModal([&](QWidget *tip) {
            // The texts of all labels are joined, so the check below does not depend on which
            // label holds the message.
            for (QLabel *label : tip->findChildren<QLabel *>())
                tipShown += label->text();
            QTest::keyClick(tip, Qt::Key_Escape);
        });
        // The password field is still empty at this point, which is what makes OK show the tip.
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        // Closing the tip must leave the dialog open; Cancel then ends it.
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenUserSetting(devices, &mainWindow);
    QVERIFY(seen);
    QVERIFY2(tipShown.contains("Please enter the password"), qPrintable(tipShown));
    // Just the two reads: neither the refused OK nor Cancel sent anything.
    QCOMPARE(Sent(sdk).size(), 2);
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void UserSettingTest::screenshots() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kModes, {"[Success]mode=2;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C1", kAccounts, {"[Success]id=0;user=admin;#", VXP_RESULT_SUCCESS});
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexUserSetting> dialog(new QVexUserSetting({DeviceRecord("C1", "10.9.0.2", 0)}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    // Filled in so that the picture shows how a typed password is drawn.
    Password(dialog.get())->setText("secret");
    const QImage shot = SaveDialogScreenshot(dialog.get(), "user_setting");
    QCOMPARE(shot.size(), QSize(400, 300));
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    VS_VERIFY_PIXEL(shot, 5, 295, 54, 171, 76);     // the bottom margin
    VS_VERIFY_PIXEL(shot, 35, 272, 54, 171, 76);    // Default
    VS_VERIFY_PIXEL(shot, 165, 272, 54, 171, 76);   // OK
    VS_VERIFY_PIXEL(shot, 285, 272, 54, 171, 76);   // Cancel
    VS_VERIFY_PIXEL(shot, 30, 240, 255, 250, 250);  // the client area above the buttons
    VS_VERIFY_PIXEL(shot, 383, 18, 255, 255, 255);  // the close button's cross
    for (const char *name : {"radioButton_Disable", "radioButton_Basic", "radioButton_Digest"}) {
        auto *radio = dialog->findChild<QRadioButton *>(name);
        // A button narrower than its size hint would cut its text; the name is printed to tell
        // which one failed.
        QVERIFY2(radio->width() >= radio->sizeHint().width(), name);
    }
    // The password is shown as bullets, never as text.
    QVERIFY(Password(dialog.get())->displayText() != "secret");
    // "Default" is there but does nothing.
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Default"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // Still the two reads from the constructor, so the click on Default sent nothing.
    QCOMPARE(sdk.Calls("SendVxpCommand").size(), 2);

    // Installed before the second dialog is made, so that its texts come out in Chinese.
    QVERIFY(resources_->InstallTranslation("zh"));
    // Making another dialog reads the camera again; the scripts set at the start answer it as
    // well.
    std::unique_ptr<QVexUserSetting> chinese(new QVexUserSetting({DeviceRecord("C1", "10.9.0.2", 0)}));
    chinese->show();
    QVERIFY(QTest::qWaitForWindowExposed(chinese.get(), kEventLimitMs));
    QCOMPARE(chinese->findChild<QLabel *>("label_password")->text(), QString::fromUtf8("密码"));
    const QImage zh = SaveDialogScreenshot(chinese.get(), "user_setting_zh");
    QVERIFY2(FrameMismatch(zh).isEmpty(), qPrintable(FrameMismatch(zh)));
}

// Creates the application and runs the private slots; the moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(UserSettingTest)
#include "user_setting_test.moc"
