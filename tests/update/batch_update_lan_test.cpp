// The batch firmware update dialog over the real SDK on the fake LAN: the records a real
// search produced, pushed to the firmware faces (TCP 8006) of three fake cameras and two
// fake NVRs, with the bytes each received compared with the file; the failures a site
// shows (a reset mid-transfer, a missing file, a refused connection, records without a
// push, a path too long for the push); cancels while slow readers hold the pushes; and the
// dialog's look during a push.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <map>
#include <random>

#include "dialog_lan.h"
#include "screenshots.h"
#include "test_resources.h"
#include "update_dialog_driver.h"

using namespace vs::test;

namespace {

const QString kUser = "admin";
const QString kPassword = "123456";
const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0},
                                               {"IPC1002", "192.168.1.22", 4},
                                               {"IPC1003", "192.168.1.23", 0},
                                               {"IPC1004", "192.168.1.24", 0}};  // its face refuses
const std::vector<std::string> kPushed = {"IPC1001", "IPC1002", "IPC1003"};
const std::vector<std::string> kNvrs = {"NVR2001", "NVR2002"};

// A file of size bytes of a seeded pseudo-random content.
QString MakeFile(const QString &path, qint64 size, unsigned seed) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    std::mt19937 random(seed);
    QByteArray block(1 << 16, '\0');
    for (qint64 left = size; left > 0; left -= block.size()) {
        for (char &c : block)
            c = static_cast<char>(random());
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    return path;
}

QByteArray Sha256(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

}  // namespace

class BatchUpdateLanTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        std::vector<FakeNvr> nvrs = {FakeNvr::standard(kNvrs[0], "192.168.1.41"),
                                     FakeNvr::standard(kNvrs[1], "192.168.1.42")};
        lan_ = std::make_unique<DialogLan>(kCameras, nvrs);
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
        for (const DialogLanCamera &c : kCameras)
            faces_[c.id] = &lan_->site.AddFirmwareFace(c.ip, received_.path().toStdString(), c.id == "IPC1004");
        faces_[kNvrs[0]] = &lan_->site.AddFirmwareFace("192.168.1.41", received_.path().toStdString());
        faces_[kNvrs[1]] = &lan_->site.AddFirmwareFace("192.168.1.42", received_.path().toStdString());
        firmware_ = MakeFile(files_.path() + "/IPC_V5.2.1.tgz", 3 * 1024 * 1024 + 1234, 7);
        QVERIFY(!firmware_.isEmpty());
    }
    void cleanup() {
        lan_.reset();
        faces_.clear();
        resources_.reset();
    }

    void camerasThenNvrsReceiveTheWholeFile();
    void failuresStillEndTheDialog_data();
    void failuresStillEndTheDialog();
    void cancelWithSlowReaders();
    void cancelDuringPushes();

private:
    QList<tVBatchInformation> Records(const std::vector<std::string> &ids) const { return lan_->records(ids); }
    UpdateRun Run(const QList<tVBatchInformation> &devices, const QString &firmware,
                  std::function<void(QWidget *)> act = [](QWidget *) {}) {
        return RunThroughFactory(devices, kUser, kPassword, firmware, std::move(act));
    }
    // Every face of ids reads slowly, so a push of firmware_ lasts for seconds.
    void ReadSlowly(const std::vector<std::string> &ids) {
        for (const std::string &id : ids)
            faces_.at(id)->read_slowly(16 * 1024, 20);
    }

    QTemporaryDir files_;
    QTemporaryDir received_;
    QString firmware_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
    std::map<std::string, FirmwareFace *> faces_;
};

// The main path: each device received exactly the file, its status says so with the reboot
// mark, the count fell to 0, no log line was written, and the dialog went no sooner than its
// 200 ms close delay after the last push had ended (a loaded machine may make it later).
// Three cameras first, then two NVRs.
void BatchUpdateLanTest::camerasThenNvrsReceiveTheWholeFile() {
    const QByteArray source = Sha256(firmware_);
    for (const std::vector<std::string> &ids : {kPushed, kNvrs}) {
        // The devices read nothing until the dialog runs modally and its counts are
        // recorded, so every count comes while the dialog is up, however slow the machine.
        for (const std::string &id : ids)
            faces_.at(id)->stop_reading_after(0);
        const UpdateRun run = Run(Records(ids), firmware_, [&](QWidget *) {
            for (const std::string &id : ids)
                faces_.at(id)->resume_reading();
        });
        QVERIFY(run.opened);
        QList<int> expected;
        for (int n = static_cast<int>(ids.size()) - 1; n >= 0; --n)
            expected << n;
        QCOMPARE(run.counts, expected);
        QCOMPARE(run.lastText, CountText(0));
        QVERIFY2(run.closeDelayMs() >= 150,
                 qPrintable(QString("closed %1 ms after the last push").arg(run.closeDelayMs())));
        QCOMPARE(run.destroyed, 1);
        for (const std::string &id : ids) {
            const std::vector<FirmwareFace::Transfer> got = faces_.at(id)->transfers();
            QCOMPARE(got.size(), size_t(1));
            QVERIFY(got.front().whole);
            QCOMPARE(Sha256(QString::fromStdString(got.front().path)), source);
            const tVBatchInformation stored = StoredDevice(QString::fromStdString(id));
            QCOMPARE(stored.sStatus, kUpdateSuccess);
            QCOMPARE(stored.nRebooting, 1);
        }
    }
    QVERIFY(lan_->runtime.log().lines().isEmpty());
}

