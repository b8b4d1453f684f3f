// The raw command console over the scripted SDK: what each way of sending puts on the wire,
// the reply shown exactly as it came, the result in the log, and that it stays open.
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include "dialog_kit.h"
#include "event_limit.h"
#include "gui_driver.h"
#include "log_catcher.h"
#include "qvexdebugdialog.h"
#include "qvexdialogfactory.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"

using namespace vs::test;

namespace {

// The two ways a user can send: a click on Apply, or Return pressed in the command line.
enum class Send { Apply, ReturnInLine };

const QString kId = "IPC1001";

QStringList SentCommands(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.detail;
    return sent;
}

// The dialog shown (not modal: the test drives it between sends), with its widgets.
struct Console {
    explicit Console(const tVBatchInformation &device = DeviceRecord(kId, "192.168.1.21", 0))
        : dialog(new QVexDebugDialog(device)) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    }
    // After Escape the dialog may already be gone; the QPointer is then null and the delete does
    // nothing.
    ~Console() { delete dialog; }

    QLineEdit *line() const { return dialog->findChild<QLineEdit *>("lineEdit_command"); }
    QTextEdit *reply() const { return dialog->findChild<QTextEdit *>("textEdit_returnKey"); }

    // Picks the mode and replaces the line's text. Neither step sends anything, so a test can
    // change both and look at the dialog before it calls SendBy.
    void Type(const QString &text, bool shell) {
        dialog->findChild<QRadioButton *>(shell ? "radioButton_shell" : "radioButton_vxp")->click();
        line()->setText(text);
    }
    void SendBy(Send way) {
        if (way == Send::Apply)
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
        else
            QTest::keyClick(line(), Qt::Key_Return);
    }

    QPointer<QVexDebugDialog> dialog;
};

}  // namespace

// Lets Send be a column type for addColumn and QFETCH. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace and before the first use of the column.
Q_DECLARE_METATYPE(Send)

class CommandConsoleTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so every row starts with an empty call list and no scripted
    // replies.
    void init() { app_ = std::make_unique<ScriptedAppSdk>(); }
    void cleanup() { app_.reset(); }

    void sendsWhatWasTyped_data();
    void sendsWhatWasTyped();
    void returnOutsideTheLineSendsNothing();
    void replyShownAsItCame_data();
    void replyShownAsItCame();
    void replyBoundedByTheBuffer();
    void emptyLineLeavesTheReply();
    void logsTheResult_data();
    void logsTheResult();
    void everyKindOfDeviceIsAsked_data();
    void everyKindOfDeviceIsAsked();
    void factoryRunsItAndEscapeDeletesIt();
    void withoutSdkNothingAnswers();
    void look();
    void lookInChinese();

private:
    std::unique_ptr<ScriptedAppSdk> app_;
};

// A VXP command goes out unchanged, while a shell command gets the prefix "KVT=2.0 sh ": "ls"
// becomes "KVT=2.0 sh ls". The way of sending makes no difference to the text, which is why both
// modes appear with both ways.
void CommandConsoleTest::sendsWhatWasTyped_data() {
    QTest::addColumn<bool>("shell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Send>("way");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("VXP by Apply") << false << "sysctrl -act list" << Send::Apply << QStringList{"sysctrl -act list"};
    QTest::newRow("VXP by Return") << false << "devappopt -act list" << Send::ReturnInLine
                                   << QStringList{"devappopt -act list"};
    QTest::newRow("shell by Apply") << true << "ls" << Send::Apply << QStringList{"KVT=2.0 sh ls"};
    QTest::newRow("shell by Return") << true << "cat /proc/version" << Send::ReturnInLine
                                     << QStringList{"KVT=2.0 sh cat /proc/version"};
    // The blanks at both ends must reach the device, so the line may not be trimmed before it is
    // sent.
    QTest::newRow("blanks kept as typed") << false << "  ls  " << Send::Apply << QStringList{"  ls  "};
    QTest::newRow("empty by Apply") << false << "" << Send::Apply << QStringList{};
    QTest::newRow("empty shell by Return") << true << "" << Send::ReturnInLine << QStringList{};
}

void CommandConsoleTest::sendsWhatWasTyped() {
    QFETCH(bool, shell);
    QFETCH(QString, typed);
    QFETCH(Send, way);
    QFETCH(QStringList, sent);
    Console console;
    console.Type(typed, shell);
    console.SendBy(way);
    QCOMPARE(SentCommands(app_->sdk), sent);
    // Checks that each command went to the device the console was opened for; a row that sends
    // nothing passes through without a check.
    for (const FakeSdkCall &call : app_->sdk.Calls("SendVxpCommand"))
        QCOMPARE(call.deviceId, kId);
    // It stays open with the line as typed, so the same command goes again with Return.
    QVERIFY(console.dialog->isVisible());
    QCOMPARE(console.line()->text(), typed);
    console.SendBy(Send::ReturnInLine);
    // The second send repeats the first exactly. For "ls" in shell mode the list now holds
    // "KVT=2.0 sh ls" twice, so the prefix is not added to the line itself, and a row that expects
    // no command still has none.
    QCOMPARE(SentCommands(app_->sdk), sent + sent);
}

// Return reaches the dialog's own (empty) accept action outside the command line.
void CommandConsoleTest::returnOutsideTheLineSendsNothing() {
    Console console;
    // A command is put in the line first, so that a Return wrongly taken as a send would show up
    // in the call list.
    console.Type("sysctrl -act list", false);
    QTest::keyClick(console.dialog, Qt::Key_Return);
    QTest::keyClick(console.dialog, Qt::Key_Enter);
    QVERIFY(SentCommands(app_->sdk).isEmpty());
    QVERIFY(console.dialog->isVisible());
}

void CommandConsoleTest::replyShownAsItCame_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("result");
    // The rows mix replies that look like HTML, contain line breaks or lie outside ASCII; the
    // result code varies as well, and must not affect what is shown.
    QTest::newRow("markup stays text") << "<b>x</b>" << 1;
    QTest::newRow("listing") << "[Success]ethip=192.168.1.21;ethmask=255.255.255.0;" << 1;
    QTest::newRow("error") << "[Error]unknown command" << 255;
    QTest::newRow("lines") << "bin\netc\n<dir> & more" << 0;
    QTest::newRow("Chinese") << QString::fromUtf8("[Success]name=前门摄像机;") << 1;
    QTest::newRow("no reply empties the box") << "" << 0;
}

