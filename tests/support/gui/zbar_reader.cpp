#include "zbar_reader.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace vs::test {

QImage WithQuietZone(const QImage &code, int quietModules, int scale) {
    QImage padded(code.width() + 2 * quietModules, code.height() + 2 * quietModules, QImage::Format_RGB32);
    padded.fill(Qt::white);
    QPainter(&padded).drawImage(quietModules, quietModules, code);
    return padded.scaled(padded.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage CropForReading(const QImage &picture, const QRect &rect, int scale, int marginPixels) {
    const QImage cut = picture.copy(rect).scaled(rect.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage framed(cut.width() + 2 * marginPixels, cut.height() + 2 * marginPixels, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(marginPixels, marginPixels, cut);
    return framed;
}

QString ZbarRead(const QImage &image, bool raw) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.png");
    if (!dir.isValid() || !image.save(path))
        return QString();
    QProcess zbar;
    zbar.setStandardErrorFile(QProcess::nullDevice());
    QStringList args{"-q"};
    if (raw)
        args << "--raw";
    zbar.start("zbarimg", args << path);
    if (!zbar.waitForFinished(30000))
        return QString();
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

}  // namespace vs::test
