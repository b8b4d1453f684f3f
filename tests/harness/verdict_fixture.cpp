// Passes as it is. Told to by VS_VERDICT_FIXTURE, one function skips for something the
// machine "needs" and, with "skip_and_fail", the other fails: CTest must then report the
// program failed, not skipped.
#include <QtTest>

class VerdictFixture : public QObject {
    Q_OBJECT

    static QByteArray mode() { return qgetenv("VS_VERDICT_FIXTURE"); }

private slots:
    void skipsWhenTold() {
        if (!mode().isEmpty()) QSKIP("needs nothing: skips when told to");
    }
    void failsWhenTold() {
        if (mode() == "skip_and_fail") QFAIL("fails when told to");
    }
};

QTEST_MAIN(VerdictFixture)
#include "verdict_fixture.moc"
