// The library's own rules: initialisation, placement on the thread pool, the
// refusals of the flat calls and the values a fresh session hands out.
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "client_probe.h"
#include "descriptor_limit.h"
#include "fake_rtsp_server.h"
#include "thread_names.h"

using namespace vs_test;

namespace {

// Runs a function on the session's own scheduler thread, where pthread_self() is the pool thread.
// Asked directly from here it would give the name of the test's thread.
std::string thread_name_of(VRTSPCliSession *s)
{
    struct Ask {
        char name[32] = {};
    } ask;
    // The lambda captures nothing, so it converts to a plain function pointer and gets its target
    // through the void pointer. ask lives on this stack and is read right after, so this relies on
    // the call returning only once the function has run.
    vs_run_function(
        s->scheduler, [](void *u) { pthread_getname_np(pthread_self(), static_cast<Ask *>(u)->name, 32); }, &ask, 1);
    return ask.name;
}

TEST(RtspClientLib, InitRefusesBadCountsAndASecondInit)
{
    // Refused counts must leave the library uninitialised, or the init with 40 below would itself
    // be refused as a second one.
    EXPECT_EQ(-1, rtsp_client_lib_init(0));
    EXPECT_EQ(-1, rtsp_client_lib_init(-3));
    ASSERT_EQ(0, rtsp_client_lib_init(40));
    EXPECT_EQ(-1, rtsp_client_lib_init(16));
    ClientProbe probe;
    std::vector<VRTSPCliSession *> sessions;
    // One session more than the 16 threads, so the last one has to share.
    for (int i = 0; i < 17; i++)
        sessions.push_back(rtsp_client_create_session(ClientProbe::frame_cb, ClientProbe::except_cb, &probe));
    std::set<vs_scheduler_t *> threads;
    // The set drops duplicates, so 16 entries from the first 16 sessions mean that no two of them
    // share a thread.
    for (int i = 0; i < 16; i++)
        threads.insert(sessions[(size_t)i]->scheduler);
    EXPECT_EQ(16u, threads.size());  // 40 was cut to 16
    // Sessions go round the threads in turn: 16 % 16 = 0 puts the seventeenth back on the first
    // thread, hence the name ending in 00 below.
    EXPECT_EQ(sessions[0]->scheduler, sessions[16]->scheduler);
    EXPECT_EQ("rtspclient00", thread_name_of(sessions[16]));
    EXPECT_EQ("rtspclient15", thread_name_of(sessions[15]));
    for (VRTSPCliSession *s : sessions)
        EXPECT_EQ(0, rtsp_client_close_session(s));
    EXPECT_EQ(0, rtsp_client_lib_uninit());
    // Usable again after a stop.
    ASSERT_EQ(0, rtsp_client_lib_init(2));
    VRTSPCliSession *again = rtsp_client_create_session(ClientProbe::frame_cb, ClientProbe::except_cb, &probe);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, rtsp_client_close_session(again));
    EXPECT_EQ(0, rtsp_client_lib_uninit());
}

// The library's session threads now running, by their names.
int session_threads() { return threads_named("rtspclient"); }

// Without room for all its threads the library does not start: the threads it did start
// are stopped again, and it starts once there is room.
TEST(RtspClientLib, InitWithoutRoomForItsThreadsFailsAndLeavesNoThread)
{
    // With 0 the very first thread fails; with 8 the init fails midway and has running threads to
    // take back.
    for (int spare : {0, 8}) {  // no thread at all, and some but not all of them
        {
            // The inner block ends the limit's life before the threads are counted and before the
            // final init, which needs the room again.
            vs::test::DescriptorLimit tight(spare);
            ASSERT_TRUE(tight.ok());
            EXPECT_EQ(-1, rtsp_client_lib_init(16)) << spare;
        }
        // Checked without waiting: a failed init must have stopped its threads by the time it
        // returns.
        EXPECT_EQ(0, session_threads()) << spare;
        ClientProbe probe;
        // A failed init counts as none, so no session can be made.
        EXPECT_EQ(nullptr, rtsp_client_create_session(ClientProbe::frame_cb, ClientProbe::except_cb, &probe));
    }
    ASSERT_EQ(0, rtsp_client_lib_init(16));
    // Each thread names itself once it runs.
    EXPECT_TRUE(wait_until([] { return session_threads() == 16; }));
    EXPECT_EQ(0, rtsp_client_lib_uninit());
    // Again no wait: uninit returns only after the threads are gone, unlike the start above, where
    // names appear with a delay.
    EXPECT_EQ(0, session_threads());
}

