// The detail fetch against the scripted SDK: which devices a pass handles and how it counts
// them, which steps each pass sends, what each reply yields (the Part's edge cases as one
// table), and the NVR cloud status by login with the credentials the window holds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "appevents.h"
#include "detailreplies.h"
#include "device_events.h"
#include "devicestore.h"
#include "fake_device_sdk.h"
#include "stored_devices.h"
#include "qdevicelist.h"

using namespace vs::test;

namespace {

// The thirteen commands of a full camera pass, in sending order. Pass() results are compared with
// this list as a whole, so both the order and the exact spelling count. MissingAnswersByStep also
// relies on the positions: 2 is bootargs, 4 is aliconfcfg and 9 is devappopt.
const QStringList kSeries = {
    "version -act list",    "sysctrl -act list",  "bootargs -act list", "humandetectcfg -act list",
    "aliconfcfg -act list", "wificfg -act list",  "wifilist -act status", "ethcfg -act list",
    "audiocfg -act list",   "devappopt -act list", "osdcfg -act list",   "osdstrcfg -act list",
    "osdstylecfg -act list",
};

// Builds the osdstrcfg reply with eight entries whose values follow from the index, so a mixed-up
// entry shows. Entry 5 has enable 5 % 2 = 1, left 50, top 105 and content "Text 5". The "no entry
// 3" row cuts one entry out by its exact text, so a change of format here must be repeated there.
QString OsdStrings() {
    QString text = "[Success]gnum=8;size=32;font=1;";
    for (int i = 0; i < 8; ++i)
        text += QString("index=%1;enable=%2;left=%3;top=%4;content=Text %1;").arg(i).arg(i % 2).arg(10 * i).arg(100 + i);
    return text;
}

// A camera that answers the whole series.
std::map<QString, QString> FullCamera() {
    // Each key must be spelled as in kSeries, since replies are scripted by command text. The
    // tests take this map as a baseline and replace single replies, so the "full camera" row and
    // several others depend on these values.
    return {
        {"version -act list", "[Success]solution=hi3516;platform=v300;kernelver=4.9.37;"},
        {"sysctrl -act list", "[Success]arben=0;arbtm=3;System_Uptime#3 days 04:05:06,load#0.08;"},
        {"bootargs -act list", "[Success]sensor=imx307;flash=nor16m;maxheight=1080;cpu=hi3516ev300;"},
        {"humandetectcfg -act list", "[Success]enable=1;screenenable=0;thresh=60;"},
        {"aliconfcfg -act list", "[Success]product_key=a1B2c3;device_name=cam01;connect_status=1;"},
        {"wificfg -act list", "[Success]mode=1;dhcp=1;nic=wlan0;"},
        {"wifilist -act status", "[Success]status=5;ip_address=192.168.2.88;"},
        {"ethcfg -act list", "[Success]nic=eth0;ethdhcp=0;ipadaen=1;"},
        {"audiocfg -act list", "[Success]inenable=1;inputtype=0;"},
        {"devappopt -act list", "[Success]md=1;ptz=1;lampselect=2;"},
        {"osdcfg -act list",
         "[Success]id=0;name=Front door;timeen=1;timeleft=10;timetop=11;bpsen=0;bpsleft=600;bpstop=12;"
         "nameen=1;nameleft=500;nametop=20;gpsen=0;gpsleft=3;gpstop=40;osdcolormode=1;"},
        {"osdstrcfg -act list", OsdStrings()},
        {"osdstylecfg -act list", "[Success]colormode=1;font=2;width=16;height=32;"},
    };
}

// An answered command: the text counts only together with the success result.
FakeVxpReply Reply(const QString &text) {
    FakeVxpReply r;
    r.text = text;
    r.result = VXP_RESULT_SUCCESS;
    return r;
}

// No answer at all: empty text and the result that says nothing came back.
FakeVxpReply Silence() {
    FakeVxpReply r;
    r.result = VXP_RESULT_NONE;
    return r;
}

// An answer that reports an error. The fetch has to treat it like silence, so the tables mix the
// two freely.
FakeVxpReply Refusal() {
    FakeVxpReply r;
    r.text = "[Error]";
    r.result = VXP_RESULT_ERROR;
    return r;
}

// Makes a heap record for a LAN camera. The tests set further fields first, then hand it to
// DeviceStore_Add or DeviceStore_Update and never delete or touch it again. The default count of
// -1 stands for a device that has not been fetched yet.
tVBatchInformation *Camera(const QString &id, int fetchCount = -1) {
    auto *r = new tVBatchInformation;
    r->sDeviceID = id;
    r->eDevicetype = DEV_TYPE_IPC;
    r->sIP = "192.168.1.21";
    r->nOffLinNumber = 0;
    r->nFetchCount = fetchCount;
    return r;
}

// Runs the real store and device list on a fake SDK, with passes started by hand. A test scripts
// the replies, adds a record, calls Pass() and then reads the stored record back.
class DetailFetchTest : public ::testing::Test {
protected:
    // The bus comes first and the device list last, because the list works with the store and asks
    // for credentials through the bus.
    void SetUp() override {
        ASSERT_EQ(CreateAppEventBus(), 0);
        ASSERT_EQ(DeviceStore_Create(&sdk_), 0);
        credentials_ = std::make_unique<CredentialsAnswer>();
        tDeviceListTiming manual;
        // Negative first delays keep the list's own timers from starting a pass. The tests compare
        // exact command lists and counts, which a pass in the background would upset.
        manual.heartFirstMs = -1;
        manual.infoFirstMs = -1;
        list_ = std::make_unique<QDeviceList>(&sdk_, nullptr, manual);
    }
    // Undoes SetUp in reverse: the list goes while the store and the bus still exist, and the bus
    // goes last.
    void TearDown() override {
        list_.reset();
        credentials_.reset();
        DeviceStore_Destroy();
        DeleteAppEventBus();
    }

