// The integration fixture: the real SDK, run from the pc namespace with the GUI thread
// inside it, finds the fake devices of the lan namespace and reaches them with VXP.
#include <QtTest>

#include "lan_fixture.h"
#include "recorders.h"

using namespace vs::test;

namespace {

struct Found {
    QMap<QString, QString> ipById;
    QSet<QThread *> threads;
    static void OnResult(const tSearchResult *r, void *user) {
        auto *self = static_cast<Found *>(user);
        const bool nvr = r->searchType == SEARCH_TYPE_NVR;
        const QString id = QString::fromUtf8(nvr ? r->nvr.sDevId : r->ipc.sDevId);
        const QString ip = QString::fromUtf8(nvr ? r->nvr.sIp : r->ipc.sIp);
        QThread *from = QThread::currentThread();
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
        site_ = std::make_unique<GuiLan>(
            std::vector<FakeCamera>{FakeCamera::wired("IPC1001", "192.168.1.21"),
                                    FakeCamera::wired("IPC1002", "192.168.1.22"),
                                    FakeCamera::wired("IPC1003", "192.168.1.23")},
            std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
    }
    void cleanup() { site_.reset(); }

    void searchFindsTheFakes();
    void vxpReachesOneCamera();
    void searchesTheSdkCannotStartAreRefused();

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
    QTRY_COMPARE(found.ipById.size(), 4);
    QCOMPARE(found.ipById.value("IPC1001"), QString("192.168.1.21"));
    QCOMPARE(found.ipById.value("IPC1003"), QString("192.168.1.23"));
    QCOMPARE(found.ipById.value("NVR2001"), QString("192.168.1.31"));
    QVERIFY(!found.threads.contains(QThread::currentThread()));
    QCOMPARE(site_->sdk.SearchRelease(search), 1);
}

void LanSearchTest::vxpReachesOneCamera() {
    QString reply;
    QCOMPARE(site_->sdk.SendVxpCommand("IPC1002", "192.168.1.22", "sysctrl -act list", &reply), 1);
    QCOMPARE(reply, QString("[Success]"));
    QCOMPARE(site_->cameras.vxp_commands("IPC1002"), std::vector<std::string>({"sysctrl -act list"}));
    QVERIFY(site_->cameras.vxp_commands("IPC1001").empty());
}

void LanSearchTest::searchesTheSdkCannotStartAreRefused() {
    Found found;
    const tSearchCallback callback{&Found::OnResult, nullptr, &found};
    QCOMPARE(site_->sdk.SearchStart(nullptr, SEARCH_TYPE_IPC, callback), 0);
    SdkSearch *search = site_->sdk.SearchCreate();
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_CLOUD, callback), 0);
    QCOMPARE(site_->sdk.SearchStart(search, -1, callback), 0);
    QCOMPARE(site_->sdk.SearchStart(search, SEARCH_TYPE_ONVIF, callback), 0);  // no ONVIF search in the SDK yet
    QCOMPARE(site_->sdk.SearchRelease(search), 1);
    QCOMPARE(site_->sdk.SearchRelease(nullptr), 0);
}

QTEST_MAIN(LanSearchTest)
#include "lan_search_test.moc"
