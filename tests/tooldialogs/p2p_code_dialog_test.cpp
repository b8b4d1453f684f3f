// The P2P code dialog: the identifier it cuts from the P2P text, the code a phone reads off
// the screen, its look, that every way of closing it deletes it, and its texts shown as
// typed.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "dialog_kit.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "qvexp2pcodedialog.h"
#include "screenshots.h"
#include "shown_text.h"
#include "test_resources.h"
#include "zbar_reader.h"

using namespace vs::test;

namespace {

enum class Way { CloseButton, Escape, Return, Enter };

// The square the dialog draws the code into, with 10 pixels of the client area around it
// as the quiet zone a reader needs.
const QRect kCodeArea(90, 80, 200, 200);

tVBatchInformation Camera(const QString &p2pId) {
    tVBatchInformation device = DeviceRecord("IPC1001", "192.168.1.21", 0);
    device.sP2PID = p2pId;
    return device;
}

// What a reader gets from the code area of a grab (modules are about 7 pixels, so the cut
// is read at twice its size).
QString ReadCode(const QImage &shot) { return ZbarRead(CropForReading(shot, kCodeArea, 2, 20)); }

// True when every pixel of the code area is the client colour.
bool CodeAreaIsBlank(const QImage &shot) {
    for (int y = kCodeArea.top(); y <= kCodeArea.bottom(); ++y)
        for (int x = kCodeArea.left(); x <= kCodeArea.right(); ++x)
            if (shot.pixel(x, y) != qRgb(255, 250, 250))
                return false;
    return true;
}

}  // namespace

Q_DECLARE_METATYPE(Way)

class P2PCodeDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void identifierCutFromTheP2PText_data();
    void identifierCutFromTheP2PText();
    void phoneReadsTheIdentifier_data();
    void phoneReadsTheIdentifier();
    void noIdentifierNoCode_data();
    void noIdentifierNoCode();
    void factoryOpensItModal();
    void everyWayOfClosingDeletesIt_data();
    void everyWayOfClosingDeletesIt();
    void look();
    void lookInChinese();
    void labelsShowMarkupAsTyped_data();
    void labelsShowMarkupAsTyped();

private:
    std::unique_ptr<TestResources> resources_;
};

void P2PCodeDialogTest::identifierCutFromTheP2PText_data() {
    QTest::addColumn<QString>("p2pId");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("online") << "Device Online(ABC123)" << "ABC123";
    QTest::newRow("offline") << "Device Offline(XY-7)" << "XY-7";
    QTest::newRow("only the first ( splits") << "Device Online(a(b)c)" << "a(b)c";
    QTest::newRow("cloud key and name") << "Device Online(b4kRtGHLmsQ@IPC-0042)" << "b4kRtGHLmsQ@IPC-0042";
    QTest::newRow("no (") << "Device Online" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("nothing inside") << "Device Online()" << "";
    // A text cut short keeps its last character: the code never differs from what is shown.
    QTest::newRow("no closing )") << "Device Online(ABC123" << "ABC123";
}

void P2PCodeDialogTest::identifierCutFromTheP2PText() {
    QFETCH(QString, p2pId);
    QFETCH(QString, identifier);
    QCOMPARE(QVexP2PCodeDialog::QRText(p2pId), identifier);
}

void P2PCodeDialogTest::phoneReadsTheIdentifier_data() {
    QTest::addColumn<QString>("identifier");
    QTest::newRow("short") << "ABC123";
    QTest::newRow("parentheses inside") << "a(b)c";
    QTest::newRow("100 characters") << QString("P2P-0123456789").repeated(7).left(100);
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("摄像机-Ω7");
}

void P2PCodeDialogTest::phoneReadsTheIdentifier() {
    QFETCH(QString, identifier);
    const tVBatchInformation camera = Camera("Device Online(" + identifier + ")");
    QVexP2PCodeDialog dialog(camera);
    QCOMPARE(dialog.findChild<QLabel *>("label_ID")->text(), QString("IPC1001"));
    QCOMPARE(dialog.findChild<QLabel *>("label_P2PID")->text(), camera.sP2PID);
    const QImage shot = dialog.grab().toImage();
    VS_VERIFY_PIXEL(shot, 100, 90, 0, 0, 0);  // the top-left finder pattern's corner
    VS_VERIFY_PIXEL(shot, 95, 85, 255, 250, 250);
    QCOMPARE(ReadCode(shot), identifier);
}

void P2PCodeDialogTest::noIdentifierNoCode_data() {
    QTest::addColumn<QString>("p2pId");
    QTest::newRow("empty") << "";
    QTest::newRow("no (") << "Device Offline";
    QTest::newRow("nothing inside") << "Device Online()";
}

void P2PCodeDialogTest::noIdentifierNoCode() {
    QFETCH(QString, p2pId);
    QVexP2PCodeDialog dialog(Camera(p2pId));
    QCOMPARE(dialog.findChild<QLabel *>("label_P2PID")->text(), p2pId);
    QVERIFY(CodeAreaIsBlank(dialog.grab().toImage()));
}