    // Scripts successful replies only. A later ScriptVxp for the same device and command takes the
    // place of the one set here, which is how the tables apply their overrides.
    void Script(const QString &id, const std::map<QString, QString> &replies) {
        for (const auto &[command, text] : replies)
            sdk_.ScriptVxp(id, command, Reply(text));
    }
    // Runs one pass and returns the commands it sent to id, in order.
    QStringList Pass(const QString &id) {
        // The SDK's call log keeps growing over the test, so only calls from this position on
        // belong to the pass. They are then filtered by device, because cameras added by earlier
        // table rows are still in the store and may be fetched in the same pass.
        const int before = sdk_.Calls("SendVxpCommand").size();
        VsDeviceInfoCB(list_.get());
        StoredDevices();  // every posted update has been applied
        QStringList sent;
        const QVector<FakeSdkCall> calls = sdk_.Calls("SendVxpCommand");
        for (int i = before; i < calls.size(); ++i)
            if (calls[i].deviceId == id)
                sent << calls[i].detail;
        return sent;
    }

    // Declared first so that it is destroyed last: the store and the list both hold a pointer to
    // it.
    FakeDeviceSdk sdk_;
    std::unique_ptr<CredentialsAnswer> credentials_;
    std::unique_ptr<QDeviceList> list_;
};

}  // namespace

// Found by a search (count -1): the first pass asks every unset field and posts count 1,
// the second asks only what is still unset and posts 2, the third leaves the camera
// alone; a reset to 0 asks all thirteen steps again.
TEST_F(DetailFetchTest, PassesAreCountedAndAskOnlyForUnsetFields) {
    std::map<QString, QString> replies = FullCamera();
    // Status 4 yields no Wi-Fi address, so this one field stays unset after the first pass and is
    // the only thing the second pass has to ask for.
    replies["wifilist -act status"] = "[Success]status=4;ip_address=192.168.2.88;";  // not connected yet
    Script("IPC1001", replies);
    DeviceStore_Add(Camera("IPC1001"));

    EXPECT_EQ(Pass("IPC1001"), kSeries);
    // The count goes from -1 straight to 1, not to 0.
    EXPECT_EQ(StoredDevice("IPC1001").value().nFetchCount, 1);
    EXPECT_EQ(Pass("IPC1001"), QStringList{"wifilist -act status"});
    // The count rises although the reply again gave no address; a field that never gets filled
    // therefore cannot keep the camera in the passes for good.
    EXPECT_EQ(StoredDevice("IPC1001").value().nFetchCount, 2);
    EXPECT_EQ(Pass("IPC1001"), QStringList());
    EXPECT_EQ(StoredDevice("IPC1001").value().nFetchCount, 2);

    // Zero leads to 1 after the pass, just as -1 does.
    tVBatchInformation *reset = Camera("IPC1001", 0);
    DeviceStore_Update(reset);
    EXPECT_EQ(Pass("IPC1001"), kSeries);
    EXPECT_EQ(StoredDevice("IPC1001").value().nFetchCount, 1);
}

