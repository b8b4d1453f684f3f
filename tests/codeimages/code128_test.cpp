// The Code 128 builder: the symbol of "A" module for module, every one of the 106 symbol
// values read back by zbarimg, and texts that code set B cannot carry.
#include <QPixmap>
#include <QtTest>

#include "code128image.h"
#include "zbar_reader.h"

using namespace vs::test;

namespace {

const char kStop[] = "bbsssbbbsbsbb";

QImage Drawn(const QString &modules) { return WithQuietZone(DrawCode128Image(modules), 10, 3); }

// What zbarimg reads from a module string drawn by the builder.
QString Read(const QString &modules) { return ZbarRead(Drawn(modules), false); }

// What zbarimg reads from each module string, in one run of the reader.
QStringList ReadEach(const QStringList &modules) {
    QVector<QImage> images;
    for (const QString &m : modules)
        images << Drawn(m);
    return ZbarReadEach(images, false);
}

// The check value EncodeCode128B puts after text.
int CheckValue(const QString &text) {
    int sum = 104;
    for (int p = 0; p < text.size(); ++p)
        sum += (text.at(p).unicode() - 32) * (p + 1);
    return sum % 103;
}

}  // namespace

class Code128Test : public QObject {
    Q_OBJECT

private slots:
    void letterAModuleForModule();
    void everyDataValueReadsBack();
    void everyCheckValueReadsBack();
    void otherStartSymbolsReadBack_data();
    void otherStartSymbolsReadBack();
    void symbolsKeepTheirShape();
    void charactersOutsideSetBAreRefused_data();
    void charactersOutsideSetBAreRefused();
};

// Start B, value 33 ("A"), check (104 + 33) mod 103 = 34, Stop: 46 modules drawn 48 x 30
// with a white column on each side.
void Code128Test::letterAModuleForModule() {
    const QString modules = EncodeCode128B("A");
    QCOMPARE(modules, QString("bbsbssbssss") + "bsbsssbbsss" + "bsssbsbbsss" + kStop);
    QCOMPARE(Code128SymbolModules(0), QString("bbsbbssbbss"));     // 212222
    QCOMPARE(Code128SymbolModules(104), QString("bbsbssbssss"));   // Start B, 211214
    QCOMPARE(Code128SymbolModules(105), QString("bbsbssbbbss"));   // Start C, 211232

    QPixmap pixmap;
    QVERIFY(GenerateCode128Image("A", &pixmap));
    const QImage image = pixmap.toImage();
    QCOMPARE(image.size(), QSize(48, 30));
    for (int x = 0; x < 48; ++x) {
        const bool bar = x >= 1 && x <= 46 && modules.at(x - 1) == QChar('b');
        for (int y : {0, 15, 29})
            QCOMPARE(image.pixel(x, y), bar ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255));
    }
    QCOMPARE(ZbarRead(WithQuietZone(image, 10, 3), false), QString("CODE-128:A"));
}

// Values 0 to 95 are the characters 32 to 127 of code set B; a wrong width in any row
// makes the reader fail or read another character.
void Code128Test::everyDataValueReadsBack() {
    QStringList texts, modules;
    for (int code = 32; code <= 127; ++code) {
        texts << QString("x") + QChar(code) + "y";
        modules << EncodeCode128B(texts.back());
    }
    const QStringList reads = ReadEach(modules);
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(reads[i], "CODE-128:" + texts[i]);
}

// Values 96 to 102 (function and code-change symbols) are never data in set B but can be
// the check symbol, which the reader verifies: one text per check value 0 to 102.
void Code128Test::everyCheckValueReadsBack() {
    QStringList texts, modules;
    for (int check = 0; check < 103; ++check) {
        QString text;
        for (int a = 33; a < 127 && text.isEmpty(); ++a) {
            for (int b = 33; b < 127; ++b) {
                const QString candidate = QString(QChar(a)) + QChar(b);
                if (CheckValue(candidate) == check) {
                    text = candidate;
                    break;
                }
            }
        }
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(check)));
        texts << text;
        modules << EncodeCode128B(text);
        QCOMPARE(modules.back().mid(33, 11), Code128SymbolModules(check));
    }
    const QStringList reads = ReadEach(modules);
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(reads[i], "CODE-128:" + texts[i]);
}

// Start A (103) and Start C (105) are never written by the set B builder; a symbol put
// together from the builder's values by hand shows their rows are right too.
void Code128Test::otherStartSymbolsReadBack_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("read");
    QTest::newRow("Start A, 'A'") << 103 << 33 << "CODE-128:A";
    QTest::newRow("Start C, 42") << 105 << 42 << "CODE-128:42";
}

void Code128Test::otherStartSymbolsReadBack() {
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(QString, read);
    const QString modules = Code128SymbolModules(start) + Code128SymbolModules(value) +
                            Code128SymbolModules((start + value) % 103) + kStop;
    QCOMPARE(Read(modules), read);
}

// Every symbol: 11 modules in three bars and three spaces, each 1 to 4 modules wide, an
// even number of bar modules; nothing outside 0 to 105.
void Code128Test::symbolsKeepTheirShape() {
    QSet<QString> seen;
    for (int value = 0; value <= 105; ++value) {
        const QString modules = Code128SymbolModules(value);
        QCOMPARE(modules.size(), 11);
        QVERIFY(modules.startsWith('b') && modules.endsWith('s'));
        QCOMPARE(modules.count('b') % 2, 0);
        QVERIFY(!modules.contains("bbbbb") && !modules.contains("sssss"));
        seen.insert(modules);
    }
    QCOMPARE(seen.size(), 106);
    QVERIFY(Code128SymbolModules(-1).isEmpty());
    QVERIFY(Code128SymbolModules(106).isEmpty());
    QCOMPARE(EncodeCode128B(QString("0123456789").repeated(3)).size(), 11 * 32 + 13);
}

void Code128Test::charactersOutsideSetBAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("e acute") << QString::fromUtf8("caf\u00e9");
    QTest::newRow("control character") << QString("a\x01");
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3);
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("ID\u6444");
}

void Code128Test::charactersOutsideSetBAreRefused() {
    QFETCH(QString, text);
    QVERIFY(EncodeCode128B(text).isEmpty());
    QPixmap pixmap(2, 2);
    pixmap.fill(Qt::red);
    QVERIFY(!GenerateCode128Image(text, &pixmap));
    QCOMPARE(pixmap.size(), QSize(2, 2));
}

QTEST_MAIN(Code128Test)
#include "code128_test.moc"
