// The SDK's shutdown against every stream the flat interface opens, in every order a
// program meets it: with the stream open, beside its close or its device's logout on another
// thread, after its callback was refused its own close, asked for from its own callback,
// followed by new calls on a device logged in before, and (cloud) beside an audio period
// change while a callback switches listening. Once Vex_Device_UnInit has returned nothing
// calls back and no thread of the SDK is left; the handles still held are given back
// cleanly afterwards (run under ASan and TSan).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "QBaseDev.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "cloud_face.h"
#include "debug_log.h"
#include "fake_onvif.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "linkv_stream_control.h"
#include "media_util.h"
#include "stream_sink.h"
#include "talk_face.h"
#include "thread_names.h"
#include "vxp_responder.h"

namespace vs::test {
namespace {

enum class Kind { CameraLive, OnvifLive, CloudLive, CloudPlayback, Recording, Talk };
enum class Order {
    StreamOpen,            // 1. shut down with it open, given back afterwards
    CloseBeside,           // 2. its close under way on another thread
    CloseFromCallback,     // 3. its callback's own close refused first
    ShutdownFromCallback,  // 4. asked for (and a start) from its callback: refused
    CallsAfter,            // 5. open, record, snapshot, talk after the shutdown: refused
    LogoutBeside,          // 6. its device logged out on another thread at the same moment
    AudioPeriodChange,     // 7. cloud: the audio period changes while a callback switches listening
};

struct Row {
    Kind kind;
    Order order;
};

std::string row_name(const Row& row)
{
    static const char* const kinds[] = {"CameraLive", "OnvifLive", "CloudLive", "CloudPlayback", "Recording", "Talk"};
    static const char* const orders[] = {"StreamOpen",  "CloseBeside",  "CloseFromCallback", "ShutdownFromCallback",
                                         "CallsAfter", "LogoutBeside", "AudioPeriodChange"};
    return std::string(kinds[static_cast<int>(row.kind)]) + "_" + orders[static_cast<int>(row.order)];
}

bool has_stream_callbacks(Kind kind)
{
    return kind != Kind::Recording && kind != Kind::Talk;
}

// Every row but those left out: a recording and a talk channel have no stream callback of
// their own (the record callback reports only trouble), so orders 3 and 4 do not apply to
// them; the playback object is not a flat handle and has no refused close of its own
// (order 3); the audio period change is the cloud stream's alone (order 7).
std::vector<Row> table()
{
    std::vector<Row> rows;
    for (Kind kind : {Kind::CameraLive, Kind::OnvifLive, Kind::CloudLive, Kind::CloudPlayback, Kind::Recording,
                      Kind::Talk})
        for (Order order : {Order::StreamOpen, Order::CloseBeside, Order::CloseFromCallback,
                            Order::ShutdownFromCallback, Order::CallsAfter, Order::LogoutBeside,
                            Order::AudioPeriodChange}) {
            if ((order == Order::CloseFromCallback && (!has_stream_callbacks(kind) || kind == Kind::CloudPlayback)) ||
                (order == Order::ShutdownFromCallback && !has_stream_callbacks(kind)) ||
                (order == Order::AudioPeriodChange && kind != Kind::CloudLive))
                continue;
            rows.push_back({kind, order});
        }
    return rows;
}

// Names the row in gtest's messages.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row_name(row);
}

const int kRounds = 3;
// Far beyond a row's few seconds, even starved beside another full run under a sanitizer.
constexpr std::chrono::seconds kRowLimit{150};
const char kShutDown[] = "the SDK is shut down";
// Threads of the SDK that could call a stream back: decoders, stream workers, RTSP sessions.
const char* const kSdkThreads[] = {"VideoDecScher", "vs_vdecoder", "AudioDecScher", "vexStreamWork", "rtspclient"};

// Ends the program with the row's name when the row outlives kRowLimit: threads that wait
// for each other cannot be joined, so the verdict cannot wait for them.
class Watchdog {
public:
    explicit Watchdog(std::string row) : row_(std::move(row)), thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        done_changed_.notify_all();
        thread_.join();
    }
    [[noreturn]] void hung(const std::string& what) const
    {
        fprintf(stderr, "\n%s hangs: %s\n", row_.c_str(), what.c_str());
        fflush(stdout);
        fflush(stderr);
        _exit(1);
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!done_changed_.wait_for(hold, kRowLimit, [this] { return done_; }))
            hung("still running after " + std::to_string(kRowLimit.count()) + " s");
    }

    const std::string row_;
    std::mutex lock_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// Expects call to be refused with a line saying the SDK is shut down, and to start no
