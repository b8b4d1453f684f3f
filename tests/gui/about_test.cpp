// The About dialog: its texts, its look, and that every way of closing it deletes it.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "dialogframe.h"
#include "gui_driver.h"
#include "qvexabout.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Each test builds its own QVexAbout and reaches the parts by object name, so a renamed widget
// breaks the lookup. The _data functions supply the rows: a language for the screenshot, a Way for
// the closing. The closing test keeps the dialog on the heap, arranges the input before the modal
// run, and then follows the dialog through a QPointer until it is deleted.
enum class Way { CloseButton, OkButton, Escape, Return, Enter };

}  // namespace

// Lets addColumn and QFETCH carry a Way in a QVariant; the macro has to stand at global scope, so
// it follows the unnamed namespace.
Q_DECLARE_METATYPE(Way)

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too, so the English and Chinese looks get separate resources.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void showsVersionAndBuildDate();
    void look_data();
    void look();
    void everyWayOfClosingDeletesIt_data();
    void everyWayOfClosingDeletesIt();

private:
    std::unique_ptr<TestResources> resources_;
};

void AboutTest::showsVersionAndBuildDate() {
    QVexAbout about;
    QCOMPARE(about.findChild<QLabel *>("label_verssion")->text(), QString("Verssion: V2.0.0"));
    const QString date = about.findChild<QLabel *>("label_relese_date")->text();
    // Only the shape is checked, as the value varies by build: "2024-13-99 25:61:00" would match
    // too.
    QVERIFY2(QRegularExpression("^Release date: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(date).hasMatch(),
             qPrintable(date));
    QCOMPARE(about.findChild<QLabel *>("label_tip")->text(), QString("verssion"));
    QCOMPARE(about.size(), QSize(365, 262));
    QCOMPARE(about.findChild<QPushButton *>("Close")->geometry(), QRect(330, 5, 24, 24));
    QCOMPARE(about.findChild<QPushButton *>("Close")->focusPolicy(), Qt::NoFocus);
    QVERIFY(!about.findChild<QLabel *>("label_4")->pixmap(Qt::ReturnByValue).isNull());
}

void AboutTest::look_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Chinese") << "zh";
}

// In both languages; the screenshot checks that no text is cut and nothing overlaps.
void AboutTest::look() {
    QFETCH(QString, language);
    if (language == "zh")
        QVERIFY(resources_->InstallTranslation("zh"));
    // Built after the translation is installed, so its texts can come up in Chinese from the
    // start.
    QVexAbout about;
    const QImage shot = SaveScreenshot(&about, "gui", language == "zh" ? "about_zh" : "about");
    VS_VERIFY_PIXEL(shot, 5, 5, 54, 171, 76);          // title band
    VS_VERIFY_PIXEL(shot, about.width() / 2, 50, 255, 250, 250);  // client area
    // The centre of the 24x24 button at (330, 5): 330 + 12 and 5 + 12.
    VS_VERIFY_PIXEL(shot, 342, 17, 255, 255, 255);     // the cross of the close button
    VS_VERIFY_PIXEL(shot, 57, 121, 54, 171, 76);       // the emblem's disc
    VS_VERIFY_PIXEL(shot, 130, 225, 54, 171, 76);      // OK
}

void AboutTest::everyWayOfClosingDeletesIt_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("close button") << Way::CloseButton;
    QTest::newRow("OK") << Way::OkButton;
    QTest::newRow("Escape") << Way::Escape;
    QTest::newRow("Return") << Way::Return;
    QTest::newRow("Enter") << Way::Enter;
}

void AboutTest::everyWayOfClosingDeletesIt() {
    QFETCH(Way, way);
    QPointer<QVexAbout> about = new QVexAbout;
    // Set up before RunDialog; a failed check inside returns from the lambda alone, not from the
    // test.
    WhenModal([&](QWidget *dialog) {
        QCOMPARE(dialog, about.data());
        switch (way) {
        case Way::CloseButton:
            QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
            break;
        case Way::OkButton:
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Way::Return:
            QTest::keyClick(dialog, Qt::Key_Return);
            break;
        // Qt gives the keypad's Enter a key code of its own, apart from Return.
        case Way::Enter:
            QTest::keyClick(dialog, Qt::Key_Enter);
            break;
        }
    });
    RunDialog(about);
    QVERIFY(about);  // still there until the deferred deletion
    QVERIFY(!about->isVisible());
    // Comes last, since the checks before it still need the living dialog.
    QVERIFY(GoneAfterDeferredDelete(about));
}

QTEST_MAIN(AboutTest)
#include "about_test.moc"
