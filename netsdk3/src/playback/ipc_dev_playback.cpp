/*
 * Plays an MP4 recording of a camera through a PlaybackStream, which holds the session, the
 * decoders and the rings. The functions here check arguments, build the RTSP URL and the parameter
 * texts, and pass the rest on to the stream. Creating copies the camera's address and credentials
 * and opens the path at once, and the control calls then work on that session. Position and seek
 * convert between seconds and frame numbers with one shared frame rate.
 */
#include "ipc_dev_playback.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "common_tool.h"
#include "debug_log.h"
#include "playback_stream.h"

namespace {

constexpr int kChannelMin = -1, kChannelMax = 128;
constexpr double kDefaultFrameRate = 10;  // when the recording's description gives none

const PlaybackStream::Kind kCamera = {"ipc", false};

}  // namespace

struct tIPCPlaybackMng {
    // The camera's values are copied: the playback never reads a record that may be gone.
    char address[IPC_DEV_TEXT_LEN];
    char user[IPC_DEV_TEXT_LEN];
    char password[IPC_DEV_TEXT_LEN];
    int32_t channel;
    char url[PLAYBACK_URL_MAX];
    PlaybackStream stream;

    tIPCPlaybackMng(const tIPCDev *dev, const tStreamCallback *cb) : channel(dev->channel), stream(kCamera, cb) {
        // The precision keeps each copy within its source field, even one that fills its array
        // without a terminator.
        snprintf(address, sizeof address, "%.*s", (int)sizeof dev->address - 1, dev->address);
        snprintf(user, sizeof user, "%.*s", (int)sizeof dev->user - 1, dev->user);
        snprintf(password, sizeof password, "%.*s", (int)sizeof dev->password - 1, dev->password);
        url[0] = '\0';
    }

    // The result is above zero in every case, which ipc_dev_playback_get_pos relies on when it
    // divides by it.
    double frame_rate() const {
        double fps = stream.RecordFrameRate();
        return fps > 0 ? fps : kDefaultFrameRate;
    }
};

