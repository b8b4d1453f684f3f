// Configuration by id inside the camera's main RTSP session, against the fake camera's RTSP
// face and its settings store; alarm texts from the same session.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config_manage.h"
#include "held_answers.h"
#include "held_point.h"
#include "ipc_dev_alarm.h"
#include "ipc_dev_config.h"
#include "ipc_dev_fixture.h"
#include "ipc_dev_session.h"
#include "log_catcher.h"
#include "one_shot_gate.h"
#include "rtsp_face.h"
#include "settings_store.h"
#include "talk_face.h"
#include "thread_names.h"
#include "unbuildable_writes.h"

namespace vs::test {
namespace {

::testing::Environment* const kLayer = ::testing::AddGlobalTestEnvironment(new IpcDevEnvironment);

class IpcDevConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_ = std::make_shared<SettingsStore>();
        held_ = std::make_shared<HeldAnswers>(store_);
        face_ = std::make_unique<CameraRtspFace>(held_);
        tDevLoginParam p = camera_login("CAM-VXP", face_->port());
        ASSERT_EQ(0, ipc_dev_login(&p, &dev_));
        ASSERT_TRUE(state_becomes(dev_, 0, IPC_DEV_STATE_CONNECTED));
    }
    void TearDown() override
    {
        if (dev_)
            ipc_dev_logout(dev_);
        face_.reset();
    }

    std::shared_ptr<SettingsStore> store_;
    std::shared_ptr<HeldAnswers> held_;  // answers as the store, or held when told
    std::unique_ptr<CameraRtspFace> face_;
    tIPCDev* dev_ = nullptr;
};

// The layer's and its sessions' test hooks, set for one scope.
class TestHooks {
public:
    explicit TestHooks(const ipc_dev_test_hooks* layer, const ipc_dev_session_test_hooks* sessions = nullptr)
    {
        ipc_dev_set_test_hooks(layer);
        ipc_dev_session_set_test_hooks(sessions);
    }
    ~TestHooks()
    {
        ipc_dev_set_test_hooks(nullptr);
        ipc_dev_session_set_test_hooks(nullptr);
    }
    TestHooks(const TestHooks&) = delete;
    TestHooks& operator=(const TestHooks&) = delete;
};

TEST_F(IpcDevConfig, GetReadsTheCamerasSettings)
{
    store_->setSeparatorTail(" ");  // "ntpen=1; ntphost=...; ntpport=123; ..."
    store_->setValue("ntpcfg", "ntphost", "time.example.org");
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp));
    EXPECT_STREQ("time.example.org", ntp.ntphost);
    EXPECT_EQ(123, ntp.ntpport);
    ASSERT_FALSE(face_->commands().empty());
    EXPECT_EQ("ntpcfg -act list", face_->commands().back());
}

// The RTSP face and the UDP face answer from one store: what one writes the other reads.
TEST_F(IpcDevConfig, SetOverRtspIsSeenOverUdpAndTheOtherWayRound)
{
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp));
    ntp.ntpport = 1123;
    ASSERT_EQ(0, ipc_dev_config_set(dev_, IPC_CONF_SET_NTP, &ntp));
    tNtpCfg viaUdp{};
    viaUdp.cfgSize = sizeof(viaUdp);
    ASSERT_EQ(VXP_CFG_OK, config_manage_get_config(IPC_CONF_GET_NTP, &viaUdp, responder_transport, store_.get()));
    EXPECT_EQ(1123, viaUdp.ntpport);

    viaUdp.interval = 15;
    ASSERT_EQ(VXP_CFG_OK, config_manage_set_config(IPC_CONF_SET_NTP, &viaUdp, responder_transport, store_.get()));
    tNtpCfg again{};
    again.cfgSize = sizeof(again);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &again));
    EXPECT_EQ(15, again.interval);
}

TEST_F(IpcDevConfig, RefusedSetStillCountsAsAnswered)
{
    store_->refuse("ntpcfg");
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ntp.ntpen = 1;
    snprintf(ntp.ntphost, sizeof(ntp.ntphost), "x.example.org");
    ntp.ntpport = 9;
    ntp.interval = 9;
    EXPECT_EQ(0, ipc_dev_config_set(dev_, IPC_CONF_SET_NTP, &ntp));
    // A refused read returns 0 too and leaves the record alone.
    tNtpCfg before = ntp;
    EXPECT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp));
    EXPECT_EQ(0, memcmp(&before, &ntp, sizeof(ntp)));
}

