#include "p2p_stream_write.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debug_log.h"
#include "g711.h"
#include "media_types.h"
#include "p2p_dev_stream.h"
#include "p2p_dev_types.h"
#include "param_sets.h"
#include "shmbuf_mng.h"

namespace {

// Longest PCM frame taken (the audio ring holds half a megabyte of A-law).
const int kPcmMax = 65536;
// A playback's audio decoder runs this much ahead of the frame duration.
const int kPlaybackAudioLeadMs = 9;

int audioFormOf(const LinkV_Frame *f) {
    return f->codec == LINKV_AUDIO_PCM16 ? P2P_AUDIO_PCM : f->codec == LINKV_AUDIO_ALAW ? P2P_AUDIO_ALAW : P2P_AUDIO_NONE;
}

// The audio decoder's period for frames of this form and length.
int audioPeriod(const P2pRingOwner &o, const LinkV_Frame *f, int form) {
    // PCM frames last length bytes of samples; A-law ones twice their length in PCM.
    int period = p2p_stream_audio_interval(f->sampleRate, f->bits, form == P2P_AUDIO_PCM ? f->length : 2 * f->length);
    if (!o.playback) return period;
    period -= kPlaybackAudioLeadMs;
    return period >= 1 ? period : 100 - kPlaybackAudioLeadMs;
}

bool makeAudioRing(const P2pRingOwner &o, const LinkV_Frame *f, int form) {
    shm_buf_t *ring = shmbuf_mng_alloc(SHMBUF_MNG_AUDIO_SIZE_CLOUD);
    if (!ring) {
        VS_LOG_ERR("shmbuf_mng_alloc audio error!\n");
        return false;
    }
    shmbuf_mng_reset(ring);
    shm_buf_set_video_info(ring, MEDIA_TYPE_G711A, 12, 0, 0, 0);
    if (f->bits > 0 && f->sampleRate > 0) {
        VS_LOG_DBG("shm_buf_set_media_info_audio.  samples:%d, bits:%d\n", f->sampleRate, f->bits);
        shm_buf_set_audio_info(ring, MEDIA_TYPE_G711A, f->sampleRate, f->bits);
    }
    *o.audio = ring;
    if (o.newAudioRing) o.newAudioRing(o.owner, ring, audioPeriod(o, f, form));
    return true;
}

// Keeps the video ring when size and codec are unchanged; else gives it back and takes one
// sized for the new pictures.
bool fitVideoRing(const P2pRingOwner &o, const P2pKeySets &sets, int codec) {
    if (*o.video && sets.width == *o.width && sets.height == *o.height && codec == *o.codec) return true;
    VS_LOG_DBG(o.playback ? "p2p playback resolution change. width:%d, height:%d, lastWidth:%d, lastHeight:%d, "
                            "encForm:%d, lastEncForm:%d\n"
                          : "p2p stream resolution change. width:%d, height:%d, lastWidth:%d, lastHeight:%d, "
                            "encForm:%d, lastEncForm:%d\n",
               sets.width, sets.height, *o.width, *o.height, codec, *o.codec);
    p2p_drop_ring(o.video);
    *o.width = sets.width;
    *o.height = sets.height;
    *o.codec = codec;
    if (!o.playback) *o.audioForm = P2P_AUDIO_NONE;  // the next audio frame makes its ring anew
    shm_buf_t *ring = shmbuf_mng_alloc(shmbuf_mng_calc_video_size(sets.width, sets.height));
    if (!ring) {
        VS_LOG_ERR("shmbuf_mng_alloc video error! width:%d, height:%d\n", sets.width, sets.height);
        *o.codec = P2P_CODEC_NONE;
        return false;
    }
    shmbuf_mng_reset(ring);
    bool h265 = codec == P2P_CODEC_H265;
    shm_buf_set_video_info(ring, h265 ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, 2048, 2 * sets.fps, sets.width, sets.height);
    VS_LOG_DBG(h265 ? "shm_buf_set_media_info. h265 fps:%d, width:%d, height:%d\n"
                    : "shm_buf_set_media_info. h264 fps:%d, width:%d, height:%d\n",
               sets.fps, sets.width, sets.height);
    *o.video = ring;
    if (o.newVideoRing) o.newVideoRing(o.owner, ring);
    return true;
}

void writeKeyFrame(const P2pRingOwner &o, const LinkV_Frame *f, double ts) {
    bool h265 = f->codec == LINKV_VIDEO_H265;
    if (!h265 && f->codec != LINKV_VIDEO_H264) {
        VS_LOG_ERR("p2p key frame of codec %u dropped\n", f->codec);
        return;
    }
    P2pKeySets sets;
    if (!p2p_key_sets(f, h265, &sets) || !fitVideoRing(o, sets, h265 ? P2P_CODEC_H265 : P2P_CODEC_H264)) return;
    shm_buf_t *ring = *o.video;
    if (h265) {
        shm_buf_write(ring, f->data + sets.spsOffset, sets.spsLength, SHM_FRAME_H265_SPS, ts);
        shm_buf_write(ring, f->data + sets.vpsOffset, sets.vpsLength, SHM_FRAME_H265_VPS, ts);
    } else {
        shm_buf_write(ring, f->data + sets.spsOffset, sets.spsLength, SHM_FRAME_H264_SPS, ts);
    }
    shm_buf_write(ring, f->data + sets.ppsOffset, sets.ppsLength, SHM_FRAME_H264_PPS, ts);
    if (sets.body < f->length) shm_buf_write(ring, f->data + sets.body, f->length - sets.body, SHM_FRAME_VIDEO_KEY, ts);
}

}  // namespace

