// The streams, the playback, the recording and the talk channel of the shutdown table: a
// camera's and an ONVIF device's live streams from GStreamer's RTSP server, a cloud
// device's live stream and recording from the cloud library's stand-in, an MP4 recording of
// a camera's stream, and a camera's talk channel.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QBaseDev.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "cloud_face.h"
#include "fake_onvif.h"
#include "gst_rtsp_server.h"
#include "linkv_stream_control.h"
#include "media_util.h"
#include "shmbuf_mng.h"
#include "settings_store.h"
#include "shutdown_subject.h"
#include "streaming_camera.h"
#include "talk_face.h"

namespace vs::test {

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
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; }))
            << "the stream opened, but its pictures did not come (" << sink.progress() << ")";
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
    // The stream's handle as opened (kept after its close).
    VexStreamHandle stream() const { return opened_; }
    // The stream's handle, now the caller's to give back.
    VexStreamHandle take_stream() { return stream_.exchange(nullptr); }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        StreamSink late;
        late.closed();
        tStreamCallback cb = late.callbacks();
        VexStreamHandle stream = nullptr;
        expect_refused(
            log, "Vex_DevStream_Open",
            [&] {
                stream = Vex_DevStream_Open(dev_, STREAM_TYPE_MAIN, &cb);
                EXPECT_EQ(nullptr, stream);
            },
            reason);
        const std::string jpg = "/tmp/flat-shutdown-" + std::to_string(getpid()) + ".jpg";
        expect_refused(
            log, "Vex_DevStream_CaptureJpg", [&] { EXPECT_EQ(0, Vex_DevStream_CaptureJpg(opened_, jpg.c_str())); },
            reason);
        expect_refused(
            log, "Vex_DevStream_EnableAudio", [&] { EXPECT_EQ(0, Vex_DevStream_EnableAudio(opened_, 0)); }, reason);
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
    explicit CameraLive(std::string name = "CAM-DOWN") : camera_(small_camera()), name_(std::move(name)) {}
    std::vector<std::string> received() const override { return camera_.commands(); }

protected:
    VexDevHandle login() override
    {
        EXPECT_NE(0, camera_.port()) << "GStreamer's RTSP server did not start";
        info_ = login_info(0, DEV_TYPE_IPC, name_, "127.0.0.1", camera_.port());
        return connected_camera(camera_.port(), name_.c_str());
    }
    StreamingCamera camera_;
    const std::string name_;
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
        info_ = login_info(0, DEV_TYPE_ONVIF, "ONVIF-DOWN", "127.0.0.1", onvif_.port());
        return connected(info_);
    }
    std::vector<std::string> received() const override { return onvif_.operations(); }
    vs_test::GstRtspServer server_;
    FakeOnvifDevice onvif_;
};

// Two seconds of 320x240 video at 25 frames a second, a key frame each second, as the cloud
// library delivers it (made once).
inline const std::vector<linkv_control::MediaFrame>& cloud_video()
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
inline std::vector<linkv_control::MediaFrame> cloud_audio(bool rateChange)
{
    auto audio = cloud_audio_frames(std::vector<uint8_t>(8000, 0x55), LINKV_AUDIO_ALAW, 8000, 16, 320);
    auto second = rateChange ? cloud_audio_frames(std::vector<uint8_t>(16000, 0x55), LINKV_AUDIO_ALAW, 16000, 16, 320)
                             : audio;
    for (auto& f : second)
        f.header.timestamp += 1000;
    audio.insert(audio.end(), second.begin(), second.end());
    return audio;
}

// The thing calls the cloud library was asked for so far (a cloud device's commands and
// configuration), oldest first.
inline std::vector<std::string> cloud_thing_calls()
{
    std::vector<std::string> out;
    for (const std::string& call : linkv_control::calls())
        if (call.find("LinkV_Stream_Thing") == 0)
            out.push_back(call);
    return out;
}

