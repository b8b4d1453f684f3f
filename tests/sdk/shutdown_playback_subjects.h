// The playbacks over RTSP of the shutdown table: a LAN camera's memory-card recording and
// an NVR channel's recording, each with its audio, served by GStreamer's RTSP server
// behind port 554 of the device's address, as cameras and NVRs serve them.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "QBaseDev.h"
#include "QNvrDev.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "command_relay.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "media_util.h"
#include "netns.h"
#include "protocol_face.h"
#include "rtsp_face.h"
#include "run_command.h"
#include "settings_store.h"
#include "shutdown_subject.h"
#include "udp_face.h"

namespace vs::test {

constexpr int kNvrHeartbeat = 1;

// Two minutes of 320x240 H.264 at 25 frames a second, a key frame each second, with G.711
// A-law audio at 8 kHz, as a QuickTime file (made once): a recording plays from its start
// for each client, and has to outlast any round even under a sanitizer. Empty when ffmpeg
// made none.
inline const std::string& recorded_clip()
{
    static media_test::TempDir dir;
    static const std::string clip = [] {
        const std::string path = dir.file("recording.mov");
        run_command(ffmpeg_command_many(
            {"-f lavfi -i testsrc2=size=320x240:rate=25", "-f lavfi -i sine=frequency=440:sample_rate=8000"},
            {"-frames:v 3000 -t 120 -c:v libx264 -preset veryfast -bf 0 -g 25 -pix_fmt yuv420p -c:a pcm_alaw -ar 8000 "
             "-ac 1 -af asetnsamples=n=800 '" + path + "'"}));
        return file_size(path) > 0 ? path : std::string();
    }();
    return clip;
}

// The recordings of the cameras' memory cards and of the NVRs' channels on 127.0.0.1: the
// clip served by GStreamer's RTSP server at the camera's file path and at the NVR channel's
// address (a server of its own, or one that serves with_recordings()), behind the devices'
// port 554 (free in the test's namespace), which answers the playbacks' parameter texts as
// the devices do and fails every session on demand.
class RecordingService {
public:
    static constexpr const char* kCardPath = "card/rec-0001.mp4";
    static constexpr int kNvrChannel = 2, kNvrMedia = 1;
    // What a position request is answered with: frame 250 of a camera's file, time 1000 of
    // an NVR's channel.
    static constexpr const char* kPosition = "videoframeno:250\r\nframetime:1000\r\n";

    RecordingService()
        : server_(std::make_unique<vs_test::GstRtspServer>(with_recordings({}))),
          relay_(std::make_shared<FixedVxpResponder>(), relay_options(server_->port()))
    {
    }
    // In front of the server on serverPort, which serves with_recordings().
    explicit RecordingService(int serverPort) : relay_(std::make_shared<FixedVxpResponder>(), relay_options(serverPort))
    {
    }
    // o, with the recordings served as well.
    static vs_test::GstRtspServer::Options with_recordings(vs_test::GstRtspServer::Options o)
    {
        o.audio_clips.push_back({std::string("/") + kCardPath, recorded_clip()});
        o.audio_clips.push_back({nvr_mount(), recorded_clip()});
        return o;
    }
    // Empty when the service runs; else what is missing.
    std::string missing() const
    {
        if (recorded_clip().empty())
            return "ffmpeg made no clip";
        if (server_ && server_->port() == 0)
            return "GStreamer's RTSP server did not start";
        return relay_.port() == 0 ? "port 554 is taken" : "";
    }
    // Every playback session ends, as when the device fails.
    void fail_sessions() { relay_.cut(); }
    // The parameter requests answered so far.
    std::vector<CommandRelay::Answered> parameters() const { return relay_.answered(); }
    static std::string nvr_mount() { return "/media=" + std::to_string(kNvrMedia) + "/channel=" + std::to_string(kNvrChannel) + "&level=1"; }

private:
    static CommandRelay::Options relay_options(int upstream)
    {
        CommandRelay::Options o;
        o.port = 554;
        o.upstreamPort = upstream;
        o.parameterAnswer = kPosition;
        return o;
    }

