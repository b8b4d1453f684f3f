// A LAN camera through the flat interface only: live streams from GStreamer's RTSP server
// with pictures, audio and events, snapshots ffprobe opens, recordings ffprobe reads, talk
// bytes at the camera's port 8004, and raw VXP text inside the camera's RTSP session.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media_tools.h"
#include "QBaseDev.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "config_manage.h"
#include "config_records.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_types.h"
#include "playback_stream.h"
#include "rtsp_face.h"
#include "run_command.h"
#include "settings_store.h"
#include "stream_sink.h"
#include "talk_face.h"
#include "thread_names.h"
#include "vs_rtsp_client.h"
#include "vs_rtsp_clisession.h"
#include "vxp_responder.h"

namespace vs::test {
namespace {

// ffprobe's "codec,width,height" of a file's first stream of kind ("v" or "a"); empty when
// it cannot read the file.
std::string probe(const std::string& path, const char* kind, const char* entries = "codec_name,width,height")
{
    std::string out = run_command(vs::test::ffprobe_command("-select_streams " + std::string(kind) +
                                                            ":0 -show_entries stream=" + entries + " -of csv=p=0 '" +
                                                            path + "'") +
                                  " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::string temp_path(const std::string& name)
{
    return "/tmp/flat-" + std::to_string(getpid()) + "-" + name;
}

class FlatCamera : public FlatSdk {
protected:
    void SetUp() override
    {
        FlatSdk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server_ = std::make_unique<vs_test::GstRtspServer>("open");
        REQUIRE_GST_SERVER(*server_);
        // GStreamer refuses a set-up while a shared pipeline shuts down after its last
        // client: a camera kept logged in keeps both pipelines up.
        keeper_ = login("CAM-KEEPER");
        ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(keeper_) == VEX_STATE_CONNECTED; }));
    }
    void TearDown() override
    {
        if (keeper_)
            Vex_Dev_Logout(keeper_);
        server_.reset();
        FlatSdk::TearDown();
    }

    VexDevHandle login(const std::string& id, const std::string& ip = "127.0.0.1", int port = 0)
    {
        tDevLoginInfo info = login_info(0, 0, id, ip, port ? port : server_->port());
        return Vex_Dev_Login(&info);
    }

    std::unique_ptr<vs_test::GstRtspServer> server_;
    VexDevHandle keeper_ = nullptr;
};

TEST_F(FlatCamera, LiveStreamDeliversPicturesAudioAndEventsUntilItIsClosed)
{
    VexDevHandle cam = login("CAM-LIVE");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));

    StreamSink main;
    tStreamCallback cb = main.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(eventually([&] { return main.pictures() >= 10; }));
    EXPECT_EQ(1280, main.width());
    EXPECT_EQ(720, main.height());
    EXPECT_TRUE(main.has_event(STREAM_EVENT_PLAYING));
    EXPECT_EQ(0, main.audioBlocks());  // no audio before it is switched on
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(stream, 1));
    ASSERT_TRUE(eventually([&] { return main.audioBlocks() >= 5; }));
    EXPECT_EQ(8000, main.sampleRate());
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    main.closed();

    // The sub stream of the same camera; meanwhile nothing more reaches the closed one.
    StreamSink sub;
    tStreamCallback subCb = sub.callbacks();
    VexStreamHandle subStream = Vex_DevStream_Open(cam, STREAM_TYPE_SUB, &subCb);
    ASSERT_TRUE(eventually([&] { return sub.pictures() >= 10; }));
    EXPECT_EQ(320, sub.width());
    EXPECT_EQ(240, sub.height());
    EXPECT_EQ(1, Vex_DevStream_Close(subStream));
    EXPECT_EQ(0, main.late());
    EXPECT_EQ(0, main.overlaps());
    EXPECT_EQ(0, Vex_DevStream_Close(stream));  // given back already
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

TEST_F(FlatCamera, ClosingOneStreamLeavesTheOtherPlaying)
{
    VexDevHandle cam = login("CAM-TWO");
    StreamSink first, second;
    tStreamCallback cb1 = first.callbacks(), cb2 = second.callbacks();
    VexStreamHandle s1 = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb1);
    VexStreamHandle s2 = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb2);
    ASSERT_TRUE(eventually([&] { return first.pictures() >= 5 && second.pictures() >= 5; }));
    EXPECT_EQ(1, Vex_DevStream_Close(s1));
    int before = second.pictures();
    EXPECT_TRUE(eventually([&] { return second.pictures() >= before + 10; }));
    EXPECT_EQ(1, Vex_DevStream_Close(s2));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

