/*
 * Plays the recordings of one NVR channel through a PlaybackStream and searches the NVR for
 * recordings. Opening checks the channel, copies the address and credentials under the device's
 * lock, then opens and starts the session without holding it. Position, seek and speed travel as
 * parameter texts inside that session. The search needs no playback object: it packs a
 * little-endian request, sends it over the device's configuration path and copies the items found
 * into the caller's list.
 */
#include "nvr_dev_playback.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "common_tool.h"
#include "debug_log.h"
#include "nvr_dev_config.h"
#include "playback_stream.h"

namespace {

constexpr int kChannelCountMin = -1, kChannelCountMax = 64;
const PlaybackStream::Kind kNvr = {"nvr", true};

// The NVR's type masks by the caller's type code.
uint32_t type_mask(int typeCode) {
    // Code 0 is the union of the other four: 0x2, 0x1, 0x1E00 and 0xC together give 0x1E0F. An
    // unknown code gives an empty mask, and the search is still sent with it.
    switch (typeCode) {
    case 0: return 0x1E0F;
    case 1: return 0x2;
    case 2: return 0x1;
    case 3: return 0x1E00;
    case 4: return 0xC;
    default: return 0;
    }
}

// Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 reads as
// 513, and four FF bytes as -1. The bytes are widened to unsigned first, because shifting a high
// top byte as a signed int would overflow.
int32_t le32(const uint8_t *p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); }

