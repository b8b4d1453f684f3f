// What a camera's session description says about its stream: media types, bit
// and frame rates, picture size and the parameter sets of H.264 and H.265.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "common_tool.h"
#include "media_types.h"
#include "debug_log.h"
#include "rtsp_sdp.h"
#include "rtsp_sdp_internal.h"

// Longest parameter-set text read from the description; a longer one is not a
// parameter set a camera sends and is left alone rather than cut.
static const size_t kSpropTextMax = 255;

static bool contains_ci(const char *text, const char *part) { return text && strcasestr(text, part) != nullptr; }

static int read_int(const char *text, const char **end = nullptr) { return rtsp_sdp_read_int(text, end); }

// Text after key up to the first stop character, at most kSpropTextMax long.
// False when the key is absent or the text is empty or too long.
static bool sprop_text(const char *sdp, const char *key, const char *stops, std::string &out)
{
    const char *p = strstr(sdp, key);
    if (!p)
        return false;
    p += strlen(key);
    size_t n = strcspn(p, stops);
    if (n == 0 || n > kSpropTextMax) {
        VS_LOG_ERR("%s text of %u characters ignored", key, (unsigned)n);
        return false;
    }
    out.assign(p, n);
    return true;
}

// Base64 text to bytes; cameras often leave out the "=" padding.
static bool decode_set(const std::string &text, std::vector<uint8_t> &out)
{
    std::string padded = text;
    while (padded.size() % 4)
        padded += '=';
    unsigned char *bytes = nullptr;
    int len = 0;
    if (!base64_decode(padded.c_str(), (int)padded.size(), &bytes, &len) || !bytes)
        return false;
    out.assign(bytes, bytes + (len > 0 ? len : 0));
    base64_free(bytes);
    if (out.size() >= 4 && out[0] == 0 && out[1] == 0 && out[2] == 0 && out[3] == 1)
        out.erase(out.begin(), out.begin() + 4);
    return !out.empty();
}

// Appends start code and set to a store when both fit.
static bool store_set(uint8_t *store, int &len, const std::vector<uint8_t> &set, const char *what)
{
    if ((size_t)len + 4 + set.size() > RTSP_PARAM_SET_STORE) {
        VS_LOG_ERR("%s of %u bytes does not fit its store (%d bytes used)", what, (unsigned)set.size(), len);
        return false;
    }
    static const uint8_t start[4] = {0, 0, 0, 1};
    memcpy(store + len, start, 4);
    memcpy(store + len + 4, set.data(), set.size());
    len += 4 + (int)set.size();
    return true;
}

static void picture_size(rtsp_sdp_stream_info_t *info, int video_type, const std::vector<uint8_t> &sps,
                         rtsp_sdp_sps_size_fn sps_size)
{
    if (!sps_size || sps.size() < 2)
        return;
    int w = 0, h = 0;
    if (sps_size(video_type, sps.data() + 1, (int)sps.size() - 1, &w, &h) == 0 && w > 0 && h > 0) {
        VS_LOG_DBG("pic_width:%d pic_width:%d", w, h);
        info->width = w;
        info->height = h;
    }
}