TEST_F(FlatCamera, AStreamOutlivesTheDevicesLogout)
{
    VexDevHandle cam = login("CAM-OUTLIVE");
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; }));
    // The device goes; the stream keeps the camera record it plays from.
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    int before = sink.pictures();
    EXPECT_TRUE(eventually([&] { return sink.pictures() >= before + 10; }));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(1, vex::ListedHandles());  // the keeper
}

TEST_F(FlatCamera, ASnapshotRequestReturnsAtOnceAndReportsItsOutcome)
{
    VexDevHandle cam = login("CAM-SNAP");
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 3; }));

    // The decoder is held inside a picture callback: no next picture can come until the
    // test lets it go, so both requests return before any picture could be written.
    sink.hold_next_picture();
    ASSERT_TRUE(eventually([&] { return sink.blocked(); }));
    const std::string jpg = temp_path("snap.jpg");
    const std::string second = temp_path("snap-2.jpg");
    EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, jpg.c_str()));
    EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, second.c_str()));  // one pending: refused by event
    EXPECT_EQ(0, Vex_DevStream_CaptureJpg(stream, ""));
    EXPECT_EQ(0, Vex_DevStream_CaptureJpg(stream, nullptr));
    EXPECT_FALSE(sink.has_event(STREAM_EVENT_SNAPSHOT_WRITTEN));
    sink.release();

    ASSERT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_SNAPSHOT_WRITTEN); }));
    ASSERT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_SNAPSHOT_FAILED); }));
    EXPECT_EQ("mjpeg,1280,720", probe(jpg, "v"));
    EXPECT_EQ(-1, file_size(second));
    EXPECT_EQ(0, sink.overlaps());

    // A later request is taken again.
    const std::string third = temp_path("snap-3.jpg");
    EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, third.c_str()));
    ASSERT_TRUE(eventually([&] {
        int written = 0;
        for (int e : sink.events())
            written += e == STREAM_EVENT_SNAPSHOT_WRITTEN;
        return written == 2;
    }));
    EXPECT_EQ("mjpeg,1280,720", probe(third, "v"));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    unlink(jpg.c_str());
    unlink(third.c_str());
}

TEST_F(FlatCamera, ARecordingOfTheLiveStreamIsAnMp4FfprobeReads)
{
    VexDevHandle cam = login("CAM-REC");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    const std::string mp4 = temp_path("rec.mp4");
    tRecordRequest rq{STREAM_TYPE_MAIN, {}};
    snprintf(rq.path, sizeof(rq.path), "%s", mp4.c_str());
    struct Codes {
        std::atomic<int> count{0};
    } codes;
    tRecordCallback cb{[](void* user, void*, int) { static_cast<Codes*>(user)->count++; }, &codes};

    // The recording starts the stream itself when nobody watches it.
    VexRecordHandle rec = nullptr;
    ASSERT_TRUE(eventually([&] {
        rec = Vex_Dev_StartRecord(cam, &rq, &cb);
        return rec != nullptr;
    }));
    ASSERT_TRUE(eventually([&] { return file_size(mp4) > 200 * 1024; }));
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    EXPECT_EQ(-1, Vex_Dev_StopRecord(rec));
    // The file is closed on the recorder's thread after the stop.
    EXPECT_TRUE(eventually([&] { return probe(mp4, "v") == "h264,1280,720"; }));
    EXPECT_EQ("pcm_mulaw", probe(mp4, "a", "codec_name"));
    EXPECT_EQ(0, codes.count.load());
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    unlink(mp4.c_str());
}

