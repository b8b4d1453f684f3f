// One device session against the scripted RTSP server: failures become states and
// stream-error texts, sub-stream texts stay out of the alarm callback, refused opens and
// plays never leave the session "not yet".
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "fake_rtsp_server.h"
#include "ipc_dev_alarm.h"
#include "ipc_dev_fixture.h"
#include "ipc_dev_session.h"
#include "log_catcher.h"
#include "shmbuf_mng.h"
#include "vs_rtsp_client.h"
#include "vs_rtsp_clisession.h"
#include "vs_scheduler.h"

namespace vs::test {
namespace {

::testing::Environment* const kLayer = ::testing::AddGlobalTestEnvironment(new IpcDevEnvironment);

tIPCDev owner_record()
{
    tIPCDev dev{};
    dev.channel = -1;
    snprintf(dev.address, sizeof(dev.address), "127.0.0.1");
    snprintf(dev.key, sizeof(dev.key), "CAM-SESSION");
    return dev;
}

// A session of stream `stream` opened on the scripted server.
struct OpenSession {
    tIPCDev owner = owner_record();
    tIPCDevSession* s = nullptr;
    // url: the stream's address when not the server's own.
    OpenSession(vs_test::FakeRtspServer& server, int stream, const char* user = "", const char* password = "",
                const std::string& url = "")
    {
        s = ipc_dev_session_create(IPC_DEV_KIND_CAMERA, stream);
        s->owner = &owner;
        EXPECT_EQ(0, ipc_dev_session_open(s, url.empty() ? server.url("/stream1").c_str() : url.c_str(), user,
                                          password, 0));
    }
    ~OpenSession()
    {
        ipc_dev_session_close(s);
        ipc_dev_session_delete(s);
    }
};

TEST(IpcDevSession, RefusedOpenAndPlayGiveFailureStates)
{
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(srv, r);
    });
    OpenSession one(server, 0);
    ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(one.s) == IPC_DEV_STATE_CONNECTED; }));
    // A second open is refused by the RTSP session: the session drops it and tells why.
    EXPECT_EQ(-1, ipc_dev_session_open(one.s, server.url("/stream1").c_str(), "", "", 0));
    EXPECT_EQ(IPC_DEV_STATE_CONNECT_FAILED, ipc_dev_session_get_state(one.s));
    // Without an RTSP session a play is refused.
    EXPECT_EQ(-1, ipc_dev_session_play(one.s));
    EXPECT_EQ(IPC_DEV_STATE_OTHER, ipc_dev_session_get_state(one.s));
    char reply[16];
    EXPECT_EQ(-1, ipc_dev_session_do_vxpcmd(one.s, "version -act list", reply, sizeof(reply), 100));
    EXPECT_EQ(-1, ipc_dev_session_do_vxpcmd(nullptr, "x", reply, sizeof(reply), 100));
    EXPECT_EQ(-1, ipc_dev_session_open(nullptr, "rtsp://127.0.0.1/", "", "", 0));
    EXPECT_EQ(-1, ipc_dev_session_close(nullptr));
    EXPECT_EQ(-1, ipc_dev_session_delete(nullptr));
    EXPECT_EQ(nullptr, ipc_dev_session_get_shmbuf(nullptr, 0));
}

// The password is refused only at PLAY, once the rings exist: state 3 and exactly one
// stream-error text, with the RTSP session already stopped (state 0).
TEST(IpcDevSession, PasswordRefusedAtPlayWritesOneStreamErrorText)
{
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        if (r.method == "PLAY")
            srv.reply(r, 401, "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n");
        else
            vs_test::fake_camera_reply(srv, r);
    });
    OpenSession one(server, 0, "admin", "wrong");
    ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(one.s) == IPC_DEV_STATE_CONNECTED; }));
    shm_buf_t* ring = ipc_dev_session_get_shmbuf(one.s, 0);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(nullptr, ipc_dev_session_get_shmbuf(one.s, 1)) << "no audio in the description";
    ASSERT_EQ(0, ipc_dev_session_play(one.s));
    EXPECT_TRUE(eventually([&] { return ipc_dev_session_get_state(one.s) == IPC_DEV_STATE_AUTH_FAILED; }));
    std::vector<std::string> texts = ring_texts(ring);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("TYPE=KVT_STREAMERR;DEV_ERR=3;STREAM_STATE=0;", texts[0]);
}

