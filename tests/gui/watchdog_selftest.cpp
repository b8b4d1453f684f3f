// Hangs on purpose: the harness's watchdog must abort it with a line naming this test
// function (CTest checks the line), so a real deadlock fails fast instead of stalling a run.
#include <QSemaphore>
#include <QtTest>

class HangOnPurpose : public QObject {
    Q_OBJECT

private slots:
    void waitsForAnEventThatNeverComes() {
        QSemaphore never;
        never.acquire();
    }
};

QTEST_MAIN(HangOnPurpose)
#include "watchdog_selftest.moc"