TEST_F(IpcDevConfig, IdWithoutCommandSendsEmptyText)
{
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ntp.ntpport = 77;
    EXPECT_EQ(0, ipc_dev_config_get(dev_, 999, &ntp)) << "the settings store answers an empty command";
    EXPECT_EQ(77, ntp.ntpport);
    ASSERT_FALSE(face_->commands().empty());
    EXPECT_EQ("", face_->commands().back());
}

// A write whose command cannot be built fails and sends nothing: an empty command would be
// answered, and the answer would read as success.
TEST_F(IpcDevConfig, UnbuildableWriteFailsAndSendsNothing)
{
    for (const auto& w : cfgtest::unbuildableWrites()) {
        EXPECT_EQ(-1, ipc_dev_config_set(dev_, w.id, w.record.data())) << w.label;
    }
    EXPECT_TRUE(face_->commands().empty());
    EXPECT_EQ(0u, store_->commandCount());
}

TEST_F(IpcDevConfig, UnansweredCommandTimesOutAsFailure)
{
    face_->answer_commands(false);
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ntp.ntpport = 77;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp));
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(77, ntp.ntpport);
    // 32 steps of 50 ms: about 1600 ms, never much less; bounded, never a hang.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    char reply[64];
    EXPECT_EQ(-1, ipc_dev_do_vxpcmd(dev_, "ntpcfg -act list", reply, sizeof(reply), 200));
    EXPECT_STREQ("", reply);
    // The session still serves commands once the camera answers again (as soon as the RTSP
    // session has dropped the withdrawn request it was still waiting on).
    face_->answer_commands(true);
    EXPECT_TRUE(eventually([&] { return ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp) == 0; }));
    EXPECT_EQ(123, ntp.ntpport);
}

TEST_F(IpcDevConfig, LongReplyIsCutToTheCallersBuffer)
{
    store_->setOverlong("ntpcfg", "ntphost", 6000);
    char small[32];
    memset(small, 'Z', sizeof(small));
    ASSERT_EQ(0, ipc_dev_do_vxpcmd(dev_, "ntpcfg -act list", small, sizeof(small), 1600));
    EXPECT_EQ(31u, strlen(small));
    EXPECT_EQ(0, strncmp(small, "[Success]", 9));
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    EXPECT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp)) << "a 4096-byte reply buffer, cut";
}

TEST_F(IpcDevConfig, ForeignRecordAndBadArgumentsSendNothing)
{
    LogCatcher log("ipc-dev-config-test");
    ASSERT_TRUE(log.ok());
    tNtpCfg ntp{};
    EXPECT_EQ(-1, ipc_dev_config_get(nullptr, IPC_CONF_GET_NTP, &ntp));
    EXPECT_EQ(-1, ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, nullptr));
    EXPECT_EQ(-1, ipc_dev_config_set(dev_, IPC_CONF_SET_NTP, nullptr));
    tIPCDev foreign{};
    foreign.channel = 129;
    EXPECT_EQ(-1, ipc_dev_config_get(&foreign, IPC_CONF_GET_NTP, &ntp));
    EXPECT_EQ(-1, ipc_dev_config_set(&foreign, IPC_CONF_SET_NTP, &ntp));
    EXPECT_TRUE(log.wait_contains("config chn:129 err, maybe pDev has been free."));
    EXPECT_TRUE(log.any_contains("ipc_dev_config_get data error!"));
    EXPECT_TRUE(face_->commands().empty());
}

