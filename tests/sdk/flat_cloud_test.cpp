// Cloud devices through the flat interface only, on the stand-in cloud library: the
// session and its result codes, the device list as a search, login, VXP text, wake state,
// the live stream with snapshot and recording, and talk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media_tools.h"
#include "Vex_HandleTable.h"
#include "cloud_face.h"
#include "flat_fixture.h"
#include "linkv_stream_control.h"
#include "media_util.h"
#include "run_command.h"
#include "search_sink.h"
#include "stream_sink.h"
#include "vxp_responder.h"

namespace vs::test {
namespace {

class Reply : public VxpResponder {
public:
    std::string answer(const std::string& cmd) override
    {
        last = cmd;
        return text;
    }
    std::string text = "[Success]sim4gen=1;";
    std::string last;
};

constexpr char kUser[] = "installer@example.com";
constexpr char kPassword[] = "Cl0ud-Pa55";

class FlatCloud : public FlatSdk {
protected:
    void SetUp() override
    {
        linkv_control::reset();  // only while the library is not started
        FlatSdk::SetUp();
    }
    void TearDown() override
    {
        Vex_Cloud_Exit();
        FlatSdk::TearDown();
    }
    VexDevHandle login(const std::string& iotId, int devType = DEV_TYPE_IPC, int channel = -1)
    {
        tDevLoginInfo info = login_info(LINK_MODE_CLOUD, devType, iotId, "", 0, channel);
        return Vex_Dev_Login(&info);
    }
};

TEST_F(FlatCloud, SessionCodesAreMappedAndNoSecretIsLogged)
{
    struct Case {
        int platform, result;
    };
    const Case cases[] = {{200, VEX_CLOUD_OK},          {4012, VEX_CLOUD_AUTH_FAILED}, {4027, VEX_CLOUD_CODE_4027},
                          {4037, VEX_CLOUD_CODE_4037}, {0, VEX_CLOUD_NO_ANSWER},      {1, VEX_CLOUD_NO_ANSWER},
                          {5003, 5003}};
    for (const Case& c : cases) {
        Vex_Cloud_Exit();
        linkv_control::reset();
        linkv_control::set_session_code(c.platform);
        EXPECT_EQ(c.result, Vex_Cloud_CreateSession(0x21000111, 9, kUser, kPassword)) << c.platform;
    }
    // The product's built-in key and secret in their forms; a region out of 0..4 reads as 0.
    LinkV_AuthInfo auth = linkv_control::last_auth();
    EXPECT_STREQ(kUser, auth.userName);
    EXPECT_STREQ(kPassword, auth.password);
    ASSERT_EQ(8u, strlen(auth.appKey));
    ASSERT_EQ(32u, strlen(auth.appSecret));
    const std::string builtInKey = auth.appKey, builtInSecret = auth.appSecret;
    for (const char* p = auth.appKey; *p; p++)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(*p)));
    for (const char* p = auth.appSecret; *p; p++)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(*p)) || (*p >= 'a' && *p <= 'f'));
    auto calls = linkv_control::calls();
    EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
                  return c.rfind("LinkV_Stream_SetDomain(0)", 0) == 0;
              }));
    // A product without built-in credentials sends empty ones.
    Vex_Cloud_Exit();
    linkv_control::reset();
    EXPECT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(0x777, 2, kUser, kPassword));
    EXPECT_STREQ("", linkv_control::last_auth().appKey);
    EXPECT_STREQ("", linkv_control::last_auth().appSecret);
    // Every value from the caller, the code unmapped.
    Vex_Cloud_Exit();
    linkv_control::reset();
    linkv_control::set_session_code(4027);
    tCloudAuthRequest rq{};
    rq.region = 3;
    snprintf(rq.user, sizeof rq.user, "%s", kUser);
    snprintf(rq.password, sizeof rq.password, "%s", kPassword);
    snprintf(rq.appKey, sizeof rq.appKey, "12345678");
    snprintf(rq.appSecret, sizeof rq.appSecret, "00112233445566778899aabbccddeeff");
    snprintf(rq.host, sizeof rq.host, "https://api.example.org");
    EXPECT_EQ(4027, Vex_Cloud_CreateSessionByAuth(&rq));
    EXPECT_STREQ("https://api.example.org", linkv_control::last_auth().host);
    EXPECT_EQ(-1, Vex_Cloud_CreateSessionByAuth(nullptr));
    EXPECT_EQ(0, Vex_Cloud_Exit());

    EXPECT_STREQ("12345678", linkv_control::last_auth().appKey);
    EXPECT_STREQ("00112233445566778899aabbccddeeff", linkv_control::last_auth().appSecret);

    EXPECT_TRUE(log().wait_contains("LinkV_Stream_Exit."));
    // The session's line names the host and the user; the keys, secrets and passwords of
    // the built-in and the caller's credentials are masked.
    EXPECT_EQ(1u, log().count_containing(std::string("appKey:****** host:https://api.example.org user:") + kUser +
                                         " password:****** appSecret:******"));
    for (const std::string& secret :
         {std::string(kPassword), builtInKey, builtInSecret, std::string("12345678"),
          std::string("00112233445566778899aabbccddeeff")})
        EXPECT_EQ(0u, log().count_containing(secret)) << secret;
}

