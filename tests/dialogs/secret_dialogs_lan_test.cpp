// The dialogs that carry passwords, with the real SDK against the fake cameras on the test
// LAN: the account change of the user dialog, the GB/T 28181 registration password read
// and written, and a password typed into the raw command console. Each password reaches
// the camera (and comes back to the form) whole, while neither the log lines nor the
// operation log show it anywhere.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>

#include "dialog_lan.h"
#include "gui_driver.h"
#include "log_catcher.h"
#include "qvexdebugdialog.h"
#include "qvexdialogfactory.h"
#include "test_resources.h"
#include "vexlog.h"

using namespace vs::test;

namespace {

const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

}  // namespace

class SecretDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        // The log call's sending socket is made by the process's first line: here, outside
        // the PC's namespace, with the catcher's private viewers.
        log_ = std::make_unique<LogCatcher>("secret-dialogs");
        VEX_LOG_TRACE("secret dialogs on the fake LAN\n");
        QVERIFY(log_->wait_contains("secret dialogs on the fake LAN"));
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{});
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
    }
    void cleanup() {
        lan_.reset();
        log_.reset();
        resources_.reset();
    }

    void theAccountChangeShowsNoPassword();
    void theRegistrationPasswordIsReadAndWrittenUnseen();
    void aPasswordTypedIntoTheConsoleStaysUnseen();

private:
    // Runs an opener of the dialog factory; edit drives the open dialog and closes it.
    void Open(const std::function<void(QVexDialogFactory &, QWidget *)> &opener,
              const std::function<void(QWidget *)> &edit) {
        QWidget mainWindow;
        WhenModal(edit);
        QVexDialogFactory factory;
        opener(factory, &mainWindow);
    }
    // No log line and no row of the operation log holds secret; the line that shows the
    // command or reply masked was written.
    void CheckUnseen(const std::string &secret, const std::string &masked) {
        QVERIFY2(log_->wait_contains(masked), masked.c_str());
        for (const std::string &line : log_->lines())
            QVERIFY2(line.find(secret) == std::string::npos, line.c_str());
        for (const QString &row : lan_->runtime.log().lines())
            QVERIFY2(!row.contains(QString::fromStdString(secret)), qPrintable(row));
    }

    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<LogCatcher> log_;
    std::unique_ptr<DialogLan> lan_;
};

void SecretDialogsLanTest::theAccountChangeShowsNoPassword() {
    const char kPassword[] = "Ladder-2024!";
    const QList<tVBatchInformation> cameras = lan_->records({"IPC1001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenUserSetting(cameras, parent); },
         [&](QWidget *dialog) {
             QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit_password"), kPassword);
             QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_password"), Qt::Key_Return);
         });
    for (const char *id : {"IPC1001", "IPC1002"}) {
        QCOMPARE(lan_->settings(id).commands().back(),
                 std::string("userpasswd -act set -user admin -password ") + kPassword);
        QCOMPARE(lan_->settings(id).value("userpasswd", "password"), std::string(kPassword));
    }
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"User modification succeeded(192.168.1.21)",
                                                       "User modification succeeded(192.168.1.22)"}));
    CheckUnseen(kPassword, "VxpCmd=userpasswd -act set -user admin -password ******#");
}

// The camera lists the password in its reply; the form shows it, the log does not.
void SecretDialogsLanTest::theRegistrationPasswordIsReadAndWrittenUnseen() {
    SettingsStore &store = lan_->settings("IPC1002");
    store.setValue("guobiaocfg", "password", "Old-gb-pw");
    const char kPassword[] = "N3w-gb-pw";
    const tVBatchInformation camera = lan_->records({"IPC1002"}).first();
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenGuoBiaoCfgDialog(camera, parent); },
         [&](QWidget *dialog) {
             auto *password = dialog->findChild<QLineEdit *>("lineEdit_password");
             QCOMPARE(password->text(), QString("Old-gb-pw"));
             password->setText(kPassword);
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_cancel"), Qt::LeftButton);
         });
    QCOMPARE(store.value("guobiaocfg", "password"), std::string(kPassword));
    CheckUnseen("Old-gb-pw", ";username=gbuser;password=******;");
    CheckUnseen(kPassword, " -username gbuser -password ****** -username gbuser");
}

void SecretDialogsLanTest::aPasswordTypedIntoTheConsoleStaysUnseen() {
    const char kCommand[] = "userpasswd -act set -user admin -passwd 'C0nsole pw'";
    QVexDebugDialog console(lan_->records({"IPC1001"}).first());
    console.show();
    console.findChild<QRadioButton *>("radioButton_vxp")->click();
    auto *edit = console.findChild<QLineEdit *>("lineEdit_command");
    edit->setText(kCommand);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(console.findChild<QTextEdit *>("textEdit_returnKey")->toPlainText(), QString("[Success]"));
    QCOMPARE(lan_->settings("IPC1001").commands().back(), std::string(kCommand));
    QCOMPARE(lan_->settings("IPC1001").value("userpasswd", "passwd"), std::string("C0nsole pw"));
    CheckUnseen("C0nsole pw", "VxpCmd=userpasswd -act set -user admin -passwd '******'#");
}

QTEST_MAIN(SecretDialogsLanTest)
#include "secret_dialogs_lan_test.moc"
