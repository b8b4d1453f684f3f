/*
 * Prepares pictures for zbarimg and runs it on PNG files in a temporary folder that goes away with
 * the call. ZbarRead takes the tool's plain output for one picture, while ZbarReadEach parses its
 * XML for many and falls back on ZbarRead for data that the XML does not carry intact. Failures
 * come back as empty strings.
 */
#include "zbar_reader.h"

#include <QPainter>
#include <QProcess>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "event_limit.h"

namespace vs::test {

// The margin is added before scaling, so it counts in modules: a 21x21 code with quietModules 4
// and scale 3 becomes 29x29, then 87x87.
QImage WithQuietZone(const QImage &code, int quietModules, int scale) {
    QImage padded(code.width() + 2 * quietModules, code.height() + 2 * quietModules, QImage::Format_RGB32);
    padded.fill(Qt::white);
    // The temporary painter ends with this statement, so the drawing is finished before padded is
    // scaled.
    QPainter(&padded).drawImage(quietModules, quietModules, code);
    return padded.scaled(padded.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Here the margin is added after scaling and counts in final pixels: a 50x50 rect with scale 2 and
// marginPixels 10 gives 120x120.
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
    if (!zbar.waitForFinished(kEventLimitMs))
        return QString();
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// zbarimg's XML names each picture (<source href>) and holds its symbols' types and data,
// so the reads of many pictures in one run are told apart even where one has no code. Data
// beyond ASCII comes base64-encoded there, and zbarimg 0.23 mangles its bytes on the way:
// such a picture is read again alone, as ZbarRead reads it.
QStringList ZbarReadEach(const QVector<QImage> &images, bool raw) {
    // One empty entry per image from the start, so an early return still gives a list that matches
    // images by index.
    QStringList reads;
    for (int i = 0; i < images.size(); ++i)
        reads << QString();
    QTemporaryDir dir;
    if (!dir.isValid())
        return reads;
    QStringList args{"-q", "--xml"};
    // Leads from the file path, which the XML repeats as href, back to the image's index.
    QHash<QString, int> indexOf;
    for (int i = 0; i < images.size(); ++i) {
        const QString path = dir.filePath(QString("code%1.png").arg(i));
        if (!images[i].save(path))
            return reads;
        args << path;
        indexOf.insert(path, i);
    }
    QProcess zbar;
    zbar.setStandardErrorFile(QProcess::nullDevice());
    zbar.start("zbarimg", args);
    if (!zbar.waitForFinished(120000))
        return reads;
    QXmlStreamReader xml(zbar.readAllStandardOutput());
    int current = -1;
    QString type;
    QSet<int> again;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            // A path that is not in the map gives -1, and the data under it is then passed over.
            current = indexOf.value(xml.attributes().value("href").toString(), -1);
        } else if (xml.name() == QLatin1String("symbol")) {
            type = xml.attributes().value("type").toString();
        } else if (xml.name() == QLatin1String("data") && current >= 0) {
            if (xml.attributes().value("format") == QLatin1String("base64")) {
                // Only the index is noted here; a set, so a picture with several such symbols is
                // read again once.
                again.insert(current);
                continue;
            }
            const QString data = xml.readElementText();
            QString &read = reads[current];
            // Several symbols in one picture are joined by line ends, as in zbarimg's plain
            // output: "A" and "B" give "A\nB".
            if (!read.isEmpty())
                read += '\n';
            read += raw ? data : type + ':' + data;
        }
    }
    // The second read replaces the whole entry, including symbols already taken from the XML, so
    // nothing appears twice.
    for (int i : again)
        reads[i] = ZbarRead(images[i], raw);
    return reads;
}

}  // namespace vs::test