// Passwords written, listed back and sent as raw text over the camera's session reach the
// camera and the caller whole; no log line of the exchanges shows one: not the command
// sent, not the reply, not the record read from it, not a refused write, not a listing
// logged whole because it lacks a key.
TEST_F(IpcDevConfig, SecretsTravelWholeButNoLogLineShowsThem)
{
    LogCatcher log("ipc-dev-config-test");
    ASSERT_TRUE(log.ok());
    const char* const kSecrets[] = {"Acc0unt pw", "secret123", "mailpw", "s3cr3t", "Refused-pw", "Raw-gb-pw"};
    tUserCfg user{};
    user.cfgSize = sizeof(user);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_USER, &user));
    snprintf(user.passwd, sizeof(user.passwd), "%s", "Acc0unt pw");
    ASSERT_EQ(0, ipc_dev_config_set(dev_, IPC_CONF_SET_USER, &user));
    EXPECT_EQ("Acc0unt pw", store_->value("userpasswd", "passwd"));

    store_->dropKey("wificfg", "ssid");
    tWifiCfg wifi{};
    wifi.cfgSize = sizeof(wifi);
    ipc_dev_config_get(dev_, IPC_CONF_GET_WIFI, &wifi);
    EXPECT_STREQ("secret123", wifi.weppasswd);
    tEmailCfg mail{};
    mail.cfgSize = sizeof(mail);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_EMAIL, &mail));
    EXPECT_STREQ("mailpw", mail.smtppasswd);
    tAliConfCfg ali{};
    ali.cfgSize = sizeof(ali);
    ASSERT_EQ(0, ipc_dev_config_get(dev_, IPC_CONF_GET_ALICONF, &ali));
    EXPECT_STREQ("s3cr3t", ali.device_secret);

    store_->refuse("emailcfg");
    snprintf(mail.smtppasswd, sizeof(mail.smtppasswd), "%s", "Refused-pw");
    EXPECT_EQ(0, ipc_dev_config_set(dev_, IPC_CONF_SET_EMAIL, &mail));
    EXPECT_NE(std::string::npos, face_->commands().back().find("-smtppasswd 'Refused-pw'"));
    EXPECT_EQ(VXP_CFG_ERR_REFUSED,
              config_manage_set_config(IPC_CONF_SET_EMAIL, &mail, responder_transport, store_.get()));

    char reply[1024];
    ASSERT_EQ(0, ipc_dev_do_vxpcmd(dev_, "guobiaocfg -act set -password Raw-gb-pw", reply, sizeof(reply), 2000));
    ASSERT_EQ(0, ipc_dev_do_vxpcmd(dev_, "guobiaocfg -act list", reply, sizeof(reply), 2000));
    EXPECT_NE(nullptr, strstr(reply, ";password=Raw-gb-pw;")) << reply;

    for (const char* shown : {"set cmd:userpasswd -act set -user 'admin' -passwd '******'",
                              "vxpcmdsend:userpasswd -act set -user 'admin' -passwd '******'", "not have key:;ssid=",
                              "weppasswd=******;", "smtppasswd=******;", "device_secret=******;",
                              "set refused: emailcfg -act set", "-smtppasswd '******' -> [Error]",
                              "vxpcmdsend:guobiaocfg -act set -password ******", "vxpresult:[Success]",
                              "message body:[Success]", ";username=gbuser;password=******;"})
        EXPECT_TRUE(log.wait_contains(shown)) << shown;
    for (const std::string& line : log.lines()) {
        for (const char* secret : kSecrets)
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
}

// Commands, ring and state readers keep running while the sessions are replaced: none of
// them may touch a session being deleted (the sanitizer builds watch this).
TEST_F(IpcDevConfig, ReconnectWhileCommandsRun)
{
    std::atomic<bool> stop{false};
    // Each racing call gives one of its documented results: a read that succeeds carries
    // the camera's values, a refused one -1, a state one of the session states.
    std::atomic<int> wrongReads{0}, wrongStates{0}, reads{0};
    std::vector<std::thread> users;
    for (int i = 0; i < 3; i++) {
        users.emplace_back([&] {
            while (!stop) {
                tNtpCfg ntp{};
                ntp.cfgSize = sizeof(ntp);
                const int got = ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp);
                if (got == 0 && (ntp.ntpport != 123 || std::strcmp(ntp.ntphost, "pool.ntp.org") != 0))
                    wrongReads++;
                else if (got != 0 && got != -1)
                    wrongReads++;
                reads++;
                ipc_dev_get_shmbuf(dev_, 0, 0);
                const int state = ipc_dev_get_state(dev_, 1);
                if (state < IPC_DEV_STATE_CONNECTED || state > IPC_DEV_STATE_TIMEOUT)
                    wrongStates++;
            }
        });
    }
    tDevLoginParam p = camera_login("CAM-VXP", face_->port());
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(0, ipc_dev_stream_reconnect(dev_, &p)) << "reconnect " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop = true;
    for (auto& t : users)
        t.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(0, wrongReads.load());
    EXPECT_EQ(0, wrongStates.load());
    EXPECT_EQ(1, dev_->linkCount);
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    EXPECT_TRUE(eventually([&] { return ipc_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp) == 0; }));
}