void p2p_drop_ring(shm_buf_t **ring) {
    if (!*ring) return;
    // Reset first: once free, the pool may hand it to another stream at any moment, and a
    // late reset would wipe that stream's frames.
    shmbuf_mng_reset(*ring);
    shmbuf_mng_free(*ring);
    *ring = nullptr;
}

bool p2p_key_sets(const LinkV_Frame *f, bool h265, P2pKeySets *out) {
    const char *codec = h265 ? "h265" : "h264";
    P2pKeySets s;
    if (_p2p_stream_get_seq_pos(h265 ? P2P_SET_H265_SPS : P2P_SET_H264_SPS, f->data, f->length, &s.spsOffset,
                                &s.spsLength) < 0) {
        VS_LOG_ERR("%s key frame without SPS dropped\n", codec);
        return false;
    }
    if (_p2p_stream_get_seq_pos(h265 ? P2P_SET_H265_PPS : P2P_SET_H264_PPS, f->data, f->length, &s.ppsOffset,
                                &s.ppsLength) < 0) {
        VS_LOG_ERR("%s key frame without PPS dropped\n", codec);
        return false;
    }
    if (h265 && _p2p_stream_get_seq_pos(P2P_SET_H265_VPS, f->data, f->length, &s.vpsOffset, &s.vpsLength) < 0) {
        VS_LOG_ERR("%s key frame without VPS dropped\n", codec);
        return false;
    }
    // Parsed from behind the SPS's start code and NAL header.
    const uint8_t *sps = f->data + s.spsOffset;
    int skip = (sps[2] == 1 ? 3 : 4) + 1;
    tSpsInfo info{};
    if (s.spsLength > skip) {
        if (h265)
            h265_parse_sps(sps + skip, s.spsLength - skip, &info);
        else
            h264_parse_sps(sps + skip, s.spsLength - skip, &info);
    }
    if (info.width < 1 || info.height < 1) {
        VS_LOG_ERR(h265 ? "h265_read_seq_info error. width:%d, height:%d\n" : "h264_read_seq_info error. width:%d, height:%d\n",
                   info.width, info.height);
        return false;
    }
    s.width = info.width;
    s.height = info.height;
    s.fps = info.fps;
    // The picture is what follows the last parameter set: whatever stands in front of the
    // sets (a delimiter) is not stored twice, and what stands between them and the slices
    // (SEI) stays with the picture.
    s.body = std::max(s.spsOffset + s.spsLength, s.ppsOffset + s.ppsLength);
    if (h265) s.body = std::max(s.body, s.vpsOffset + s.vpsLength);
    *out = s;
    return true;
}

void p2p_write_audio(const P2pRingOwner &o, const LinkV_Frame *f, double ts) {
    int form = audioFormOf(f);
    if (f->sampleRate != *o.audioRate || f->bits != *o.audioBits || form != *o.audioForm) {
        if (o.playback)
            VS_LOG_DBG("p2p stream audio change. samples:%d, bits:%d, audioForm:%d, lastSamples:%d, lastBits:%d, "
                       "lastEncFormAudio:%d, framesize:%d\n",
                       f->sampleRate, f->bits, form, *o.audioRate, *o.audioBits, *o.audioForm, f->length);
        else
            VS_LOG_DBG("p2p stream audio change. samples:%d, bits:%d, audioForm:%d, lastSamples:%d, lastBits:%d, "
                       "lastEncFormAudio:%d\n",
                       f->sampleRate, f->bits, form, *o.audioRate, *o.audioBits, *o.audioForm);
        p2p_drop_ring(o.audio);
        *o.audioRate = f->sampleRate;
        *o.audioBits = f->bits;
        *o.audioForm = form;
    }
    if (form == P2P_AUDIO_NONE) return;
    // A PCM frame of one byte holds no whole sample: nothing to store, no ring to make.
    if (form == P2P_AUDIO_PCM && (f->length > kPcmMax || f->length < 2)) {
        VS_LOG_ERR("p2p pcm frame of %d bytes dropped\n", f->length);
        return;
    }
    if (!*o.audio && !makeAudioRing(o, f, form)) return;
    if (form == P2P_AUDIO_ALAW) {
        shm_buf_write(*o.audio, f->data, f->length, SHM_FRAME_AUDIO, ts);
        return;
    }
    std::vector<int16_t> pcm = p2p_pcm_samples(f);
    std::vector<uint8_t> alaw(pcm.size());
    int n = g711_pcm_to_alaw(pcm.data(), (int)pcm.size() * 2, alaw.data());
    if (n > 0) shm_buf_write(*o.audio, alaw.data(), n, SHM_FRAME_AUDIO, ts);
}

std::vector<int16_t> p2p_pcm_samples(const LinkV_Frame *f) {
    std::vector<int16_t> pcm(f->length > 0 ? (size_t)f->length / 2 : 0);
    if (!pcm.empty()) memcpy(pcm.data(), f->data, pcm.size() * 2);
    return pcm;
}

void p2p_write_video(const P2pRingOwner &o, const LinkV_Frame *f, double ts) {
    if (f->keyFrame)
        writeKeyFrame(o, f, ts);
    else if (*o.video)
        shm_buf_write(*o.video, f->data, f->length, SHM_FRAME_VIDEO, ts);
}