// thread of the SDK. The lines come in order: a line of ours after the call tells when the
// refusal's line is due.
void expect_refused(LogCatcher& log, const std::string& what, const std::function<void()>& call)
{
    static int calls = 0;
    const size_t before = log.count_containing(kShutDown);
    call();
    const std::string mark = "shutdown table: " + what + " done " + std::to_string(++calls);
    VS_LOG_UI_TRACE("%s\n", mark.c_str());
    ASSERT_TRUE(log.wait_contains(mark));
    EXPECT_EQ(before + 1, log.count_containing(kShutDown)) << what;
    for (const char* thread : kSdkThreads)
        EXPECT_EQ(0, threads_named(thread)) << thread << " after " << what;
}

long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// One kind of stream: its peer, and per round a device logged in with the stream (or the
// recording, talk channel or playback) started on it and given back at the end.
class Subject {
public:
    virtual ~Subject() = default;
    // Logs in and starts, the callbacks going to sink; a fatal failure when it does not play.
    virtual void start(StreamSink& sink) = 0;
    // Gives back what start made; nothing once given back. Safe after the shutdown too.
    virtual void close() = 0;
    // True once a close on another thread is under way.
    virtual bool closing() const { return true; }
    // The calls of the kind that a device logged in before the shutdown refuses after it.
    virtual void calls_after_shutdown(LogCatcher& log) = 0;
    // The stream's close asked for from its own callback.
    virtual int close_from_callback() { return -1; }
    // Cloud: the audio period changes under a callback that switches listening.
    virtual void audio_period_change(StreamSink&, const Watchdog&) { ADD_FAILURE() << "no audio period change"; }
    // Ends what start began beyond the device (the cloud session).
    virtual void finish() {}
    // Waits, with the SDK shut down and the stream still held, for what a peer of the kind
    // sends on its own.
    virtual void let_peer_send() {}

    void logout()
    {
        if (VexDevHandle dev = dev_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_Logout(dev));
        }
    }
    void give_back()
    {
        close();
        logout();
        finish();
    }

protected:
    std::atomic<VexDevHandle> dev_{nullptr};
};

// A live stream of the flat interface, listening on.
class FlatStream : public Subject {
public:
    void start(StreamSink& sink) override
    {
        dev_ = login();
        ASSERT_NE(nullptr, dev_.load());
        cb_ = sink.callbacks();
        opened_ = Vex_DevStream_Open(dev_, STREAM_TYPE_MAIN, &cb_);
        ASSERT_NE(nullptr, opened_);
        stream_ = opened_;
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(opened_, 1));
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; }));
    }
    void close() override
    {
        if (VexStreamHandle stream = stream_.exchange(nullptr)) {
            EXPECT_EQ(1, Vex_DevStream_Close(stream));
        }
    }
    // The caller's reference is gone: the handle is refused while the close drains.
    bool closing() const override { return Vex_DevStream_EnableAudio(opened_, 1) == 0; }
    int close_from_callback() override { return Vex_DevStream_Close(opened_); }
    void calls_after_shutdown(LogCatcher& log) override
    {
        StreamSink late;
        late.closed();
        tStreamCallback cb = late.callbacks();
        VexStreamHandle stream = nullptr;
        expect_refused(log, "Vex_DevStream_Open", [&] {
            stream = Vex_DevStream_Open(dev_, STREAM_TYPE_MAIN, &cb);
            EXPECT_EQ(nullptr, stream);
        });
        const std::string jpg = "/tmp/flat-shutdown-" + std::to_string(getpid()) + ".jpg";
        expect_refused(log, "Vex_DevStream_CaptureJpg",
                       [&] { EXPECT_EQ(0, Vex_DevStream_CaptureJpg(opened_, jpg.c_str())); });
        if (stream) {
            EXPECT_EQ(1, Vex_DevStream_Close(stream));
        }
        EXPECT_EQ(0, late.late()) << "callbacks of the stream opened after the shutdown";
        unlink(jpg.c_str());
    }

