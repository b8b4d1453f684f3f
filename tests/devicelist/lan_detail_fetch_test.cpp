// The detail fetch with the real SDK in the test LAN: a fake camera backed by the settings
// store answers the series, and the record ends up holding the store's values (also with
// the store listing in a hostile order); the camera's own log of commands shows the series,
// the probe and the abandoned pass; a fake NVR inside the LAN reports its cloud status to a
// login with the credentials the window holds.
#include <QtTest>

#include <functional>
#include <memory>

#include "appevents.h"
#include "device_events.h"
#include "devicestore.h"
#include "lan_fixture.h"
#include "protocol_face.h"
#include "qdevicelist.h"
#include "settings_store.h"
#include "stored_devices.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

// The record in CameraRecord and the fake camera are both built from these, so that the fetch asks
// the address at which the camera answers.
const char kCameraId[] = "IPC1001";
const char kCameraIp[] = "192.168.1.21";
const char kNvrId[] = "NVR2001";
const char kNvrIp[] = "192.168.1.31";
constexpr int kNvrPort = 8000;

// The order counts: the log of the camera is compared with this list entry by entry, and the step
// numbers in Rows are positions in it counted from 1, so bootargs is step 3 and osdstylecfg is
// step 13.
const std::vector<std::string> kSeries = {
    "version -act list",    "sysctrl -act list",  "bootargs -act list",  "humandetectcfg -act list",
    "aliconfcfg -act list", "wificfg -act list",  "wifilist -act status", "ethcfg -act list",
    "audiocfg -act list",   "devappopt -act list", "osdcfg -act list",    "osdstrcfg -act list",
    "osdstylecfg -act list",
};

// The program's side of one fetch: bus, store, a device list whose timers are left out (the
// test runs the passes), and the credentials the window would hold.
struct Program {
    // The bus and the store must exist before the device list, which works on them. The SDK is
    // passed in and not owned, so it has to outlive this object.
    explicit Program(DeviceSdk &sdk) {
        CreateAppEventBus();
        DeviceStore_Create(&sdk);
        credentials = std::make_unique<CredentialsAnswer>();
        tDeviceListTiming manual;
        // A first delay of -1 leaves the timer out. Otherwise a pass of the list's own could run
        // between two checks and add commands to the camera's log.
        manual.heartFirstMs = -1;
        manual.infoFirstMs = -1;
        list = std::make_unique<QDeviceList>(&sdk, nullptr, manual);
    }
    // The list goes first, while the store and the bus it uses still exist, and the bus goes last.
    ~Program() {
        list.reset();
        credentials.reset();
        DeviceStore_Destroy();
        DeleteAppEventBus();
    }
    // An unknown ID gives a fresh record with everything unset. A check on it then fails with a
    // readable value, and a test can poll it while the device has not been stored yet.
    static tVBatchInformation Stored(const QString &id) { return StoredDevice(id).value_or(tVBatchInformation()); }
    // Runs one pass directly on the test's thread. The pass posts its results to the store, and
    // the query afterwards returns only when those tasks have run, so the caller can read the
    // record at once.
    void Pass() {
        VsDeviceInfoCB(list.get());
        StoredDevices();  // its updates have been applied
    }

    // Both are held by pointer so that the destructor can end them before the store; as plain
    // members they would be destroyed only after its body.
    std::unique_ptr<CredentialsAnswer> credentials;
    std::unique_ptr<QDeviceList> list;
};

// Sets only what identifies and reaches the camera. The other fields stay unset, which is what
// makes the series ask for them.
tVBatchInformation *CameraRecord() {
    auto *r = new tVBatchInformation;
    r->sDeviceID = kCameraId;
    r->sIP = kCameraIp;
    r->eDevicetype = DEV_TYPE_IPC;
    r->nOffLinNumber = 0;
    return r;
}

// Both sides are turned into text, so numbers and strings go through the same comparison.
struct Row {
    int step;
    const char *field;
    std::function<QString(const tVBatchInformation &)> stored;
    std::function<QString(const SettingsStore &)> expected;
};

// Returns a function that reads the value later, when the row is checked. The group is for words
// that list several entries, such as osdstrcfg with one group for each line of text; -1 is for
// words without groups.
std::function<QString(const SettingsStore &)> Key(const char *word, const char *key, int group = -1) {
    return [=](const SettingsStore &s) { return QString::fromStdString(s.value(word, key, group)); };
}

QString Num(int v) { return QString::number(v); }