// What takes a command's session away on another thread: a reconnect replaces it, the
// record's last logout frees it. The logout comes last in a table: the record is gone then.
struct SessionEnd {
    const char* name;
    bool logout;  // else a reconnect
};
const SessionEnd kSessionEnds[] = {{"reconnect", false}, {"logout", true}};

int end_sessions(const SessionEnd& end, tIPCDev* dev, const tDevLoginParam& login)
{
    return end.logout ? ipc_dev_logout(dev) : ipc_dev_stream_reconnect(dev, &login);
}

// A command waiting for its camera's answer keeps its session: a reconnect or a logout on
// another thread closes that session only once the command has its answer, and the command
// reads nothing freed meanwhile (the address sanitizer watches).
TEST_F(IpcDevConfig, ACommandWaitingForItsAnswerKeepsItsSessionThroughItsEnd)
{
    int held = 0;
    for (const SessionEnd& end : kSessionEnds) {
        SCOPED_TRACE(end.name);
        ASSERT_TRUE(state_becomes(dev_, 0, IPC_DEV_STATE_CONNECTED));
        held_->hold();
        std::atomic<int> result{1};
        char reply[256] = "";
        std::thread command([&] { result = ipc_dev_do_vxpcmd(dev_, "ntpcfg -act list", reply, sizeof reply, kEventLimitMs); });
        ASSERT_TRUE(held_->wait_held(++held)) << "the camera never got the command";
        std::atomic<pid_t> ender{0};
        std::atomic<bool> ended{false};
        tDevLoginParam p = camera_login("CAM-VXP", face_->port());
        std::thread ending([&] {
            ender = gettid();
            end_sessions(end, dev_, p);
            ended = true;
        });
        // The answer is let go once the end has returned or waits.
        EXPECT_TRUE(eventually([&] { return ended || (ender != 0 && thread_asleep(ender)); }))
            << "the " << end.name << " neither returned nor waited";
        const bool endedBeforeTheAnswer = ended;
        held_->release();
        command.join();
        ending.join();
        if (end.logout)
            dev_ = nullptr;
        EXPECT_FALSE(endedBeforeTheAnswer) << "the " << end.name << " returned while a command waited on its session";
        EXPECT_EQ(0, result.load()) << "the command did not get its answer";
        EXPECT_EQ(0, strncmp(reply, "[Success]", 9)) << reply;
        EXPECT_FALSE(held_->held_too_long()) << "the answer was held until the event limit";
    }
}

// A command takes its own use of the main session while it still holds the record's session
// lock: a reconnect or a logout that takes the session away between the lock's release and
// the command's start waits for the command before it closes and frees the session. The
// command then finds its session closing and is refused, sending nothing; a command without
// that use would run in a freed session (the sanitizer trees see it).
OneShotGate* g_endReturnedOrWaits = nullptr;

void holding_the_command(tIPCDev*) { HeldPoint::hold(); }

void noting_the_close_waits(tIPCDevSession*) { g_endReturnedOrWaits->open(); }

