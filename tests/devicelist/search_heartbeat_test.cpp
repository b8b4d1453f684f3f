// The search driver and the heartbeat against the scripted SDK: which devices each beat
// asks and counts, which counters each search kind resets, how answers become records,
// the NVR search's gathering window, and an answer that races a beat.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "appevents.h"
#include "device_events.h"
#include "devicestore.h"
#include "fake_device_sdk.h"
#include "log_catcher.h"
#include "stored_devices.h"
#include "qdevicelist.h"

using namespace vs::test;

namespace {

constexpr int kRemoved = -2;

tDeviceListTiming ManualTiming(int nvrSearchMs = 4000) {
    tDeviceListTiming t;
    t.heartFirstMs = -1;
    t.infoFirstMs = -1;
    t.nvrSearchMs = nvrSearchMs;
    return t;
}

tVBatchInformation *Device(const QString &id, int kind, int rebooting = -1) {
    auto *r = new tVBatchInformation;
    r->sDeviceID = id;
    r->eDevicetype = kind;
    r->sIP = "192.168.1.50";
    r->nOffLinNumber = 0;
    r->nRebooting = rebooting;
    return r;
}

FakeVxpReply Answer(bool answered) {
    FakeVxpReply reply;
    reply.text = answered ? "[Success]" : "";
    reply.result = answered ? VXP_RESULT_SUCCESS : VXP_RESULT_NONE;
    return reply;
}

template <size_t N>
void Put(char (&field)[N], const char *text) {
    strncpy(field, text, N - 1);
}

class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateAppEventBus(), 0);
        ASSERT_EQ(DeviceStore_Create(&sdk_), 0);
        events_ = std::make_unique<DeviceEventRecorder>();
    }
    void TearDown() override {
        list_.reset();
        events_.reset();
        DeviceStore_Destroy();
        DeleteAppEventBus();
    }
    void MakeList(const tDeviceListTiming &timing) { list_ = std::make_unique<QDeviceList>(&sdk_, nullptr, timing); }

    // The stored count of misses, kRemoved once the device has left.
    static int Misses(const QString &id) {
        const std::optional<tVBatchInformation> d = StoredDevice(id);
        return d ? d->nOffLinNumber : kRemoved;
    }
    void Beat() {
        VsHeartCB(list_.get());
        StoredDevices();
    }
    int Starts(int kind) {
        int n = 0;
        for (const FakeSdkCall &c : sdk_.Calls("SearchStart"))
            n += c.detail == QString::number(kind);
        return n;
    }
    // Raises a search request and waits until its search has started and the counter
    // changes it posted before that have run.
    void Search(int kind) {
        const int before = static_cast<int>(sdk_.Calls("SearchStart").size());
        EmitSearch(kind);
        ASSERT_TRUE(sdk_.WaitForCalls("SearchStart", before + 1));
        StoredDevices();
    }

    FakeDeviceSdk sdk_;
    std::unique_ptr<DeviceEventRecorder> events_;
    std::unique_ptr<QDeviceList> list_;
};

}  // namespace

