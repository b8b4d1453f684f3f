// The confirm and tip boxes: their answers, the countdown, one tip at a time, their look in
// English and Chinese, and markup shown as typed; and the message of a copy that cannot
// make its single-instance lock.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "gui_driver.h"
#include "lockfailure.h"
#include "log_catcher.h"
#include "qaffirmdialog.h"
#include "qvextipdialog.h"
#include "qvextipwindowdialog.h"
#include "screenshots.h"
#include "shown_text.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

enum class Answer { ClickOk, ClickCancel, Escape, Return, Enter };

void Give(QWidget *dialog, Answer answer) {
    switch (answer) {
    case Answer::ClickOk:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        break;
    case Answer::ClickCancel:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
        break;
    case Answer::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Answer::Return:
        QTest::keyClick(dialog, Qt::Key_Return);
        break;
    case Answer::Enter:
        QTest::keyClick(dialog, Qt::Key_Enter);
        break;
    }
}

// The colour of a window behind the boxes, which their rounded corners let through.
const QColor kBackdrop(200, 0, 200);

// The checks every screenshot of a message box shares: the rounded white panel with what lies
// behind it in the corners (on this display without a compositing manager, the box clips
// itself: its see-through corners showed black squares), and a green button.
void CheckBoxLook(const QImage &shot, const QPoint &button) {
    VS_VERIFY_PIXEL(shot, 1, 1, kBackdrop.red(), kBackdrop.green(), kBackdrop.blue());  // outside the corner
    VS_VERIFY_PIXEL(shot, shot.width() - 2, shot.height() - 2, kBackdrop.red(), kBackdrop.green(), kBackdrop.blue());
    VS_VERIFY_PIXEL(shot, 20, 150, 255, 255, 255);
    VS_VERIFY_PIXEL(shot, button.x(), button.y(), 54, 171, 76);
}

}  // namespace

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(PrivateDirFault)

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        resources_ = std::make_unique<TestResources>();
        backdrop_ = std::make_unique<QWidget>();
        QPalette palette;
        palette.setColor(QPalette::Window, kBackdrop);
        backdrop_->setPalette(palette);
        backdrop_->setAutoFillBackground(true);
        backdrop_->setGeometry(QApplication::primaryScreen()->geometry());
        backdrop_->show();
        QVERIFY(QTest::qWaitForWindowExposed(backdrop_.get(), kEventLimitMs));
    }
    void cleanup() {
        backdrop_.reset();
        resources_.reset();
    }

    void confirmAnswers_data();
    void confirmAnswers();
    void confirmInChinese();
    void tipCountsDownAndCloses();
    void longestTipShowsWhole_data();
    void longestTipShowsWhole();
    void tipClosesEarly_data();
    void tipClosesEarly();
    void secondTipIsRefusedAndLogged();
    void messagesShowMarkupAsTyped_data();
    void messagesShowMarkupAsTyped();
    void lockFailureSaysWhy_data();
    void lockFailureSaysWhy();

private:
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<QWidget> backdrop_;
};

void MessageBoxesTest::confirmAnswers_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << Answer::ClickOk << 0;
    QTest::newRow("Cancel") << Answer::ClickCancel << -1;
    QTest::newRow("Escape") << Answer::Escape << -1;
    QTest::newRow("Return") << Answer::Return << 0;
    QTest::newRow("Enter") << Answer::Enter << 0;
}