extern "C" {

tIPCPlaybackMng *ipc_dev_playback_create(const tIPCDev *dev, const tStreamCallback *callback, const char *path) {
    if (!dev) {
        VS_LOG_ERR("ipc_dev_playback_create param error!\n");
        return nullptr;
    }
    auto *pb = new (std::nothrow) tIPCPlaybackMng(dev, callback);
    if (!pb) {
        VS_LOG_ERR("malloc [tIPCPlaybackMng] error!\n");
        return nullptr;
    }
    VS_LOG_DBG("ipc_dev_playback_create [%p], ipcDev:%p\n", (void *)pb, (const void *)dev);
    // The result is not passed on, so a bad path still gives the caller an object, which has to be
    // deleted like any other.
    ipc_dev_playback_open(pb, path);
    return pb;
}

int ipc_dev_playback_open(tIPCPlaybackMng *pb, const char *path) {
    if (!pb) {
        VS_LOG_ERR("ipc_dev_playback_open param error!\n");
        return -1;
    }
    // The match is case-sensitive and may be anywhere in the path: "a.mp4" passes, "A.MP4" is
    // refused.
    if (!path || !strstr(path, ".mp4")) {
        VS_LOG_ERR("ipc_dev_playback_open path:%s error!\n", path ? path : "");
        return -1;
    }
    VS_LOG_DBG("ipc_dev_playback_open [%p], path:%s\n", (void *)pb, path);
    // The channel only has to be plausible: it is checked here but is no part of the URL.
    if (pb->channel < kChannelMin || pb->channel > kChannelMax) {
        VS_LOG_ERR("ipc playback chn:%d err, maybe pDev has been free.\n", pb->channel);
        return -1;
    }
    int n = snprintf(pb->url, sizeof pb->url, "rtsp://%s:%d/%s", pb->address, PLAYBACK_RTSP_PORT, path);
    // snprintf returns the length the whole text needs, so a result equal to the buffer size
    // already means that the last character was cut.
    if (n < 0 || n >= (int)sizeof pb->url) {
        // A cut address would play another file, or none.
        VS_LOG_ERR("ipc playback url of %d characters too long\n", n);
        pb->url[0] = '\0';
        return -1;
    }
    // The session must be open before Play, whose result becomes the result of the open.
    if (pb->stream.Open(pb->url, pb->user, pb->password) != 0) return -1;
    return pb->stream.Play(0);
}

int ipc_dev_playback_play_video(tIPCPlaybackMng *pb, int run) {
    if (!pb) return -1;
    VS_LOG_DBG("ipc_dev_playback_play_video!\n");
    // Results of zero and above are all reported as 0, whereas the audio function below hands back
    // the stream's own value.
    return pb->stream.PlayVideo(run) < 0 ? -1 : 0;
}

int ipc_dev_playback_play_audio(tIPCPlaybackMng *pb, int run) {
    VS_LOG_UI_TRACE("ipc_dev_playback_play_audio [%d]", run);
    if (!pb) return -1;
    return pb->stream.PlayAudio(run);
}

int ipc_dev_playback_pause(tIPCPlaybackMng *pb, int pause) {
    if (!pb) return -1;
    VS_LOG_DBG("ipc_dev_playback_pause [%p]\n", (void *)pb);
    int r = pb->stream.Pause(pause != 0);
    if (r < 0) VS_LOG_ERR("pause session failed, error:%d\n", r);
    return r;
}

int ipc_dev_playback_get_pos(tIPCPlaybackMng *pb) {
    if (!pb) return -1;
    char answer[PLAYBACK_PARAM_MAX];
    if (pb->stream.DoParam(RTSP_CLIENT_GET_PARAMETER, "videoframeno\r\n", answer, sizeof answer) != 0) return -1;
    int frame = 0;
    common_tool_get_int(answer, "videoframeno:", "\r", &frame);
    // Frame 255 at 25 frames per second is 10.2 seconds and is reported as 10, since the cast
    // drops the fraction.
    return (int)(frame / pb->frame_rate());
}

int ipc_dev_playback_seek(tIPCPlaybackMng *pb, int seconds) {
    if (!pb) return -1;
    char text[PLAYBACK_PARAM_MAX];
    // The reverse of the position: 12 seconds at 25 frames per second ask for frame 300, and with
    // the default rate of 10 for frame 120.
    snprintf(text, sizeof text, "videoframeno:%d\r\n", (int)(seconds * pb->frame_rate()));
    VS_LOG_INFO("SEEK TIME %d %s", seconds, text);
    return pb->stream.DoParam(RTSP_CLIENT_SET_PARAMETER, text, nullptr, 0);
}

int ipc_dev_playback_set_speed(tIPCPlaybackMng *pb, int speed) {
    if (!pb) return -1;
    char text[PLAYBACK_PARAM_MAX];
    snprintf(text, sizeof text, "speed:%d\r\n", speed);
    return pb->stream.DoParam(RTSP_CLIENT_SET_PARAMETER, text, nullptr, 0);
}

int ipc_dev_playback_capture_jpg(tIPCPlaybackMng *pb, const char *path) {
    if (!pb) {
        VS_LOG_ERR("ipc_dev_playback_capture_jpg param error!\n");
        return -1;
    }
    return pb->stream.CaptureJpg(path);
}

shm_buf_t *ipc_dev_playback_get_shmbuf(tIPCPlaybackMng *pb, int kind) { return pb ? pb->stream.Ring(kind) : nullptr; }

int ipc_dev_playback_close(tIPCPlaybackMng *pb) {
    if (!pb) {
        VS_LOG_ERR("ipc_dev_playback_close param error!\n");
        return -1;
    }
    VS_LOG_DBG("ipc_dev_playback_close [%p]\n", (void *)pb);
    pb->stream.Close();
    return 0;
}

int ipc_dev_playback_delete(tIPCPlaybackMng *pb) {
    if (!pb) return 0;
    // Closing comes before the free because the stream lives inside the object. A caller may have
    // closed it already, so PlaybackStream::Close has to bear a second call.
    ipc_dev_playback_close(pb);
    delete pb;
    return 0;
}

}  // extern "C"