void CommandConsoleTest::replyShownAsItCame() {
    QFETCH(QString, reply);
    QFETCH(int, result);
    // The earlier reply fills the box first. Without it, a console that left the box alone, or
    // added to it, could pass some of the rows.
    app_->sdk.ScriptVxp(kId, "first", {"[Success]an earlier reply", 1});
    app_->sdk.ScriptVxp(kId, "second", {reply, result});
    Console console;
    console.Type("first", false);
    console.SendBy(Send::Apply);
    console.Type("second", false);
    console.SendBy(Send::Apply);
    QCOMPARE(console.reply()->toPlainText(), reply);
    // toHtml writes bold text with font-weight:600, so finding none shows that <b> was taken as
    // characters and not as formatting.
    QVERIFY(!console.reply()->toHtml().contains("font-weight:600"));
}

// The console asks for 4096 bytes of reply room, so a long shell listing is cut there and
// never beyond.
void CommandConsoleTest::replyBoundedByTheBuffer() {
    const QString listing = QString("0123456789abcdef").repeated(400);  // 6400 bytes
    app_->sdk.ScriptVxp(kId, "", {listing, 0});
    Console console;
    console.Type("ls -R /", true);
    console.SendBy(Send::Apply);
    // The listing is plain ASCII, so characters and bytes count the same. With 4096 bytes of room
    // 4095 characters remain, which is 255 full runs of 16 and 15 more, and the text shown ends in
    // "e".
    QCOMPARE(console.reply()->toPlainText(), listing.left(QVexDebugDialog::kReplyCapacity - 1));
}

void CommandConsoleTest::emptyLineLeavesTheReply() {
    app_->sdk.ScriptVxp(kId, "", {"[Success]kept", 1});
    Console console;
    console.Type("sysctrl -act list", false);
    console.SendBy(Send::Apply);
    console.Type("", false);
    console.SendBy(Send::ReturnInLine);
    // Still one call after two sends: the second neither reached the SDK nor cleared the reply of
    // the first.
    QCOMPARE(SentCommands(app_->sdk).size(), 1);
    QCOMPARE(console.reply()->toPlainText(), QString("[Success]kept"));
}

// The codes of the SDK's one-shot sender: 1 success, 255 "[Error]", 254 an empty reply,
// 0 no reply or neither mark.
void CommandConsoleTest::logsTheResult_data() {
    QTest::addColumn<int>("result");
    QTest::newRow("success") << 1;
    QTest::newRow("refused") << 255;
    QTest::newRow("empty reply") << 254;
    QTest::newRow("no reply") << 0;
    QTest::newRow("no socket") << -4;
}

void CommandConsoleTest::logsTheResult() {
    QFETCH(int, result);
    // Catching starts before the command is sent, so the line can't slip by unseen.
    LogCatcher log("console");
    QVERIFY(log.ok());
    // The reply text is the same in each row, so the logged number can only come from the result
    // code.
    app_->sdk.ScriptVxp(kId, "", {"[Success]", result});
    Console console;
    console.Type("sysctrl -act list", false);
    console.SendBy(Send::Apply);
    // The code is logged as it is, negative ones included: -4 gives "ret = -4".
    const std::string line = "ret = " + std::to_string(result);
    QVERIFY2(log.wait_contains(line), line.c_str());
    // One line for one command. QCOMPARE wants the same type on both sides, hence the size_t.
    QCOMPARE(log.count_containing("ret = "), size_t(1));
}

// The console is the escape hatch for any device: it checks no kind.
void CommandConsoleTest::everyKindOfDeviceIsAsked_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("camera") << 0;
    QTest::newRow("second camera family") << 4;
    QTest::newRow("NVR") << 2;
    QTest::newRow("ONVIF device") << 3;
}