TEST_F(IpcDevConfig, ACommandKeepsItsSessionFromBeforeItLetsTheSessionLockGo)
{
    static const ipc_dev_test_hooks layerHooks{nullptr, nullptr, nullptr, holding_the_command};
    static const ipc_dev_session_test_hooks sessionHooks{noting_the_close_waits};
    for (const SessionEnd& end : kSessionEnds) {
        SCOPED_TRACE(end.name);
        ASSERT_TRUE(state_becomes(dev_, 0, IPC_DEV_STATE_CONNECTED));
        const size_t sent = face_->commands().size();
        HeldPoint command;
        OneShotGate endReturnedOrWaits;
        g_endReturnedOrWaits = &endReturnedOrWaits;
        int result = 1, endResult = 1;
        char reply[256] = "unset";
        std::atomic<bool> endReturned{false};
        {
            TestHooks set(&layerHooks, &sessionHooks);
            std::thread commanding(
                [&] { result = ipc_dev_do_vxpcmd(dev_, "ntpcfg -act list", reply, sizeof reply, kEventLimitMs); });
            EXPECT_TRUE(command.wait_arrived()) << "the command never let the session lock go";
            tDevLoginParam p = camera_login("CAM-VXP", face_->port());
            std::thread ending([&] {
                endResult = end_sessions(end, dev_, p);
                endReturned = true;
                endReturnedOrWaits.open();
            });
            EXPECT_TRUE(endReturnedOrWaits.wait()) << "the " << end.name << " neither returned nor waited";
            const bool endedWhileHeld = endReturned.load();
            command.let_go();
            commanding.join();
            ending.join();
            EXPECT_FALSE(endedWhileHeld) << "the " << end.name << " freed the session a command was about to use";
        }
        g_endReturnedOrWaits = nullptr;
        if (end.logout)
            dev_ = nullptr;
        EXPECT_EQ(0, endResult);
        EXPECT_EQ(-1, result) << "the command ran in a session its end had closed";
        EXPECT_STREQ("", reply);
        EXPECT_EQ(sent, face_->commands().size()) << "the refused command reached the camera";
        if (!end.logout) {
            ASSERT_TRUE(state_becomes(dev_, 0, IPC_DEV_STATE_CONNECTED));
            EXPECT_EQ(0, ipc_dev_do_vxpcmd(dev_, "ntpcfg -act list", reply, sizeof reply, kEventLimitMs))
                << "the reconnect's session serves the next command";
        }
    }
}

TEST(IpcDevConfigNotReady, CommandOnAFailedSessionIsRefused)
{
    int port = 0;
    {
        TalkFace gone;
        port = gone.port();
    }
    tDevLoginParam p = camera_login("CAM-VXP-CLOSED", port);
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    ASSERT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECT_FAILED));
    tNtpCfg ntp{};
    ntp.cfgSize = sizeof(ntp);
    ntp.ntpport = 5;
    EXPECT_EQ(-1, ipc_dev_config_get(dev, IPC_CONF_GET_NTP, &ntp));
    EXPECT_EQ(5, ntp.ntpport);
    ipc_dev_logout(dev);
}

// ---- Alarm texts in the main session ----

struct AlarmSeen {
    std::mutex mu;
    std::vector<std::pair<std::string, int>> calls;  // device key, code
};

void on_alarm(const char* id, const char*, int code, void* user)
{
    auto* seen = static_cast<AlarmSeen*>(user);
    std::lock_guard<std::mutex> lk(seen->mu);
    seen->calls.emplace_back(id ? id : "", code);
}

TEST_F(IpcDevConfig, AlarmTextReachesCallbackAndRing)
{
    AlarmSeen seen;
    ipc_dev_alarm_register(on_alarm, &seen);
    face_->send_alarm("TYPE=MOTIONDETECT;CHN=0;");
    face_->send_alarm("TYPE=KVT_PLAYING");
    EXPECT_TRUE(eventually([&] { return ring_texts(ipc_dev_get_shmbuf(dev_, 0, 0)).size() == 2; }));
    // The alarm comes on the alarm thread; an alarm raised after the texts comes after it.
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lk(seen.mu);
        return !seen.calls.empty() && seen.calls.back().second == ALARM_TYPE_CLOUD_AUTH;
    }));
    ipc_dev_alarm_clear();
    std::lock_guard<std::mutex> lk(seen.mu);
    ASSERT_EQ(2u, seen.calls.size()) << "stream states do not reach the alarm callback";
    EXPECT_EQ("CAM-VXP", seen.calls[0].first);
    EXPECT_EQ(4, seen.calls[0].second);
}

// An alarm handler that logs its camera in and out again (a pop-up preview) once the layer's
// stop has begun: the stop closes the camera's sessions, which waits for their RTSP threads,
// without holding the lock the handler's login takes. The login runs beside the stop, so it
// comes before the stop takes the records (and shares the camera's record) or after (and is
// refused); either way the stop returns with the camera's sessions closed, and the handler's
// link goes back.
struct LoginBesideTheStop {
    tDevLoginParam login{};
    OneShotGate handlerIn, stopBegan, handlerDone;
    int result = 1;             // the handler's login's
    tIPCDev* record = nullptr;  // what that login handed out
};
LoginBesideTheStop* g_besideTheStop = nullptr;

