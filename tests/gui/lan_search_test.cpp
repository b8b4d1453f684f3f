// The integration fixture: the real SDK, run from the pc namespace with the GUI thread
// inside it, finds the fake devices of the lan namespace and reaches them with VXP.
#include <QtTest>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lan_fixture.h"
#include "recorders.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

// Collects the answers of several searches by device id. A device that answers twice replaces its
// own entry, so the map's size counts devices and not answers. Both fields are changed only in the
// GUI thread.
struct Found {
    QMap<QString, QString> ipById;
    QSet<QThread *> threads;
    static void OnResult(const tSearchResult *r, void *user) {
        auto *self = static_cast<Found *>(user);
        QString id, ip;
        // The search type tells which member of the result to read. Types without a case of their
        // own are read as a camera's.
        switch (r->searchType) {
        case SEARCH_TYPE_NVR:
            id = QString::fromUtf8(r->nvr.sDevId);
            ip = QString::fromUtf8(r->nvr.sIp);
            break;
        case SEARCH_TYPE_ONVIF:
            id = QString::fromUtf8(r->onvif.sDevId);
            ip = QString::fromUtf8(r->onvif.sIp);
            break;
        default:
            id = QString::fromUtf8(r->ipc.sDevId);
            ip = QString::fromUtf8(r->ipc.sIp);
        }
        // Noted here, in the thread that delivers the result, since the closure below already runs
        // in the GUI thread.
        QThread *from = QThread::currentThread();
        // The closure captures copies of the texts and a bare pointer to the Found, which must
        // live until the last result has been handled.
        PostToGuiThread([self, id, ip, from] {
            self->ipById[id] = ip;
            self->threads << from;
        });
    }
};

}  // namespace

class LanSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        VS_GUI_REQUIRE_NETNS();
        // Three cameras, one NVR and two ONVIF addresses: the six devices the search test waits
        // for. Each test gets a site of its own, so commands recorded in one do not show in
        // another.
        site_ = std::make_unique<GuiLan>(
            std::vector<FakeCamera>{FakeCamera::wired("IPC1001", "192.168.1.21"),
                                    FakeCamera::wired("IPC1002", "192.168.1.22"),
                                    FakeCamera::wired("IPC1003", "192.168.1.23")},
            std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")},
            std::vector<std::string>{"192.168.1.41", "192.168.1.42"});
        QCOMPARE(site_->sdk.Init(), 0);
    }
    void cleanup() {
        // The pointer is empty until init has built the site. The SDK is part of the site, so it
        // is shut down before the site is destroyed.
        if (site_)
            site_->sdk.UnInit();
        site_.reset();
    }

    void searchFindsTheFakes();
    void vxpReachesOneCamera();
    void searchesTheSdkCannotStartAreRefused();
    void onvifDevicesAnswerAProbeFromThePc();

private:
    std::unique_ptr<GuiLan> site_;
};

void LanSearchTest::searchFindsTheFakes() {
    Found found;
    SdkSearch *search = site_->sdk.SearchCreate();
    QVERIFY(search != nullptr);
    const tSearchCallback callback{&Found::OnResult, nullptr, &found};
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_IPC, callback), 1);
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_NVR, callback), 1);
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_ONVIF, callback), 1);
    // Three cameras, one NVR and two ONVIF devices make 6. The three searches run side by side and
    // their results arrive through the event loop, so the count is waited for.
    VS_TRY_COMPARE(found.ipById.size(), 6);
    QCOMPARE(found.ipById.value("IPC1001"), QString("192.168.1.21"));
    QCOMPARE(found.ipById.value("IPC1003"), QString("192.168.1.23"));
    QCOMPARE(found.ipById.value("NVR2001"), QString("192.168.1.31"));
    // An ONVIF device is known by the endpoint UUID its discovery responder announces.
    QCOMPARE(found.ipById.value("6f1c3e0a-0000-4000-8000-100000000000"), QString("192.168.1.41"));
    // The last digit of the UUID follows the order of the addresses given in init: 0 for .41 and 1
    // for .42.
    QCOMPARE(found.ipById.value("6f1c3e0a-0000-4000-8000-100000000001"), QString("192.168.1.42"));
    QVERIFY(!found.threads.contains(QThread::currentThread()));
    QCOMPARE(site_->sdk.SearchRelease(search), 1);
}

