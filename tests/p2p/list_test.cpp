// The account's device list: which entries become records, how gateway channels are keyed,
// what a cloud search reports, and a platform that lists hostile or failing records.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cloud_fixture.h"
#include "ipc_dev_alarm.h"
#include "thread_names.h"

using namespace cloudtest;

namespace {

std::map<std::string, tP2pDevRecord> searched() {
    std::map<std::string, tP2pDevRecord> out;
    tSearchCallback cb{};
    cb.user = &out;
    cb.fnResult = [](const tSearchResult* r, void* user) {
        EXPECT_EQ(SEARCH_TYPE_CLOUD, r->searchType);
        tP2pDevRecord rec;
        memcpy(&rec, &r->cloud, sizeof rec);
        (*static_cast<std::map<std::string, tP2pDevRecord>*>(user))[rec.iotId] = rec;
    };
    EXPECT_EQ(1, p2p_dev_search(&cb));
    return out;
}

const tSearchCallback kNoResults{[](const tSearchResult*, void*) {}, nullptr, nullptr};

bool listed(const std::string& key) { return p2p_dev_find_record(key.c_str(), nullptr) == 0; }

using CloudList = CloudTest;

TEST_F(CloudList, EntriesTheLayerKeepsAndSkips) {
    struct Case {
        const char *iotId, *nodeType, *netType;
        bool kept;
    } cases[] = {
        {"cam-wifi", "DEVICE", "NET_WIFI", true},
        {"cam-cellular", "DEVICE", "NET_CELLULAR", true},
        {"virtual", "VIRTUAL", "NET_WIFI", false},
        {"shadow", "VIRTUAL_SHADOW", "NET_WIFI", false},
        {"wired", "DEVICE", "NET_ETHERNET", false},
    };
    for (const Case& c : cases) linkv_control::add_device(linkv_control::make_entry(c.iotId, "n", "IPC", 1, c.nodeType, c.netType));
    auto found = searched();
    for (const Case& c : cases) {
        EXPECT_EQ(c.kept, found.count(c.iotId) == 1) << c.iotId;
        EXPECT_EQ(c.kept, listed(c.iotId)) << c.iotId;
    }
    const tP2pDevRecord& r = found.at("cam-wifi");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(-1, r.channel);
    EXPECT_EQ(0, r.isGateway);
    EXPECT_STREQ("dn-cam-wifi", r.id2);
    EXPECT_STREQ("pk-IPC", r.id3);
}

TEST_F(CloudList, GatewayChannelsByMarkByChannelInfoOrByPosition) {
    // Marked names give the channel number; the record keeps the list position.
    linkv_control::add_device(linkv_control::make_entry("gw-marked", "Recorder A", "GATEWAY"));
    linkv_control::add_sub_device("gw-marked", linkv_control::make_entry("sub-3", "Door@ali:3"));
    linkv_control::add_sub_device("gw-marked", linkv_control::make_entry("sub-5", "Yard@ali:5", "IPC", 0));
    // Unmarked names are numbered as the gateway's ChannelInfo lists them: B before A.
    linkv_control::add_device(linkv_control::make_entry("gw-info", "Recorder B", "GATEWAY"));
    linkv_control::add_sub_device("gw-info", linkv_control::make_entry("sub-a", "A"));
    linkv_control::add_sub_device("gw-info", linkv_control::make_entry("sub-b", "B"));
    linkv_control::set_service("gw-info", [](const std::string& service, const std::string&, std::string& reply) {
        if (service != "ChannelInfo") return false;
        reply = R"({"code":200,"data":{"list":[{"DeviceName": "B"},{"DeviceName":"A"}]}})";
        return true;
    });
    // Without either, the list position.
    linkv_control::add_device(linkv_control::make_entry("gw-plain", "Recorder C", "GATEWAY"));
    linkv_control::add_sub_device("gw-plain", linkv_control::make_entry("sub-x", "X"));
    linkv_control::add_sub_device("gw-plain", linkv_control::make_entry("sub-y", "Y"));

    auto found = searched();
    struct Want {
        const char* key;
        const char* iotId;
        int channel, status;
    } wants[] = {
        {"gw-marked_NVRIPC_3", "sub-3", 0, 1}, {"gw-marked_NVRIPC_5", "sub-5", 1, 0},
        {"gw-info_NVRIPC_0", "sub-b", 1, 1},   {"gw-info_NVRIPC_1", "sub-a", 0, 1},
        {"gw-plain_NVRIPC_0", "sub-x", 0, 1},  {"gw-plain_NVRIPC_1", "sub-y", 1, 1},
    };
    for (const Want& w : wants) {
        tP2pDevRecord r{};
        ASSERT_EQ(0, p2p_dev_find_record(w.key, &r)) << w.key;
        EXPECT_STREQ(w.iotId, r.iotId) << w.key;
        EXPECT_EQ(w.channel, r.channel) << w.key;
        EXPECT_EQ(w.status, r.status) << w.key;
        EXPECT_EQ(0, found.count(w.iotId)) << "channels are not search results: " << w.key;
    }
    for (const char* gw : {"gw-marked", "gw-info", "gw-plain"}) {
        ASSERT_EQ(1u, found.count(gw)) << gw;
        EXPECT_EQ(2, found.at(gw).channel) << gw;
        EXPECT_EQ(1, found.at(gw).isGateway) << gw;
    }
}

TEST_F(CloudList, RemovedDevicesLeaveTheList) {
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    linkv_control::add_device(linkv_control::make_entry("gw", "Recorder", "GATEWAY"));
    linkv_control::add_sub_device("gw", linkv_control::make_entry("sub", "Door@ali:2"));
    ASSERT_EQ(2u, searched().size());
    ASSERT_TRUE(listed("gw_NVRIPC_2"));
    linkv_control::remove_device("cam-1");
    linkv_control::remove_device("gw");
    EXPECT_TRUE(searched().empty());
    EXPECT_FALSE(listed("cam-1"));
    EXPECT_FALSE(listed("gw_NVRIPC_2"));
}

TEST_F(CloudList, FailedListRaisesCode25AndKeepsWhatWasKnown) {
    std::atomic<int> raised{-1};
    ipc_dev_alarm_register([](const char*, const char*, int code, void* user) { *static_cast<std::atomic<int>*>(user) = code; },
                           &raised);
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    ASSERT_EQ(0, p2p_dev_refresh());
    struct Case {
        const char* name;
        bool callFails;
        int code;
    } cases[] = {{"call fails", true, LINKV_CODE_OK}, {"code 401", false, 401}};
    for (const Case& c : cases) {
        raised = -1;
        linkv_control::set_list_failure(c.callFails, c.code, "token expired");
        EXPECT_EQ(-1, p2p_dev_refresh()) << c.name;
        // Delivered on the alarm thread, after the refresh returned.
        EXPECT_TRUE(eventually([&] { return raised.load() == ALARM_TYPE_CLOUD_AUTH; })) << c.name;
        EXPECT_TRUE(listed("cam-1")) << c.name;
    }
    ipc_dev_alarm_clear();
}

// Whatever the platform writes into a list record, nothing is read outside it: counts beyond
// the record or below zero, texts that fill their whole field without a zero.
TEST_F(CloudList, HostileListRecordsAreReadWithinBounds) {
    struct Case {
        const char* name;
        std::function<void(LinkV_DevList&)> spoil;
        int refresh;
        size_t found;
    } cases[] = {
        {"count far beyond the record", [](LinkV_DevList& l) { l.count = 1 << 30; }, 0, 2},
        {"negative count", [](LinkV_DevList& l) { l.count = -5; }, 0, 0},
        {"unterminated texts",
         [](LinkV_DevList& l) {
             for (int i = 0; i < 2; ++i) {
                 memset(l.entry[i].nodeType, 'D', sizeof l.entry[i].nodeType);
                 memset(l.entry[i].id2, 'y', sizeof l.entry[i].id2);
                 memset(l.entry[i].id3, 'z', sizeof l.entry[i].id3);
             }
         },
         0, 2},
        {"iotId filling its field", [](LinkV_DevList& l) { memset(l.entry[0].iotId, 'x', sizeof l.entry[0].iotId); }, 0, 1},
        // A failed refresh keeps the records of the last good one.
        {"error text filling its field",
         [](LinkV_DevList& l) {
             l.resultCode = 500;
             memset(l.errorText, 'e', sizeof l.errorText);
         },
         -1, 2},
    };
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    linkv_control::add_device(linkv_control::make_entry("cam-2", "Two"));
    for (const Case& c : cases) {
        linkv_control::set_list_hook(nullptr);
        ASSERT_EQ(0, p2p_dev_refresh());
        linkv_control::set_list_hook([&](const std::string& gateway, LinkV_DevList& l) {
            if (gateway.empty()) c.spoil(l);
        });
        EXPECT_EQ(c.refresh, p2p_dev_refresh()) << c.name;
        auto found = searched();
        EXPECT_EQ(c.found, found.size()) << c.name;
        for (const auto& kv : found) {
            EXPECT_LT(strnlen(kv.second.id2, sizeof kv.second.id2), sizeof kv.second.id2) << c.name;
            EXPECT_LT(strnlen(kv.second.id3, sizeof kv.second.id3), sizeof kv.second.id3) << c.name;
        }
    }
}

TEST_F(CloudList, DeviceAndChannelStateFollowTheirRecords) {
    linkv_control::add_device(linkv_control::make_entry("cam-on", "On"));
    linkv_control::add_device(linkv_control::make_entry("cam-off", "Off", "IPC", 0));
    linkv_control::add_device(linkv_control::make_entry("gw", "Recorder", "GATEWAY"));
    linkv_control::add_sub_device("gw", linkv_control::make_entry("sub", "Door@ali:4"));
    ASSERT_EQ(0, p2p_dev_refresh());
    tP2pDev* on = p2p_dev_create("cam-on");
    tP2pDev* off = p2p_dev_create("cam-off");
    tP2pDev* channel = p2p_dev_create_channel("gw", 4);
    ASSERT_NE(nullptr, on);
    ASSERT_NE(nullptr, off);
    ASSERT_NE(nullptr, channel);
    EXPECT_STREQ("sub", channel->iotId);
    EXPECT_EQ(nullptr, p2p_dev_create_channel("gw", 3));
    EXPECT_EQ(0, p2p_dev_get_state(on));
    EXPECT_EQ(5, p2p_dev_get_state(off));
    EXPECT_EQ(0, p2p_dev_get_state(channel)) << "a channel's state is its channel record's";
    EXPECT_EQ(2, p2p_dev_get_state(nullptr));
    EXPECT_EQ(nullptr, p2p_dev_create(std::string(64, 'i').c_str())) << "iotIds hold at most 63 characters";
    for (tP2pDev* d : {on, off, channel}) EXPECT_EQ(0, p2p_dev_delete(d));
}

// An alarm of the list refresh whose handler logs cloud devices out (it frees them) while
// the cloud session ends: the end waits for the refresh timer and the library without
// holding the lock that a device's free takes. The handler keeps freeing for half a second,
// long enough for the end to start waiting for it.
std::atomic<bool> g_refreshAlarmIn{false};

void freeing_devices_on_refresh_alarm(const char*, const char*, int, void*) {
    g_refreshAlarmIn = true;
    for (int i = 0; i < 50; i++) {
        if (tP2pDev* d = p2p_dev_create("cam-popup")) p2p_dev_delete(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(CloudList, SessionEndLetsARefreshAlarmHandlerFreeDevices) {
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    searched();  // arms the refresh timer
    linkv_control::set_list_failure(true);
    ipc_dev_alarm_register(freeing_devices_on_refresh_alarm, nullptr);
    ASSERT_TRUE(eventually([] { return g_refreshAlarmIn.load(); }));
    auto ended = std::async(std::launch::async, p2p_dev_session_close);
    if (ended.wait_for(vs::test::kEventLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the session's end and the refresh alarm's handler wait for each other";
        _exit(1);  // both threads are stuck for good
    }
    ipc_dev_alarm_clear();
}

// The layer's end asked from the refresh's alarm handler: the handler runs on the alarm
// thread, not on the layer's, so the end is carried out there and leaves none of the
// layer's threads.
std::atomic<int> g_endOnAlarm{1};
std::atomic<bool> g_endAsked{false};

void ending_the_layer_on_refresh_alarm(const char*, const char*, int, void*) {
    if (g_endAsked.load()) return;
    g_endOnAlarm = p2p_dev_session_close();
    g_endAsked = true;
}

TEST_F(CloudList, LayerEndFromARefreshAlarmIsCarriedOutAndLeavesNoThread) {
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    searched();  // arms the refresh timer
    linkv_control::set_list_failure(true);
    ipc_dev_alarm_register(ending_the_layer_on_refresh_alarm, nullptr);
    ASSERT_TRUE(eventually([] { return g_endAsked.load(); }));
    ipc_dev_alarm_clear();
    EXPECT_EQ(0, g_endOnAlarm.load());
    EXPECT_EQ(0, threads_named("p2pDevScher"));
    EXPECT_EQ(0, p2p_dev_session_close());
}

// A cloud search asked from the handler of the code 25 that a failed list raised, on each
// thread that raises it: the layer's refresh timer, and the thread of a search whose own
// refresh failed. The search returns with the devices the layer still knows, and the
// refresh that raised the alarm ends.
struct SearchFromAlarm {
    std::atomic<bool> armed{false};
    std::thread::id skipped;  // a thread whose alarms are not the case's
    std::atomic<int> result{0};
    std::atomic<int> reported{0};
    std::atomic<bool> done{false};
};
SearchFromAlarm* g_searchFromAlarm = nullptr;

void searching_on_alarm(const char*, const char*, int, void*) {
    SearchFromAlarm& s = *g_searchFromAlarm;
    if (std::this_thread::get_id() == s.skipped || !s.armed.exchange(false)) return;
    tSearchCallback cb{};
    cb.user = &s.reported;
    cb.fnResult = [](const tSearchResult*, void* user) { ++*static_cast<std::atomic<int>*>(user); };
    s.result = p2p_dev_search(&cb);
    s.done = true;
}

enum class AlarmFrom { RefreshTimer, OwnSearch };

class CloudListAlarm : public CloudTest, public ::testing::WithParamInterface<AlarmFrom> {};

TEST_P(CloudListAlarm, ACloudSearchFromItReturnsWithTheKnownDevices) {
    SearchFromAlarm s;
    g_searchFromAlarm = &s;
    linkv_control::add_device(linkv_control::make_entry("cam-1", "One"));
    linkv_control::add_device(linkv_control::make_entry("cam-2", "Two"));
    ASSERT_EQ(0, p2p_dev_refresh());
    ipc_dev_alarm_register(searching_on_alarm, nullptr);
    linkv_control::set_list_failure(true);
    s.armed = true;
    std::future<int> outer;
    if (GetParam() == AlarmFrom::RefreshTimer) {
        s.skipped = std::this_thread::get_id();
        EXPECT_EQ(1, p2p_dev_search(&kNoResults));  // arms the timer; its own alarm is skipped
    } else {
        outer = std::async(std::launch::async, [] { return p2p_dev_search(&kNoResults); });
    }
    if (!eventually([&] { return s.done.load(); }) ||
        (outer.valid() && outer.wait_for(vs::test::kEventLimit) != std::future_status::ready)) {
        ADD_FAILURE() << "the search from the alarm and the refresh that raised it wait for each other";
        _exit(1);  // the threads are stuck for good
    }
    if (outer.valid()) {
        EXPECT_EQ(1, outer.get());
    }
    EXPECT_EQ(1, s.result.load());
    EXPECT_EQ(2, s.reported.load());
    ipc_dev_alarm_clear();
    linkv_control::set_list_failure(false);
    EXPECT_EQ(0, p2p_dev_refresh()) << "the layer refreshes again";
}

INSTANTIATE_TEST_SUITE_P(Threads, CloudListAlarm, ::testing::Values(AlarmFrom::RefreshTimer, AlarmFrom::OwnSearch),
                         [](const auto& test) {
                             return std::string(test.param == AlarmFrom::RefreshTimer ? "RefreshTimer" : "OwnSearch");
                         });

TEST(CloudSession, PlatformResultCodeIsReported) {
    for (int code : {LINKV_CODE_OK, 4012, 4027, 4037}) {
        linkv_control::reset();
        linkv_control::set_session_code(code);
        tP2pSessionRequest r = sessionRequest();
        EXPECT_EQ(code, p2p_dev_session_open(&r));
        LinkV_AuthInfo auth = linkv_control::last_auth();
        EXPECT_STREQ(kPassword, auth.password);
        EXPECT_STREQ(kAppSecret, auth.appSecret);
        EXPECT_STREQ("https://api.cloud.example.com", auth.host);
        EXPECT_EQ(0, p2p_dev_session_close());
    }
}

}  // namespace