// The open names the camera's user in the log, never the password it was given.
TEST(IpcDevSession, OpenKeepsThePasswordOutOfTheLog)
{
    LogCatcher log("ipc-dev-session-test");
    ASSERT_TRUE(log.ok());
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(srv, r);
    });
    {
        OpenSession one(server, 0, "installer", "Gr4nite-Door");
        ASSERT_TRUE(log.wait_contains("userName:installer"));
    }
    for (const std::string& line : log.lines())
        EXPECT_EQ(std::string::npos, line.find("Gr4nite-Door")) << line;
    EXPECT_EQ(1u, log.count_containing("userName:installer, password:******"));
}

// A password that an ONVIF device put into the stream's address stays out of the open's
// log line, and a command refused by the failed session is logged without its own.
TEST(IpcDevSession, PasswordsInTheAddressOrARefusedCommandStayOutOfTheLog)
{
    LogCatcher log("ipc-dev-session-test");
    ASSERT_TRUE(log.ok());
    vs_test::FakeRtspServer unused([](vs_test::FakeRtspServer&, const vs_test::RtspRequest&) {});
    // The client takes no account from an address: this one names a host it cannot reach.
    const std::string url = "rtsp://admin:Addr-pw@127.0.0.1:" + std::to_string(unused.port()) + "/stream1";
    OpenSession one(unused, 0, "admin", "Addr-pw", url);
    ASSERT_TRUE(log.wait_contains("url:rtsp://admin:******@127.0.0.1:"));
    ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(one.s) == IPC_DEV_STATE_CONNECT_FAILED; }));
    char reply[64];
    EXPECT_EQ(-1, ipc_dev_session_do_vxpcmd(one.s, "userpasswd -act set -password Early-pw", reply, sizeof(reply),
                                            100));
    EXPECT_TRUE(log.wait_contains("cann't run vxp = userpasswd -act set -password ****** cmd!"));
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(std::string::npos, line.find("Addr-pw")) << line;
        EXPECT_EQ(std::string::npos, line.find("Early-pw")) << line;
    }
}

// A secret in the query of a stream's address (some ONVIF devices name their streams so)
// goes to the server whole in every request, and into no log line: not the open's, not the
// RTSP client's address or track.
TEST(IpcDevSession, AQuerySecretOfTheAddressReachesTheServerButNoLogLine)
{
    LogCatcher log("ipc-dev-session-test");
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(srv, r);
    });
    {
        OpenSession one(server, 0, "admin", "", server.url("/stream1?token=Qu3ry-tk"));
        ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(one.s) == IPC_DEV_STATE_CONNECTED; }));
    }
    for (const char* method : {"DESCRIBE", "SETUP"}) {
        ASSERT_FALSE(server.requests(method).empty()) << method;
        EXPECT_NE(std::string::npos, server.requests(method)[0].uri.find("/stream1?token=Qu3ry-tk")) << method;
    }
    for (const char* shown : {"url:rtsp://127.0.0.1:", "path:/stream1?token=******", "track:rtsp://127.0.0.1:"})
        EXPECT_TRUE(log.wait_contains(shown)) << shown;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(std::string::npos, line.find("Qu3ry-tk")) << line;
        if (line.find("] track:") != std::string::npos || line.find("url:rtsp") != std::string::npos) {
            EXPECT_NE(std::string::npos, line.find("/stream1?token=******")) << line;
        }
    }
}

std::atomic<int> g_alarms{0};
void count_alarm(const char*, const char*, int, void*) { g_alarms++; }