// A stream object made without opening it starts nothing: no link of the camera's record,
// no decoder, no callback; it is given back like an opened one. Opening the same kind of
// object is what Vex_DevStream_Open does, and that one plays.
TEST_F(FlatCamera, AStreamObjectMadeWithoutOpeningStartsNothing)
{
    VexDevHandle cam = login("CAM-NEW");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    tIPCDev* record = nullptr;
    {
        vex::Held<vex::QBaseDev> dev(cam, vex::HandleKind::Device);
        record = vex::LayerAs<tIPCDev>(dev->Layer());
    }
    ASSERT_NE(nullptr, record);
    const int links = __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE);
    const int decoders = threads_named("vs_vdecoder");

    VexStreamHandle made = Vex_DevStream_New(cam);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(made, 1));
    EXPECT_EQ(links, __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE));
    EXPECT_EQ(decoders, threads_named("vs_vdecoder"));

    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle opened = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 3; }));
    EXPECT_LT(links, __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE));  // the opened one takes its links
    EXPECT_EQ(1, Vex_DevStream_Close(opened));

    EXPECT_EQ(1, Vex_DevStream_Close(made));
    EXPECT_EQ(0, Vex_DevStream_Close(made));
    EXPECT_EQ(links, __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE));
    EXPECT_EQ(nullptr, Vex_DevStream_New(nullptr));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

// Decodes the whole file's video: "frames,errors" as ffprobe counts and reports them.
std::string play_video(const std::string& path)
{
    std::string frames = probe(path, "v", "nb_read_frames -count_frames");
    std::string errors = run_command(vs::test::ffprobe_command("-count_frames -select_streams v:0 -show_entries "
                                                               "stream=nb_read_frames -of csv=p=0 '" + path + "'") +
                                     " 2>&1 >/dev/null");
    return frames + "," + std::to_string(errors.size());
}

// Shutting the SDK down while it records: the recording is closed before the stream's
// buffers go (its file complete, as at a stop, and its thread gone), the device reports it
// has ended, and every handle still held is given back afterwards without harm: the stop
// only frees the recording, the stream closes, and the logout frees the camera's record.
TEST_F(FlatCamera, ShutdownDuringARecordingClosesItAndHandlesAreGivenBackSafely)
{
    VexDevHandle cam = login("CAM-DOWN");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    StreamSink sink;
    tStreamCallback scb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &scb);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 3; }));
    const std::string mp4 = temp_path("down.mp4");
    tRecordRequest rq{STREAM_TYPE_MAIN, {}};
    snprintf(rq.path, sizeof(rq.path), "%s", mp4.c_str());
    VexRecordHandle rec = nullptr;
    ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(cam, &rq, nullptr)) != nullptr; }));
    ASSERT_TRUE(eventually([&] { return file_size(mp4) > 100 * 1024; }));
    ASSERT_EQ(1, threads_named("mp4 record"));

    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
    started_ = false;
    // Closed by the shutdown itself: readable at once, no recording thread left.
    EXPECT_EQ(0, threads_named("mp4 record"));
    EXPECT_EQ("h264,1280,720", probe(mp4, "v"));
    std::string played = play_video(mp4);
    EXPECT_NE(0, atoi(played.c_str())) << played;
    EXPECT_EQ(",0", played.substr(played.find(','))) << played;
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(keeper_));

    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    EXPECT_EQ(-1, Vex_Dev_StopRecord(rec));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    sink.closed();
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    EXPECT_EQ(0, Vex_Dev_Logout(keeper_));
    keeper_ = nullptr;
    EXPECT_EQ(0, sink.late());
    EXPECT_EQ(0, vex::ListedHandles());
    EXPECT_EQ(0, threads_named("mp4 record"));
    unlink(mp4.c_str());
}

// A camera logged in before the shutdown and out after it: its state says it has ended
// (not "not yet"), and the logout frees the camera layer's record (the leak checker of
// the sanitizer build sees it otherwise), also when the SDK was started again meanwhile.
TEST_F(FlatCamera, ALoginThatOutlivesTheShutdownReportsItsEndAndIsFreedAtItsLogout)
{
    VexDevHandle cam = login("CAM-LATE");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    EXPECT_EQ(0, Vex_Dev_Logout(keeper_));
    keeper_ = nullptr;
    // The record stays ended when the layer runs again: its sessions never come back.
    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    EXPECT_EQ(0, vex::ListedHandles());
}