void note_stopping() { g_besideTheStop->stopBegan.open(); }

void logging_in_beside_the_stop(const char*, const char*, int, void* user)
{
    auto* beside = static_cast<LoginBesideTheStop*>(user);
    if (beside->handlerIn.is_open())
        return;  // only the first alarm logs in
    beside->handlerIn.open();
    if (beside->stopBegan.wait()) {
        beside->result = ipc_dev_login(&beside->login, &beside->record);
        if (beside->record)
            ipc_dev_logout(beside->record);
    }
    beside->handlerDone.open();
}

TEST_F(IpcDevConfig, StopLetsAnAlarmHandlerLogItsCameraInAndOut)
{
    LoginBesideTheStop beside;
    beside.login = camera_login("CAM-VXP", face_->port());
    g_besideTheStop = &beside;
    static const ipc_dev_test_hooks hooks{note_stopping, nullptr, nullptr, nullptr};
    TestHooks set(&hooks);
    ipc_dev_alarm_register(logging_in_beside_the_stop, &beside);
    face_->send_alarm("TYPE=MOTIONDETECT");
    EXPECT_TRUE(beside.handlerIn.wait()) << "the alarm never reached its handler";
    auto stopped = std::async(std::launch::async, ipc_dev_sdk_uninit);
    if (stopped.wait_for(kEventLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the layer's stop and the alarm handler wait for each other";
        _exit(1);  // both threads are stuck for good
    }
    EXPECT_EQ(0, stopped.get());
    EXPECT_TRUE(beside.handlerDone.wait()) << "the handler's login or logout did not return after the stop";
    ipc_dev_alarm_clear();
    if (beside.result == 0) {
        EXPECT_EQ(dev_, beside.record) << "the login before the stop took the records shares the camera's record";
    } else {
        EXPECT_EQ(-1, beside.result);
        EXPECT_EQ(nullptr, beside.record) << "a login refused by the stop hands out no record";
    }
    EXPECT_EQ(nullptr, dev_->session[0]);
    EXPECT_EQ(nullptr, dev_->session[1]);
    EXPECT_EQ(1, __atomic_load_n(&dev_->linkCount, __ATOMIC_ACQUIRE)) << "the handler's link did not go back";
    g_besideTheStop = nullptr;
    ASSERT_EQ(0, ipc_dev_sdk_init());
}

// An alarm handler that drops a camera once it alarms: it logs the camera's last link out,
// then reads the text it was handed, which is its own copy (ASan reads a use of the freed
// record).
struct Dropping {
    tIPCDev* dev = nullptr;
    std::atomic<bool> done{false};
    std::string idAfterLogout;
};

void logging_out_the_alarming_camera(const char* id, const char*, int, void* user)
{
    auto* d = static_cast<Dropping*>(user);
    if (d->done)
        return;
    ipc_dev_logout(d->dev);
    d->idAfterLogout = id ? id : "";
    d->done = true;
}

TEST_F(IpcDevConfig, AnAlarmHandlerLogsItsCameraOutWithNothingUsedAfterTheFree)
{
    Dropping d;
    d.dev = dev_;
    dev_ = nullptr;  // the handler gives the link back
    ipc_dev_alarm_register(logging_out_the_alarming_camera, &d);
    face_->send_alarm("TYPE=MOTIONDETECT;CHN=0;");
    EXPECT_TRUE(eventually([&] { return d.done.load(); }));
    ipc_dev_alarm_clear();
    EXPECT_EQ("CAM-VXP", d.idAfterLogout);
    // The layer still serves: the same camera logs in and connects again.
    tDevLoginParam p = camera_login("CAM-VXP", face_->port());
    ASSERT_EQ(0, ipc_dev_login(&p, &dev_));
    EXPECT_TRUE(state_becomes(dev_, 0, IPC_DEV_STATE_CONNECTED));
}

}  // namespace
}  // namespace vs::test
