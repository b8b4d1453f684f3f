// Waiting for the program's own threads from a test, through /proc.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include "event_limit.h"

namespace vs::test {

// Waits until every thread of this process whose name starts with prefix sleeps: a
// scheduler thread handed a task has then run it, and whatever it queued to the GUI thread
// is queued (a test that proves nothing follows waits for this instead of for a while).
// False after timeoutMs, or when no such thread exists.
inline bool WaitThreadsAsleep(const QString &prefix, int timeoutMs = kEventLimitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    int found = 0, asleep = 0;
    do {
        found = asleep = 0;
        for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/self/task/" + task + "/comm");
            if (!comm.open(QIODevice::ReadOnly) || !QString::fromUtf8(comm.readAll()).startsWith(prefix))
                continue;
            ++found;
            QFile stat("/proc/self/task/" + task + "/stat");
            // "tid (name) S ...": the state follows the last parenthesis.
            const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "S")
                ++asleep;
        }
        if (found > 0 && asleep == found)
            return true;
        QTest::qWait(5);
    } while (!deadline.hasExpired());
    // What was reached, beside the caller's failure.
    if (found == 0)
        qWarning("no thread named %s* was found", qPrintable(prefix));
    else
        qWarning("%d of %d threads named %s* were asleep", asleep, found, qPrintable(prefix));
    return false;
}

}  // namespace vs::test