void MessageBoxesTest::confirmAnswers() {
    QFETCH(Answer, answer);
    QFETCH(int, result);
    QPointer<QWidget> seen;
    QString question;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        question = dialog->findChild<QLabel *>("label_tipmsg")->text();
        if (answer == Answer::ClickOk) {
            // Opened as every dialog is: centred on the 1920x1080 desktop, frameless, not on top.
            QCOMPARE(dialog->pos(), QPoint((1920 - 400) / 2, (1080 - 280) / 2));
            QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                     Qt::FramelessWindowHint | Qt::Dialog);
            const QImage shot = SaveScreenshot(dialog, "gui", "confirm");
            CheckBoxLook(shot, QPoint(72, 220));
            VS_VERIFY_PIXEL(shot, 230, 220, 54, 171, 76);  // Cancel
        }
        Give(dialog, answer);
    });
    QCOMPARE(ShowAffirmDialog("Are you sure you want to restart the device?"), result);
    QVERIFY(seen);
    QCOMPARE(seen->metaObject()->className(), "QAffirmDialog");
    QCOMPARE(question, QString("Are you sure you want to restart the device?"));
    QVERIFY(!seen->isVisible());
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void MessageBoxesTest::confirmInChinese() {
    QVERIFY(resources_->InstallTranslation("zh"));
    QString ok, cancel, title;
    WhenModal([&](QWidget *dialog) {
        ok = dialog->findChild<QPushButton *>("pushButton_OK")->text();
        cancel = dialog->findChild<QPushButton *>("pushButton_Cancel")->text();
        title = dialog->findChild<QLabel *>("label")->text();
        CheckBoxLook(SaveScreenshot(dialog, "gui", "confirm_zh"), QPoint(72, 220));
        Give(dialog, Answer::ClickCancel);
    });
    QCOMPARE(ShowAffirmDialog(QString::fromUtf8("确定要恢复出厂设置吗?")), -1);
    QCOMPARE(ok, QString::fromUtf8("确定"));
    QCOMPARE(cancel, QString::fromUtf8("取消"));
    QCOMPARE(title, QString::fromUtf8("提示"));
}

void MessageBoxesTest::tipCountsDownAndCloses() {
    QStringList shown;  // every text the message label took, in order
    QPointer<QWidget> tip;
    WhenModal([&](QWidget *dialog) {
        tip = dialog;
        CheckBoxLook(SaveScreenshot(dialog, "gui", "tip"), QPoint(130, 220));
        auto *label = dialog->findChild<QLabel *>("label_tipmsg");
        auto *watch = new QTimer(dialog);
        QObject::connect(watch, &QTimer::timeout, [label, &shown] {
            if (shown.isEmpty() || shown.last() != label->text())
                shown << label->text();
        });
        watch->start(20);
    });
    tTipInformation info;
    info.text = "Modified successfully";
    QCOMPARE(ShowTipDialog(info), 0);
    QVERIFY(tip.isNull());  // deleted as soon as it closed
    const QString rest = " The window automatically closes)";
    QCOMPARE(shown, QStringList({"Modified successfully\n( 2 s" + rest, "Modified successfully\n( 1 s" + rest,
                                 "Modified successfully\n( 0 s" + rest}));
}

// The program's longest tip, with its countdown line, in both languages: the screenshot's
// layout check finds a wrapped message taller than its label.
void MessageBoxesTest::longestTipShowsWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "en"
                             << "The device does not support the dual light source function or the device is "
                                "updating the dual light source configuration";
    QTest::newRow("Chinese") << "zh" << QString::fromUtf8("设备不支持双光源功能或设备正在更新双光源配置");
}

void MessageBoxesTest::longestTipShowsWhole() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    if (language == "zh")
        QVERIFY(resources_->InstallTranslation("zh"));
    WhenModal([&](QWidget *dialog) {
        CheckBoxLook(SaveScreenshot(dialog, "gui", "tip_long_" + language), QPoint(130, 220));
        Give(dialog, Answer::ClickOk);
    });
    tTipInformation info;
    info.text = text;
    QCOMPARE(ShowTipDialog(info), 0);
}

void MessageBoxesTest::tipClosesEarly_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("OK") << Answer::ClickOk;
    QTest::newRow("Escape") << Answer::Escape;
    QTest::newRow("Return taken by the focused OK button") << Answer::Return;
}