protected:
    // The device, logged in and connected; null when it did not come.
    virtual VexDevHandle login() = 0;

    tStreamCallback cb_{};
    VexStreamHandle opened_ = nullptr;  // kept after the close, to be refused
    std::atomic<VexStreamHandle> stream_{nullptr};
};

class CameraLive : public FlatStream {
public:
    CameraLive() : server_(small_camera()) {}

protected:
    VexDevHandle login() override
    {
        EXPECT_NE(0, server_.port()) << "GStreamer's RTSP server did not start";
        return connected_camera(server_.port(), "CAM-DOWN");
    }
    vs_test::GstRtspServer server_;
};

class OnvifLive : public FlatStream {
public:
    OnvifLive() : server_(small_camera()), onvif_(model()) {}

protected:
    FakeOnvifModel model() const
    {
        FakeOnvifModel m;
        m.profiles[0].streamUri = server_.url("/stream1");
        return m;
    }
    VexDevHandle login() override
    {
        EXPECT_NE(0, server_.port()) << "GStreamer's RTSP server did not start";
        tDevLoginInfo info = login_info(0, DEV_TYPE_ONVIF, "ONVIF-DOWN", "127.0.0.1", onvif_.port());
        VexDevHandle dev = Vex_Dev_Login(&info);
        EXPECT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED; }));
        return dev;
    }
    vs_test::GstRtspServer server_;
    FakeOnvifDevice onvif_;
};

class Silent : public VxpResponder {
public:
    std::string answer(const std::string&) override { return ""; }
};

// Two seconds of 320x240 video at 25 frames a second, a key frame each second, as the cloud
// library delivers it (made once).
const std::vector<linkv_control::MediaFrame>& cloud_video()
{
    static const std::vector<linkv_control::MediaFrame> frames = [] {
        media_test::TempDir dir;
        const std::string clip = dir.file("live.h264");
        if (!media_test::make_stream(clip, "-c:v libx264 -g 25 -bf 0 -x264-params aud=1 -f h264", 50, 320, 240, 25))
            return std::vector<linkv_control::MediaFrame>{};
        return cloud_video_frames(media_test::split_access_units(media_test::read_file(clip), false), false, 25);
    }();
    return frames;
}

// G.711 A-law audio for the two seconds in frames of 320 bytes: 40 ms at 8 kHz throughout,
// or its second half at 16 kHz, 20 ms a frame (the audio decoder's period changes with it).
std::vector<linkv_control::MediaFrame> cloud_audio(bool rateChange)
{
    auto audio = cloud_audio_frames(std::vector<uint8_t>(8000, 0x55), LINKV_AUDIO_ALAW, 8000, 16, 320);
    auto second = rateChange ? cloud_audio_frames(std::vector<uint8_t>(16000, 0x55), LINKV_AUDIO_ALAW, 16000, 16, 320)
                             : audio;
    for (auto& f : second)
        f.header.timestamp += 1000;
    audio.insert(audio.end(), second.begin(), second.end());
    return audio;
}

// The cloud session of a round: the stand-in scripted from scratch with one camera.
class CloudSession {
public:
    void open(const char* iotId)
    {
        linkv_control::reset();  // the library is not started between rounds
        face_ = std::make_unique<CameraCloudFace>(iotId, std::make_shared<Silent>());
    }
    void sign_in() { ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, "installer", "password")); }
    VexDevHandle login(const char* iotId)
    {
        tDevLoginInfo info = login_info(LINK_MODE_CLOUD, DEV_TYPE_IPC, iotId);
        return Vex_Dev_Login(&info);
    }
    void close()
    {
        if (face_) {
            Vex_Cloud_Exit();
            face_.reset();
        }
    }

private:
    std::unique_ptr<CameraCloudFace> face_;
};