TEST_F(FlatCloud, ListedDevicesLogInAndAnswerVxpTextAndWakeState)
{
    auto reply = std::make_shared<Reply>();
    CameraCloudFace cam("cam-flat", reply);
    linkv_control::add_device(linkv_control::make_entry("cam-other", "Other", "IPC", 0));
    ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, kUser, kPassword));

    // The cloud device list, reported before the start returns.
    VexSearchHandle search = Vex_SearchDev_Create();
    SearchSink sink;
    tSearchCallback cb = sink.callback();
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &cb));
    auto results = sink.results();
    ASSERT_EQ(2u, results.size());
    for (const auto& r : results) {
        EXPECT_EQ(SEARCH_TYPE_CLOUD, r.searchType);
        EXPECT_EQ(std::string(r.cloud.iotId) == "cam-flat" ? 1 : 0, r.cloud.status) << r.cloud.iotId;
        EXPECT_EQ(-1, r.cloud.channel);
    }
    EXPECT_EQ(1, Vex_SearchDev_Release(search));

    VexDevHandle dev = login("cam-flat");
    ASSERT_NE(nullptr, dev);
    EXPECT_EQ(0, Vex_Dev_GetState(dev));
    VexDevHandle offline = login("cam-other");
    EXPECT_EQ(5, Vex_Dev_GetState(offline));
    VexDevHandle unknown = login("cam-nowhere");
    EXPECT_EQ(5, Vex_Dev_GetState(unknown));

    char text[64];
    EXPECT_EQ(VEX_VXP_TEXT_SUCCESS, Vex_Dev_SendVxpText(dev, "sim4g -act list", text, sizeof text, 0));
    EXPECT_STREQ("[Success]sim4gen=1;", text);
    EXPECT_EQ("sim4g -act list", reply->last);
    reply->text = "[Error]";
    EXPECT_EQ(VEX_VXP_TEXT_ERROR, Vex_Dev_SendVxpText(dev, "sim4g -act list", text, sizeof text, 0));
    reply->text = "";  // the service fails: nothing comes back
    EXPECT_EQ(VEX_VXP_TEXT_EMPTY, Vex_Dev_SendVxpText(dev, "sim4g -act list", text, sizeof text, 0));
    reply->text = "[Success]" + std::string(200, 'v');
    EXPECT_EQ(VEX_VXP_TEXT_SUCCESS, Vex_Dev_SendVxpText(dev, "x", text, sizeof text, 0));
    EXPECT_EQ(63u, strlen(text));

    struct Wake {
        const char* value;
        int code;
        int state;
    };
    for (const Wake& w : {Wake{"\"1\"", 200, 1}, Wake{"0", 200, 0}, Wake{"1", 29003, 0}}) {
        linkv_control::set_property("cam-flat", "ActiveStatus", w.value);
        linkv_control::set_property_code("cam-flat", w.code);
        EXPECT_EQ(w.state, Vex_Dev_GetWakeState(dev)) << w.value << " " << w.code;
    }
    linkv_control::set_property_code("cam-flat", LINKV_CODE_OK);
    Vex_Dev_SetWakeState(dev, 1);
    EXPECT_EQ("\"1\"", linkv_control::property("cam-flat", "DeviceWakeAndSleep"));

    // No firmware route to a cloud device: nothing is made.
    tUpdateCallback ucb{};
    EXPECT_EQ(nullptr, Vex_Dev_UpdateCreate(dev, "/tmp/fw.bin", &ucb));
    for (VexDevHandle d : {dev, offline, unknown})
        EXPECT_EQ(0, Vex_Dev_Logout(d));
    EXPECT_EQ(0, vex::ListedHandles());
}