void CommandConsoleTest::everyKindOfDeviceIsAsked() {
    QFETCH(int, kind);
    Console console(DeviceRecord("DEV7", "192.168.1.77", kind));
    console.Type("sysctrl -act list", false);
    console.SendBy(Send::Apply);
    // A fixed command to a differing kind: each row must give one call, addressed to the record's
    // own ID.
    const QVector<FakeSdkCall> calls = app_->sdk.Calls("SendVxpCommand");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).deviceId, QString("DEV7"));
}

void CommandConsoleTest::factoryRunsItAndEscapeDeletesIt() {
    QPointer<QWidget> seen;
    bool stayedOpen = false;
    // Must be in place before OpenDebugDialog, which does not return until the dialog closes. The
    // handler sends, notes whether the dialog is still open, and only then presses Escape; read
    // after that, the note would be false even for a console that had stayed open.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        auto *line = dialog->findChild<QLineEdit *>("lineEdit_command");
        line->setText("sysctrl -act list");
        QTest::keyClick(line, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenDebugDialog(DeviceRecord(kId, "192.168.1.21", 0), &parent);
    QVERIFY(seen != nullptr);
    QCOMPARE(seen->metaObject()->className(), "QVexDebugDialog");
    QVERIFY(stayedOpen);
    QCOMPARE(SentCommands(app_->sdk), QStringList{"sysctrl -act list"});
    // Closing does not delete the dialog on the spot, so the check lets the deferred delete run
    // first.
    QVERIFY(GoneAfterDeferredDelete(seen));
}

// Before the SDK has started the console still opens; a command goes nowhere, as to a
// device that does not answer.
void CommandConsoleTest::withoutSdkNothingAnswers() {
    AppSdkScope none(nullptr);  // hides the scripted SDK until the test ends
    LogCatcher log("console");
    // Declared after the scope, so it is destroyed first and the dialog does not live to see the
    // scripted SDK come back.
    Console console;
    console.Type("sysctrl -act list", false);
    console.SendBy(Send::Apply);
    // With no SDK the result is 0, the code that a device which gives no reply also has.
    QVERIFY(log.wait_contains("ret = 0"));
    QVERIFY(console.reply()->toPlainText().isEmpty());
    // Asks the scripted SDK directly, past the scope that hides it, to show that the command did
    // not reach it by another way.
    QVERIFY(app_->sdk.Calls("SendVxpCommand").isEmpty());
}

void CommandConsoleTest::look() {
    app_->sdk.ScriptVxp(kId, "", {QString::fromUtf8("[Success]name=前门摄像机;ethip=192.168.1.21;<tag>"), 1});
    Console console;
    QCOMPARE(console.dialog->size(), QSize(788, 475));
    // inside the 30 px green band (at y 10 it ran 4 px into the client area)
    QCOMPARE(console.dialog->findChild<QPushButton *>("Close")->geometry(), QRect(760, 5, 24, 24));
    // Apply ends at x 610 + 128 = 738 and y 420 + 31 = 451, which leaves 50 px to the right edge
    // and 24 px to the bottom of the 788 by 475 dialog.
    QCOMPARE(console.dialog->findChild<QPushButton *>("pushButton_apply")->geometry(), QRect(610, 420, 128, 31));
    QCOMPARE(console.dialog->findChild<QLabel *>("label_tip")->text(), QString("Debug"));
    // The console opens in VXP mode.
    QVERIFY(console.dialog->findChild<QRadioButton *>("radioButton_vxp")->isChecked());
    // The form's font where it exists, else the CJK font the install script brings.
    const QString family = console.reply()->font().family();
    // Qt puts another font in place of a missing one without an error, so the family named by the
    // widget is looked up among the installed ones.
    QVERIFY2(QFontDatabase().hasFamily(family), qPrintable(family));
    QCOMPARE(console.reply()->font().pointSize(), 9);
    console.Type("sysctrl -act list", false);
    console.SendBy(Send::Apply);
    const QImage shot = SaveDialogScreenshot(console.dialog, "command_console");
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    VS_VERIFY_PIXEL(shot, 780, 300, 54, 171, 76);    // right border
    VS_VERIFY_PIXEL(shot, 20, 400, 255, 250, 250);   // client area
    // 5 px in from the button's top left corner at 610, 420.
    VS_VERIFY_PIXEL(shot, 615, 425, 54, 171, 76);    // Apply
    // Switches to shell mode without sending, so the second picture still shows the reply to the
    // first command.
    console.Type("", true);
    SaveDialogScreenshot(console.dialog, "command_console_shell");
}

void CommandConsoleTest::lookInChinese() {
    // The translation has to be there before the console is built, since its labels get their
    // texts then.
    QVERIFY(app_->resources.InstallTranslation("zh"));
    Console console;
    QCOMPARE(console.dialog->findChild<QLabel *>("label_returnKey")->text(), QString::fromUtf8("返回值:"));
    QCOMPARE(console.dialog->findChild<QPushButton *>("pushButton_apply")->text(), QString::fromUtf8("应用"));
    SaveDialogScreenshot(console.dialog, "command_console_zh");
}

QTEST_MAIN(CommandConsoleTest)
#include "command_console_test.moc"