static void h264_sets(const char *sdp, rtsp_sdp_stream_info_t *info, rtsp_sdp_sps_size_fn sps_size, const void *self)
{
    const char *key = strstr(sdp, "sprop-parameter-sets=");
    if (!key) {
        VS_LOG_DBG("[%p] not find sprop-parameter-sets in sdp!", self);
        return;
    }
    // "sps,pps[,pps...]" up to ";" or the end of the line.
    std::string all;
    if (!sprop_text(key, "sprop-parameter-sets=", "; \t\r\n", all))
        return;
    VS_LOG_DBG("sprop_parameter_sets_str:%s", all.c_str());
    std::vector<std::string> texts;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        texts.push_back(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (texts.size() < 2 || texts[0].empty() || texts[1].empty()) {
        VS_LOG_DBG("sps:%s pps:%s", texts[0].c_str(), texts.size() > 1 ? texts[1].c_str() : "");
        return;
    }
    VS_LOG_DBG("sps:%s pps:%s", texts[0].c_str(), texts[1].c_str());
    std::vector<uint8_t> sps, pps;
    bool ok_sps = decode_set(texts[0], sps);
    bool ok_pps = decode_set(texts[1], pps);
    VS_LOG_DBG("spsdata_size:%d ppsdata_size:%d", (int)sps.size(), (int)pps.size());
    if (!ok_sps || !ok_pps)
        return;
    store_set(info->sps, info->sps_len, sps, "SPS");
    store_set(info->pps, info->pps_len, pps, "PPS");
    for (size_t i = 2; i < texts.size(); i++) {
        std::vector<uint8_t> more;
        if (decode_set(texts[i], more))
            store_set(info->pps, info->pps_len, more, "PPS");
    }
    picture_size(info, MEDIA_TYPE_H264, sps, sps_size);
}

static void h265_sets(const char *sdp, rtsp_sdp_stream_info_t *info, rtsp_sdp_sps_size_fn sps_size, const void *self)
{
    static const char *keys[3] = {"sprop-vps=", "sprop-sps=", "sprop-pps="};
    static const char *missing[3] = {"[%p] not find sprop-vps in sdp!", "[%p] not find sprop-sps in sdp!",
                                     "[%p] not find sprop-pps in sdp!"};
    std::string texts[3];
    for (int i = 0; i < 3; i++) {
        if (!strstr(sdp, keys[i])) {
            VS_LOG_DBG(missing[i], self);
            return;
        }
        if (!sprop_text(sdp, keys[i], "; \t\r\n", texts[i]))
            return;
    }
    VS_LOG_DBG("vps:%s sps:%s pps:%s", texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    std::vector<uint8_t> sets[3];
    bool ok = true;
    for (int i = 0; i < 3; i++) {
        // A camera may list several sets of one kind: the first one counts.
        std::string first = texts[i].substr(0, texts[i].find(','));
        ok = decode_set(first, sets[i]) && ok;
    }
    VS_LOG_DBG("vpsdata_size:%d spsdata_size:%d ppsdata_size:%d", (int)sets[0].size(), (int)sets[1].size(),
             (int)sets[2].size());
    if (!ok)
        return;
    store_set(info->vps, info->vps_len, sets[0], "VPS");
    store_set(info->sps, info->sps_len, sets[1], "SPS");
    store_set(info->pps, info->pps_len, sets[2], "PPS");
    picture_size(info, MEDIA_TYPE_H265, sets[1], sps_size);
}

// Clock rate and channels of "pt name/rate[/channels]".
static void audio_clock(const char *rtpmap, rtsp_sdp_stream_info_t *info)
{
    const char *slash = strchr(rtpmap, '/');
    if (!slash)
        return;
    const char *end = nullptr;
    int rate = read_int(slash + 1, &end);
    if (rate > 0)
        info->audio_clock_rate = rate;
    info->audio_channels = (*end == '/') ? read_int(end + 1) : 1;
    if (info->audio_channels <= 0)
        info->audio_channels = 1;
}

// Media type of an rtpmap; encoding names compare without regard to case.
static int rtpmap_type(const char *rtpmap)
{
    if (contains_ci(rtpmap, "H264"))
        return MEDIA_TYPE_H264;
    if (contains_ci(rtpmap, "H265"))
        return MEDIA_TYPE_H265;
    if (contains_ci(rtpmap, "MPEG4") && !contains_ci(rtpmap, "MPEG4-"))
        return MEDIA_TYPE_MPEG4;
    if (contains_ci(rtpmap, "AMR"))
        return MEDIA_TYPE_AMR;
    if (contains_ci(rtpmap, "PCMU"))
        return MEDIA_TYPE_G711U;
    if (contains_ci(rtpmap, "PCMA"))
        return MEDIA_TYPE_G711A;
    if (contains_ci(rtpmap, "MPEG4-GENERIC"))
        return MEDIA_TYPE_AAC;
    return MEDIA_TYPE_NONE;
}

// How a media description's format reads: the codec is recorded in info.
enum MediaKind {
    kStop,   // a format the client cannot take: the walk over the descriptions ends
    kAudio,
    kVideo,  // also a dynamic payload type without rtpmap, which cameras send for video
};

static MediaKind read_format(const rtsp_sdp_media_t *media, uint32_t index, rtsp_sdp_stream_info_t *info,
                             const void *self)
{
    const char *fmt = rtsp_sdp_media_get_format(media, 0);
    if (!fmt)
        fmt = "";
    VS_LOG_DBG("format[%d]:%s", (int)index, fmt);
    int pt = read_int(fmt);
    if (pt == 0 || pt == 8) {
        if (!info->audio_type) {
            info->audio_type = pt == 0 ? MEDIA_TYPE_G711U : MEDIA_TYPE_G711A;
            info->audio_clock_rate = 8000;
            info->audio_channels = 1;
        }
        return kAudio;
    }
    if (pt == 26) {
        info->video_type = MEDIA_TYPE_MJPEG;
        return kVideo;
    }
    if (pt < 96) {
        VS_LOG_ERR("format[%d]:%s, failed!", (int)index, fmt);
        return kStop;
    }
    const char *rtpmap = rtsp_sdp_media_get_attribute_val(media, "rtpmap");
    if (!rtpmap)
        return kVideo;
    VS_LOG_DBG("[%p] ntrack:%d rtpmap:%s!", self, (int)index, rtpmap);
    int type = rtpmap_type(rtpmap);
    if (type == MEDIA_TYPE_NONE) {
        VS_LOG_ERR("format[%d]:%s, failed!", (int)index, fmt);
        return kStop;
    }
    if (media_type_is_audio(type)) {
        info->audio_type = type;
        audio_clock(rtpmap, info);
        return kAudio;
    }
    info->video_type = type;
    return kVideo;
}

// "w-h" of framesize (after the payload type) or "w,h" of x-dimensions.
static void read_picture_size(const rtsp_sdp_media_t *media, rtsp_sdp_stream_info_t *info)
{
    const char *v;
    const char *end = nullptr;
    int w = 0, h = 0;
    if ((v = rtsp_sdp_media_get_attribute_val(media, "framesize"))) {
        read_int(v, &end);
        w = read_int(end, &end);
        h = *end == '-' ? read_int(end + 1) : 0;
        if (w > 0 && h > 0) {
            info->width = w;
            info->height = h;
        }
    }
    if ((v = rtsp_sdp_media_get_attribute_val(media, "x-dimensions"))) {
        w = read_int(v, &end);
        h = *end == ',' ? read_int(end + 1) : 0;
        if (w > 0 && h > 0) {
            info->width = w;
            info->height = h;
        }
    }
}

// Frame rates, recording figures, parameter sets and picture size of a video media.
static void read_video(const rtsp_sdp_media_t *media, const std::string &sdp, rtsp_sdp_stream_info_t *info,
                       rtsp_sdp_sps_size_fn sps_size, const void *self)
{
    const char *v;
    if ((v = rtsp_sdp_media_get_attribute_val(media, "framerate")))
        info->fps = read_int(v);
    if ((v = rtsp_sdp_media_get_attribute_val(media, "x-framerate")))
        info->fps = read_int(v);
    if ((v = rtsp_sdp_media_get_attribute_val(media, "videoframerate")))
        info->rec_fps = strtod(v, nullptr);
    if ((v = rtsp_sdp_media_get_attribute_val(media, "videoframes")))
        info->video_frames = read_int(v);
    if ((v = rtsp_sdp_media_get_attribute_val(media, "audioframes")))
        info->audio_frames = read_int(v);
    if (info->width == 0 && info->video_type == MEDIA_TYPE_H264)
        h264_sets(sdp.c_str(), info, sps_size, self);
    if (info->width == 0 && info->video_type == MEDIA_TYPE_H265)
        h265_sets(sdp.c_str(), info, sps_size, self);
    if (info->video_type == MEDIA_TYPE_MJPEG)
        VS_LOG_DBG("[%p] mjpg you can decode w/h in frame!", self);
    read_picture_size(media, info);
}

int rtsp_sdp_interpret(rtsp_sdp_message_t *msg, const char *text, size_t length, rtsp_sdp_stream_info_t *info,
                       rtsp_sdp_sps_size_fn sps_size)
{
    if (!msg || !info)
        return -1;
    rtsp_sdp_message_init(msg);
    if (!text || rtsp_sdp_message_parse(text, length, msg) != 0) {
        VS_LOG_ERR("Device DESCRIBE response, invalid SDP info.");
        return -1;
    }
    uint32_t count = rtsp_sdp_message_medias_len(msg);
    if (count == 0) {
        VS_LOG_ERR("Media dosn't have stream!");
        return -2;
    }
    // Searches below stay inside the description even when it holds zero bytes.
    std::string sdp(text, strnlen(text, length));
    int walked = 0;
    for (uint32_t i = 0; i < count; i++) {
        const rtsp_sdp_media_t *media = rtsp_sdp_message_get_media(msg, i);
        MediaKind kind = read_format(media, i, info, msg);
        if (kind == kStop)
            break;
        walked++;
        if (rtsp_sdp_media_bandwidths_len(media) > 0) {
            int bps = (int)rtsp_sdp_media_get_bandwidth(media, 0)->bandwidth;
            (kind == kAudio ? info->audio_bps : info->video_bps) = bps;
        }
        if (kind == kVideo)
            read_video(media, sdp, info, sps_size, msg);
    }
    info->track_nums = walked;
    // Many G.711 sources (GStreamer's server among them) announce no bandwidth for their
    // fixed-rate audio; its rate is the codec's. Stream users take a rate of 0 for no audio.
    if (info->audio_bps == 0)
        info->audio_bps = media_type_fixed_kbps(info->audio_type);
    VS_LOG_DBG("[%p]fTrackNums:%d videotype:%d bps:%d fps:%d w:%d h:%d audiotype:%d bps:%d", (const void *)msg, walked,
             info->video_type, info->video_bps, info->fps, info->width, info->height, info->audio_type,
             info->audio_bps);
    if (info->track_nums > 2)
        info->track_nums = 2;
    return 0;
}

int rtsp_sdp_control_url(const rtsp_sdp_media_t *media, const char *base_url, char *out, size_t size)
{
    if (!media || !out || size == 0)
        return -1;
    const char *control = rtsp_sdp_media_get_attribute_val(media, "control");
    if (!control)
        return -1;
    int n;
    if (strstr(control, "rtsp"))
        n = snprintf(out, size, "%s", control);
    else
        n = snprintf(out, size, "%s/%s", base_url ? base_url : "", control);
    if (n < 0 || (size_t)n >= size) {
        out[0] = 0;
        return -1;
    }
    return n;
}