// A callback (a search's result or the alarm) that runs an action once, on the thread that
// started the outer search, and counts the results of the searches the action starts.
struct OnceInCallback {
    std::mutex lock;
    std::function<int()> action;
    std::thread::id starter;  // the search's results come on it; alarms on the alarm thread
    std::atomic<int> result{-100};
    std::atomic<bool> done{false};
    std::atomic<int> inner{0};
    tSearchCallback counting{[](const tSearchResult*, void* user) { ++static_cast<OnceInCallback*>(user)->inner; },
                             nullptr, this};

    void run(bool anyThread)
    {
        std::function<int()> once;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!anyThread && std::this_thread::get_id() != starter)
                return;
            once.swap(action);
        }
        if (!once)
            return;
        result = once();
        done = true;
    }
    static void on_result(const tSearchResult*, void* user) { static_cast<OnceInCallback*>(user)->run(false); }
    static void on_alarm(const char*, const char*, int, void* user) { static_cast<OnceInCallback*>(user)->run(true); }
};

// A cloud search started again from inside its own result callback, and from the code 25 its
// own failing list refresh raised; another search started and given back from
// a result callback. Each start returns with what it gets from any thread, and the outer
// search ends.
TEST_F(FlatCloud, SearchesStartFromTheirOwnResultsAndFromTheCloudAlarm)
{
    CameraCloudFace one("cam-a", std::make_shared<Reply>());
    CameraCloudFace two("cam-b", std::make_shared<Reply>());
    ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, kUser, kPassword));
    VexSearchHandle search = Vex_SearchDev_Create();
    ASSERT_NE(nullptr, search);
    enum class From { OwnResult, OwnAlarm, OtherSearch };
    struct Case {
        const char* name;
        From from;
        bool listFails;
    };
    for (const Case& c : {Case{"own result", From::OwnResult, false}, Case{"own alarm", From::OwnAlarm, true},
                          Case{"another search", From::OtherSearch, false}}) {
        OnceInCallback once;
        once.action = [&] {
            if (c.from != From::OtherSearch)
                return Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &once.counting);
            VexSearchHandle other = Vex_SearchDev_Create();
            const int r = Vex_SearchDev_Start(other, SEARCH_TYPE_CLOUD, &once.counting);
            return Vex_SearchDev_Release(other) == 1 ? r : -1;
        };
        tSearchCallback outer{&OnceInCallback::on_result, nullptr, &once};
        if (c.from == From::OwnAlarm) {
            outer.fnResult = [](const tSearchResult*, void*) {};
            ASSERT_EQ(1, Vex_SetAlarmCallback(&OnceInCallback::on_alarm, &once));
        }
        linkv_control::set_list_failure(c.listFails);
        auto started = std::async(std::launch::async, [&] {
            {
                std::lock_guard<std::mutex> hold(once.lock);
                once.starter = std::this_thread::get_id();
            }
            return Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &outer);
        });
        if (started.wait_for(kEventLimit) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": the search started from inside the callback waits for the outer one";
            _exit(1);  // the search's thread is stuck for good
        }
        EXPECT_EQ(1, started.get()) << c.name;
        // The alarm comes from its own thread, after the failing refresh that raised it.
        EXPECT_TRUE(eventually([&] { return once.done.load(); })) << c.name;
        EXPECT_EQ(1, once.result.load()) << c.name;
        // The devices the layer knows, also while its list fails.
        EXPECT_EQ(2, once.inner.load()) << c.name;
        if (c.from == From::OwnAlarm) {
            EXPECT_EQ(1, Vex_ClearAlarmCallback());
        }
    }
    linkv_control::set_list_failure(false);
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
    EXPECT_EQ(0, vex::ListedHandles());
}