// The factory runs the dialog modally, centred and frameless, and it deletes itself once
// closed.
void P2PCodeDialogTest::factoryOpensItModal() {
    QPointer<QWidget> seen;
    QString read;
    QRect geometry;
    Qt::WindowFlags flags;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        geometry = dialog->geometry();
        flags = dialog->windowFlags();
        read = ReadCode(dialog->grab().toImage());
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenP2PCodeDialog(Camera("Device Online(ABC123)"), &parent);
    QCOMPARE(read, QString("ABC123"));
    QVERIFY(seen != nullptr);
    QCOMPARE(seen->metaObject()->className(), "QVexP2PCodeDialog");
    QCOMPARE(geometry.size(), QSize(521, 335));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void P2PCodeDialogTest::everyWayOfClosingDeletesIt_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("close button") << Way::CloseButton;
    QTest::newRow("Escape") << Way::Escape;
    QTest::newRow("Return") << Way::Return;
    QTest::newRow("Enter") << Way::Enter;
}

void P2PCodeDialogTest::everyWayOfClosingDeletesIt() {
    QFETCH(Way, way);
    QPointer<QVexP2PCodeDialog> dialog = new QVexP2PCodeDialog(Camera("Device Online(ABC123)"));
    WhenModal([&](QWidget *shown) {
        switch (way) {
        case Way::CloseButton:
            QTest::mouseClick(shown->findChild<QPushButton *>("Close"), Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(shown, Qt::Key_Escape);
            break;
        case Way::Return:
            QTest::keyClick(shown, Qt::Key_Return);
            break;
        case Way::Enter:
            QTest::keyClick(shown, Qt::Key_Enter);
            break;
        }
    });
    dialog->exec();
    QVERIFY(dialog != nullptr && dialog->isHidden());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void P2PCodeDialogTest::look() {
    QVexP2PCodeDialog dialog(Camera("Device Online(ABC123)"));
    QCOMPARE(dialog.size(), QSize(521, 335));
    // inside the green band, clear of the window's top edge
    QCOMPARE(dialog.findChild<QPushButton *>("Close")->geometry(), QRect(495, 3, 24, 24));
    QCOMPARE(dialog.findChild<QLabel *>("label_tip")->text(), QString("P2P"));
    QCOMPARE(dialog.findChild<QLabel *>("label_QR")->text(), QString("QR Code:"));
    const QImage shot = SaveDialogScreenshot(&dialog, "p2p_code_dialog");
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    VS_VERIFY_PIXEL(shot, 5, 200, 54, 171, 76);       // left border
    VS_VERIFY_PIXEL(shot, 400, 300, 255, 250, 250);   // client area
    // 25 modules in 180 pixels: module (m, n) covers about (100 + 7.2 m, 90 + 7.2 n).
    VS_VERIFY_PIXEL(shot, 125, 115, 0, 0, 0);          // the top-left finder pattern's centre
    VS_VERIFY_PIXEL(shot, 154, 144, 255, 255, 255);    // its separator, module (7, 7)
    VS_VERIFY_PIXEL(shot, 100, 269, 0, 0, 0);          // the bottom-left finder pattern
    VS_VERIFY_PIXEL(shot, 279, 90, 0, 0, 0);           // the top-right finder pattern
    VS_VERIFY_PIXEL(shot, 284, 200, 255, 250, 250);    // right of the code: client area
    QVexP2PCodeDialog empty(Camera(""));
    QVERIFY(CodeAreaIsBlank(SaveDialogScreenshot(&empty, "p2p_code_dialog_empty")));
}

void P2PCodeDialogTest::lookInChinese() {
    QVERIFY(resources_->InstallTranslation("zh"));
    QVexP2PCodeDialog dialog(Camera("Device Online(ABC123)"));
    QCOMPARE(dialog.findChild<QLabel *>("label_QR")->text(), QString::fromUtf8("二维码:"));
    QCOMPARE(ReadCode(SaveDialogScreenshot(&dialog, "p2p_code_dialog_zh")), QString("ABC123"));
}

void P2PCodeDialogTest::labelsShowMarkupAsTyped_data() {
    QTest::addColumn<QString>("text");
    for (const QString &sample : MarkupSamples())
        QTest::newRow(qPrintable(sample)) << sample;
}

// The camera names its ID and its cloud state itself: both show as typed.
void P2PCodeDialogTest::labelsShowMarkupAsTyped() {
    QFETCH(QString, text);
    tVBatchInformation camera = Camera("Device Online(" + text + ")");
    camera.sDeviceID = text;
    QVexP2PCodeDialog dialog(camera);
    QCOMPARE(DisplayedText(dialog.findChild<QLabel *>("label_ID")), text);
    QCOMPARE(DisplayedText(dialog.findChild<QLabel *>("label_P2PID")), camera.sP2PID);
}

QTEST_MAIN(P2PCodeDialogTest)
#include "p2p_code_dialog_test.moc"