// One row per value the series reads: the step, the record's field, and the store's word
// and key it must equal.
std::vector<Row> Rows() {
    // A step may fill more than one field: the single enable value of humandetectcfg must arrive
    // both in nHumanDetect and in the human block.
    std::vector<Row> rows = {
        {1, "sSolution", [](auto &r) { return r.sSolution; }, Key("version", "solution")},
        {1, "sKernel", [](auto &r) { return r.sKernel; }, Key("version", "kernelver")},
        {2, "sOnlineTime", [](auto &r) { return r.sOnlineTime; },
         [](const SettingsStore &s) { return QString::fromStdString(s.uptime()); }},
        {3, "nMaxHeight", [](auto &r) { return Num(r.nMaxHeight); }, Key("bootargs", "maxheight")},
        {3, "sCPU", [](auto &r) { return r.sCPU; }, Key("bootargs", "cpu")},
        {3, "sSensor", [](auto &r) { return r.sSensor; }, Key("bootargs", "sensor")},
        {4, "nHumanDetect", [](auto &r) { return Num(r.nHumanDetect); }, Key("humandetectcfg", "enable")},
        {4, "human.enable", [](auto &r) { return Num(r.human.enable); }, Key("humandetectcfg", "enable")},
        {4, "human.screenenable", [](auto &r) { return Num(r.human.screenenable); },
         Key("humandetectcfg", "screenenable")},
        {5, "sP2PID", [](auto &r) { return r.sP2PID; },
         [](const SettingsStore &s) {
             // This text is put together from three keys. With connect_status 1, product_key K and
             // device_name N it reads "Device Online(K@N)"; any other status gives "Device
             // Offline(K@N)".
             return QString("%1(%2@%3)")
                 .arg(s.value("aliconfcfg", "connect_status") == "1" ? "Device Online" : "Device Offline")
                 .arg(QString::fromStdString(s.value("aliconfcfg", "product_key")))
                 .arg(QString::fromStdString(s.value("aliconfcfg", "device_name")));
         }},
        {6, "nWifiDHCP", [](auto &r) { return Num(r.nWifiDHCP); }, Key("wificfg", "dhcp")},
        {7, "sWifiIP", [](auto &r) { return r.sWifiIP; }, Key("wifilist", "ip_address")},
        {8, "nIPAdaptive", [](auto &r) { return Num(r.nIPAdaptive); }, Key("ethcfg", "ipadaen")},
        {8, "nDHCP", [](auto &r) { return Num(r.nDHCP); }, Key("ethcfg", "ethdhcp")},
        {9, "nAudioIn", [](auto &r) { return Num(r.nAudioIn); }, Key("audiocfg", "inenable")},
        {10, "nPTZ", [](auto &r) { return Num(r.nPTZ); }, Key("devappopt", "ptz")},
        {10, "nLightType (lamp selected)", [](auto &r) { return Num(r.nLightType); },
         [](const SettingsStore &) { return QString("2"); }},
        {11, "osd.name", [](auto &r) { return QString::fromUtf8(r.osd.name); }, Key("osdcfg", "name", 0)},
        {13, "osdStyle.colormode", [](auto &r) { return Num(r.osdStyle.colormode); }, Key("osdstylecfg", "colormode")},
        {13, "osdStyle.font", [](auto &r) { return Num(r.osdStyle.font); }, Key("osdstylecfg", "font")},
        {13, "osdStyle.width", [](auto &r) { return Num(r.osdStyle.width); }, Key("osdstylecfg", "width")},
        {13, "osdStyle.height", [](auto &r) { return Num(r.osdStyle.height); }, Key("osdstylecfg", "height")},
        {12, "osdString.size", [](auto &r) { return Num(r.osdString.size); }, Key("osdstrcfg", "size")},
        {12, "osdString.font", [](auto &r) { return Num(r.osdString.font); }, Key("osdstrcfg", "font")},
        {12, "osdString.gnum", [](auto &r) { return Num(r.osdString.gnum); }, Key("osdstrcfg", "gnum")},
    };
    // For these thirteen integers the camera's key and the member have the same name, so one pair
    // serves for both sides of the row.
    const std::pair<const char *, int tOsdCfg::*> osdInts[] = {
        {"timeen", &tOsdCfg::timeen},   {"timeleft", &tOsdCfg::timeleft}, {"timetop", &tOsdCfg::timetop},
        {"bpsen", &tOsdCfg::bpsen},     {"bpsleft", &tOsdCfg::bpsleft},   {"bpstop", &tOsdCfg::bpstop},
        {"nameen", &tOsdCfg::nameen},   {"nameleft", &tOsdCfg::nameleft}, {"nametop", &tOsdCfg::nametop},
        {"gpsen", &tOsdCfg::gpsen},     {"gpsleft", &tOsdCfg::gpsleft},   {"gpstop", &tOsdCfg::gpstop},
        {"osdcolormode", &tOsdCfg::osdcolormode},
    };
    // A name from a structured binding cannot be captured directly before C++20, so the member
    // pointer is copied into the lambda under the same name.
    for (const auto &[key, member] : osdInts)
        rows.push_back({11, key, [member = member](auto &r) { return Num(r.osd.*member); }, Key("osdcfg", key, 0)});
    // Eight entries with four values each add 32 rows. The index is captured by value because the
    // rows are used long after the loop has ended.
    for (int i = 0; i < 8; ++i) {
        rows.push_back({12, "osdString entry enable", [i](auto &r) { return Num(r.osdString.item[i].enable); },
                        Key("osdstrcfg", "enable", i)});
        rows.push_back({12, "osdString entry left", [i](auto &r) { return Num(r.osdString.item[i].left); },
                        Key("osdstrcfg", "left", i)});
        rows.push_back({12, "osdString entry top", [i](auto &r) { return Num(r.osdString.item[i].top); },
                        Key("osdstrcfg", "top", i)});
        rows.push_back({12, "osdString entry content",
                        [i](auto &r) { return QString::fromUtf8(r.osdString.item[i].content); },
                        Key("osdstrcfg", "content", i)});
    }
    return rows;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name.
class LanDetailFetchTest : public QObject {
    Q_OBJECT

private slots:
    void recordHoldsTheCamerasValues_data();
    void recordHoldsTheCamerasValues();
    void commandsFollowTheSeriesProbeAndAbandon();
    void nvrCloudStatusByLogin_data();
    void nvrCloudStatusByLogin();
};

void LanDetailFetchTest::recordHoldsTheCamerasValues_data() {
    QTest::addColumn<bool>("hostile");
    QTest::newRow("listed in order") << false;
    QTest::newRow("hostile key order") << true;
}

void LanDetailFetchTest::recordHoldsTheCamerasValues() {
    VS_GUI_REQUIRE_NETNS();
    QFETCH(bool, hostile);
    auto settings = std::make_shared<SettingsStore>();
    settings->setHostileOrder(hostile);
    FakeCamera camera = FakeCamera::wired(kCameraId, kCameraIp);
    // The camera answers from the same object that the rows read their expected values from, so no
    // expected value has to be written down twice.
    camera.responder = settings;
    // Declared before the Program, which uses its SDK, and therefore destroyed after it.
    GuiLan site({camera}, {});
    Program program(site.sdk);
    DeviceStore_Add(CameraRecord());
    program.Pass();
    // The count of 2 below shows that a second pass is counted too, and the comparison with the
    // rows shows that it does not spoil what the first one stored.
    program.Pass();
    const tVBatchInformation stored = program.Stored(kCameraId);
    QCOMPARE(stored.nFetchCount, 2);
    for (const Row &row : Rows()) {
        const QString what = QString("step %1, %2").arg(row.step).arg(row.field);
        // An empty expected value would equal a field that was never filled, so a key the settings
        // store does not have is reported here instead of passing.
        QVERIFY2(!row.expected(*settings).isEmpty(), qPrintable(what));
        // The step and the field are put in front of both texts, so a failure names the row it
        // belongs to.
        QCOMPARE(qPrintable(what + ": " + row.stored(stored)), qPrintable(what + ": " + row.expected(*settings)));
    }
}

// The camera's own log of commands: the series in order, then only the steps whose fields
// are still unset; a refused word followed by the probe; and with the probe refused too,
// the camera given up for the pass and asked again on the next.
void LanDetailFetchTest::commandsFollowTheSeriesProbeAndAbandon() {
    VS_GUI_REQUIRE_NETNS();
    auto settings = std::make_shared<SettingsStore>();
    settings->dropKey("version", "solution");  // sSolution stays unset after every pass
    settings->refuse("bootargs");
    FakeCamera camera = FakeCamera::wired(kCameraId, kCameraIp);
    camera.responder = settings;
    GuiLan site({camera}, {});
    Program program(site.sdk);
    DeviceStore_Add(CameraRecord());

    // Returns only the commands logged since the last call. The number already seen lives inside
    // the lambda, which is why it is mutable, and each pass can be compared on its own.
    auto asked = [&, seen = size_t(0)]() mutable {
        const std::vector<std::string> all = settings->commands();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    };
    std::vector<std::string> first = kSeries;
    // Position 3 is right after bootargs, the third entry. The full list then has 14 commands,
    // with sysctrl in second and fourth place. The probe is answered, so the series goes on with
    // the next word.
    first.insert(first.begin() + 3, "sysctrl -act list");  // the probe after the refused bootargs
    program.Pass();
    QCOMPARE(asked(), first);
    // The fetch count was unset at -1 and becomes 1 with the first completed pass. One refused
    // word does not keep the pass from counting.
    QCOMPARE(program.Stored(kCameraId).nFetchCount, 1);
    QCOMPARE(program.Stored(kCameraId).nMaxHeight, -1);

    // bootargs would be answered again, yet it does not appear in this pass: version comes first,
    // is refused, and with the probe refused as well nothing more is asked.
    settings->refuse("bootargs", false);
    settings->refuse("version");
    settings->refuse("sysctrl");
    program.Pass();
    QCOMPARE(asked(), (std::vector<std::string>{"version -act list", "sysctrl -act list"}));
    QCOMPARE(program.Stored(kCameraId).nFetchCount, 1);  // abandoned: nothing posted

    settings->refuse("version", false);
    settings->refuse("sysctrl", false);
    program.Pass();
    // Only two words are left to ask: version because sSolution never arrives, and bootargs
    // because its values were refused in the first pass. The other steps have their fields and are
    // skipped.
    QCOMPARE(asked(), (std::vector<std::string>{"version -act list", "bootargs -act list"}));
    QCOMPARE(program.Stored(kCameraId).nFetchCount, 2);
    QCOMPARE(program.Stored(kCameraId).nMaxHeight, 1080);
}

void LanDetailFetchTest::nvrCloudStatusByLogin_data() {
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("nvrUser");
    QTest::addColumn<QString>("nvrPassword");
    QTest::addColumn<int>("online");
    QTest::addColumn<QString>("p2pId");
    QTest::addColumn<QString>("expected");
    // An identifier of 128 characters must arrive whole, without its last character being cut off.
    const QString full(128, 'P');
    QTest::newRow("password with a comma") << "admin,pa,ss" << "admin" << "pa,ss" << 1 << "P2PNVR2001"
                                           << "Device Online(P2PNVR2001)";
    QTest::newRow("offline") << "admin,pa,ss" << "admin" << "pa,ss" << 0 << "P2PNVR2001"
                             << "Device Offline(P2PNVR2001)";
    QTest::newRow("identifier of 128 bytes") << "admin,1" << "admin" << "1" << 1 << full
                                             << "Device Online(" + full + ")";
    // The credentials are split at the first comma only, so "admin,pa,ss" gives the user admin and
    // the password "pa,ss". Without a comma the whole text is the user and the password is empty.
    QTest::newRow("no comma") << "admin" << "admin" << "" << 1 << "ID1" << "Device Online(ID1)";
    // An empty expected text marks a login that fails; the test derives the expected numbers of
    // logins and requests from it.
    QTest::newRow("wrong password") << "admin,nope" << "admin" << "pa,ss" << 1 << "ID1" << "";
}

void LanDetailFetchTest::nvrCloudStatusByLogin() {
    VS_GUI_REQUIRE_NETNS();
    QFETCH(QString, credentials);
    QFETCH(QString, nvrUser);
    QFETCH(QString, nvrPassword);
    QFETCH(int, online);
    QFETCH(QString, p2pId);
    QFETCH(QString, expected);
    GuiLan site({}, {FakeNvr::standard(kNvrId, kNvrIp)});
    FakeNvrProtocol::Options options;
    options.user = nvrUser.toStdString();
    options.password = nvrPassword.toStdString();
    options.online = static_cast<uint32_t>(online);
    options.p2p_id = p2pId.toStdString();
    options.listen_ip = kNvrIp;
    options.listen_port = kNvrPort;
    std::unique_ptr<FakeNvrProtocol> nvr;
    // Built through the LAN's run so that it listens at the NVR's address inside the test LAN. The
    // pointer is declared outside so that the NVR lives on after the call.
    site.lan.lan.run([&] { nvr = std::make_unique<FakeNvrProtocol>(options); });

    Program program(site.sdk);
    program.credentials->Set(credentials);
    EmitSearch(SEARCH_TYPE_NVR);  // the record comes from the NVR's own answer
    // The answer arrives some time after the search is sent, so the port is polled. Until then the
    // record is unknown and its port reads -1.
    VS_TRY_COMPARE(program.Stored(kNvrId).nPort, kNvrPort);
    program.Pass();

    const tVBatchInformation stored = program.Stored(kNvrId);
    QCOMPARE(stored.sP2PID, expected);
    // The pass counts even when the login was refused, so the wrong password also gives 1 here,
    // with sP2PID left empty.
    QCOMPARE(stored.nFetchCount, 1);
    QCOMPARE(nvr->logins_ok(), expected.isEmpty() ? 0 : 1);
    // The status may be asked for only after a successful login, and just once.
    QCOMPARE(nvr->requests_of(97).size(), size_t(expected.isEmpty() ? 0 : 1));
    QCOMPARE(nvr->malformed(), 0);
    QVERIFY(nvr->wait_disconnected());  // logged out
}

// Runs the test with a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(LanDetailFetchTest)
#include "lan_detail_fetch_test.moc"