long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_F(FlatCloud, TheLiveStreamShowsSnapshotsRecordsAndTalks)
{
    media_test::TempDir dir;
    const std::string clip = dir.file("live.h264");
    ASSERT_TRUE(media_test::make_stream(clip, "-c:v libx264 -g 25 -bf 0 -x264-params aud=1 -f h264", 50, 320, 240, 25));
    auto frames = cloud_video_frames(media_test::split_access_units(media_test::read_file(clip), false), false, 25);
    CameraCloudFace cam("cam-live", std::make_shared<Reply>());
    linkv_control::set_live_media("cam-live", frames, linkv_control::Pace::RealTime, 0);
    ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, kUser, kPassword));
    VexDevHandle dev = login("cam-live");

    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
    ASSERT_NE(nullptr, stream);
    // The main stream is the platform's quality 1.
    EXPECT_EQ("1", linkv_control::property("cam-live", "StreamVideoQuality"));
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
    EXPECT_EQ(320, sink.width());
    EXPECT_EQ(240, sink.height());

    const std::string jpg = dir.file("snap.jpg");
    EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, jpg.c_str()));
    ASSERT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_SNAPSHOT_WRITTEN); }));
    EXPECT_EQ("mjpeg,320,240\n", run_command(vs::test::ffprobe_command(
                                                 "-show_entries stream=codec_name,width,height -of csv=p=0 '" + jpg + "'")));

    const std::string mp4 = dir.file("rec.mp4");
    tRecordRequest rq{STREAM_TYPE_MAIN, {}};
    snprintf(rq.path, sizeof rq.path, "%s", mp4.c_str());
    VexRecordHandle rec = Vex_Dev_StartRecord(dev, &rq, nullptr);
    ASSERT_NE(nullptr, rec);
    ASSERT_TRUE(eventually([&] { return file_size(mp4) > 20 * 1024; }));
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    EXPECT_TRUE(eventually([&] {
        return run_command(vs::test::ffprobe_command(
                               "-select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" + mp4 +
                               "'") +
                           " 2>/dev/null") == "h264,320,240\n";
    }));

    _tDevHandleInfo* talk = Vex_Dev_TalkOpen(dev);
    ASSERT_NE(nullptr, talk);
    ASSERT_NE(nullptr, talk->subHandle);
    std::vector<uint8_t> pcm(2048);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = static_cast<uint8_t>(i * 7);
    // Sent once the channel is ready; until then the block is reported as not sent.
    ASSERT_TRUE(eventually([&] { return Vex_Dev_TalkSend(talk, pcm.data(), static_cast<int>(pcm.size())) == 0; }));
    EXPECT_EQ(pcm.size() / 2, linkv_control::talk_received("cam-live").size());  // A-law: a byte a sample
    EXPECT_EQ(0, Vex_Dev_TalkClose(talk));

    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    sink.closed();
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    EXPECT_EQ(0, sink.late());
    EXPECT_TRUE(linkv_control::open_handles("cam-live").empty());
}

TEST_F(FlatCloud, StreamQualityFollowsThePlatformsNumbering)
{
    CameraCloudFace cam("cam-q", std::make_shared<Reply>());
    ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, kUser, kPassword));
    VexDevHandle dev = login("cam-q");
    struct Case {
        int streamType;
        const char* quality;  // the property set, "" when none
    };
    for (const Case& c : {Case{STREAM_TYPE_SUB, "0"}, Case{STREAM_TYPE_MAIN, "1"}}) {
        StreamSink sink;
        tStreamCallback cb = sink.callbacks();
        VexStreamHandle stream = Vex_DevStream_Open(dev, c.streamType, &cb);
        EXPECT_EQ(c.quality, linkv_control::property("cam-q", "StreamVideoQuality")) << c.streamType;
        EXPECT_EQ(1, Vex_DevStream_Close(stream));
    }
    // Quality 2 passes unchanged, which the cloud layer refuses: reported as a failed start.
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(dev, 2, &cb);
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_ERROR); }));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

}  // namespace
}  // namespace vs::test