// A path that does not fit the request is refused whole, never recorded under a cut name;
// the longest that fits is recorded under exactly that name.
TEST_F(FlatCamera, ARecordingPathLongerThan255CharactersIsRefusedAndCreatesNothing)
{
    VexDevHandle cam = login("CAM-PATH");
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    const std::string dir = temp_path("paths");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    auto path_of = [&](size_t length) {
        std::string p = dir + "/";
        return p + std::string(length - p.size() - 4, 'r') + ".mp4";
    };
    for (size_t length : {size_t{256}, size_t{255}}) {
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        const std::string path = path_of(length);
        ASSERT_EQ(length, path.size());
        memcpy(rq.path, path.data(), std::min(path.size(), sizeof(rq.path)));
        VexRecordHandle rec = Vex_Dev_StartRecord(cam, &rq, nullptr);
        if (length > 255) {
            EXPECT_EQ(nullptr, rec);
            EXPECT_EQ(0, threads_named("mp4 record"));
            continue;
        }
        ASSERT_NE(nullptr, rec);
        EXPECT_TRUE(eventually([&] { return file_size(path) > 0; }));
        EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        unlink(path.c_str());
    }
    // Nothing else ever appeared: neither the refused name nor a cut one.
    EXPECT_EQ("", run_command("ls -A '" + dir + "'"));
    rmdir(dir.c_str());
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

TEST_F(FlatCamera, TalkBytesReachTheCamerasTalkPortInOrder)
{
    ns_->must("ip addr add 127.0.0.2/8 dev lo");
    TalkFace face(true, "127.0.0.2", TalkFace::kPort);
    ASSERT_GT(face.port(), 0);
    VexDevHandle cam = login("CAM-TALK", "127.0.0.2", closed_port());
    _tDevHandleInfo* talk = Vex_Dev_TalkOpen(cam);
    ASSERT_NE(nullptr, talk);
    ASSERT_NE(nullptr, talk->subHandle);
    std::vector<uint8_t> sent;
    for (int block = 0; block < 8; block++) {
        std::vector<uint8_t> pcm(1024);
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = static_cast<uint8_t>(block * 31 + i);
        EXPECT_EQ(0, Vex_Dev_TalkSend(talk, pcm.data(), static_cast<int>(pcm.size())));
        sent.insert(sent.end(), pcm.begin(), pcm.end());
    }
    EXPECT_EQ(sent, face.wait_bytes(sent.size()));
    // The talk record keeps the device: a logout first does not end the channel.
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    EXPECT_EQ(0, Vex_Dev_TalkSend(talk, sent.data(), 2));
    EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
    EXPECT_EQ(sent.size() + 2, face.wait_closed().size());
}

// The camera's RTSP face answering every VXP command with the reply the test sets.
class ScriptedReply : public VxpResponder {
public:
    std::string answer(const std::string&) override { return reply; }
    std::string reply;
};

TEST_F(FlatCamera, VxpTextTravelsInsideTheCamerasSessionAndIsClassified)
{
    auto responder = std::make_shared<ScriptedReply>();
    CameraRtspFace face(responder);
    VexDevHandle cam = login("CAM-VXP", "127.0.0.1", face.port());
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    struct Case {
        std::string reply;
        int capacity;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {"[Success]sim4gen=1;", 1024, VEX_VXP_TEXT_SUCCESS, "[Success]sim4gen=1;"},
        {"[Error]", 1024, VEX_VXP_TEXT_ERROR, "[Error]"},
        {"[Success][Error]", 1024, VEX_VXP_TEXT_ERROR, "[Success][Error]"},
        {"sim4gen=1;", 1024, VEX_VXP_TEXT_OTHER, "sim4gen=1;"},
        // The caller's room is kept: a longer reply is cut, and classified as it reads.
        {"[Success]sim4gen=1;", 8, VEX_VXP_TEXT_OTHER, "[Succes"},
    };
    for (const Case& c : cases) {
        responder->reply = c.reply;
        std::vector<char> reply(static_cast<size_t>(c.capacity) + 8, 'Z');
        EXPECT_EQ(c.result, Vex_Dev_SendVxpText(cam, "sim4g -act list", reply.data(), c.capacity, 2000)) << c.reply;
        EXPECT_EQ(c.text, std::string(reply.data())) << c.reply;
        EXPECT_EQ('Z', reply[static_cast<size_t>(c.capacity)]) << c.reply;
    }
    ASSERT_FALSE(face.commands().empty());
    EXPECT_EQ("sim4g -act list", face.commands().back());
    // A camera that does not answer gives an empty reply once the wait is over.
    face.answer_commands(false);
    char reply[64] = "old";
    EXPECT_EQ(VEX_VXP_TEXT_EMPTY, Vex_Dev_SendVxpText(cam, "sim4g -act list", reply, sizeof reply, 300));
    EXPECT_STREQ("", reply);
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

// Calls that wait for a camera's answer, made from inside callbacks: VXP text, a
// configuration read and a configuration write. The RTSP client runs two threads here and
// places sessions on them in turn (each camera its main session, which carries the
// commands, then its sub session), so a test sets which cameras share a thread.
class CallsFromCallbacks : public FlatSdk {
protected:
    struct Camera {
        std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
        std::unique_ptr<CameraRtspFace> face;  // made inside the test's namespace
        VexDevHandle dev = nullptr;
        int ntpPort = 0;  // this camera's own, so an answer tells whose it is
    };
    // What a callback got from one camera.
    struct Answers {
        int text = -100, get = -100, set = -100, ntpPort = -1;
        std::string reply;
    };

    void SetUp() override
    {
        FlatSdk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        rtsp_client_lib_uninit();
        ASSERT_EQ(0, rtsp_client_lib_init(2));
    }
    void TearDown() override
    {
        Vex_ClearAlarmCallback();
        for (Camera* c : {&first_, &second_, &third_})
            if (c->dev)
                Vex_Dev_Logout(c->dev);
        if (streaming_)
            Vex_Dev_Logout(streaming_);
        FlatSdk::TearDown();
    }

    // The face sends no pictures: without a long data limit its session would fail.
    void log_in(Camera& c, const std::string& id, int ntpPort)
    {
        c.face = std::make_unique<CameraRtspFace>(c.store);
        c.ntpPort = ntpPort;
        c.store->setValue("ntpcfg", "ntpport", std::to_string(ntpPort));
        tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, id, "127.0.0.1", c.face->port());
        c.dev = Vex_Dev_LoginEx(&info, 10 * 60 * 1000);
        ASSERT_NE(nullptr, c.dev);
        ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(c.dev) == VEX_STATE_CONNECTED; })) << id;
    }

    // The device's main RTSP session, which carries its commands.
    static VRTSPCliSession* command_session(VexDevHandle device)
    {
        vex::Held<vex::QBaseDev> dev(device, vex::HandleKind::Device);
        return vex::LayerAs<tIPCDev>(dev->Layer())->session[0]->rtsp_sess;
    }

    // The three calls to c, as a callback makes them.
    static Answers ask(const Camera& c)
    {
        Answers a;
        char reply[256] = "";
        a.text = Vex_Dev_SendVxpText(c.dev, "sysctrl -act list", reply, sizeof reply, 2000);
        a.reply = reply;
        tNtpCfg ntp{};
        ntp.cfgSize = sizeof ntp;
        a.get = Vex_Dev_ConfigGet(c.dev, IPC_CONF_GET_NTP, &ntp);
        a.ntpPort = ntp.ntpport;
        ntp.ntpport = c.ntpPort + 100;
        a.set = Vex_Dev_ConfigSet(c.dev, IPC_CONF_SET_NTP, &ntp);
        return a;
    }

    // c gave its own answers, each call's command sent once.
    static void expect_answered(const Camera& c, const Answers& a)
    {
        EXPECT_EQ(VEX_VXP_TEXT_SUCCESS, a.text);
        EXPECT_EQ(0u, a.reply.rfind("[Success]arben=0;", 0)) << a.reply;
        EXPECT_EQ(0, a.get);
        EXPECT_EQ(c.ntpPort, a.ntpPort);
        EXPECT_EQ(0, a.set);
        EXPECT_EQ(std::to_string(c.ntpPort + 100), c.store->value("ntpcfg", "ntpport"));
        const std::vector<std::string> commands = c.store->commands();
        EXPECT_EQ(3u, commands.size()) << "each call sends its command once";
        if (commands.size() == 3) {
            EXPECT_EQ("sysctrl -act list", commands[0]);
            EXPECT_EQ("ntpcfg -act list", commands[1]);
            EXPECT_EQ(0u, commands[2].rfind("ntpcfg -act set", 0)) << commands[2];
        }
    }

    Camera first_, second_, third_;
    VexDevHandle streaming_ = nullptr;
};

