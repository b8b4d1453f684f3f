// What the calls that wait or start reach, besides a callback's own device: LAN cameras that
// stream and answer commands (one on any RTSP thread of the SDK, when asked), an NVR, a
// camera's recording, a search site with a camera, an ONVIF device and an NVR, a cloud
// session and a camera's talk face. Each is made once for a test program, or taken from the
// subject that has it already.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "callback_matrix_rows.h"
#include "fake_discovery.h"
#include "ipc_dev_types.h"
#include "search_face.h"
#include "streaming_camera.h"
#include "talk_face.h"
#include "vs_rtsp_clisession.h"

namespace vs::test {

// The RTSP client thread that carries a LAN camera's commands: its main stream session's.
// Null while the camera has none.
inline const vs_scheduler_t* command_thread(VexDevHandle camera)
{
    vex::LayerRef layer = layer_of(camera);
    tIPCDev* dev = vex::LayerAs<tIPCDev>(layer);
    if (!dev)
        return nullptr;
    const vs_scheduler_t* thread = nullptr;
    pthread_rwlock_rdlock(&dev->sessLock);
    if (tIPCDevSession* s = dev->session[0]) {
        pthread_mutex_lock(&s->lock);
        if (s->rtsp_sess)
            thread = s->rtsp_sess->scheduler;
        pthread_mutex_unlock(&s->lock);
    }
    pthread_rwlock_unlock(&dev->sessLock);
    return thread;
}

// Cameras logged in to one streaming camera under names of their own, connected. With
// everyThread, enough of them that one carries its commands on each RTSP thread of the SDK.
// The camera's server also serves the recordings (RecordingService::with_recordings).
class Cameras {
public:
    static constexpr int kRtspThreads = 16;  // the SDK's RTSP client threads

    explicit Cameras(bool everyThread) : camera_(RecordingService::with_recordings(small_camera()))
    {
        EXPECT_NE(0, camera_.port()) << "the streaming camera did not start";
        add();
        std::set<const vs_scheduler_t*> threads{logins_.back().thread};
        while (everyThread && threads.size() < kRtspThreads && logins_.size() < 4 * kRtspThreads &&
               !::testing::Test::HasFatalFailure()) {
            add();
            if (!threads.insert(logins_.back().thread).second)
                shift_thread();  // a camera's two sessions take two threads in turn
        }
        EXPECT_TRUE(!everyThread || threads.size() == kRtspThreads) << threads.size() << " RTSP threads covered";
    }
    ~Cameras()
    {
        for (const Login& l : logins_)
            EXPECT_EQ(0, Vex_Dev_Logout(l.dev));
    }
    struct Login {
        VexDevHandle dev;
        const vs_scheduler_t* thread;
    };
    const std::vector<Login>& logins() const { return logins_; }
    // The first camera whose command thread fits; null when none does.
    VexDevHandle find(const std::function<bool(const vs_scheduler_t*)>& fits) const
    {
        for (const Login& l : logins_)
            if (fits(l.thread))
                return l.dev;
        return nullptr;
    }
    StreamingCamera& camera() { return camera_; }
    std::vector<std::string> received() const { return camera_.commands(); }
    // A login record of the camera under name.
    tDevLoginInfo info(const std::string& name) const
    {
        return login_info(0, DEV_TYPE_IPC, name, "127.0.0.1", camera_.port());
    }

private:
    void add()
    {
        const std::string name = "CAM-PEER-" + std::to_string(logins_.size());
        VexDevHandle dev = connected(info(name));
        ASSERT_NE(nullptr, dev) << name << " did not connect";
        logins_.push_back({dev, command_thread(dev)});
        ASSERT_NE(nullptr, logins_.back().thread);
    }
    // One session more, so the next camera's main session lands on the other threads.
    void shift_thread()
    {
        vex::QIpc_PlayBackDev none(layer_of(logins_.back().dev));
        vex::PlayBackRequest rq;
        snprintf(rq.path, sizeof rq.path, "%s", "none.mp4");
        StreamSink quiet;
        tStreamCallback cb = quiet.callbacks();
        none.Open(rq, &cb);
        none.Close();
    }

    StreamingCamera camera_;
    std::vector<Login> logins_;
};

// An NVR logged in.
class PeerNvr {
public:
    PeerNvr()
    {
        tDevLoginInfo info = login_info(0, DEV_TYPE_NVR, "NVR-PEER", nvr_.ip(), nvr_.port());
        dev_ = Vex_Dev_Login(&info);
        EXPECT_NE(nullptr, dev_);
        EXPECT_EQ(0, Vex_Dev_GetState(dev_)) << "the NVR did not log in";
    }
    ~PeerNvr() { EXPECT_EQ(0, Vex_Dev_Logout(dev_)); }
    VexDevHandle device() const { return dev_; }
    FakeNvrProtocol& nvr() { return nvr_; }

private:
    FakeNvrProtocol nvr_;
    VexDevHandle dev_ = nullptr;
};

// A camera's memory-card recording playing, with its audio, served by the server on
// serverPort.
class PeerPlayback {
public:
    PeerPlayback(VexDevHandle camera, int serverPort) : service_(serverPort), pb_(layer_of(camera))
    {
        EXPECT_EQ("", service_.missing());
        cb_ = sink_.callbacks();
        EXPECT_EQ(0, pb_.Open(request(), &cb_));
        EXPECT_TRUE(eventually([&] { return sink_.pictures() >= 5; })) << "the peer's recording did not play";
    }
    static vex::PlayBackRequest request()
    {
        vex::PlayBackRequest rq;
        snprintf(rq.path, sizeof rq.path, "%s", RecordingService::kCardPath);
        rq.startTime = 1000;
        return rq;
    }
    vex::VPlayBackDev& playback() { return pb_; }
    StreamSink& sink() { return sink_; }
    RecordingService& service() { return service_; }

private:
    RecordingService service_;
    StreamSink sink_;
    tStreamCallback cb_{};
    vex::QIpc_PlayBackDev pb_;
};

// An ONVIF device's answers to WS-Discovery probes on the search site.
class OnvifDiscovery {
public:
    static constexpr const char* kUuid = "5a1e0000-0000-4000-8000-00000000e1ec";

    OnvifDiscovery() : responder_(match()) {}

private:
    static FakeDiscoveryMatch match()
    {
        FakeDiscoveryMatch m;
        m.uuid = kUuid;
        m.xaddrs = std::string("http://") + SearchLan::kCameraIp + ":8080/onvif/device_service";
        m.maxDelayMs = 0;
        m.joinOn = {SearchLan::kCameraIp};
        return m;
    }
    FakeDiscoveryResponder responder_;
};

// An NVR's answers to NVR searches on the search site, from an address of its own there.
class NvrSearchSite {
public:
    static constexpr const char* kIp = "192.168.1.40";
    static constexpr const char* kId = "NVR-SITE";

    explicit NvrSearchSite(NetNamespace& ns)
    {
        SearchLan::host(ns, kIp);
        site_.add(FakeNvr::standard(kId, kIp));
        site_.start(&ns);
    }

private:
    NvrSite site_;
};

}  // namespace vs::test