    std::unique_ptr<vs_test::GstRtspServer> server_;  // null: another's
    CommandRelay relay_;
};

// A playback of a recording of the service.
template <class Base>
class ServedPlayback : public Base {
public:
    void fail_session() override { service_.fail_sessions(); }
    RecordingService& service() { return service_; }

protected:
    bool service_ready()
    {
        const std::string missing = service_.missing();
        EXPECT_EQ("", missing);
        return missing.empty();
    }

    RecordingService service_;
};

// A LAN camera's memory-card recording. The camera's own port is its RTSP face, which
// answers its commands from its settings and sends no pictures; its playback needs only
// port 554.
class CameraPlayback : public ServedPlayback<LayerPlayback<vex::QIpc_PlayBackDev>> {
public:
    explicit CameraPlayback(NetNamespace&) : face_(std::make_shared<SettingsStore>()) {}
    void start(StreamSink& sink) override
    {
        ASSERT_TRUE(service_ready());
        tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-CARD", "127.0.0.1", face_.port());
        info_ = info;
        // Without a long data limit the face's sessions, which carry no pictures, would fail
        // and come back again and again.
        dev_ = Vex_Dev_LoginEx(&info, kNoPicturesLimitMs);
        ASSERT_NE(nullptr, dev_.load());
        open_playback(sink);
    }
    std::vector<std::string> received() const override { return face_.commands(); }

private:
    vex::PlayBackRequest request() const override
    {
        vex::PlayBackRequest rq;
        snprintf(rq.path, sizeof rq.path, "%s", RecordingService::kCardPath);
        rq.startTime = 1000;
        return rq;
    }

    CameraRtspFace face_;
};

// The commands an NVR received, by number, its heartbeats left out.
inline std::vector<std::string> nvr_commands(const FakeNvrProtocol& nvr)
{
    std::vector<std::string> out;
    for (const NvrRequest& r : nvr.requests())
        if (r.cmd != kNvrHeartbeat)
            out.push_back("command " + std::to_string(r.cmd));
    return out;
}

// A recording of an NVR's channel: the NVR's command face, and its RTSP service on port
// 554 of the same address. The NVR handle is the subject's device; the channel's handle
// is given back with the playback.
class NvrPlayback : public ServedPlayback<PlaybackSubject> {
public:
    explicit NvrPlayback(NetNamespace&) {}
    void start(StreamSink& sink) override
    {
        ASSERT_TRUE(service_ready());
        dev_ = login_with(login_info(0, DEV_TYPE_NVR, "NVR-DOWN", nvr_.ip(), nvr_.port()));
        ASSERT_NE(nullptr, dev_.load());
        ASSERT_EQ(0, Vex_Dev_GetState(dev_.load())) << "the NVR did not log in";
        VexDevHandle chn = Vex_Dev_OpenNvrChannel(dev_, RecordingService::kNvrChannel);
        ASSERT_NE(nullptr, chn);
        chn_ = chn;
        open_playback(sink);
    }
    void close() override
    {
        PlaybackSubject::close();
        if (VexDevHandle chn = chn_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_Logout(chn));
        }
    }
    std::vector<std::string> received() const override { return nvr_commands(nvr_); }
    FakeNvrProtocol& nvr() { return nvr_; }

private:
    vex::PlayBackRequest request() const override
    {
        vex::PlayBackRequest rq;
        rq.media = RecordingService::kNvrMedia;
        return rq;
    }
    // A playback of the channel; one that plays nothing (and refuses nothing) when the
    // channel's handle is gone.
    std::unique_ptr<vex::VPlayBackDev> new_playback() override
    {
        vex::Held<vex::QBaseDev> held(chn_.load(), vex::HandleKind::Device);
        auto* channel = held ? dynamic_cast<vex::QNvrIpcDev*>(held.get()) : nullptr;
        if (!channel) {
            ADD_FAILURE() << "the channel's handle is not an NVR channel any more";
            return std::make_unique<vex::VPlayBackDev>(nullptr);
        }
        return std::make_unique<vex::QNvrIpc_PlayBackDev>(*channel);
    }

    FakeNvrProtocol nvr_;
    std::atomic<VexDevHandle> chn_{nullptr};
};

}  // namespace vs::test