void put_le32(uint8_t *p, uint32_t v) {
    // Lowest byte first: 0x1E0F is stored as 0F 1E 00 00.
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

struct tNVRPlaybackMng {
    int32_t channel;
    char url[PLAYBACK_URL_MAX];
    PlaybackStream stream;
    explicit tNVRPlaybackMng(const tStreamCallback *cb) : channel(0), stream(kNvr, cb) { url[0] = '\0'; }
};

tNVRPlaybackMng *nvr_dev_playback_open(tNVRDev *nvr, int channel, const tStreamCallback *callback, int media) {
    if (!nvr) {
        VS_LOG_ERR("nvr_dev_playback_open param error!\n");
        return nullptr;
    }
    // Loaded once, so that both checks below judge the same count even if another thread changes
    // it in between.
    int channels = nvr->max_chn.load();
    if (channels < kChannelCountMin || channels > kChannelCountMax) {
        VS_LOG_ERR("nvr playback chn:%d err, maybe pDev has been free.\n", channels);
        return nullptr;
    }
    // With 8 channels, 0 to 7 are valid. A count of -1 or 0 passes the range check above, but
    // every channel is then refused here.
    if (channel < 0 || channel >= channels) {
        VS_LOG_ERR("playback chn:%d error!\n", channel);
        return nullptr;
    }
    auto *pb = new (std::nothrow) tNVRPlaybackMng(callback);
    if (!pb) {
        VS_LOG_ERR("malloc [tNVRPlaybackMng] error!\n");
        return nullptr;
    }
    pb->channel = channel;
    VS_LOG_DBG("nvr_dev_playback_create [%p], nvrDev:%p, chn:%d\n", (void *)pb, (void *)nvr, channel);
    // The address and credentials as they stand now: a reconnect swaps them under the lock.
    char user[NVR_DEV_TEXT_LEN], password[NVR_DEV_TEXT_LEN];
    int n;
    {
        // The lock covers only the copying; the session is opened from the local copies after it
        // is released, so other users of the device do not wait for the network.
        std::lock_guard<std::mutex> g(nvr->lock);
        n = snprintf(pb->url, sizeof pb->url, "rtsp://%.*s:%d/media=%d/channel=%d&level=1", (int)sizeof nvr->ip - 1,
                     nvr->ip, PLAYBACK_RTSP_PORT, media, channel);
        snprintf(user, sizeof user, "%.*s", (int)sizeof nvr->user - 1, nvr->user);
        snprintf(password, sizeof password, "%.*s", (int)sizeof nvr->pwd - 1, nvr->pwd);
    }
    // A cut URL ends in null and no object, unlike a session that fails to open further down.
    if (n < 0 || n >= (int)sizeof pb->url) {
        VS_LOG_ERR("nvr playback url of %d characters too long\n", n);
        delete pb;
        return nullptr;
    }
    // A failed open or play still returns the object, so a non-null result does not prove that the
    // session runs, and the caller has to delete it either way.
    if (pb->stream.Open(pb->url, user, password) == 0) {
        int r = pb->stream.Play(0);
        if (r < 0) VS_LOG_ERR("play session failed, error:%d\n", r);
    }
    return pb;
}

int nvr_dev_playback_play_video(tNVRPlaybackMng *pb, int run) {
    if (!pb) {
        VS_LOG_ERR("nvr_dev_playback_play_video param error!\n");
        return -1;
    }
    VS_LOG_DBG("nvr_dev_playback_play_video [%p]\n", (void *)pb);
    return pb->stream.PlayVideo(run);
}

int nvr_dev_playback_play_audio(tNVRPlaybackMng *pb, int run) {
    if (!pb) {
        VS_LOG_ERR("nvr_dev_playback_play_audio param error!\n");
        return -1;
    }
    VS_LOG_DBG("nvr_dev_playback_play_audio [%p]\n", (void *)pb);
    return pb->stream.PlayAudio(run);
}

int nvr_dev_playback_pause(tNVRPlaybackMng *pb, int pause) {
    if (!pb) {
        VS_LOG_ERR("nvr_dev_playback_pause param error!\n");
        return -1;
    }
    return pb->stream.Pause(pause != 0);
}

int nvr_dev_playback_get_pos(tNVRPlaybackMng *pb) {
    if (!pb) return -1;
    char answer[PLAYBACK_PARAM_MAX];
    // Any result but 0 means there is no usable answer, so the text is parsed only after a
    // success.
    if (pb->stream.DoParam(RTSP_CLIENT_GET_PARAMETER, "frametime\r\n", answer, sizeof answer) != 0) return -1;
    VS_LOG_DBG("paramresult:%s\n", answer);
    int time = 0;
    common_tool_get_int(answer, "frametime:", "\r", &time);
    // The NVR's own time value is returned as it stands; no frame rate is involved, unlike the
    // camera playback.
    return time;
}

int nvr_dev_playback_seek(tNVRPlaybackMng *pb, int seekTime) {
    if (!pb) return -1;
    char text[PLAYBACK_PARAM_MAX];
    // The value goes out unchanged: 90 becomes "seektime:90" and a line end.
    snprintf(text, sizeof text, "seektime:%d\r\n", seekTime);
    return pb->stream.DoParam(RTSP_CLIENT_SET_PARAMETER, text, nullptr, 0);
}

int nvr_dev_playback_set_speed(tNVRPlaybackMng *pb, int speed) {
    if (!pb) return -1;
    char text[PLAYBACK_PARAM_MAX];
    snprintf(text, sizeof text, "speed:%d\r\n", speed);
    return pb->stream.DoParam(RTSP_CLIENT_SET_PARAMETER, text, nullptr, 0);
}

int nvr_dev_playback_capture_jpg(tNVRPlaybackMng *pb, const char *path) {
    if (!pb) {
        VS_LOG_ERR("nvr_dev_playback_capture_jpg param error!\n");
        return -1;
    }
    return pb->stream.CaptureJpg(path);
}

shm_buf_t *nvr_dev_playback_get_shmbuf(tNVRPlaybackMng *pb, int kind) { return pb ? pb->stream.Ring(kind) : nullptr; }

int nvr_dev_playback_close(tNVRPlaybackMng *pb) {
    if (!pb) {
        VS_LOG_ERR("nvr_dev_playback_close param error!\n");
        return -1;
    }
    pb->stream.Close();
    return 0;
}

int nvr_dev_playback_delete(tNVRPlaybackMng *pb) {
    if (!pb) return 0;
    // Ends the session while the object still exists. Null returns 0 before this point, whereas
    // nvr_dev_playback_close reports null as -1.
    nvr_dev_playback_close(pb);
    VS_LOG_DBG("nvr_dev_playback_delete [%p]\n", (void *)pb);
    delete pb;
    return 0;
}

int nvr_search_playback(tNVRDev *nvr, int first, int second, int third, int typeCode, tNvrRecordList *out) {
    if (!nvr || !out) {
        VS_LOG_ERR("nvr_search_playback param error!\n");
        return -1;
    }
    uint8_t request[24];
    // The order on the wire differs from the parameter order: the type mask stands between first
    // and second. Six values of four bytes fill the 24-byte request exactly.
    const uint32_t values[6] = {(uint32_t)first, type_mask(typeCode), (uint32_t)second, (uint32_t)third, 1, 1};
    for (int i = 0; i < 6; i++) put_le32(request + 4 * i, values[i]);
    // Zeroed: an NVR sends only the items it found, and the rest must not read as items.
    std::vector<uint8_t> reply(NVR_RECORD_SEARCH_REPLY_LEN, 0);
    // Cleared before the request, so a failed search leaves an empty list rather than the count of
    // an earlier one.
    out->count = 0;
    if (nvr_dev_config_get(nvr, NVR_CMD_RECORD_SEARCH_REQ, request, reply.data()) != 0) return -1;
    // The reply starts with these two 32-bit values, and the items follow from byte 8.
    int32_t isOver = le32(reply.data()), itemCount = le32(reply.data() + 4);
    VS_LOG_UI_TRACE("***** nvr_search_playback recRes. is_over:%d, item_count:%d", isOver, itemCount);
    // The count the NVR gives is only believed as far as the list can hold it.
    int count = std::max(0, std::min<int32_t>(itemCount, NVR_PLAYBACK_SEARCH_MAX_ITEMS));
    // A negative count becomes 0, and one above NVR_PLAYBACK_SEARCH_MAX_ITEMS is cut to that
    // limit, so the copy below stays within the list.
    out->count = count;
    // Items are copied byte for byte, without conversion, so the list's item layout must match the
    // NVR's. The reply buffer has to hold 8 bytes plus the largest number of items.
    memcpy(out->items, reply.data() + 8, (size_t)count * NVR_PLAYBACK_SEARCH_ITEM_LEN);
    return count;
}
