// The QR code picture: the symbol libqrencode makes, one opaque pixel per module, and what
// a reader decodes from it.
#include <QPixmap>
#include <QtTest>

#include <qrencode.h>

#include "qrcodeimage.h"
#include "zbar_reader.h"

using namespace vs::test;

class QrCodeTest : public QObject {
    Q_OBJECT

private slots:
    void shortIdentifierIsVersionTwoModuleForModule();
    void readerDecodesTheText_data();
    void readerDecodesTheText();
    void refusedTextsLeaveThePixmapAlone_data();
    void refusedTextsLeaveThePixmapAlone();
};

// "ABC123" fits version 1, yet the smallest symbol drawn is version 2 (25 x 25); each
// pixel is the module libqrencode set, black when dark, white when light, both opaque.
void QrCodeTest::shortIdentifierIsVersionTwoModuleForModule() {
    QPixmap pixmap;
    QVERIFY(GenerateQRCodePixmap("ABC123", &pixmap));
    const QImage image = pixmap.toImage();
    QCOMPARE(image.size(), QSize(25, 25));

    QRcode *code = QRcode_encodeString("ABC123", 2, QR_ECLEVEL_Q, QR_MODE_8, 1);
    QVERIFY(code != nullptr);
    QCOMPARE(code->width, 25);
    int dark = 0;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 25; ++col) {
            const bool isDark = code->data[row * 25 + col] & 1;
            dark += isDark;
            const QRgb expected = isDark ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255);
            if (image.pixel(col, row) != expected) {
                QRcode_free(code);
                QFAIL(qPrintable(QString("module (%1,%2) differs").arg(col).arg(row)));
            }
        }
    }
    QRcode_free(code);
    QVERIFY(dark > 0 && dark < 25 * 25);
}

void QrCodeTest::readerDecodesTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");  // 0: any version above 2
    QTest::newRow("identifier") << "ABC123" << 25;
    QTest::newRow("parentheses inside") << "a(b)c" << 25;
    QTest::newRow("cloud key and name") << "b4kRtGHLmsQ@IPC-0042" << 25;
    QTest::newRow("100 characters") << QString("0123456789abcdefghij").repeated(5) << 0;
    // Outside Latin-1: the code carries the UTF-8 bytes, never "?" in their place.
    QTest::newRow("Chinese and euro") << QString::fromUtf8("摄像机-€42") << 25;
}

void QrCodeTest::readerDecodesTheText() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QPixmap pixmap;
    QVERIFY(GenerateQRCodePixmap(text, &pixmap));
    if (width != 0)
        QCOMPARE(pixmap.width(), width);
    else
        QVERIFY2(pixmap.width() > 25, qPrintable(QString::number(pixmap.width())));
    QCOMPARE(pixmap.height(), pixmap.width());
    QCOMPARE((pixmap.width() - 17) % 4, 0);  // a QR symbol is 17 + 4 * version modules wide
    QCOMPARE(ZbarRead(WithQuietZone(pixmap.toImage(), 4, 8)), text);
}

void QrCodeTest::refusedTextsLeaveThePixmapAlone_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // A C-string encoder would stop at the NUL and show a code of "abc" for "abc<NUL>def".
    QTest::newRow("NUL inside") << QString::fromLatin1("abc\0def", 7);
    // Version 40 at level Q holds 1663 bytes.
    QTest::newRow("too long for any version") << QString(1664, QChar('x'));
}

void QrCodeTest::refusedTextsLeaveThePixmapAlone() {
    QFETCH(QString, text);
    QPixmap pixmap(3, 3);
    pixmap.fill(Qt::red);
    QVERIFY(!GenerateQRCodePixmap(text, &pixmap));
    QCOMPARE(pixmap.size(), QSize(3, 3));
    QCOMPARE(pixmap.toImage().pixel(1, 1), qRgb(255, 0, 0));
}

QTEST_MAIN(QrCodeTest)
#include "qr_code_test.moc"
