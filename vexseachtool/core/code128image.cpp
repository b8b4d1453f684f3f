/*
 * Turns a text into a bar code picture in two stages: the text becomes a string of 'b' and 's'
 * modules, then each 'b' becomes a black pixel column. One width table indexed by symbol value
 * serves the start symbol, the characters and the check symbol alike. An empty module string is
 * the failure signal from the encoder to the picture function, which writes the caller's pixmap
 * only after testing for it.
 */
#include "code128image.h"

#include <QImage>
#include <QPixmap>

namespace {

const int kStartB = 104;
const int kCheckModulus = 103;
const int kFirstChar = 32;   // code set B value 0
const int kLastChar = 127;   // code set B value 95
// Kept apart from kWidths because Stop has seven elements and 13 modules, while the table's
// symbols have six elements.
const char kStopModules[] = "bbsssbbbsbsbb";
const int kBarHeight = 30;
const int kMargin = 1;

// Element widths (bar, space, bar, space, bar, space) of the symbol values 0 to 105, as
// published for the Code 128 symbology.
const char *const kWidths[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
const int kValueCount = sizeof kWidths / sizeof kWidths[0];
static_assert(sizeof kWidths / sizeof kWidths[0] == 106, "Code 128 has 106 symbol values");

}  // namespace

QString Code128SymbolModules(int value) {
    if (value < 0 || value >= kValueCount)
        return QString();
    QString modules;
    // Even positions are bars and odd ones spaces, so value 0 with widths 212222 gives
    // bbsbbssbbss.
    for (int k = 0; k < 6; ++k)
        modules += QString(kWidths[value][k] - '0', k % 2 == 0 ? QChar('b') : QChar('s'));
    return modules;
}

QString EncodeCode128B(const QString &text) {
    QString data;
    // Start B counts with weight 1, so the sum begins at 104 % 103 = 1. For "A", value 65 - 32 =
    // 33, it becomes 1 + 33 * 1 = 34, and symbol 34 is the check symbol.
    int sum = kStartB % kCheckModulus;
    for (int p = 0; p < text.size(); ++p) {
        const int code = text.at(p).unicode();
        if (code < kFirstChar || code > kLastChar)
            return QString();
        const int value = code - kFirstChar;
        // Reduced at each step: a long text would otherwise overflow the weighted sum.
        sum = (sum + value * ((p + 1) % kCheckModulus)) % kCheckModulus;
        data += Code128SymbolModules(value);
    }
    // The sum lies between 0 and 102, so the check symbol is found in the table whatever the text.
    return Code128SymbolModules(kStartB) + data + Code128SymbolModules(sum) +
           QLatin1String(kStopModules);
}

QImage DrawCode128Image(const QString &modules) {
    QImage image(modules.size() + 2 * kMargin, kBarHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int i = 0; i < modules.size(); ++i) {
        if (modules.at(i) != QChar('b'))
            continue;
        for (int y = 0; y < kBarHeight; ++y)
            image.setPixel(kMargin + i, y, qRgb(0, 0, 0));
    }
    return image;
}

bool GenerateCode128Image(const QString &text, QPixmap *pixmap) {
    const QString modules = EncodeCode128B(text);
    // An empty text still yields Start, check symbol 1 and Stop, 35 modules, so only an
    // unsupported character ends here.
    if (modules.isEmpty())
        return false;
    *pixmap = QPixmap::fromImage(DrawCode128Image(modules));
    return true;
}