class CloudLive : public FlatStream {
public:
    explicit CloudLive(bool rateChange)
        : media_(cloud_interleave(cloud_video(), cloud_audio(rateChange)))
    {
        for (size_t i = 1; i < media_.size() && !change_; i++)
            if (media_[i].header.kind == LINKV_FRAME_AUDIO && media_[i].header.sampleRate != 8000)
                change_ = static_cast<int>(i);
    }
    void finish() override { session_.close(); }
    // Frames the library delivers after the shutdown, unless it closed the stream: they must
    // not reach the rings the shutdown gave back.
    void let_peer_send() override
    {
        const std::vector<int> handles = linkv_control::open_handles(kIotId);
        if (handles.empty())
            return;
        const int handle = handles[0], delivered = linkv_control::delivered(handle);
        EXPECT_TRUE(eventually([&] {
            return !linkv_control::is_open(handle) || linkv_control::delivered(handle) >= delivered + 3;
        }));
    }
    void audio_period_change(StreamSink& sink, const Watchdog& watchdog) override
    {
        const std::vector<int> handles = linkv_control::open_handles(kIotId);
        ASSERT_EQ(1u, handles.size());
        ASSERT_GT(change_, 0);
        const int handle = handles[0], loop = static_cast<int>(media_.size()), change = change_;
        std::atomic<int> switched{-2};
        // Held until the library's next frame is the first at 16 kHz and a while beyond (it is
        // due 40 ms later), so the data thread meets the period change while this callback
        // runs; then listening is switched on again from here.
        sink.in_next_audio([&switched, handle, loop, change, this] {
            const int d = linkv_control::delivered(handle);
            int at = d - d % loop + change;
            if (at < d)
                at += loop;
            eventually([&] { return linkv_control::delivered(handle) >= at; });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            switched = Vex_DevStream_EnableAudio(opened_, 1);
        });
        if (!eventually([&] { return switched != -2; }))
            watchdog.hung("the audio callback switching listening did not return");
        EXPECT_EQ(1, switched.load());
        const int blocks = sink.audioBlocks();
        if (!eventually([&] { return sink.audioBlocks() >= blocks + 20; }))
            watchdog.hung("audio stopped at block " + std::to_string(sink.audioBlocks()) + " after the period change");
    }

protected:
    static constexpr const char* kIotId = "cam-down";
    VexDevHandle login() override
    {
        session_.open(kIotId);
        EXPECT_FALSE(media_.empty()) << "ffmpeg made no clip";
        linkv_control::set_live_media(kIotId, media_, linkv_control::Pace::RealTime, 0);
        session_.sign_in();
        return session_.login(kIotId);
    }

    std::vector<linkv_control::MediaFrame> media_;
    int change_ = 0;  // the first frame at another rate
    CloudSession session_;
};

vex::LayerRef layer_of(VexDevHandle handle)
{
    vex::Held<vex::QBaseDev> dev(handle, vex::HandleKind::Device);
    return dev ? dev->Layer() : nullptr;
}

// The playback of a cloud device's own recording (ten seconds, in real time).
class CloudPlayback : public Subject {
public:
    void start(StreamSink& sink) override
    {
        static constexpr const char* iotId = "cam-vod";
        session_.open(iotId);
        linkv_control::Recording r;
        r.type = 1;
        r.start = 5000;
        r.end = 5010;
        for (int repeat = 0; repeat < 5; repeat++)
            for (linkv_control::MediaFrame f : cloud_video()) {
                f.header.timestamp += 2000 * repeat;
                r.frames.push_back(std::move(f));
            }
        ASSERT_FALSE(r.frames.empty()) << "ffmpeg made no clip";
        linkv_control::add_recording(iotId, false, r);
        session_.sign_in();
        dev_ = session_.login(iotId);
        pb_ = new vex::QP2p_PlayBackDev(layer_of(dev_));
        cb_ = sink.callbacks();
        ASSERT_EQ(0, pb_.load()->Open(request(), &cb_));
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; }));
    }
    void close() override { delete pb_.exchange(nullptr); }
    void calls_after_shutdown(LogCatcher& log) override
    {
        StreamSink late;
        late.closed();
        tStreamCallback cb = late.callbacks();
        vex::QP2p_PlayBackDev pb(layer_of(dev_));
        expect_refused(log, "playback Open", [&] { EXPECT_EQ(-1, pb.Open(request(), &cb)); });
        pb.Close();
        EXPECT_EQ(0, late.late()) << "callbacks of the playback opened after the shutdown";
    }
    void finish() override { session_.close(); }

private:
    static vex::PlayBackRequest request()
    {
        vex::PlayBackRequest rq;
        rq.recordType = 3;
        rq.startTime = 5000;
        rq.endTime = 5010;
        return rq;
    }

    CloudSession session_;
    tStreamCallback cb_{};
    std::atomic<vex::QP2p_PlayBackDev*> pb_{nullptr};
};

