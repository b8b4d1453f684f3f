// The main window's device commands with the real SDK on the fake LAN: reboot and factory
// reset of cameras over VXP and of an NVR over its command protocol, and the audio test to a
// camera's talk-back port, checked at the fake devices and on the wire with tshark.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QtTest>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "lan_capture.h"
#include "lan_fixture.h"
#include "protocol_face.h"
#include "qsettingmanage.h"
#include "recorders.h"
#include "table_fixture.h"
#include "talk_face.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const char kAnswering[] = "IPC1001";
const char kAnsweringIp[] = "192.168.1.21";
const char kQuiet[] = "IPC1002";  // alive, but never answers a set command
const char kQuietIp[] = "192.168.1.22";
const char kNvr[] = "NVR2001";
const char kNvrIp[] = "192.168.1.31";
const int kNvrPort = 8000;

// Answers every listing, and no "sysctrl -act set".
class NoSetAnswer : public VxpResponder {
public:
    std::string answer(const std::string &cmd) override {
        return cmd.rfind("sysctrl -act set", 0) == 0 ? std::string() : std::string("[Success]");
    }
};

QStringList SetCommands(const std::vector<std::string> &received) {
    QStringList sets;
    for (const std::string &cmd : received)
        if (cmd.rfind("sysctrl -act set", 0) == 0)
            sets << QString::fromStdString(cmd);
    return sets;
}

// A capture of the talk-back port in lan, primed with a datagram to the camera's discard
// port so that it misses nothing from the start.
std::unique_ptr<LanCapture> CaptureTalk(const NetNamespace &lan) {
    auto capture = std::make_unique<LanCapture>(lan, "lan0", "tcp port 8004 or udp port 9");
    if (!capture->capturing())
        return capture;
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, kAnsweringIp, &to.sin_addr);
    const QByteArray text = "talk-capture-probe";
    const bool primed = capture->prime(
        [&] { sendto(probe, text.constData(), static_cast<size_t>(text.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to); },
        text);
    close(probe);
    if (!primed)
        qWarning("the capture never saw its probe");
    return capture;
}

// Sizes of the data segments sent to the talk-back port, in order.
QList<int> TalkPayloads(const QVector<CapturedDatagram> &seen) {
    QList<int> sizes;
    for (const CapturedDatagram &d : seen)
        if (d.tcp && d.dstPort == 8004 && !d.payload.isEmpty())
            sizes << d.payload.size();
    return sizes;
}

// Connection attempts to the talk-back port.
int TalkSyns(const QVector<CapturedDatagram> &seen) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [](const CapturedDatagram &d) {
        return d.tcp && d.dstPort == 8004 && d.syn;
    }));
}

}  // namespace

class MainWindowBatchLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        FakeCamera quiet = FakeCamera::wired(kQuiet, kQuietIp);
        quiet.responder = std::make_shared<NoSetAnswer>();
        site_ = std::make_unique<GuiLan>(std::vector<FakeCamera>{FakeCamera::wired(kAnswering, kAnsweringIp), quiet},
                                         std::vector<FakeNvr>{FakeNvr::standard(kNvr, kNvrIp)});
        FakeNvrProtocol::Options options;
        options.listen_ip = kNvrIp;
        options.listen_port = kNvrPort;
        site_->lan.lan.run([&] { nvr_ = std::make_unique<FakeNvrProtocol>(options); });
        resources_ = std::make_unique<TestResources>();
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        logs_ = std::make_unique<QueuedRecorder>(window_.get(), &VexSeachTool::SendInputLogCommand);
        boxes_ = std::make_unique<MessageBoxAnswers>();
        window_->show();
        VS_TRY_VERIFY(
            !StoredDevice(kAnswering).sDeviceID.isEmpty() && !StoredDevice(kQuiet).sDeviceID.isEmpty());
    }

    void cleanup() {
        boxes_.reset();
        if (window_)
            window_->StopWorkers();
        UninitGlobal();
        logs_.reset();
        window_.reset();
        talk_.reset();
        nvr_.reset();
        site_.reset();
        resources_.reset();
    }

    void cameras_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::newRow("reboot") << 17 << "sysctrl -act set -cmd 0" << "Reboot the device successfully"
                                << "Failed to restart the device";
        QTest::newRow("reset") << 16 << "sysctrl -act set -cmd 2" << "Factory reset was successful"
                               << "Factory reset failed";
    }

    // A declined question sends nothing; then each camera receives the command exactly
    // once and gets its own status and log line.
    void cameras() {
        QFETCH(int, code);
        QFETCH(QString, command);
        QFETCH(QString, success);
        QFETCH(QString, failure);
        const QList<tVBatchInformation> devices = {StoredDevice(kAnswering), StoredDevice(kQuiet)};
        boxes_->answers = {false};
        window_->RecvOutputCommand(Command(code, devices));
        window_->WaitForDeviceCommands();
        QCOMPARE(boxes_->texts.size(), 1);
        QCOMPARE(SetCommands(site_->cameras.vxp_commands(kAnswering)), QStringList());
        QCOMPARE(SetCommands(site_->cameras.vxp_commands(kQuiet)), QStringList());

        window_->RecvOutputCommand(Command(code, devices));
        window_->WaitForDeviceCommands();
        QCOMPARE(SetCommands(site_->cameras.vxp_commands(kAnswering)), QStringList{command});
        // The SDK repeats the datagram once for a camera that did not answer the first.
        const QStringList quiet = SetCommands(site_->cameras.vxp_commands(kQuiet));
        QVERIFY(!quiet.isEmpty() && quiet.size() <= 2);
        QCOMPARE(QSet<QString>(quiet.begin(), quiet.end()), QSet<QString>{command});
        VS_TRY_COMPARE(StoredDevice(kQuiet).sStatus, failure);
        QCOMPARE(StoredDevice(kAnswering).sStatus, success);
        QCOMPARE(StoredDevice(kAnswering).nRebooting, 1);
        QVERIFY(StoredDevice(kQuiet).nRebooting != 1);
        VS_TRY_COMPARE(OutcomeLines(), (QStringList{success + "(" + kAnsweringIp + ")", failure + "(" + kQuietIp + ")"}));
    }

    void nvr_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("command");  // -1 none sent
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("log");
        QTest::newRow("reboot") << 17 << "123456" << 203 << QByteArray("\x01\x00\x00\x00", 4)
                                << "Reboot reset was successful" << "Reboot the device successfully(192.168.1.31)";
        QTest::newRow("reset") << 16 << "123456" << 201 << QByteArray("\x40\x00\x00\x00", 4)
                               << "Factory reset was successful" << "Factory reset was successful(192.168.1.31)";
        QTest::newRow("reset, wrong code") << 16 << "nope" << -1 << QByteArray() << "Factory reset failed"
                                           << "Factory reset failed(192.168.1.31)";
    }

    // The NVR gets its command with the value as a little-endian int, and the session is
    // closed afterwards whatever the outcome.
    void nvr() {
        QFETCH(int, code);
        QFETCH(QString, password);
        QFETCH(int, command);
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(QString, log);
        window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(1);
        EmitSearch(1);  // the window holds a search that follows its first within a second
        VS_TRY_VERIFY(StoredDevice(kNvr).nPort == kNvrPort);
        window_->findChild<QLineEdit *>("lineEdit_password")->setText(password);
        const size_t before = nvr_->requests_of(code == 17 ? 203 : 201).size();
        window_->RecvOutputCommand(Command(code, {StoredDevice(kNvr)}));
        window_->WaitForDeviceCommands();
        VS_TRY_COMPARE(StoredDevice(kNvr).sStatus, status);
        VS_TRY_COMPARE(OutcomeLines(), QStringList{log});
        const std::vector<NvrRequest> sent = nvr_->requests_of(code == 17 ? 203 : 201);
        QCOMPARE(sent.size(), before + (command < 0 ? 0 : 1));
        if (command >= 0)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sent.back().body.data()),
                                static_cast<int>(sent.back().body.size())),
                     body);
        QVERIFY(nvr_->wait_disconnected());
    }

    // The camera's talk-back port gets the file's bytes as they are.
    void audioBytes() {
        QByteArray sound(64 * 1024, '\0');
        for (char &byte : sound)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        WriteSound(sound);
        Listen(true);
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {StoredDevice(kAnswering)}));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("Audio transmission success"), qPrintable(boxes_->texts.first()));
        const std::vector<uint8_t> got = talk_->wait_closed();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), static_cast<int>(got.size())), sound);
    }

    // 1,300 bytes leave as chunks of 640, 640 and 20.
    void audioChunksOnTheWire() {
        WriteSound(QByteArray(1300, 'a'));
        Listen(true);
        const std::unique_ptr<LanCapture> capture = CaptureTalk(site_->lan.lan);
        QVERIFY2(capture->capturing(), qPrintable(capture->error()));
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {StoredDevice(kAnswering)}));
        talk_->wait_closed();
        capture->waitFor([](const QVector<CapturedDatagram> &seen) { return TalkPayloads(seen).size() >= 3; });
        const QVector<CapturedDatagram> seen = capture->stop();
        QCOMPARE(TalkSyns(seen), 1);
        QCOMPARE(TalkPayloads(seen), (QList<int>{640, 640, 20}));
    }

    // A device that does not answer the probe is offline: no connection is even tried.
    void audioToSilentDevice() {
        WriteSound(QByteArray(1300, 'a'));
        const std::unique_ptr<LanCapture> capture = CaptureTalk(site_->lan.lan);
        QVERIFY2(capture->capturing(), qPrintable(capture->error()));
        tVBatchInformation ghost = StoredDevice(kAnswering);
        ghost.sDeviceID = "IPC9999";
        ghost.sIP = "192.168.1.29";
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {ghost}));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("The device is offline"), qPrintable(boxes_->texts.first()));
        QTest::qWait(300);
        QCOMPARE(TalkSyns(capture->stop()), 0);
    }

    // A camera that drops the connection part way: the error tip, and the program goes on.
    void audioDropped() {
        WriteSound(QByteArray(8 * 1024 * 1024, 'a'));
        Listen(false);
        std::thread dropper([this] {
            const QDeadlineTimer deadline(kEventLimitMs);
            while (!talk_->accepted() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            talk_->drop_connection();
        });
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {StoredDevice(kAnswering)}));
        dropper.join();
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("Audio transmission error"), qPrintable(boxes_->texts.first()));
        QVERIFY(window_->isVisible());
    }

    void audioUnreadable_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty") << true;
        QTest::newRow("missing") << false;
    }

    // Nothing to send is never a success.
    void audioUnreadable() {
        QFETCH(bool, exists);
        if (exists)
            WriteSound(QByteArray());
        Listen(true);
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {StoredDevice(kAnswering)}));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("Failed to read the audio file. Please check audio file"),
                 qPrintable(boxes_->texts.first()));
        QVERIFY(talk_->wait_closed(5000).empty());
    }

    // An address nobody answers at ends the test after the connect's time-out.
    void audioUnreachable() {
        WriteSound(QByteArray(1300, 'a'));
        tVBatchInformation away = StoredDevice(kAnswering);  // answers its probe by ID
        away.sIP = "192.168.1.250";
        QElapsedTimer took;
        took.start();
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {away}));
        QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("Audio transmission error"), qPrintable(boxes_->texts.first()));
    }

private:
    void WriteSound(const QByteArray &bytes) {
        QFile file(resources_->dir() + "/format.pcm");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    void Listen(bool reading) {
        site_->lan.lan.run([&] { talk_ = std::make_unique<TalkFace>(reading, kAnsweringIp, TalkFace::kPort); });
    }

    // The outcome lines of the log so far (the search's own lines left out).
    QStringList OutcomeLines() const {
        QStringList lines;
        for (int i = 0; i < logs_->count(); ++i)
            for (const tVLogInformation &line : logs_->arguments(i).at(0).value<tLogTableManage>().logs)
                if (!line.text.startsWith("A new device is found"))
                    lines << line.text;
        return lines;
    }

    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<FakeNvrProtocol> nvr_;
    std::unique_ptr<TalkFace> talk_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<VexSeachTool> window_;
    std::unique_ptr<QueuedRecorder> logs_;
    std::unique_ptr<MessageBoxAnswers> boxes_;
};

QTEST_MAIN(MainWindowBatchLanTest)
#include "mainwindow_batch_lan_test.moc"
