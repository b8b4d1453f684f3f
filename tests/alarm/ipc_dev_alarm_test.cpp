#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ipc_dev_alarm.h"
#include "log_catcher.h"

namespace {

struct Delivered {
    std::string id, ip;
    bool null_texts = false;
    int code = -100;
    void *user = nullptr;
};

std::vector<Delivered> g_delivered;

void record_alarm(const char *id, const char *ip, int code, void *user)
{
    Delivered d;
    d.null_texts = !id && !ip;
    d.id = id ? id : "";
    d.ip = ip ? ip : "";
    d.code = code;
    d.user = user;
    g_delivered.push_back(d);
}

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ipc_dev_alarm_clear();
        g_delivered.clear();
    }
    void TearDown() override { ipc_dev_alarm_clear(); }
};

struct ParseCase {
    const char *frame;
    int code;
};

TEST_F(AlarmTest, EveryTypeTextGivesItsCode)
{
    const ParseCase cases[] = {
        {"TYPE=KVT_PLAYING", 0},
        {"TYPE=KVT_STREAMERR", 1},
        {"TYPE=VIDEOLOSS", 2},
        {"TYPE=MOTIONDETECT;CHN=1;TIME=2024-01-01 10:00:00;", 4},
        {"TYPE=ALARMIN", 5},
        {"TYPE=VIDEOSHIELD", 6},
        {"TYPE=CABDIS", 7},
        {"TYPE=IPCONFLICT", 8},
        {"TYPE=DISKFULL", 9},
        {"TYPE=DISKERR", 10},
        {"TYPE=VGLINEDETECT", 11},
        {"TYPE=VGRECTDETECT", 12},
        {"TYPE=HUMANDETECT", 13},
        {"TYPE=FACEDEDETECT", 14},
        {"TYPE=PLATEDEDETECT", 15},
        {"TYPE=PLATEDETECT", 16},
        {"TYPE=EBIKEDETECT", 18},
        {"TYPE=THROWDETECT", 19},
        {"TYPE=CIGARETTEDETECT", 20},
        {"TYPE=PASSENGERDETECT", 21},
        {"TYPE=FALLDETECT", 22},
        {"TYPE=FACERECOGDETECT", 23},
        // The name may stand anywhere; the earlier table entry wins when two are named.
        {"CHN=2;TYPE=VIDEOLOSS", 2},
        {"TYPE=ALARMIN;TYPE=MOTIONDETECT", 4},
        {"TYPE=KVT_STREAMERR;DEV_ERR=3;STREAM_STATE=0;", 1},
    };
    for (const ParseCase &c : cases) {
        int code = -100;
        EXPECT_EQ(0, _alarm_parse_type(c.frame, &code)) << c.frame;
        EXPECT_EQ(c.code, code) << c.frame;
    }
}

TEST_F(AlarmTest, UnknownTypeIsRefusedAndLogged)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    ASSERT_TRUE(log.ok());
    const char *frames[] = {"TYPE=SMOKEDETECT", "", "type=motiondetect", "MOTIONDETECT"};
    for (const char *f : frames) {
        int code = 77;
        EXPECT_EQ(-1, _alarm_parse_type(f, &code)) << f;
        EXPECT_EQ(77, code) << "code written for " << f;
    }
    EXPECT_EQ(-1, _alarm_parse_type(nullptr, nullptr));
    EXPECT_TRUE(log.wait_contains("_alarm_parse_type error! frame:TYPE=SMOKEDETECT"));
}

TEST_F(AlarmTest, AlarmFramesReachTheCallbackStreamStatesDoNot)
{
    int user = 0;
    EXPECT_EQ(1, ipc_dev_alarm_register(record_alarm, &user));
    char streamErr[256];
    snprintf(streamErr, sizeof(streamErr), "TYPE=KVT_STREAMERR;DEV_ERR=%d;STREAM_STATE=%d;", 3, 0);
    const char *frames[] = {"TYPE=KVT_PLAYING", streamErr, "TYPE=SMOKEDETECT", "TYPE=MOTIONDETECT;X=1",
                            "TYPE=FACERECOGDETECT"};
    for (const char *f : frames) {
        EXPECT_EQ(1, ipc_dev_alarm_on_frame("CAM-1_NVRIPC_3", "192.168.1.20", f));
    }
    ASSERT_EQ(2u, g_delivered.size());
    EXPECT_EQ(4, g_delivered[0].code);
    EXPECT_EQ(23, g_delivered[1].code);
    for (const Delivered &d : g_delivered) {
        EXPECT_EQ("CAM-1_NVRIPC_3", d.id);
        EXPECT_EQ("192.168.1.20", d.ip);
        EXPECT_EQ(&user, d.user);
    }
}