// An MP4 recording of a camera's live stream.
class Recording : public Subject {
public:
    Recording() : server_(small_camera()) {}
    void start(StreamSink& sink) override
    {
        ASSERT_NE(0, server_.port()) << "GStreamer's RTSP server did not start";
        dev_ = connected_camera(server_.port(), "CAM-REC");
        ASSERT_NE(nullptr, dev_.load());
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        snprintf(rq.path, sizeof rq.path, "%s", mp4_.file("rec.mp4").c_str());
        cb_ = sink.record_callback();
        VexRecordHandle rec = nullptr;
        ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(dev_, &rq, &cb_)) != nullptr; }));
        rec_ = rec;
        ASSERT_TRUE(eventually([&] { return file_size(rq.path) > 20 * 1024; }));  // pictures are being written
    }
    void close() override
    {
        if (VexRecordHandle rec = rec_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        }
    }
    void calls_after_shutdown(LogCatcher& log) override
    {
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        snprintf(rq.path, sizeof rq.path, "%s", mp4_.file("after.mp4").c_str());
        VexRecordHandle rec = nullptr;
        expect_refused(log, "Vex_Dev_StartRecord", [&] {
            rec = Vex_Dev_StartRecord(dev_, &rq, &cb_);
            EXPECT_EQ(nullptr, rec);
        });
        if (rec) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        }
    }

private:
    vs_test::GstRtspServer server_;
    media_test::TempDir mp4_;
    tRecordCallback cb_{};
    std::atomic<VexRecordHandle> rec_{nullptr};
};

// A LAN camera's talk channel: its talk face on port 8004 of a second loopback address.
class Talk : public Subject {
public:
    explicit Talk(NetNamespace& ns) { ns.must("ip addr add 127.0.0.2/8 dev lo"); }
    void start(StreamSink&) override
    {
        face_ = std::make_unique<TalkFace>(true, "127.0.0.2", TalkFace::kPort);
        tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-TALK", "127.0.0.2", closed_port());
        dev_ = Vex_Dev_Login(&info);
        _tDevHandleInfo* talk = Vex_Dev_TalkOpen(dev_);
        ASSERT_NE(nullptr, talk);
        talk_ = talk;
        ASSERT_NE(nullptr, talk->subHandle);
        static const uint8_t pcm[320] = {};
        ASSERT_EQ(0, Vex_Dev_TalkSend(talk, pcm, sizeof pcm));
        EXPECT_EQ(sizeof pcm, face_->wait_bytes(sizeof pcm).size());
    }
    void close() override
    {
        if (_tDevHandleInfo* talk = talk_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
        }
    }
    void calls_after_shutdown(LogCatcher& log) override
    {
        _tDevHandleInfo* talk = nullptr;
        expect_refused(log, "Vex_Dev_TalkOpen", [&] {
            talk = Vex_Dev_TalkOpen(dev_);
            EXPECT_EQ(nullptr, talk);
        });
        if (talk) {
            EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
        }
    }
    void finish() override { face_.reset(); }

private:
    std::unique_ptr<TalkFace> face_;
    std::atomic<_tDevHandleInfo*> talk_{nullptr};
};

class FlatShutdown : public FlatSdk, public ::testing::WithParamInterface<Row> {
protected:
    std::unique_ptr<Subject> make_subject(Kind kind)
    {
        switch (kind) {
        case Kind::CameraLive:
            return std::make_unique<CameraLive>();
        case Kind::OnvifLive:
            return std::make_unique<OnvifLive>();
        case Kind::CloudLive:
            return std::make_unique<CloudLive>(GetParam().order == Order::AudioPeriodChange);
        case Kind::CloudPlayback:
            return std::make_unique<CloudPlayback>();
        case Kind::Recording:
            return std::make_unique<Recording>();
        case Kind::Talk:
            return std::make_unique<Talk>(*ns_);
        }
        return nullptr;
    }

    // Shuts the SDK down from this thread: done, nothing calls back from here on, and no
    // thread of the SDK is left.
    void shut_down(StreamSink& sink)
    {
        EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
        sink.closed();
        started_ = false;
        for (const char* thread : kSdkThreads)
            EXPECT_EQ(0, threads_named(thread)) << thread;
    }

