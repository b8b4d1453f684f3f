// Reading the main window from a test: its widgets by object name, and the texts of its
// operation log table.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QWidget>

namespace vs::test {

// The child of window named name; a warning names a missing one, so a renamed widget shows
// in the output before the null pointer fails the test.
template <class T = QWidget>
T *Find(QWidget *window, const QString &name) {
    T *w = window->findChild<T *>(name);
    if (w == nullptr)
        qWarning("no widget %s", qPrintable(name));
    return w;
}

// The texts of the log table's rows (its second column), top to bottom.
inline QStringList LogRows(QWidget *window) {
    auto *log = Find<QTableWidget>(window, "LogtableWidget");
    QStringList rows;
    for (int row = 0; row < log->rowCount(); ++row)
        if (QTableWidgetItem *item = log->item(row, 1))
            rows << item->text();
    return rows;
}

}  // namespace vs::test
