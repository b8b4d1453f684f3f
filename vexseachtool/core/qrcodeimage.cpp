#include "qrcodeimage.h"

#include <QImage>
#include <QPixmap>

#include <qrencode.h>

#include <memory>

namespace {

// Version 2 is the smallest symbol drawn, so short identifiers still give a code a phone
// focuses on easily; the encoder picks a larger version when the text needs one.
const int kMinVersion = 2;

struct QRcodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

}  // namespace

bool GenerateQRCodePixmap(const QString &text, QPixmap *pixmap) {
    if (text.isEmpty() || text.contains(QChar(0)))
        return false;
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, QRcodeFree> code(
        QRcode_encodeString(bytes.constData(), kMinVersion, QR_ECLEVEL_Q, QR_MODE_8, 1));
    if (!code || code->width < 1)
        return false;

    const int n = code->width;
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < n; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const unsigned char *modules = code->data + row * n;
        for (int col = 0; col < n; ++col)
            line[col] = (modules[col] & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);  // bit 0: dark
    }
    *pixmap = QPixmap::fromImage(image);
    return true;
}