// What an alarm handler does to read and change its cameras' settings when one alarms: to the
// alarming camera itself, to a camera whose session the same RTSP thread serves, and to one
// on the other thread, while a GStreamer camera's live stream shares the first thread.
TEST_F(CallsFromCallbacks, AnAlarmHandlerGetsEachCamerasAnswerWhileTheThreadGoesOnServing)
{
    Camera& alarming = first_;
    Camera& sameThread = second_;
    Camera& otherThread = third_;
    log_in(alarming, "CAM-ALARMING", 1001);
    log_in(sameThread, "CAM-SAME-THREAD", 1002);
    vs_test::GstRtspServer server(small_camera());
    REQUIRE_GST_SERVER(server);
    tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-STREAMING", "127.0.0.1", server.port());
    streaming_ = Vex_Dev_Login(&info);
    // One session more moves the turn on: the next camera's main session goes to the other thread.
    rtsp_client_close_session(rtsp_client_create_session(nullptr, nullptr, nullptr));
    log_in(otherThread, "CAM-OTHER-THREAD", 1003);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(streaming_) == VEX_STATE_CONNECTED; }));
    VRTSPCliSession* alarmingSession = command_session(alarming.dev);
    ASSERT_EQ(alarmingSession->scheduler, command_session(sameThread.dev)->scheduler);
    ASSERT_EQ(alarmingSession->scheduler, command_session(streaming_)->scheduler);
    ASSERT_NE(alarmingSession->scheduler, command_session(otherThread.dev)->scheduler);

    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(streaming_, STREAM_TYPE_MAIN, &cb);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 3; }));

    struct Run {
        Camera* cameras[3];
        StreamSink* sink;
        Answers answers[3];
        bool streamed = false;
        std::atomic<bool> once{false}, done{false};
    } run{{&alarming, &sameThread, &otherThread}, &sink, {}};
    for (Camera* c : run.cameras)
        c->store->clearCommands();
    ASSERT_EQ(1, Vex_SetAlarmCallback(
                     [](const char*, const char*, int, void* user) {
                         Run* r = static_cast<Run*>(user);
                         if (r->once.exchange(true))
                             return;
                         for (int i = 0; i < 3; i++)
                             r->answers[i] = ask(*r->cameras[i]);
                         // Its other sessions are served meanwhile: the live stream goes on.
                         const int pictures = r->sink->pictures();
                         r->streamed = eventually([&] { return r->sink->pictures() >= pictures + 10; });
                         r->done = true;
                     },
                     &run));
    alarming.face->send_alarm("TYPE=MOTIONDETECT");
    // Generous: without their answers the calls would wait out their time-outs first.
    ASSERT_TRUE(eventually([&] { return run.done.load(); }, 2 * kEventLimitMs)) << "the handler did not return";

    const char* names[] = {"the alarming camera", "a camera of the same RTSP thread", "a camera of another thread"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(names[i]);
        expect_answered(*run.cameras[i], run.answers[i]);
    }
    EXPECT_TRUE(run.streamed) << "the stream on the alarming camera's thread stopped while the handler ran";
    EXPECT_EQ(1, Vex_ClearAlarmCallback());
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    sink.closed();
}