TEST(IpcDevSession, SubStreamTextGoesToItsRingOnly)
{
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(srv, r);
    });
    OpenSession sub(server, 1);
    ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(sub.s) == IPC_DEV_STATE_CONNECTED; }));
    shm_buf_t* ring = ipc_dev_session_get_shmbuf(sub.s, 0);
    ASSERT_NE(nullptr, ring);
    ipc_dev_alarm_register(count_alarm, nullptr);
    // Without a terminating zero: the session must not read past the frame.
    server.send(vs_test::fake_interleaved(99, "TYPE=MOTIONDETECT"));
    EXPECT_TRUE(eventually([&] { return ring_texts(ring).size() == 1; }));
    // Alarms come in order on the alarm thread: one raised now comes after any of the text's.
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    EXPECT_TRUE(eventually([&] { return g_alarms.load() > 0; }));
    ipc_dev_alarm_clear();
    EXPECT_EQ("TYPE=MOTIONDETECT", ring_texts(ring)[0]);
    EXPECT_EQ(1, g_alarms.load()) << "the sub stream's text reached the alarm callback";
}

// A close asked for on the session's own RTSP thread (a callback there logs its camera out)
// while a command on another thread waits for the answer, which only that thread can read:
// the close returns at once, the command gives up long before its time-out, and the RTSP
// session is closed and the record freed once the command is done (the sanitizer builds
// watch the free).
TEST(IpcDevSession, CloseOnItsOwnThreadLeavesTheRtspCloseToAWaitingCommand)
{
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        if (r.method != "CMD")  // a command is never answered
            vs_test::fake_camera_reply(srv, r);
    });
    tIPCDev owner = owner_record();
    tIPCDevSession* s = ipc_dev_session_create(IPC_DEV_KIND_CAMERA, 0);
    s->owner = &owner;
    ASSERT_EQ(0, ipc_dev_session_open(s, server.url("/stream1").c_str(), "", "", 0));
    ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(s) == IPC_DEV_STATE_CONNECTED; }));
    vs_scheduler_t* thread = s->rtsp_sess->scheduler;
    constexpr int kFarBeyondTheTest = 10 * kEventLimitMs;
    auto command = std::async(std::launch::async, [s] {
        char reply[64];
        return ipc_dev_session_do_vxpcmd(s, "version -act list", reply, sizeof(reply), kFarBeyondTheTest);
    });
    ASSERT_TRUE(eventually([&] { return server.count("CMD") == 1; }));
    struct Close {
        tIPCDevSession* s;
        std::atomic<int> result{1};
    } close{s};
    auto closing = std::async(std::launch::async, [&] {
        vs_run_function(thread, [](void* c) { static_cast<Close*>(c)->result = ipc_dev_session_close(static_cast<Close*>(c)->s); }, &close, 1);
    });
    if (closing.wait_for(kEventLimit) != std::future_status::ready ||
        command.wait_for(kEventLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the close on the session's thread and the command wait for each other";
        _exit(1);  // both threads are stuck for good
    }
    EXPECT_EQ(0, close.result.load());
    EXPECT_EQ(-1, command.get());
    EXPECT_EQ(nullptr, ipc_dev_session_get_shmbuf(s, 0)) << "the rings were not given back";
    EXPECT_EQ(0, ipc_dev_session_delete(s));
}

// The AV-data time-out of a login reaches its RTSP sessions: a camera that answers PLAY and
// then sends nothing ends in the time-out state.
TEST(IpcDevLoginEx, SilentStreamEndsInTimeOut)
{
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(srv, r);
    });
    tDevLoginParam p = camera_login("CAM-SILENT", server.port());
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login_ex(&p, &dev, 300));
    ASSERT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    ASSERT_EQ(0, ipc_dev_start_stream(dev, 0));
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_TIMEOUT));
    ipc_dev_close_stream(dev, 0);
    ipc_dev_logout(dev);
}

// Without the RTSP library no session can be made (no other session may be alive then): the login fails with a failure state
// instead of "not yet", and a stream start that cannot play gives its link back.
TEST(IpcDevLayerNoLibrary, FailedOpenShowsAFailureStateAndFailedStartGivesItsLinkBack)
{
    rtsp_client_lib_uninit();
    tDevLoginParam p = camera_login("CAM-NOLIB", 554);
    tIPCDev* dev = nullptr;
    EXPECT_EQ(-1, ipc_dev_login(&p, &dev));
    ASSERT_NE(nullptr, dev) << "the record is handed out for the logout";
    EXPECT_EQ(IPC_DEV_STATE_OTHER, ipc_dev_get_state(dev, 0));
    EXPECT_EQ(-1, ipc_dev_start_stream(dev, 0));
    EXPECT_EQ(1, dev->linkCount);
    EXPECT_EQ(0, ipc_dev_logout(dev));
    ASSERT_EQ(0, rtsp_client_lib_init(IPC_DEV_RTSP_THREADS));
}