// The cloud session of a round: the stand-in scripted from scratch with one camera, whose
// commands its settings answer.
class CloudSession {
public:
    void open(const char* iotId)
    {
        linkv_control::reset();  // the library is not started between rounds
        face_ = std::make_unique<CameraCloudFace>(iotId, std::make_shared<SettingsStore>());
    }
    void sign_in() { ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, "installer", "password")); }
    static tDevLoginInfo device(const char* iotId) { return login_info(LINK_MODE_CLOUD, DEV_TYPE_IPC, iotId); }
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
    bool cloud() const override { return true; }
    std::vector<std::string> received() const override { return cloud_thing_calls(); }
    // Frames the library delivers after the shutdown, unless it closed the stream: the cloud
    // layer takes none of them in (they would reach the rings the shutdown gave back).
    void let_peer_send() override
    {
        const std::vector<int> handles = linkv_control::open_handles(kIotId);
        if (handles.empty())
            return;
        const int handle = handles[0], delivered = linkv_control::delivered(handle);
        const int accepted = linkv_control::accepted(handle);
        EXPECT_TRUE(eventually([&] {
            return !linkv_control::is_open(handle) || linkv_control::delivered(handle) >= delivered + 3;
        })) << "the library kept the stream open but delivered " << linkv_control::delivered(handle) - delivered
            << " frames of 3";
        EXPECT_EQ(accepted, linkv_control::accepted(handle)) << "frames the cloud layer took in after the shutdown";
    }
    void audio_period_change(StreamSink& sink, const Watchdog& watchdog) override
    {
        const std::vector<int> handles = linkv_control::open_handles(kIotId);
        ASSERT_EQ(1u, handles.size());
        ASSERT_GT(change_, 0);
        const int handle = handles[0], loop = static_cast<int>(media_.size()), change = change_;
        std::atomic<int> switched{-2};
        std::atomic<bool> came{false};
        // Held until the library's next frame is the first at 16 kHz and a while beyond (it is
        // due 40 ms later), so the data thread meets the period change while this callback
        // runs; then listening is switched on again from here.
        sink.in_next_audio([&switched, &came, handle, loop, change, this] {
            came = true;
            const int d = linkv_control::delivered(handle);
            int at = d - d % loop + change;
            if (at < d)
                at += loop;
            eventually([&] { return linkv_control::delivered(handle) >= at; });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            switched = Vex_DevStream_EnableAudio(opened_, 1);
        });
        if (!eventually([&] { return switched != -2; }))
            watchdog.hung(came ? "the audio callback switching listening did not return"
                               : "the audio callback to switch listening never came (" + sink.progress() + ")");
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
        return login_with(CloudSession::device(kIotId));
    }

    std::vector<linkv_control::MediaFrame> media_;
    int change_ = 0;  // the first frame at another rate
    CloudSession session_;
};

// The playback of a cloud device's own recording with its audio: two minutes in real time;
// or, fed, two seconds handed over at once and nothing after, as a recording that has come to
// its end. The failure of a fed recording's stream makes its next callback one of its last
// pictures: the decoder's frame threads still hold some of them, and hands them out
// together, in one tick, when the stream fails.
class CloudPlayback : public LayerPlayback<vex::QP2p_PlayBackDev> {
public:
    static constexpr int kSeconds = 120;  // the recording's length
    explicit CloudPlayback(bool fed = false) : lastPictures_(fed) {}
    void start(StreamSink& sink) override
    {
        session_.open(kIotId);
        linkv_control::Recording r;
        r.type = 1;
        r.start = kStart;
        r.end = kStart + kSeconds;
        const std::vector<linkv_control::MediaFrame> media = cloud_interleave(cloud_video(), cloud_audio(false));
        for (int repeat = 0; repeat < (lastPictures_ ? 1 : kSeconds / 2); repeat++)
            for (linkv_control::MediaFrame f : media) {
                f.header.timestamp += 2000 * repeat;
                r.frames.push_back(std::move(f));
            }
        ASSERT_FALSE(cloud_video().empty()) << "ffmpeg made no clip";
        const int frames = static_cast<int>(r.frames.size());
        linkv_control::add_recording(kIotId, false, r);
        if (lastPictures_)
            linkv_control::set_vod_pace(kIotId, linkv_control::Pace::Manual, linkv_control::Pace::Manual);
        session_.sign_in();
        dev_ = login_with(CloudSession::device(kIotId));
        open_playback(sink, [&] {
            const std::vector<int> handles = linkv_control::open_handles(kIotId);
            ASSERT_EQ(1u, handles.size()) << "the playback's handle";
            handle_ = handles[0];
            if (lastPictures_) {
                linkv_control::deliver(handle_, frames);
                ASSERT_TRUE(linkv_control::wait_idle(handle_, kEventLimitMs));
            }
        });
        if (lastPictures_) {
            // Every frame read but those the frame threads hold.
            const int held = kDecoderHeldPictures, pictures = static_cast<int>(cloud_video().size()) - held;
            ASSERT_TRUE(eventually([&] { return sink.pictures() >= pictures; })) << sink.pictures() << " pictures";
        }
    }
    void finish() override { session_.close(); }
    bool cloud() const override { return true; }
    std::vector<std::string> received() const override { return cloud_thing_calls(); }
    // The platform tells that the recording's stream ended (after the last frame of a fed one).
    void fail_session() override { linkv_control::raise_event(handle_, LINKV_EVENT_STREAM_FINISHED, ""); }
    // A fed recording's stream fails: its last pictures come.
    void in_next_callback(StreamSink& sink, std::function<void()> fn) override
    {
        sink.in_next_picture(std::move(fn));
        if (lastPictures_)
            linkv_control::raise_event(handle_, LINKV_EVENT_STREAM_ERROR, "");
    }

private:
    static constexpr const char* kIotId = "cam-vod";
    static constexpr int kStart = 5000;
    // Pictures the video decoder's frame threads hold back (one fewer than its four threads).
    static constexpr int kDecoderHeldPictures = 3;
    vex::PlayBackRequest request() const override
    {
        vex::PlayBackRequest rq;
        rq.recordType = 3;
        rq.startTime = kStart;
        rq.endTime = kStart + kSeconds;
        return rq;
    }

