#include "builddate.h"

#include <QLocale>

QDateTime ParseCompilerDateTime(const QString &date, const QString &time) {
    QString padded = date;
    // The compiler pads a one-digit day with a blank; the date format wants a zero.
    padded.replace("  ", " 0");
    const QDate day = QLocale(QLocale::English).toDate(padded, "MMM dd yyyy");
    const QTime clock = QTime::fromString(time, "hh:mm:ss");
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::LocalTime);
}

QString CompilerDateTimeText(const QString &date, const QString &time) {
    return ParseCompilerDateTime(date, time).toString("yyyy-MM-dd HH:mm:ss");
}