// Alarm handlers may call the layer while another call of the layer waits for the one RTSP
// thread: a layer call that held a lock the handler needs across that wait, while the handler
// held up the thread, would never end.
std::atomic<bool> g_handler_in{false};

class IpcDevLayerOneThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_handler_in = false;
        rtsp_client_lib_uninit();
    }
    void TearDown() override
    {
        rtsp_client_lib_uninit();
        ASSERT_EQ(0, rtsp_client_lib_init(IPC_DEV_RTSP_THREADS));
    }
    // A record logged in while the library is down: its sessions have no RTSP sessions, so
    // dropping them waits for no thread. Then the library comes back with one thread.
    static tIPCDev* record_without_rtsp(const tDevLoginParam& p)
    {
        tIPCDev* dev = nullptr;
        ipc_dev_login(&p, &dev);
        EXPECT_EQ(0, rtsp_client_lib_init(1));
        return dev;
    }
    // Runs action while handler, called for an alarm text, runs on the one RTSP thread.
    static void while_handler_runs(tAlarmCallback handler, const std::function<void()>& action)
    {
        vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) {
            vs_test::fake_camera_reply(srv, r);
        });
        OpenSession alarming(server, 0);
        ASSERT_TRUE(eventually([&] { return ipc_dev_session_get_state(alarming.s) == IPC_DEV_STATE_CONNECTED; }));
        ipc_dev_alarm_register(handler, nullptr);
        server.send(vs_test::fake_interleaved(99, "TYPE=MOTIONDETECT"));
        ASSERT_TRUE(eventually([] { return g_handler_in.load(); }));
        auto done = std::async(std::launch::async, action);
        if (done.wait_for(kEventLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the layer call and the alarm handler wait for each other";
            _exit(1);  // both threads are stuck for good
        }
        ipc_dev_alarm_clear();
    }
};

// Calls call every 10 ms for half a second: long enough for the layer call to start waiting
// for the handler's thread.
void keep_calling(const std::function<void()>& call)
{
    g_handler_in = true;
    for (int i = 0; i < 50; i++) {
        call();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::atomic<tIPCDev*> g_queried{nullptr};
void state_asking_alarm(const char*, const char*, int, void*)
{
    keep_calling([] { ipc_dev_get_state(g_queried, 0); });
}

// A reconnect opens its new sessions without holding the record's lock.
TEST_F(IpcDevLayerOneThread, ReconnectLetsAlarmHandlersReadTheCamera)
{
    tDevLoginParam p = camera_login("CAM-QUERIED", 554);
    tIPCDev* queried = record_without_rtsp(p);
    ASSERT_NE(nullptr, queried);
    g_queried = queried;
    while_handler_runs(state_asking_alarm, [&] { ipc_dev_stream_reconnect(queried, &p); });
    ipc_dev_logout(queried);
}

// A handler may log in to a camera already logged in and out again (a pop-up preview) while
// a login of another camera opens its sessions without holding the layer's lock.
tDevLoginParam g_held_login{};
void logging_in_alarm(const char*, const char*, int, void*)
{
    keep_calling([] {
        tIPCDev* dev = nullptr;
        ipc_dev_login(&g_held_login, &dev);
        if (dev)
            ipc_dev_logout(dev);
    });
}

TEST_F(IpcDevLayerOneThread, LoginLetsAlarmHandlersLogInAndOut)
{
    g_held_login = camera_login("CAM-HELD", 554);
    tIPCDev* held = record_without_rtsp(g_held_login);
    ASSERT_NE(nullptr, held);
    tDevLoginParam p = camera_login("CAM-NEW", 554);
    tIPCDev* fresh = nullptr;
    while_handler_runs(logging_in_alarm, [&] { ipc_dev_login(&p, &fresh); });
    ipc_dev_logout(fresh);
    EXPECT_EQ(1, held->linkCount);
    ipc_dev_logout(held);
}

}  // namespace
}  // namespace vs::test