    const bool lastPictures_;  // fed
    int handle_ = 0;  // the playback's in the library
    CloudSession session_;
};

// An MP4 recording of a camera's live stream.
class Recording : public Subject {
public:
    explicit Recording(std::string name = "CAM-REC") : camera_(small_camera()), name_(std::move(name)) {}
    void start(StreamSink& sink) override
    {
        ASSERT_NE(0, camera_.port()) << "GStreamer's RTSP server did not start";
        info_ = login_info(0, DEV_TYPE_IPC, name_, "127.0.0.1", camera_.port());
        dev_ = connected_camera(camera_.port(), name_.c_str());
        ASSERT_NE(nullptr, dev_.load());
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        // A file of its own each round: the wait below is for this round's pictures.
        snprintf(rq.path, sizeof rq.path, "%s", mp4_.file("rec" + std::to_string(rounds_++) + ".mp4").c_str());
        cb_ = sink.record_callback();
        VexRecordHandle rec = nullptr;
        ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(dev_, &rq, &cb_)) != nullptr; }))
            << "the camera connected, but every start of its recording was refused";
        rec_ = rec;
        // Pictures are being written.
        ASSERT_TRUE(eventually([&] { return file_size(rq.path) > 20 * 1024; }))
            << "the recording started, but its file stayed at " << file_size(rq.path) << " bytes";
    }
    void close() override
    {
        if (VexRecordHandle rec = rec_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        }
    }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        snprintf(rq.path, sizeof rq.path, "%s", mp4_.file("after.mp4").c_str());
        VexRecordHandle rec = nullptr;
        expect_refused(
            log, "Vex_Dev_StartRecord",
            [&] {
                rec = Vex_Dev_StartRecord(dev_, &rq, &cb_);
                EXPECT_EQ(nullptr, rec);
            },
            reason);
        if (rec) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        }
    }
    // The recording's callback reports trouble, here the ring reset that a renewed
    // connection makes under it (which ends the recording).
    void in_next_callback(StreamSink& sink, std::function<void()> fn) override
    {
        sink.in_next_record_event(std::move(fn));
        EXPECT_EQ(1, Vex_Dev_Reconnect(dev_, 1) >= 0 ? 1 : 0) << "the camera's connection was not renewed";
    }
    // Nothing was stopped: the camera plays again on its renewed connection.
    bool still_calls_back(StreamSink&) override
    {
        return eventually([&] { return Vex_Dev_GetState(dev_) == VEX_STATE_CONNECTED; });
    }
    // The recording's handle, now the caller's to give back.
    VexRecordHandle take_handle() { return rec_.exchange(nullptr); }

    std::vector<std::string> received() const override { return camera_.commands(); }

private:
    StreamingCamera camera_;
    const std::string name_;
    media_test::TempDir mp4_;
    int rounds_ = 0;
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
        dev_ = login_with(login_info(0, DEV_TYPE_IPC, "CAM-TALK", "127.0.0.2", closed_port()));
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
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        _tDevHandleInfo* talk = nullptr;
        expect_refused(
            log, "Vex_Dev_TalkOpen",
            [&] {
                talk = Vex_Dev_TalkOpen(dev_);
                EXPECT_EQ(nullptr, talk);
            },
            reason);
        if (talk) {
            EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
        }
        static const uint8_t pcm[320] = {};
        expect_refused(
            log, "Vex_Dev_TalkSend", [&] { EXPECT_EQ(-1, Vex_Dev_TalkSend(talk_.load(), pcm, sizeof pcm)); },
            reason);
    }
    bool has_callback() const override { return false; }
    void finish() override { face_.reset(); }

private:
    std::unique_ptr<TalkFace> face_;
    std::atomic<_tDevHandleInfo*> talk_{nullptr};
};

}  // namespace vs::test