TEST_F(DeviceListTest, EachBeatAsksCamerasAndCountsWhatItMust) {
    MakeList(ManualTiming());
    struct Case {
        const char *name;
        int kind;
        int rebooting;
        std::vector<bool> answers;  // per beat
        std::vector<int> counts;    // after each beat, kRemoved once gone
        int commands;
    };
    const Case cases[] = {
        {"answering camera", DEV_TYPE_IPC, -1, {true, true, true}, {0, 0, 0}, 3},
        {"two misses then an answer", DEV_TYPE_IPC, -1, {false, false, true}, {1, 2, 0}, 3},
        {"silent camera leaves at its third miss", DEV_TYPE_IPC, -1, {false, false, false}, {1, 2, kRemoved}, 3},
        {"camera known by its product code", DEV_TYPE_IPC_ZFR, -1, {false, false, false}, {1, 2, kRemoved}, 3},
        {"rebooting camera is not asked", DEV_TYPE_IPC, 1, {true, true, true}, {1, 2, kRemoved}, 0},
        {"NVR left to its searches", DEV_TYPE_NVR, -1, {false, false, false}, {0, 0, 0}, 0},
        {"rebooting NVR", DEV_TYPE_NVR, 1, {false, false, false}, {1, 2, kRemoved}, 0},
        {"ONVIF device", DEV_TYPE_ONVIF, -1, {false, false, false}, {0, 0, 0}, 0},
        {"rebooting ONVIF device", DEV_TYPE_ONVIF, 1, {false, false, false}, {0, 0, 0}, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString("DEV%1").arg(++n);
        DeviceStore_Add(Device(id, c.kind, c.rebooting));
        StoredDevices();
        int before = 0;
        for (size_t beat = 0; beat < c.answers.size(); ++beat) {
            SCOPED_TRACE(beat + 1);
            events_->clear();
            sdk_.ScriptVxp(id, "sysctrl -act list", Answer(c.answers[beat]));
            Beat();
            EXPECT_EQ(Misses(id), c.counts[beat]);
            // A beat announces a device whose count it changed (an update, or its removal),
            // and nothing for one whose count stays.
            if (c.counts[beat] == before) {
                EXPECT_EQ(events_->count(), 0u);
            } else {
                ASSERT_EQ(events_->count(), 1u);
                EXPECT_EQ(events_->events().at(0).event,
                          c.counts[beat] == kRemoved ? EVENT_DEVICE_DEL : EVENT_DEVICE_UPDATE);
            }
            before = c.counts[beat];
        }
        int commands = 0;
        for (const FakeSdkCall &call : sdk_.Calls("SendVxpCommand")) {
            if (call.deviceId != id)
                continue;
            EXPECT_EQ(call.detail, QString("sysctrl -act list"));
            ++commands;
        }
        EXPECT_EQ(commands, c.commands);
        DeviceStore_Remove(Device(id, c.kind));
    }
}

// A search answer stored while the beat waits for the camera is kept: the miss counts from
// it, and the device that just answered stays.
TEST_F(DeviceListTest, AnswerRacingABeatKeepsTheDevice) {
    MakeList(ManualTiming());
    tVBatchInformation *camera = Device("IPC1001", DEV_TYPE_IPC);
    camera->nOffLinNumber = 2;
    DeviceStore_Add(camera);
    sdk_.ScriptVxp("IPC1001", "sysctrl -act list", Answer(false));
    sdk_.SetVxpHook([](const QString &id, const QString &) {
        DeviceStore_Add(Device(id, DEV_TYPE_IPC));  // the answer of a search running meanwhile
        StoredDevices();
    });
    Beat();
    EXPECT_EQ(Misses("IPC1001"), 1);
    EXPECT_TRUE(events_->events(EVENT_DEVICE_DEL).empty());
}

TEST_F(DeviceListTest, EachSearchResetsOnlyItsOwnKind) {
    MakeList(ManualTiming(100));
    struct Case {
        const char *name;
        int kind;
        int cameraFetch, nvrFetch, nvrMisses, onvifFetch;
    };
    const Case cases[] = {
        {"cameras", SEARCH_TYPE_IPC, 0, 2, 1, 2},
        {"ONVIF devices", SEARCH_TYPE_ONVIF, 2, 2, 1, 2},
        {"NVRs", SEARCH_TYPE_NVR, 2, 0, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceStore_Clear();
        for (auto [id, kind] : {std::pair<const char *, int>{"CAM", DEV_TYPE_IPC}, {"ZFR", DEV_TYPE_IPC_ZFR},
                                {"NVR", DEV_TYPE_NVR}, {"ONVIF", DEV_TYPE_ONVIF}}) {
            tVBatchInformation *d = Device(id, kind);
            d->nFetchCount = 2;
            d->nOffLinNumber = kind == DEV_TYPE_NVR ? 1 : 0;
            DeviceStore_Add(d);
        }
        const int releases = static_cast<int>(sdk_.Calls("SearchRelease").size());
        Search(c.kind);
        EXPECT_EQ(StoredDevice("CAM").value().nFetchCount, c.cameraFetch);
        EXPECT_EQ(StoredDevice("ZFR").value().nFetchCount, c.cameraFetch);
        EXPECT_EQ(StoredDevice("NVR").value().nFetchCount, c.nvrFetch);
        EXPECT_EQ(Misses("NVR"), c.nvrMisses);
        EXPECT_EQ(StoredDevice("ONVIF").value().nFetchCount, c.onvifFetch);
        EXPECT_EQ(Starts(c.kind), 1);
        if (c.kind == SEARCH_TYPE_NVR) {  // let the NVR search end before the next case
            ASSERT_TRUE(sdk_.WaitForCalls("SearchRelease", releases + 1));
        }
    }
}

// Searches for cameras and ONVIF devices cannot hear an NVR, so however many run, an NVR
// keeps its count and stays (auto search alternates with nothing else running).
TEST_F(DeviceListTest, OtherSearchesNeverCountAsAnNvrMiss) {
    MakeList(ManualTiming());
    DeviceStore_Add(Device("NVR2001", DEV_TYPE_NVR));
    for (int i = 0; i < 3; ++i) {
        Search(SEARCH_TYPE_IPC);
        Search(SEARCH_TYPE_ONVIF);
    }
    Beat();
    EXPECT_EQ(Misses("NVR2001"), 0);
}

// Three NVR searches that do not hear the NVR count three misses; the next beat removes it.
// One that hears it sets its count back to 0.
TEST_F(DeviceListTest, NvrSearchesCountTheirMisses) {
    MakeList(ManualTiming(50));
    DeviceStore_Add(Device("NVR2001", DEV_TYPE_NVR));
    for (int i = 1; i <= 3; ++i) {
        Search(SEARCH_TYPE_NVR);
        ASSERT_TRUE(sdk_.WaitForCalls("SearchRelease", i));
        EXPECT_EQ(Misses("NVR2001"), i);
    }
    sdk_.ScriptSearch(SEARCH_TYPE_NVR, {FakeNvrResult("NVR2001", "192.168.1.31")});
    Search(SEARCH_TYPE_NVR);
    ASSERT_TRUE(sdk_.WaitForCalls("SearchRelease", 4));  // every answer is in once released
    EXPECT_EQ(Misses("NVR2001"), 0);
    sdk_.ScriptSearch(SEARCH_TYPE_NVR, {});
    for (int i = 5; i <= 7; ++i) {
        Search(SEARCH_TYPE_NVR);
        ASSERT_TRUE(sdk_.WaitForCalls("SearchRelease", i));
    }
    Beat();
    EXPECT_EQ(Misses("NVR2001"), kRemoved);
    EXPECT_EQ(events_->events(EVENT_DEVICE_DEL, "NVR2001").size(), 1u);
}

// An NVR search gathers answers for 4000 ms from its start on a handle of its own; a
// request meanwhile starts nothing, one after the release starts a fresh search.
TEST_F(DeviceListTest, NvrSearchGathersFor4000Ms) {
    MakeList(ManualTiming());
    const auto start = std::chrono::steady_clock::now();
    Search(SEARCH_TYPE_NVR);
    EmitSearch(SEARCH_TYPE_NVR);  // dropped: the first still gathers
    Search(SEARCH_TYPE_IPC);      // the bus worker has handed the second request on by now
    ASSERT_TRUE(sdk_.WaitForCalls("SearchRelease", 1));
    const auto gathered = std::chrono::steady_clock::now() - start;
    EXPECT_GE(gathered, std::chrono::milliseconds(4000));
    EXPECT_EQ(Starts(SEARCH_TYPE_NVR), 1);
    EXPECT_EQ(sdk_.Calls("SearchCreate").size(), 2);  // the list's own, and the NVR search's
    Search(SEARCH_TYPE_NVR);
    EXPECT_EQ(Starts(SEARCH_TYPE_NVR), 2);
    EXPECT_EQ(sdk_.Calls("SearchCreate").size(), 3);
}

TEST_F(DeviceListTest, UnknownSearchKindStartsNothing) {
    LogCatcher log("device-list-test");
    MakeList(ManualTiming());
    EmitSearch(7);
    EXPECT_TRUE(log.wait_contains("SearchDevice error type = 7"));
    EXPECT_TRUE(sdk_.Calls("SearchStart").isEmpty());
}

TEST_F(DeviceListTest, AnswersBecomeRecords) {
    MakeList(ManualTiming());
    tSearchResult camera = FakeCameraResult("IPC1001", "192.168.1.21");
    Put(camera.ipc.sName, "Door");
    Put(camera.ipc.sMac, "00:11:22:33:44:55");
    Put(camera.ipc.sVerServer, "V5.2.1");
    Put(camera.ipc.sGateWay, "192.168.1.254");
    Put(camera.ipc.sMask, "255.255.0.0");
    Put(camera.ipc.sDevType, "IPC-B");
    camera.ipc.nRtspPort = 8554;
    camera.ipc.nNetType = 2;
    tSearchResult zfr = FakeCameraResult("IPC1002", "192.168.1.22");
    zfr.ipc.nDevKind = DEV_TYPE_IPC_ZFR;
    tSearchResult longId = FakeCameraResult("", "192.168.1.23");
    memset(longId.ipc.sDevId, 'A', sizeof longId.ipc.sDevId);  // no terminating zero
    tSearchResult nvr = FakeNvrResult("NVR2001", "10.0.0.5");
    nvr.nvr.nSystemTime = 86400 + 3600 + 60 + 1;
    nvr.nvr.nCmdPort = 6036;
    nvr.nvr.nChannels = 16;
    Put(nvr.nvr.sSoftVersion, "N3.1");
    Put(nvr.nvr.sMask, "255.0.0.0");
    tSearchResult onvif{};
    onvif.searchType = SEARCH_TYPE_ONVIF;
    Put(onvif.onvif.sDevId, "6f1c3e0a-0000-4000-8000-1");
    Put(onvif.onvif.sIp, "192.168.1.41");
    Put(onvif.onvif.sName, "Camera");
    onvif.onvif.nPort = 8080;
    sdk_.ScriptSearch(SEARCH_TYPE_IPC, {camera, zfr, longId});
    sdk_.ScriptSearch(SEARCH_TYPE_NVR, {nvr});
    sdk_.ScriptSearch(SEARCH_TYPE_ONVIF, {onvif});
    Search(SEARCH_TYPE_IPC);
    Search(SEARCH_TYPE_NVR);
    Search(SEARCH_TYPE_ONVIF);
    ASSERT_TRUE(events_->waitFor([](const std::vector<DeviceEvent> &events) {
        return std::count_if(events.begin(), events.end(),
                             [](const DeviceEvent &e) { return e.event == EVENT_DEVICE_ADD; }) == 5;
    }));

    const tVBatchInformation c = StoredDevice("IPC1001").value();
    EXPECT_EQ(c.eDevicetype, DEV_TYPE_IPC);
    EXPECT_EQ(c.nLinkMode, LINK_MODE_LAN);
    EXPECT_EQ(c.nPort, 8554);
    EXPECT_EQ(c.nNetType, 2);
    EXPECT_EQ(c.nOffLinNumber, 0);
    EXPECT_EQ(c.sIP, QString("192.168.1.21"));
    EXPECT_EQ(c.sName, QString("Door"));
    EXPECT_EQ(c.sMAC, QString("00:11:22:33:44:55"));
    EXPECT_EQ(c.sPlatform, QString("V5.2.1"));
    EXPECT_EQ(c.sGateway, QString("192.168.1.254"));
    EXPECT_EQ(c.sMask, QString("255.255.0.0"));
    EXPECT_EQ(c.sDevType, QString("IPC-B"));
    EXPECT_EQ(c.sSolution, QString(""));
    EXPECT_EQ(c.nFetchCount, -1);
    EXPECT_EQ(StoredDevice("IPC1002").value().eDevicetype, DEV_TYPE_IPC_ZFR);
    EXPECT_EQ(StoredDevice(QString(64, 'A')).value().sIP, QString("192.168.1.23"));

    const tVBatchInformation n = StoredDevice("NVR2001").value();
    EXPECT_EQ(n.eDevicetype, DEV_TYPE_NVR);
    EXPECT_EQ(n.nLinkMode, LINK_MODE_LAN);
    EXPECT_EQ(n.nPort, 6036);
    EXPECT_EQ(n.nChannel, 16);
    EXPECT_EQ(n.sOnlineTime, QString("1 days 1:1:1"));
    EXPECT_EQ(n.sGateway, QString("10.0.0.1"));
    EXPECT_EQ(n.sMask, QString("255.0.0.0"));
    EXPECT_EQ(n.sPlatform, QString("N3.1"));
    EXPECT_EQ(n.sMAC, QString(""));

    const tVBatchInformation o = StoredDevice("6f1c3e0a-0000-4000-8000-1").value();
    EXPECT_EQ(o.eDevicetype, DEV_TYPE_ONVIF);
    EXPECT_EQ(o.nPort, 8080);
    EXPECT_EQ(o.sIP, QString("192.168.1.41"));
    EXPECT_EQ(o.sName, QString("Camera"));
}

TEST_F(DeviceListTest, RunningTimeText) {
    MakeList(ManualTiming());
    const std::pair<int, const char *> cases[] = {
        {0, "0 days 0:0:0"}, {59, "0 days 0:0:59"}, {86400 + 3600 + 60 + 1, "1 days 1:1:1"},
        {10 * 86400 + 23 * 3600 + 59 * 60 + 59, "10 days 23:59:59"},
    };
    for (const auto &[seconds, text] : cases) {
        tSearchResult r = FakeNvrResult(QString("NVR%1").arg(seconds), "10.0.0.5");
        r.nvr.nSystemTime = seconds;
        SearchResultCB(&r, list_.get());
        EXPECT_EQ(StoredDevice(QString("NVR%1").arg(seconds)).value().sOnlineTime, QString(text)) << seconds;
    }
}

TEST_F(DeviceListTest, AnswerOfAnUnknownKindAddsNothing) {
    LogCatcher log("device-list-test");
    MakeList(ManualTiming());
    tSearchResult odd = FakeCameraResult("IPC1001", "192.168.1.21");
    odd.searchType = 9;
    SearchResultCB(&odd, list_.get());
    SearchResultCB(&odd, nullptr);
    SearchResultCB(nullptr, list_.get());
    EXPECT_TRUE(StoredDevices().isEmpty());
    EXPECT_TRUE(log.wait_contains("Search error searchType = 9"));
}

// The device list ends while its beats, NVR searches and search requests are running,
// then the store and the bus end: nothing hangs (the watchdog), nothing is used after it is
// freed (ASan) and nothing races (TSan).
TEST(DeviceListLifetime, EndsWhileSearchesAndBeatsRun) {
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(CreateAppEventBus(), 0);
        FakeDeviceSdk sdk;
        FakeVxpReply slow = Answer(true);
        slow.delayMs = 2;
        sdk.SetDefaultVxp(slow);
        QVector<tSearchResult> cameras;
        for (int i = 0; i < 20; ++i)
            cameras.push_back(FakeCameraResult(QString("IPC%1").arg(i), QString("192.168.1.%1").arg(20 + i)));
        sdk.ScriptSearch(SEARCH_TYPE_IPC, cameras);
        sdk.ScriptSearch(SEARCH_TYPE_NVR, {FakeNvrResult("NVR1", "192.168.1.31")});
        ASSERT_EQ(DeviceStore_Create(&sdk), 0);
        tDeviceListTiming fast;
        fast.heartFirstMs = 1;
        fast.heartRepeatMs = 5;
        fast.infoFirstMs = 1;
        fast.infoRepeatMs = 5;
        fast.nvrSearchMs = 3;
        auto list = std::make_unique<QDeviceList>(&sdk, nullptr, fast);
        std::atomic<bool> stop{false};
        std::thread requester([&] {
            // Paced by the starts they cause, so requests do not pile up unboundedly.
            for (int i = 0; !stop; ++i) {
                const int starts = static_cast<int>(sdk.Calls("SearchStart").size());
                EmitSearch(i % 3);
                sdk.WaitForCalls("SearchStart", starts + 1, 50);
            }
        });
        ASSERT_TRUE(sdk.WaitForCalls("SendVxpCommand", 40));
        ASSERT_TRUE(sdk.WaitForCalls("SearchRelease", 2));
        list.reset();
        stop = true;
        requester.join();
        ASSERT_EQ(DeviceStore_Destroy(), 0);
        ASSERT_EQ(DeleteAppEventBus(), 0);
        EXPECT_EQ(sdk.LiveSearches(), 0);
    }
}