// A playback's events come from its video decoder's thread, never from the RTSP thread of
// its session: a camera whose session that RTSP thread serves answers inside the event as on
// any thread, and so does a camera on the other thread.
TEST_F(CallsFromCallbacks, ACameraOnThePlaybacksSessionThreadAnswersInsideItsEvent)
{
    Camera& sameThread = first_;
    Camera& otherThread = second_;
    vs_test::FakeRtspServer recording(
        [](vs_test::FakeRtspServer& srv, const vs_test::RtspRequest& r) { vs_test::fake_camera_reply(srv, r); },
        "127.0.0.1", 554);
    ASSERT_NE(0, recording.port());
    log_in(sameThread, "CAM-SAME-THREAD", 1001);
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    auto playback = std::make_unique<vex::QIpc_PlayBackDev>([&] {
        vex::Held<vex::QBaseDev> dev(sameThread.dev, vex::HandleKind::Device);
        return dev->Layer();
    }());
    vex::PlayBackRequest rq;
    snprintf(rq.path, sizeof rq.path, "card/rec-0001.mp4");
    ASSERT_EQ(0, playback->Open(rq, &cb));
    log_in(otherThread, "CAM-OTHER-THREAD", 1002);
    ASSERT_TRUE(eventually([&] { return recording.count("PLAY") > 0; }));

    // Where the session failed: on the thread of which camera's session.
    static std::atomic<const vs_scheduler_t*> failedOn{nullptr};
    static VRTSPCliSession* sessions[2];
    sessions[0] = command_session(sameThread.dev);
    sessions[1] = command_session(otherThread.dev);
    static const playback_test_hooks hooks = {nullptr, [] {
                                                  for (VRTSPCliSession* s : sessions)
                                                      if (vs_scheduler_is_self(s->scheduler))
                                                          failedOn = s->scheduler;
                                              },
                                              nullptr};
    playback_set_test_hooks(&hooks);

    struct Run {
        Camera *same, *other;
        Answers answers[2];
        bool onAnRtspThread = true;
        std::atomic<bool> done{false};
    } run{&sameThread, &otherThread, {}};
    for (Camera* c : {&sameThread, &otherThread})
        c->store->clearCommands();
    const size_t refusals = log().count_containing(" from a callback refused");
    sink.in_next_event([&run] {
        run.onAnRtspThread = vs_scheduler_is_self(sessions[0]->scheduler) || vs_scheduler_is_self(sessions[1]->scheduler);
        run.answers[0] = ask(*run.same);
        run.answers[1] = ask(*run.other);
        run.done = true;
    });
    recording.drop_client();  // the playback's session fails: its error event
    ASSERT_TRUE(eventually([&] { return run.done.load(); }, 2 * kEventLimitMs)) << "the callback did not return";
    playback_set_test_hooks(nullptr);
    EXPECT_EQ(std::vector<int>{STREAM_EVENT_ERROR}, sink.events());
    ASSERT_TRUE(eventually([] { return failedOn.load() != nullptr; })) << "the session's failure came on neither camera's thread";
    ASSERT_EQ(sessions[0]->scheduler, failedOn.load()) << "the playback's session is not on the first camera's thread";
    ASSERT_NE(sessions[0]->scheduler, sessions[1]->scheduler) << "both cameras' sessions on one thread";
    EXPECT_FALSE(run.onAnRtspThread) << "the event came on an RTSP thread";
    const char* names[] = {"a camera of the playback's session thread", "a camera of the other thread"};
    const Camera* cameras[] = {&sameThread, &otherThread};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(names[i]);
        expect_answered(*cameras[i], run.answers[i]);
    }
    EXPECT_EQ(refusals, log().count_containing(" from a callback refused"));
    playback.reset();
    sink.closed();
}