TEST_F(DetailFetchTest, DevicesAPassLeavesAlone) {
    // With a default answer for everything, a device that was not skipped would show up in the
    // call log instead of passing for a silent one.
    sdk_.SetDefaultVxp(Reply("[Success]"));  // every device would answer
    struct Case {
        const char *id;
        int kind;
        int rebooting;
        int fetchCount;
    };
    // Each row has one reason to be skipped and is otherwise fit for a fetch. The last two show
    // that a count of 2 or more ends the fetching, not just a count of exactly 2.
    const Case cases[] = {
        {"REBOOTING", DEV_TYPE_IPC, 1, -1},
        {"ONVIF", DEV_TYPE_ONVIF, -1, -1},
        {"NOKIND", -1, -1, -1},
        {"DONE", DEV_TYPE_IPC, -1, 2},
        {"DONE3", DEV_TYPE_IPC_ZFR, -1, 3},
    };
    for (const Case &c : cases) {
        tVBatchInformation *d = Camera(c.id, c.fetchCount);
        d->eDevicetype = c.kind;
        d->nRebooting = c.rebooting;
        DeviceStore_Add(d);
    }
    // Waits until the additions have been applied, so that the recorder created next does not
    // count their announcements.
    StoredDevices();
    DeviceEventRecorder events;
    VsDeviceInfoCB(list_.get());
    StoredDevices();
    EXPECT_TRUE(sdk_.Calls("SendVxpCommand").isEmpty());
    EXPECT_TRUE(sdk_.Calls("Login").isEmpty());
    EXPECT_EQ(events.count(), 0u);
}

// A camera that answers nothing costs its first step and the probe, posts nothing and
// keeps its count, so the next pass asks it again.
TEST_F(DetailFetchTest, SilentCameraIsAbandonedForThePass) {
    DeviceStore_Add(Camera("IPC1001"));
    // Lets the announcement of the addition pass before the recorder starts; the test expects no
    // event at all.
    StoredDevices();
    DeviceEventRecorder events;
    for (int pass = 0; pass < 2; ++pass) {
        // The first command is the version step and the second is the probe that follows its
        // missing answer. Both passes look alike because the count was left at -1.
        EXPECT_EQ(Pass("IPC1001"), (QStringList{"version -act list", "sysctrl -act list"}));
        EXPECT_EQ(StoredDevice("IPC1001").value().nFetchCount, -1);
    }
    EXPECT_EQ(events.count(), 0u);
}