void MessageBoxesTest::tipClosesEarly() {
    QFETCH(Answer, answer);
    QString countdown;
    WhenModal([&](QWidget *dialog) {
        countdown = dialog->findChild<QLabel *>("label_tipmsg")->text();
        auto *ok = dialog->findChild<QPushButton *>("pushButton_OK");
        if (answer == Answer::Return) {
            // The tip has no Return of its own: only the OK button, holding the focus once the
            // window is active, takes it.
            QVERIFY(QTest::qWaitForWindowActive(dialog, kEventLimitMs));
            VS_TRY_COMPARE(dialog->focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Return);
        } else {
            Give(dialog, answer);
        }
    });
    QCOMPARE(ShowTipDialog(tTipInformation()), 0);
    QVERIFY(countdown.contains("( 2 s"));  // closed before the first tick
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void MessageBoxesTest::secondTipIsRefusedAndLogged() {
    LogCatcher log("vex_tip_test");
    QVERIFY(log.ok());
    int second = 1;
    WhenModal([&](QWidget *dialog) {
        tTipInformation other;
        other.text = "second";
        second = ShowTipDialog(other);  // returns at once, showing nothing
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        Give(dialog, Answer::ClickOk);
    });
    tTipInformation first;
    first.text = "first";
    QCOMPARE(ShowTipDialog(first), 0);
    QCOMPARE(second, -1);
    QVERIFY(log.wait_contains("another tip is showing, dropped \"second\""));
    // Once the first has closed, a tip shows again.
    WhenModal([](QWidget *dialog) { Give(dialog, Answer::Escape); });
    QCOMPARE(ShowTipDialog(first), 0);
}

void MessageBoxesTest::messagesShowMarkupAsTyped_data() {
    QTest::addColumn<QString>("text");
    for (const QString &sample : MarkupSamples())
        QTest::newRow(qPrintable(sample)) << sample;
}

// A message may quote what a device sent: the tip, the question and the message window show
// markup as the characters it is made of.
void MessageBoxesTest::messagesShowMarkupAsTyped() {
    QFETCH(QString, text);
    const QString name = QString("markup_%1").arg(MarkupSamples().indexOf(text));
    QString tip, question;
    WhenModal([&](QWidget *dialog) {
        tip = DisplayedText(dialog->findChild<QLabel *>("label_tipmsg"));
        SaveScreenshot(dialog, "gui", "tip_" + name);
        Give(dialog, Answer::ClickOk);
    });
    tTipInformation info;
    info.text = text;
    QCOMPARE(ShowTipDialog(info), 0);
    QCOMPARE(tip, text + "\n( 2 s The window automatically closes)");

    WhenModal([&](QWidget *dialog) {
        question = DisplayedText(dialog->findChild<QLabel *>("label_tipmsg"));
        SaveScreenshot(dialog, "gui", "confirm_" + name);
        Give(dialog, Answer::ClickCancel);
    });
    QCOMPARE(ShowAffirmDialog(text), -1);
    QCOMPARE(question, text);

    QVexTipWindowDialog window(text);
    QCOMPARE(DisplayedText(window.findChild<QLabel *>("label_tipmsg")), text);
}

// The copy that cannot make its lock names the lock file and what is wrong with its folder,
// in the user's language, and shows the path (from the environment) as it is, never as
// markup; it waits for OK.
void MessageBoxesTest::lockFailureSaysWhy_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<PrivateDirFault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ok");
    const QString en = "VexSeachTool", zh = QString::fromUtf8("搜索工具");
    QTest::newRow("English, another user's folder")
        << "en" << PrivateDirFault::OTHER_OWNER << "Its folder belongs to another user." << en << "OK";
    QTest::newRow("English, the file cannot be written")
        << "en" << PrivateDirFault::NONE << "The lock file cannot be written in its folder." << en << "OK";
    QTest::newRow("Chinese, another user's folder")
        << "zh" << PrivateDirFault::OTHER_OWNER << QString::fromUtf8("其所在文件夹属于其他用户。") << zh
        << QString::fromUtf8("确定");
    QTest::newRow("Chinese, a folder above others may change")
        << "zh" << PrivateDirFault::REPLACEABLE
        << QString::fromUtf8("其所在文件夹的上级文件夹可被其他用户修改。") << zh << QString::fromUtf8("确定");
}

void MessageBoxesTest::lockFailureSaysWhy() {
    QFETCH(QString, language);
    QFETCH(PrivateDirFault, fault);
    QFETCH(QString, reason);
    QFETCH(QString, title);
    QFETCH(QString, ok);
    if (language == "zh")
        QVERIFY(resources_->InstallTranslation("zh"));
    const QString path = "/home/<b>installer</b>/.cache/vexseachtool/runtime-pc/VexSeachTool-666666.lock";
    QString text, seenTitle, seenOk;
    Qt::TextFormat format = Qt::AutoText;
    WhenModal([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box != nullptr);
        text = box->text();
        format = box->textFormat();
        seenTitle = box->windowTitle();
        auto *button = box->findChild<QPushButton *>("pushButton_OK");
        QVERIFY(button != nullptr);
        seenOk = button->text();
        QVERIFY(box->informativeText().isEmpty());
        SaveScreenshot(box, "gui", "lock_failure_" + QString(QTest::currentDataTag()).replace(' ', '_'));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    ShowLockFailure(path, fault);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY2(text.contains("XDG_RUNTIME_DIR"), qPrintable(text));
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenOk, ok);
}

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