// Without the RTSP library no session can be made: the camera's sessions fail at login, and
// a stream's start fails and gives its link back at once.
TEST_F(FlatSdk, AStreamWhoseStartFailedGivesNoLinkBackAtItsClose)
{
    rtsp_client_lib_uninit();
    tDevLoginInfo info = login_info(0, 0, "CAM-NOLIB", "127.0.0.1", closed_port());
    VexDevHandle cam = Vex_Dev_Login(&info);
    ASSERT_NE(nullptr, cam);
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    tIPCDev* record = nullptr;
    {
        vex::Held<vex::QBaseDev> dev(cam, vex::HandleKind::Device);
        record = vex::LayerAs<tIPCDev>(dev->Layer());
    }
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(1, __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE));

    for (int round = 0; round < 3; round++) {
        StreamSink sink;
        tStreamCallback cb = sink.callbacks();
        VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
        ASSERT_NE(nullptr, stream);
        // Reported on the stream's own worker, not the caller's thread.
        EXPECT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_ERROR); }));
        EXPECT_EQ(1, Vex_DevStream_Close(stream));
        // Only the device's own link is left: the close gave back nothing the failed start
        // had given back already.
        EXPECT_EQ(1, __atomic_load_n(&record->linkCount, __ATOMIC_ACQUIRE)) << "round " << round;
    }
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(cam));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    ASSERT_EQ(0, rtsp_client_lib_init(16));
}

}  // namespace
}  // namespace vs::test