void BatchUpdateLanTest::failuresStillEndTheDialog_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");  // -1: the record the search produced
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("reset");
    const QString missing = "/nonexistent/firmware.tgz";
    const QString longDir = QString(200, 'a') + "/" + QString(200, 'b') + "/" + QString(170, 'c');
    const QString fitsCameraOnly = "/" + QString(200, 'd') + "/" + QString(80, 'e') + "/fw.tgz";
    QTest::newRow("reset mid-transfer") << "IPC1001" << -1 << "" << kUpdateNetworkFailure << true;
    QTest::newRow("missing file, camera") << "IPC1002" << -1 << missing << kUpdateFailure << false;
    QTest::newRow("missing file, NVR") << "NVR2001" << -1 << missing << kUpdateFailure << false;
    QTest::newRow("connection refused") << "IPC1004" << -1 << "" << kUpdateNetworkFailure << false;
    QTest::newRow("ONVIF record") << "IPC1003" << 3 << "" << kUpdateFailure << false;
    QTest::newRow("NVR channel record (kind 1)") << "NVR2002" << 1 << "" << kUpdateFailure << false;
    QTest::newRow("600-byte path, camera") << "IPC1001" << -1 << "long:" + longDir << kUpdateFailure << false;
    QTest::newRow("300-byte path, NVR") << "NVR2002" << -1 << "long:" + fitsCameraOnly << kUpdateFailure << false;
    QTest::newRow("300-byte path, camera") << "IPC1003" << -1 << "long:" + fitsCameraOnly << kUpdateSuccess << false;
}

// Whatever fails, the device is counted off, its status tells, and the dialog closes by
// itself.
void BatchUpdateLanTest::failuresStillEndTheDialog() {
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(QString, status);
    QFETCH(bool, reset);
    tVBatchInformation record = Records({id.toStdString()}).first();
    if (kind >= 0)
        record.eDevicetype = kind;
    QString path = file.isEmpty() ? firmware_ : file;
    if (file.startsWith("long:")) {
        path = MakeFile(files_.path() + "/" + file.mid(5), 4096, 3);
        QVERIFY(!path.isEmpty());
    }
    if (reset)
        faces_.at(id.toStdString())->reset_after(256 * 1024);
    const UpdateRun run = Run({record}, path);
    QCOMPARE(run.lastText, CountText(0));
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(StoredStatus(id), status);
    QCOMPARE(StoredDevice(id).nRebooting, status == kUpdateSuccess ? 1 : -1);
}

// Slow readers hold every push. "Cancel" lets them go on; OK stops them all within a
// push's send time-out, leaves the statuses as they were and closes the dialog. The
// dialog's look is taken meanwhile, with the count in its blue.
void BatchUpdateLanTest::cancelWithSlowReaders() {
    const QString big = MakeFile(files_.path() + "/big.tgz", 32 * 1024 * 1024, 11);
    ReadSlowly(kPushed);
    qint64 cancelMs = -1;
    bool goneOn = false;
    const UpdateRun run = Run(Records(kPushed), big, [&](QWidget *dialog) {
        for (const std::string &id : kPushed)
            QVERIFY(faces_.at(id)->wait_received(64 * 1024));
        const QImage shot = SaveScreenshot(dialog, "update", "batch_update_pushing");
        const QString colours = CountColourMismatch(shot);
        QVERIFY2(colours.isEmpty(), qPrintable(colours));
        QCOMPARE(ShownText(dialog), CountText(3));
        AnswerQuestion(false);
        QTest::keyClick(dialog, Qt::Key_Escape);
        const size_t before = faces_.at("IPC1001")->transfers().back().bytes;
        goneOn = faces_.at("IPC1001")->wait_received(before + 64 * 1024);
        AnswerQuestion(true);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(dialog, Qt::Key_Escape);
        cancelMs = clock.elapsed();
    });
    QVERIFY(goneOn);
    QCOMPARE(run.destroyed, 1);
    QVERIFY(run.counts.isEmpty());
    QVERIFY2(cancelMs >= 0 && cancelMs < 5000, qPrintable(QString("cancel took %1 ms").arg(cancelMs)));
    for (const std::string &id : kPushed) {
        QVERIFY(faces_.at(id)->wait_ended(1));
        QVERIFY(!faces_.at(id)->transfers().back().whole);
        QCOMPARE(StoredStatus(QString::fromStdString(id)), QString());
    }
}

// A hundred cancels while the pushes are sending: each run ends, every push connection is
// closed by the stop, and nothing is reported for the cancelled devices.
void BatchUpdateLanTest::cancelDuringPushes() {
    ReadSlowly(kPushed);
    const QList<tVBatchInformation> devices = Records(kPushed);
    for (size_t round = 1; round <= 100; ++round) {
        const UpdateRun run = Run(devices, firmware_, [&](QWidget *dialog) {
            for (const std::string &id : kPushed) {
                QVERIFY(QTest::qWaitFor([&] { return faces_.at(id)->transfers().size() == round; }, kEventLimitMs));
                QVERIFY(faces_.at(id)->wait_received(1));
            }
            AnswerQuestion(true);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY2(run.destroyed == 1, qPrintable(QString("round %1").arg(round)));
        for (const std::string &id : kPushed)
            QVERIFY(faces_.at(id)->wait_ended(round));
    }
    for (const std::string &id : kPushed)
        QCOMPARE(StoredStatus(QString::fromStdString(id)), QString());
}

QTEST_MAIN(BatchUpdateLanTest)
#include "batch_update_lan_test.moc"