TEST_F(AlarmTest, WithoutCallbackFramesAreNotDecoded)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    ASSERT_TRUE(log.ok());
    EXPECT_EQ(1, ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=NOSUCHTHING"));
    EXPECT_EQ(0, ipc_dev_alarm_raise(25));
    // A marker line proves the viewer was listening when the frame was handled.
    _alarm_parse_type("marker-after-frame", nullptr);
    ASSERT_TRUE(log.wait_contains("marker-after-frame"));
    EXPECT_FALSE(log.any_contains("TYPE=NOSUCHTHING"));
    EXPECT_TRUE(g_delivered.empty());
}

TEST_F(AlarmTest, SecondRegistrationKeepsTheFirst)
{
    int first = 0, second = 0;
    ipc_dev_alarm_register(record_alarm, &first);
    EXPECT_EQ(1, ipc_dev_alarm_register([](const char *, const char *, int, void *) { FAIL(); }, &second));
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_EQ(1u, g_delivered.size());
    EXPECT_EQ(&first, g_delivered[0].user);
    // After a clear a new registration takes effect.
    ipc_dev_alarm_clear();
    ipc_dev_alarm_register(record_alarm, &second);
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_EQ(2u, g_delivered.size());
    EXPECT_EQ(&second, g_delivered[1].user);
}

TEST_F(AlarmTest, RaisedCodeComesWithoutDeviceTexts)
{
    int user = 0;
    ipc_dev_alarm_register(record_alarm, &user);
    EXPECT_EQ(0, ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH));
    ASSERT_EQ(1u, g_delivered.size());
    EXPECT_TRUE(g_delivered[0].null_texts);
    EXPECT_EQ(25, g_delivered[0].code);
    EXPECT_EQ(&user, g_delivered[0].user);
}

// Session threads deliver while the application registers and clears: every call must see
// a callback together with its own user value, never one half of a cleared pair.
std::atomic<int> g_mismatch{0};
std::atomic<int> g_calls{0};
int g_userA = 0, g_userB = 0;
void callback_a(const char *, const char *, int, void *u)
{
    g_calls++;
    if (u != &g_userA)
        g_mismatch++;
}
void callback_b(const char *, const char *, int, void *u)
{
    g_calls++;
    if (u != &g_userB)
        g_mismatch++;
}

TEST_F(AlarmTest, ClearWhileDeliveringNeverSplitsThePair)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; i++) {
        senders.emplace_back([&] {
            while (!stop)
                ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT");
        });
    }
    for (int i = 0; i < 20000; i++) {
        ipc_dev_alarm_register((i & 1) ? callback_a : callback_b, (i & 1) ? &g_userA : &g_userB);
        ipc_dev_alarm_clear();
    }
    stop = true;
    for (auto &t : senders)
        t.join();
    EXPECT_EQ(0, g_mismatch.load());
}

// The application frees its user value once the clear has returned: a delivery that took the
// registration before the clear must be over by then.
std::atomic<bool> g_in_callback{false};
std::atomic<bool> g_release_callback{false};
void slow_callback(const char *, const char *, int, void *)
{
    g_in_callback = true;
    while (!g_release_callback)
        std::this_thread::yield();
}

TEST_F(AlarmTest, ClearReturnsOnlyAfterRunningDeliveries)
{
    g_in_callback = false;
    g_release_callback = false;
    ipc_dev_alarm_register(slow_callback, nullptr);
    std::thread session([] { ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT"); });
    while (!g_in_callback)
        std::this_thread::yield();
    std::atomic<bool> cleared{false};
    std::thread app([&] {
        ipc_dev_alarm_clear();
        cleared = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(cleared.load()) << "the clear returned while the callback still ran";
    g_release_callback = true;
    session.join();
    app.join();
    EXPECT_TRUE(cleared.load());
}

// A callback may clear the registration itself without waiting for its own delivery.
void clearing_callback(const char *, const char *, int code, void *)
{
    ipc_dev_alarm_clear();
    record_alarm(nullptr, nullptr, code, nullptr);
}

TEST_F(AlarmTest, CallbackMayClearItself)
{
    ipc_dev_alarm_register(clearing_callback, nullptr);
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    EXPECT_EQ(1u, g_delivered.size());
}

}  // namespace