void LanSearchTest::vxpReachesOneCamera() {
    QString reply;
    QCOMPARE(site_->sdk.SendVxpCommand("IPC1002", "192.168.1.22", "sysctrl -act list", &reply), 1);
    QCOMPARE(reply, QString("[Success]"));
    QCOMPARE(site_->cameras.vxp_commands("IPC1002"), std::vector<std::string>({"sysctrl -act list"}));
    // The command must reach the addressed camera and not its neighbour on the same LAN.
    QVERIFY(site_->cameras.vxp_commands("IPC1001").empty());
}

void LanSearchTest::searchesTheSdkCannotStartAreRefused() {
    Found found;
    const tSearchCallback callback{&Found::OnResult, nullptr, &found};
    QCOMPARE(site_->sdk.SearchStart(nullptr, SEARCH_TYPE_IPC, callback), 0);
    SdkSearch *search = site_->sdk.SearchCreate();
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_CLOUD, callback), 0);
    // A number that is no search type is refused like an unsupported one, and the search can still
    // be released afterwards.
    QCOMPARE(site_->sdk.SearchStart(search, -1, callback), 0);
    QCOMPARE(site_->sdk.SearchRelease(search), 1);
    // A released search is refused from then on, as is a null one.
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_IPC, callback), 0);
    // The second release of the same search reports 0, where the first reported 1.
    QCOMPARE(site_->sdk.SearchRelease(search), 0);
    QCOMPARE(site_->sdk.SearchRelease(nullptr), 0);
}

// A plain WS-Discovery probe from the PC: the ONVIF devices of the site answer across the
// namespaces, each with its own service address.
void LanSearchTest::onvifDevicesAnswerAProbeFromThePc() {
    // The socket is not bound by hand: the system gives it a port with the first send, and the
    // devices answer to that port.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    // WS-Discovery's well-known port; the address below is its multicast group for IPv4.
    group.sin_port = htons(3702);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    const QByteArray probe =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\"><s:Header>"
        "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
        "<a:MessageID>uuid:probe-from-the-pc</a:MessageID></s:Header><s:Body><Probe/></s:Body></s:Envelope>";
    QVERIFY(sendto(fd, probe.constData(), probe.size(), 0, reinterpret_cast<sockaddr *>(&group), sizeof group) > 0);
    // A set, so a device that answers more than once still counts once and cannot end the loop
    // early.
    QSet<QString> addresses;
    QDeadlineTimer deadline(kEventLimitMs);
    while (addresses.size() < 2 && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // Each wait gets only the time left, so the whole loop keeps to one limit. A timeout or an
        // error ends it, and the comparison at the end shows which address is missing.
        if (poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
        char buf[65536];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A failed read becomes an empty text, which then fails the check below.
        const QString answer = QString::fromUtf8(buf, n > 0 ? static_cast<int>(n) : 0);
        // An answer names the message it relates to, so the probe's own id must come back in it.
        QVERIFY(answer.contains("uuid:probe-from-the-pc"));
        for (const auto &device : site_->onvif) {
            // A device counts only when the answer carries its own service address; being answered
            // at all is not enough.
            if (answer.contains(QString::fromStdString(device->base() + "/onvif/device_service")))
                addresses << QString::fromStdString(device->address());
        }
    }
    close(fd);
    QCOMPARE(addresses, QSet<QString>({"192.168.1.41", "192.168.1.42"}));
}

QTEST_MAIN(LanSearchTest)
#include "lan_search_test.moc"