    // fn on another thread, released at the same moment as the shutdown on this one, which
    // comes once fn has started and underWay() holds.
    void beside_the_shutdown(StreamSink& sink, const std::function<void()>& fn, const std::function<bool()>& underWay)
    {
        std::atomic<bool> go{false}, started{false};
        std::thread other([&] {
            while (!go)
                std::this_thread::yield();
            started = true;
            fn();
        });
        go = true;
        EXPECT_TRUE(eventually([&] { return started && underWay(); }));
        shut_down(sink);
        other.join();
    }

    void run(Order order, Subject& subject, StreamSink& sink, const Watchdog& watchdog)
    {
        switch (order) {
        case Order::StreamOpen:
            shut_down(sink);
            subject.let_peer_send();
            break;
        case Order::CloseBeside:
            if (has_stream_callbacks(GetParam().kind)) {
                // A picture callback under way, which the close waits for (its drain), while
                // the shutdown comes.
                sink.in_next_picture([this] {
                    inside_ = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    inside_ = false;
                });
                ASSERT_TRUE(eventually([&] { return inside_.load(); }));
            }
            beside_the_shutdown(sink, [&] { subject.close(); }, [&] { return subject.closing(); });
            break;
        case Order::CloseFromCallback:
            sink.in_next_picture([&] { result_ = subject.close_from_callback(); });
            ASSERT_TRUE(eventually([&] { return result_ != kNone; }));
            EXPECT_EQ(0, result_.load());  // refused: nothing done
            shut_down(sink);
            break;
        case Order::ShutdownFromCallback: {
            sink.in_next_picture([this] {
                result_ = Vex_Device_UnInit();
                second_ = Vex_Device_Init();
            });
            if (!eventually([&] { return second_ != kNone; }))
                watchdog.hung("the shutdown asked for from a picture callback did not return");
            EXPECT_EQ(VEX_INIT_FAILED, second_.load());
            EXPECT_TRUE(log().wait_contains("Vex_Device_UnInit from a callback refused"));
            EXPECT_TRUE(log().wait_contains("Vex_Device_Init from a callback refused"));
            if (result_ == VEX_INIT_FAILED) {
                const int pictures = sink.pictures();  // nothing was stopped
                EXPECT_TRUE(eventually([&] { return sink.pictures() >= pictures + 5; }));
            } else {
                ADD_FAILURE() << "the shutdown from a picture callback gave " << result_.load();
            }
            shut_down(sink);
            break;
        }
        case Order::CallsAfter:
            shut_down(sink);
            subject.calls_after_shutdown(log());
            break;
        case Order::LogoutBeside:
            beside_the_shutdown(sink, [&] { subject.logout(); }, [] { return true; });
            break;
        case Order::AudioPeriodChange:
            subject.audio_period_change(sink, watchdog);
            shut_down(sink);
            break;
        }
    }

    static constexpr int kNone = -2;
    std::atomic<bool> inside_{false};
    std::atomic<int> result_{kNone}, second_{kNone};
};

TEST_P(FlatShutdown, NothingCallsBackAndNothingIsLeft)
{
    const Row row = GetParam();
    const auto began = std::chrono::steady_clock::now();
    Watchdog watchdog(row_name(row));
    std::unique_ptr<Subject> subject = make_subject(row.kind);
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!started_) {
            ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
            started_ = true;
        }
        inside_ = false;
        result_ = second_ = kNone;
        StreamSink sink;
        subject->start(sink);
        if (!HasFatalFailure())
            run(row.order, *subject, sink, watchdog);
        subject->give_back();
        EXPECT_EQ(0, sink.late()) << "callbacks after the shutdown had returned";
        EXPECT_EQ(0, vex::ListedHandles());
        if (HasFatalFailure())
            break;
    }
    if (started_) {
        Vex_Device_UnInit();
        started_ = false;
    }
    subject.reset();
    printf("%s: %.1f s\n", row_name(row).c_str(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

INSTANTIATE_TEST_SUITE_P(Table, FlatShutdown, ::testing::ValuesIn(table()),
                         [](const auto& test) { return row_name(test.param); });

}  // namespace
}  // namespace vs::test