// What happens after each kind of missing answer: a probed step asks "sysctrl -act list"
// and goes on when it is answered, or abandons the camera when it is not; the uptime step
// abandons at once; the optional steps just go on.
TEST_F(DetailFetchTest, MissingAnswersByStep) {
    // One row: the replies that differ from FullCamera(), the exact commands expected, and whether
    // the pass ends with an update that raises the count.
    struct Case {
        const char *name;
        std::map<QString, FakeVxpReply> overrides;
        QStringList sent;
        bool posted;
        bool uptimeKnown = false;  // stored from an earlier pass (count 1): step 2 is not sent
    };
    // Returns kSeries with extra commands put in after the given position. For example, position 2
    // with one "sysctrl -act list" places the probe right behind bootargs, at index 3, and moves
    // the rest down by one.
    auto series = [](std::initializer_list<const char *> extra, int insertAfter) {
        QStringList s = kSeries;
        int at = insertAfter + 1;
        for (const char *c : extra)
            s.insert(at++, c);
        return s;
    };
    // In the second row the uptime is already known, so the sysctrl command that appears there can
    // only be the probe. In the third row sysctrl is the step itself, and its silence ends the
    // pass without another probe. The command "danalecfg - act list" has a space after its dash,
    // and the strings are compared exactly.
    const Case cases[] = {
        {"probed step refused, probe answered", {{"bootargs -act list", Refusal()}},
         series({"sysctrl -act list"}, 2), true},
        {"probed step refused and probe silent",
         {{"version -act list", Refusal()}, {"sysctrl -act list", Silence()}},
         QStringList{"version -act list", "sysctrl -act list"}, false, true},
        {"uptime silent", {{"sysctrl -act list", Silence()}}, QStringList{"version -act list", "sysctrl -act list"},
         false},
        {"optional steps silent", {{"wificfg -act list", Silence()}, {"wifilist -act status", Refusal()}},
         kSeries, true},
        {"aliconfcfg silent: danalecfg is asked", {{"aliconfcfg -act list", Silence()}},
         series({"danalecfg - act list"}, 4), true},
        {"devappopt silent, probe answered", {{"devappopt -act list", Silence()}}, series({"sysctrl -act list"}, 9),
         true},
        {"no lamp selection: the cloud product is asked",
         {{"devappopt -act list", Reply("[Success]ptz=0;lampselect=0;")}}, series({"aliconfcfg -act list"}, 9), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per row gives each one an untouched record and its own script.
        const QString id = QString("IPC%1").arg(++n);
        Script(id, FullCamera());
        for (const auto &[command, reply] : c.overrides)
            sdk_.ScriptVxp(id, command, reply);
        tVBatchInformation *camera = Camera(id, c.uptimeKnown ? 1 : -1);
        // Any text in this field makes the pass skip the uptime step.
        if (c.uptimeKnown)
            camera->sOnlineTime = "1 days";
        DeviceStore_Add(camera);
        EXPECT_EQ(Pass(id), c.sent);
        const int before = c.uptimeKnown ? 1 : -1;
        // An update takes -1 to 1 and otherwise adds one; an abandoned pass leaves the count as it
        // was, here -1 or 1.
        EXPECT_EQ(StoredDevice(id).value().nFetchCount, c.posted ? (before == -1 ? 1 : before + 1) : before);
    }
}

// The Part's edge cases of the replies, one row each: which reply is changed and what the
// stored record then holds.
TEST_F(DetailFetchTest, RepliesAndWhatTheyYield) {
    // Plain ASCII, so 130 characters are 130 bytes and the cut is expected after exactly 127.
    const QString longName(130, 'n');
    const QString wideName = QString(63, QChar(0x4e2d)) + "x";  // 189 + 1 bytes of UTF-8
    // One row: the replies that differ from FullCamera() and a check that is run on the stored
    // record after one pass.
    struct Case {
        const char *name;
        std::map<QString, FakeVxpReply> overrides;
        std::function<void(const tVBatchInformation &)> check;
    };
    // The identifier limits count the "@": "abc@de" has 6 characters and is dropped, "abc@def" has
    // 7 and is shown. A danale identifier needs 3. Keys must match whole: in the danale row with
    // connect_status=1 and status=0 the state is offline, which a search for "status=" inside the
    // longer key would get wrong.
    const Case cases[] = {
        {"full camera", {}, [](const tVBatchInformation &r) {
             EXPECT_EQ(r.sSolution, QString("hi3516"));
             EXPECT_EQ(r.sKernel, QString("4.9.37"));
             EXPECT_EQ(r.sOnlineTime, QString("3 days 04:05:06"));
             EXPECT_EQ(r.nMaxHeight, 1080);
             EXPECT_EQ(r.sCPU, QString("hi3516ev300"));
             EXPECT_EQ(r.sSensor, QString("imx307"));
             EXPECT_EQ(r.nHumanDetect, 1);
             // The cfgSize values appear in no reply; the fetch fills them in itself.
             EXPECT_EQ(r.human.cfgSize, 1644);
             EXPECT_EQ(r.human.enable, 1);
             EXPECT_EQ(r.human.screenenable, 0);
             EXPECT_EQ(r.sP2PID, QString("Device Online(a1B2c3@cam01)"));
             EXPECT_EQ(r.nWifiDHCP, 1);
             EXPECT_EQ(r.sWifiIP, QString("192.168.2.88"));
             EXPECT_EQ(r.nIPAdaptive, 1);
             // This comes from ethdhcp=0 of ethcfg, while nWifiDHCP above comes from dhcp=1 of
             // wificfg. The differing values show that the two are not swapped.
             EXPECT_EQ(r.nDHCP, 0);
             EXPECT_EQ(r.nAudioIn, 1);
             EXPECT_EQ(r.nPTZ, 1);
             EXPECT_EQ(r.nLightType, 2);
             EXPECT_EQ(r.osd.cfgSize, 188);
             EXPECT_EQ(r.osd.id, 0);
             EXPECT_STREQ(r.osd.name, "Front door");
             EXPECT_EQ(r.osd.timetop, 11);
             EXPECT_EQ(r.osd.bpstop, 12);
             EXPECT_EQ(r.osd.gpsleft, 3);
             EXPECT_EQ(r.osd.osdcolormode, 1);
             EXPECT_EQ(r.osdString.cfgSize, 1168);
             EXPECT_EQ(r.osdString.gnum, 8);
             EXPECT_EQ(r.osdString.size, 32);
             EXPECT_EQ(r.osdString.font, 1);
             // An odd entry away from both ends, so that enable is 1 and a shift by one entry
             // would show in left and top.
             EXPECT_EQ(r.osdString.item[5].index, 5);
             EXPECT_EQ(r.osdString.item[5].enable, 1);
             EXPECT_EQ(r.osdString.item[5].left, 50);
             EXPECT_EQ(r.osdString.item[5].top, 105);
             EXPECT_STREQ(r.osdString.item[5].content, "Text 5");
             EXPECT_EQ(r.osdStyle.cfgSize, 20);
             EXPECT_EQ(r.osdStyle.font, 2);
             EXPECT_EQ(r.osdStyle.height, 32);
         }},
        {"identifier of 6 characters", {{"aliconfcfg -act list", Reply("[Success]product_key=abc;device_name=de;connect_status=1;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("")); }},
        {"identifier of 7 characters", {{"aliconfcfg -act list", Reply("[Success]product_key=abc;device_name=def;connect_status=1;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("Device Online(abc@def)")); }},
        {"connect_status not exactly 1", {{"aliconfcfg -act list", Reply("[Success]status=1;product_key=abc;device_name=def;connect_status=01;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("Device Offline(abc@def)")); }},
        {"danale identifier of 2 characters",
         {{"aliconfcfg -act list", Silence()}, {"danalecfg - act list", Reply("[Success]status=1;danale_id=ab;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("")); }},
        {"danale identifier of 3 characters, status within connect_status",
         {{"aliconfcfg -act list", Silence()},
          {"danalecfg - act list", Reply("[Success]connect_status=1;status=0;danale_id=abc;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("Device Offline(abc)")); }},
        {"neither cloud answers", {{"aliconfcfg -act list", Silence()}, {"danalecfg - act list", Refusal()}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sP2PID, QString("")); }},
        {"Wi-Fi status 4", {{"wifilist -act status", Reply("[Success]status=4;ip_address=192.168.2.88;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.sWifiIP, QString("")); }},
        {"lampselect 1", {{"devappopt -act list", Reply("[Success]ptz=0;lampselect=1;")}},
         [](const tVBatchInformation &r) {
             // Selections 1 and 2 both give light type 2; compare the full camera, which reports
             // lampselect=2.
             EXPECT_EQ(r.nLightType, 2);
             EXPECT_EQ(r.nPTZ, 0);
         }},
        {"lampselect 0 on the fill-light product",
         {{"devappopt -act list", Reply("[Success]ptz=1;lampselect=0;")},
          {"aliconfcfg -act list", Reply("[Success]product_key=b4kRtGHLmsQ;device_name=cam01;connect_status=1;")}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.nLightType, 1); }},
        {"no lampselect, another product", {{"devappopt -act list", Reply("[Success]md=1;")}},
         [](const tVBatchInformation &r) {
             // Without a lamp selection the product key from aliconfcfg decides. FullCamera()'s
             // key gives 0, while the key in the row above gives 1.
             EXPECT_EQ(r.nLightType, 0);
             EXPECT_EQ(r.nPTZ, -1);  // no "ptz=": left as it was
         }},
        {"options unanswered, probe answered", {{"devappopt -act list", Refusal()}},
         [](const tVBatchInformation &r) { EXPECT_EQ(r.nLightType, 0); }},
        {"enable 01", {{"humandetectcfg -act list", Reply("[Success]enable=01;screenenable=1;")}},
         [](const tVBatchInformation &r) {
             // The two fields read the same text differently: nHumanDetect is 1 only for exactly
             // "1", while human.enable takes the number, and "01" is the number 1.
             EXPECT_EQ(r.nHumanDetect, 0);
             EXPECT_EQ(r.human.enable, 1);
             EXPECT_EQ(r.human.screenenable, 1);
         }},
        {"enable after screenenable", {{"humandetectcfg -act list", Reply("[Success]screenenable=0;enable=1;")}},
         [](const tVBatchInformation &r) {
             // The search for enable must not stop at the tail of screenenable=0, which comes
             // first here and would give 0.
             EXPECT_EQ(r.nHumanDetect, 1);
             EXPECT_EQ(r.human.screenenable, 0);
         }},
        {"maxheight not a number", {{"bootargs -act list", Reply("[Success]maxheight=high;cpu=x;")}},
         [](const tVBatchInformation &r) {
             // Text that is no number gives 0, and the missing sensor key leaves an empty string;
             // neither stops the pass.
             EXPECT_EQ(r.nMaxHeight, 0);
             EXPECT_EQ(r.sSensor, QString(""));
         }},
        {"OSD name of 130 bytes", {{"osdcfg -act list", Reply("[Success]id=0;name=" + longName + ";timeen=1;")}},
         [longName](const tVBatchInformation &r) {
             // The name keeps 127 bytes. The following timeen shows that reading goes on correctly
             // after a value that was cut.
             EXPECT_EQ(QByteArray(r.osd.name), longName.left(127).toUtf8());
             EXPECT_EQ(r.osd.timeen, 1);
         }},
        {"OSD name cut inside a character", {{"osdcfg -act list", Reply("[Success]id=0;name=" + wideName + ";")}},
         [wideName](const tVBatchInformation &r) {
             // Each wide character takes 3 bytes: 42 of them make 126, and the 43rd would end at
             // 129, past the limit of 127. It is dropped whole, so the text stays valid UTF-8.
             EXPECT_EQ(QString::fromUtf8(r.osd.name), wideName.left(42));  // 126 bytes, not 127
         }},
        {"OSD of channel 1 listed first",
         {{"osdcfg -act list", Reply("[Success]id=1;name=Sub;timeleft=5;id=0;name=Main;timeleft=7;")}},
         [](const tVBatchInformation &r) {
             // Only the block that begins with id=0 counts, wherever it stands. Reading from the
             // start of the reply would give "Sub" and 5.
             EXPECT_STREQ(r.osd.name, "Main");
             EXPECT_EQ(r.osd.timeleft, 7);
         }},
        {"OSD string content of 130 bytes",
         {{"osdstrcfg -act list", Reply("[Success]gnum=8;index=0;enable=1;content=" + longName + ";")}},
         [longName](const tVBatchInformation &r) {
             EXPECT_EQ(QByteArray(r.osdString.item[0].content), longName.left(127).toUtf8());
         }},
        {"no entry 3",
         {{"osdstrcfg -act list", Reply(QString(OsdStrings()).replace("index=3;enable=1;left=30;top=103;content=Text 3;", ""))}},
         [](const tVBatchInformation &r) {
             // A missing entry keeps its own index with zero values and empty content. Entry 4
             // still lands in slot 4 with top 104, so slots are chosen by the index in the reply
             // and not by position.
             EXPECT_EQ(r.osdString.cfgSize, 1168);
             EXPECT_EQ(r.osdString.item[3].index, 3);
             EXPECT_EQ(r.osdString.item[3].enable, 0);
             EXPECT_EQ(r.osdString.item[3].top, 0);
             EXPECT_STREQ(r.osdString.item[3].content, "");
             EXPECT_EQ(r.osdString.item[4].top, 104);
         }},
        {"entries separated by #, last first",
         {{"osdstrcfg -act list",
           Reply("[Success]size=16;index=1;enable=1;top=9;content=B;#index=0;enable=0;top=8;content=A;#")}},
         [](const tVBatchInformation &r) {
             // The entry for index 1 comes first in this reply, and the "#" marks must not end up
             // in the content.
             EXPECT_STREQ(r.osdString.item[0].content, "A");
             EXPECT_EQ(r.osdString.item[0].top, 8);
             EXPECT_STREQ(r.osdString.item[1].content, "B");
             EXPECT_EQ(r.osdString.item[1].enable, 1);
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString("CAM%1").arg(++n);
        Script(id, FullCamera());
        for (const auto &[command, reply] : c.overrides)
            sdk_.ScriptVxp(id, command, reply);
        DeviceStore_Add(Camera(id));
        Pass(id);
        const tVBatchInformation stored = StoredDevice(id).value();
        // An update that never arrived would leave a bare record, whose empty fields could satisfy
        // some of the checks. The assertion ends the whole test, so later rows do not run after a
        // failure here.
        ASSERT_EQ(stored.nFetchCount, 1);
        c.check(stored);
    }
}

// The NVR's cloud status: a login with the credentials the window holds (split at the
// first comma only), command 97, and a logout in every case.
TEST_F(DetailFetchTest, NvrStatusByLogin) {
    // Builds the NVR's binary status: the online flag is the byte at offset 4 and the identifier
    // starts at offset 8. The unused bytes stay zero and so end a short identifier, and the result
    // has kNvrStatusSize bytes.
    auto answer = [](int online, const QByteArray &identifier) {
        QByteArray out(kNvrStatusSize, '\0');
        out[0] = 0x55;  // not read
        out[4] = static_cast<char>(online);
        out.replace(8, identifier.size(), identifier);
        return out.left(kNvrStatusSize);
    };
    // Long enough to leave no zero behind it, so the reader must stop at the end of the field by
    // length. All 128 characters are expected back.
    const QByteArray fullId(128, 'Z');
    // One row: what the window holds, how the login and the command turn out, and then the user,
    // password and status text expected from them.
    struct Case {
        const char *name;
        QString credentials;
        int state;
        int result;
        QByteArray out;
        const char *user;
        const char *password;
        QString p2p;
    };
    // The split at the first comma turns "admin,pa,ss" into "admin" and "pa,ss". The two failing
    // rows still script a good status, so an empty text there shows that the failure was respected
    // and not that data was lacking.
    const Case cases[] = {
        {"online, password with commas", "admin,pa,ss", DEVICE_STATE_ONLINE, 0, answer(1, "P2PNVR"), "admin", "pa,ss",
         "Device Online(P2PNVR)"},
        {"offline", "admin,123456", DEVICE_STATE_ONLINE, 0, answer(0, "P2PNVR"), "admin", "123456",
         "Device Offline(P2PNVR)"},
        {"identifier without a terminating zero", "admin,1", DEVICE_STATE_ONLINE, 0, answer(1, fullId), "admin", "1",
         "Device Online(" + QString(fullId) + ")"},
        {"no comma: all user, no password", "operator", DEVICE_STATE_ONLINE, 0, answer(1, "ID"), "operator", "",
         "Device Online(ID)"},
        {"login failed", "admin,wrong", DEVICE_STATE_FAILED, 0, answer(1, "ID"), "admin", "wrong", ""},
        {"command refused", "admin,1", DEVICE_STATE_ONLINE, -1, answer(1, "ID"), "admin", "1", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString("NVR%1").arg(++n);
        // Must be set before the pass, which asks for the credentials while it runs.
        credentials_->Set(c.credentials);
        sdk_.ScriptLogin(id, c.state);
        sdk_.ScriptNvrConfig(id, 97, {c.result, c.out});
        tVBatchInformation *nvr = Camera(id);
        // Turns the camera record into an NVR. The port, channel and address set below are
        // expected again, unchanged, in the login record.
        nvr->eDevicetype = DEV_TYPE_NVR;
        nvr->nLinkMode = LINK_MODE_LAN;
        nvr->nPort = 8000;
        nvr->nChannel = 16;
        nvr->sIP = "192.168.1.31";
        DeviceStore_Add(nvr);
        Pass(id);
        // The SDK remembers logins from all rows, and NVRs of earlier rows may be logged in again
        // during this pass, so only those for this row's id are counted.
        QVector<tDevLoginInfo> logins;
        for (const tDevLoginInfo &l : sdk_.Logins())
            if (QString::fromUtf8(l.devId) == id)
                logins << l;
        ASSERT_EQ(logins.size(), 1);
        const tDevLoginInfo login = logins.first();
        EXPECT_STREQ(login.user, c.user);
        EXPECT_STREQ(login.password, c.password);
        EXPECT_STREQ(login.devId, qPrintable(id));
        EXPECT_STREQ(login.ip, "192.168.1.31");
        EXPECT_EQ(login.devType, DEV_TYPE_NVR);
        EXPECT_EQ(login.port, 8000);
        EXPECT_EQ(login.channel, 16);
        // Holds for the failed login and the refused command too, so no early exit may skip the
        // logout.
        EXPECT_EQ(sdk_.LiveDevices(), 0);  // logged out
        const tVBatchInformation stored = StoredDevice(id).value();
        EXPECT_EQ(stored.sP2PID, c.p2p);
        EXPECT_EQ(stored.nFetchCount, 1);  // counted whatever the outcome
    }
}

// Credentials cut to the login record's 63 bytes end on a whole character.
TEST_F(DetailFetchTest, LongCredentialsAreCutOnACharacter) {
    const QString user = QString(20, QChar(0x00e9)) + QString(21, QChar(0x4e2d));  // 40 + 63 bytes
    // The same long text on both sides of the comma checks the cut for the user and the password
    // alike.
    credentials_->Set(user + "," + user);
    tVBatchInformation *nvr = Camera("NVR1");
    nvr->eDevicetype = DEV_TYPE_NVR;
    DeviceStore_Add(nvr);
    Pass("NVR1");
    ASSERT_EQ(sdk_.Logins().size(), 1);
    const QString cut = user.left(20 + 7);  // 40 + 21 bytes: the 8th wide character would end at 64
    EXPECT_EQ(QString::fromUtf8(sdk_.Logins()[0].user), cut);
    EXPECT_EQ(QString::fromUtf8(sdk_.Logins()[0].password), cut);
}

// The cloud state texts are the device list's, translated with the program's translation.
TEST(DetailTexts, StatusTextsAreTranslatedInTheDeviceListContext) {
    // Qt keeps references to argc and argv for as long as the application object lives, so they
    // are locals declared before it.
    int argc = 1;
    char name[] = "detail_fetch_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // With no translator installed the source text itself comes back.
    EXPECT_EQ(P2PText(true, "a@b"), QString("Device Online(a@b)"));
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(VEX_TEST_LANGUAGE_DIR "/vexseachtool_zh.qm"));
    QCoreApplication::installTranslator(&chinese);
    EXPECT_EQ(P2PText(true, "a@b"), QString::fromUtf8("设备在线(a@b)"));
    EXPECT_EQ(P2PText(false, "x"), QString::fromUtf8("设备离线(x)"));
    QCoreApplication::removeTranslator(&chinese);
}

// The GUI thread raises log lines and queries the store without pause while NVR fetches run
// on the device list's thread, each raising the credentials request, and the store's thread
// announces every update: nobody ever waits for another in a cycle (the watchdog fails a
// hang).
TEST(DetailFetchStress, GuiThreadRaisesAndQueriesWhileNvrFetchesRun) {
    ASSERT_EQ(CreateAppEventBus(), 0);
    FakeDeviceSdk sdk;
    ASSERT_EQ(DeviceStore_Create(&sdk), 0);
    // Atomic because log lines may be raised from more than one thread while the test counts them.
    std::atomic<int> lines{0};
    auto takeLine = [](int, void *data, int, void *user) {
        // Taking the payload makes this handler its owner; the temporary frees the line as soon as
        // the test of it is done.
        if (TakeEventPayload<QString>(data))
            ++*static_cast<std::atomic<int> *>(user);
    };
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, takeLine, &lines);
    auto credentials = std::make_unique<CredentialsAnswer>();
    auto events = std::make_unique<DeviceEventRecorder>();
    for (int i = 0; i < 4; ++i) {
        tVBatchInformation *nvr = Camera(QString("NVR%1").arg(i));
        nvr->eDevicetype = DEV_TYPE_NVR;
        DeviceStore_Add(nvr);
        // A successful answer with the online flag at 0 and no identifier, so each fetch goes the
        // full way through login, command and logout.
        sdk.ScriptNvrConfig(QString("NVR%1").arg(i), 97, {0, QByteArray(kNvrStatusSize, '\0')});
    }
    // Delays of 1 ms keep both timers firing almost constantly, so that fetches overlap with the
    // loop below.
    tDeviceListTiming fast;
    fast.heartFirstMs = 1;
    fast.heartRepeatMs = 1;
    fast.infoFirstMs = 1;
    fast.infoRepeatMs = 1;
    auto list = std::make_unique<QDeviceList>(&sdk, nullptr, fast);
    tDeviceQuery all;
    // Goes on until both goals are met, 3000 rounds and 200 logins. The round count alone could be
    // reached before enough fetches have run.
    for (int i = 0; i < 3000 || sdk.Logins().size() < 200; ++i) {
        EmitAddLog(QString("line %1").arg(i));
        tDeviceQueryResult found;
        ASSERT_EQ(DeviceStore_Query(&all, &found), 0);
        for (const tVBatchInformation &d : found.devices) {
            // A count below 2 means that the device is still due for a fetch. Without the reset,
            // four NVRs with two passes each would give only about 8 logins.
            if (d.nFetchCount < 2)
                continue;
            tVBatchInformation *again = Camera(d.sDeviceID, 0);  // keep the fetches coming
            // Camera() sets the camera kind, which would turn the stored NVR into a camera and end
            // the logins. With -1 the update leaves the stored kind alone.
            again->eDevicetype = -1;
            DeviceStore_Update(again);
        }
    }
    // The list goes first, so no fetch is left to use the store, the credentials or the bus while
    // those are taken down.
    list.reset();
    events.reset();
    credentials.reset();
    // At least, not exactly: the loop may run longer than 3000 rounds, and each round raises one
    // line.
    EXPECT_GE(lines.load(), 3000);
    ASSERT_EQ(DeviceStore_Destroy(), 0);
    ASSERT_EQ(DeleteAppEventBus(), 0);
}
