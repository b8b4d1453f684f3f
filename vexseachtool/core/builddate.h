// The build's date and time as the About dialog shows them.
#pragma once

#include <QDateTime>
#include <QString>

// Reads the compiler's date ("MMM dd yyyy", English month, a one-digit day preceded by a
// blank: "Sep  5 2023") and time ("hh:mm:ss") as a local date-time; invalid when either
// does not read.
QDateTime ParseCompilerDateTime(const QString &date, const QString &time);

// The same written as "yyyy-MM-dd HH:mm:ss".
QString CompilerDateTimeText(const QString &date, const QString &time);