// Needs the library stopped, so each earlier test in this process has to pair its init with an
// uninit.
TEST(RtspClientLib, NoSessionBeforeInit)
{
    ClientProbe probe;
    EXPECT_EQ(nullptr, rtsp_client_create_session(ClientProbe::frame_cb, ClientProbe::except_cb, &probe));
}

TEST(RtspClientLib, NullHandlesGiveNullResults)
{
    int v = 7;
    EXPECT_EQ(-1, rtsp_client_open_session(nullptr, "rtsp://127.0.0.1/", nullptr, nullptr, 1));
    EXPECT_EQ(-1, rtsp_client_play_session(nullptr, 0, 0));
    EXPECT_EQ(-1, rtsp_client_pause_session(nullptr));
    EXPECT_EQ(-1, rtsp_client_close_session(nullptr));
    EXPECT_EQ(-1, rtsp_client_set_avdata_timeout(nullptr, 100));
    EXPECT_EQ(nullptr, rtsp_client_do_vxpcmd(nullptr, "x", nullptr, nullptr, 0));
    // These getters have no failure value: a null handle reads as a closed session without error,
    // at the same 30 fps a fresh session reports.
    EXPECT_EQ(RTSP_CLIENT_STATE_CLOSED, rtsp_client_get_state(nullptr));
    EXPECT_EQ(RTSP_CLIENT_ERR_NONE, rtsp_client_get_last_error(nullptr));
    EXPECT_EQ(-1, rtsp_client_get_video_info(nullptr, &v, &v, &v, &v, &v));
    EXPECT_EQ(30, rtsp_client_get_real_fps(nullptr));
}

TEST_F(RtspClientTest, FreshSessionRefusesWhatNeedsAnOpenOne)
{
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(RTSP_CLIENT_STATE_CREATED, rtsp_client_get_state(s));
    EXPECT_EQ(nullptr, rtsp_client_do_vxpcmd(s, "GET", nullptr, nullptr, 1000));
    EXPECT_EQ(-1, rtsp_client_open_session(s, nullptr, nullptr, nullptr, 1));
    // A timeout of 0 is refused and must leave the default in place, which the next check reads
    // from the session.
    EXPECT_EQ(-1, rtsp_client_set_avdata_timeout(s, 0));
    EXPECT_EQ(VS_RTSPC_AVDATA_TIMEOUT_MS, s->avdata_timeout.load());
    EXPECT_EQ(30, rtsp_client_get_real_fps(s));
    uint8_t vps[256], sps[256], pps[256];
    int vl = -1, sl = -1, pl = -1;
    // One missing length pointer refuses the whole call, although the other five are valid.
    EXPECT_EQ(-1, rtsp_client_get_vpsspspps(s, vps, nullptr, sps, &sl, pps, &pl));
    // Before any stream each set is a bare start code, 00 00 00 01, and not empty: a length above
    // zero does not prove that a parameter set has arrived.
    ASSERT_EQ(0, rtsp_client_get_vpsspspps(s, vps, &vl, sps, &sl, pps, &pl));
    const uint8_t start[4] = {0, 0, 0, 1};
    for (auto [area, len] : {std::pair{vps, vl}, {sps, sl}, {pps, pl}}) {
        EXPECT_EQ(4, len);
        EXPECT_EQ(0, memcmp(area, start, 4));
    }
    EXPECT_EQ(0, rtsp_client_close_session(s));
    EXPECT_EQ(-1, rtsp_client_close_session(s));  // no longer in the list
}

TEST_F(RtspClientTest, OpenOnlyOnceAndRequestsOfUnknownKindRefused)
{
    FakeRtspServer server([](FakeRtspServer &srv, const RtspRequest &req) { fake_camera_reply(srv, req); });
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url().c_str(), nullptr, nullptr, 1));
    // Refused straight away, whether or not the first open has finished connecting.
    EXPECT_EQ(-1, rtsp_client_open_session(s, server.url().c_str(), nullptr, nullptr, 1));
    EXPECT_EQ(nullptr, rtsp_client_do_parameter(s, "a", 2, TransProbe::cb, nullptr, 1000));
    EXPECT_EQ(nullptr, rtsp_client_do_parameter(s, "a", -1, TransProbe::cb, nullptr, 1000));
    // The refused calls must not disturb the first open, which still gets to READY.
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    close_and_check(s, probe);
}

}  // namespace
