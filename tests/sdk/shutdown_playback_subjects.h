// The playbacks over RTSP of the shutdown table: a LAN camera's memory-card recording and
// an NVR channel's recording, each served by GStreamer's RTSP server on port 554 of the
// device's address, as cameras and NVRs serve them.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "QBaseDev.h"
#include "QNvrDev.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "media_util.h"
#include "netns.h"
#include "protocol_face.h"
#include "run_command.h"
#include "shutdown_subject.h"

namespace vs::test {

// Two minutes of 320x240 H.264 at 25 frames a second, a key frame each second, as an MP4
// (made once): a recording plays from its start for each client, and has to outlast any
// round even under a sanitizer. Empty when ffmpeg made none.
inline const std::string& recorded_clip()
{
    static media_test::TempDir dir;
    static const std::string clip = [] {
        const std::string path = dir.file("recording.mp4");
        run_command(ffmpeg_command("-f lavfi -i testsrc2=size=320x240:rate=25",
                                   "-frames:v 3000 -c:v libx264 -preset veryfast -bf 0 -g 25 -pix_fmt yuv420p '" +
                                       path + "'"));
        return file_size(path) > 0 ? path : std::string();
    }();
    return clip;
}

// GStreamer's RTSP server on port 554 (free in the test's namespace) serving the clip at
// mount.
inline vs_test::GstRtspServer::Options recording_at(const std::string& mount)
{
    vs_test::GstRtspServer::Options o;
    o.port = 554;
    o.clips = {{mount, recorded_clip()}};
    return o;
}

// A LAN camera's memory-card recording. The camera's own port is closed: its playback
// needs only port 554.
class CameraPlayback : public LayerPlayback<vex::QIpc_PlayBackDev> {
public:
    explicit CameraPlayback(NetNamespace&) : server_(recording_at(std::string("/") + kPath)) {}
    void start(StreamSink& sink) override
    {
        ASSERT_FALSE(recorded_clip().empty()) << "ffmpeg made no clip";
        ASSERT_NE(0, server_.port()) << "GStreamer's RTSP server did not start";
        dev_ = login_with(login_info(0, DEV_TYPE_IPC, "CAM-CARD", "127.0.0.1", closed_port()));
        ASSERT_NE(nullptr, dev_.load());
        open_playback(sink);
    }

private:
    static constexpr const char* kPath = "card/rec-0001.mp4";
    vex::PlayBackRequest request() const override
    {
        vex::PlayBackRequest rq;
        snprintf(rq.path, sizeof rq.path, "%s", kPath);
        rq.startTime = 1000;
        return rq;
    }

    vs_test::GstRtspServer server_;
};

// A recording of an NVR's channel: the NVR's command face, and its RTSP service on port
// 554 of the same address. The NVR handle is the subject's device; the channel's handle
// is given back with the playback.
class NvrPlayback : public PlaybackSubject {
public:
    explicit NvrPlayback(NetNamespace&) : server_(recording_at(mount())) {}
    void start(StreamSink& sink) override
    {
        ASSERT_FALSE(recorded_clip().empty()) << "ffmpeg made no clip";
        ASSERT_NE(0, server_.port()) << "GStreamer's RTSP server did not start";
        dev_ = login_with(login_info(0, DEV_TYPE_NVR, "NVR-DOWN", nvr_.ip(), nvr_.port()));
        ASSERT_NE(nullptr, dev_.load());
        ASSERT_EQ(0, Vex_Dev_GetState(dev_.load())) << "the NVR did not log in";
        VexDevHandle chn = Vex_Dev_OpenNvrChannel(dev_, kChannel);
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

private:
    static constexpr int kChannel = 2, kMedia = 1;
    static std::string mount()
    {
        return "/media=" + std::to_string(kMedia) + "/channel=" + std::to_string(kChannel) + "&level=1";
    }
    vex::PlayBackRequest request() const override
    {
        vex::PlayBackRequest rq;
        rq.media = kMedia;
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
    vs_test::GstRtspServer server_;
    std::atomic<VexDevHandle> chn_{nullptr};
};

}  // namespace vs::test
