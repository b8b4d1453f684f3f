#include "shm_buf.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uv.h>

#include "media_types.h"
#include "shm_buf_testing.h"

#define SHM_BUF_MAX_GOPS 12

// One stored frame, dummy frame or empty slot.
struct shm_frame_info_t {
    int32_t index;          // slot index, -1 empty
    int32_t frame_serial;   // -1 empty
    int32_t frame_size;
    double frame_timestamp;
    int32_t frame_type;     // 0 empty or dummy
    int32_t first_blk;      // -1 empty
    int32_t blk_count;      // 0 empty
};

// One group of pictures: a key frame (or an audio or text frame) and what follows it.
struct shm_gop_t {
    int32_t first_serial;  // -1 empty
    int32_t slot;          // -1 empty
    int32_t last_serial;   // -1 while newest
};

struct ShmWatch {
    shm_watch_cb fn;
    void *user;
};

// The ring's layout, known only here: callers go through the functions of shm_buf.h.
struct shm_buf {
    int32_t mediatype;
    int32_t bps;
    int32_t fps;
    int32_t width, height;
    int32_t samplerate;
    int32_t bits;
    int32_t profile_level;  // 0: parameter sets not learned yet
    uint8_t vpsdata[SHM_BUF_SET_MAX];
    int32_t vpsdata_size;
    uint8_t spsdata[SHM_BUF_SET_MAX];
    int32_t spsdata_size;
    uint8_t ppsdata[SHM_BUF_SET_MAX];
    int32_t ppsdata_size;
    uint8_t *data;
    int32_t data_size;
    int32_t blk_size;
    int32_t blk_nums;
    int32_t blk_free_nums;
    int32_t cur_blk;
    int32_t curserial;
    int32_t lastserial;
    int32_t serial_map[SHM_BUF_MAX_FRAMES];
    int32_t curframe;
    int32_t lastframe;
    shm_frame_info_t frames[SHM_BUF_MAX_FRAMES];
    int32_t curgop;
    shm_gop_t gops[SHM_BUF_MAX_GOPS];
    uv_rwlock_t lock;
    // Readers attached (shm_buf_add_reader; the pool reuses a ring only at 0) and, in
    // kOrphaned, whether its owner let go (shm_buf_destroy_when_unread). One word, so the
    // one change that leaves it orphaned and unread is seen by exactly one side, which
    // frees the ring; the other has finished with it by then.
    uint32_t readers;
    int32_t resets;   // times the ring was reset: a reader compares it to notice a new stream
    int32_t used_slots;  // slots holding an entry; they always run up to curframe without a gap
    // The watches, called on a copy outside the lock: a removal waits for the notices
    // under way instead, so a watch may take any lock of its own.
    uv_mutex_t watch_lock;
    uv_cond_t watch_idle;   // a notice ended
    int32_t watch_count;
    int32_t watch_notices;  // under watch_lock: notices calling watches now
    ShmWatch watches[SHM_BUF_MAX_WATCHES];
};

namespace {

const uint32_t kOrphaned = 0x80000000u;  // in shm_buf_s::readers
const uint32_t kReaderCount = ~kOrphaned;

void clear_slot(shm_frame_info_t *f) {
    f->index = -1;
    f->frame_serial = -1;
    f->frame_size = 0;
    f->frame_timestamp = 0.0;
    f->frame_type = SHM_FRAME_DUMMY;
    f->first_blk = -1;
    f->blk_count = 0;
}

void empty_ring(shm_buf_t *r) {
    for (int i = 0; i < SHM_BUF_MAX_FRAMES; i++) {
        clear_slot(&r->frames[i]);
        r->serial_map[i] = -1;
    }
    for (int i = 0; i < SHM_BUF_MAX_GOPS; i++) {
        r->gops[i].first_serial = -1;
        r->gops[i].slot = -1;
        r->gops[i].last_serial = -1;
    }
    r->blk_free_nums = r->blk_nums;
    r->cur_blk = -1;
    r->curserial = 0;
    r->lastserial = -1;
    r->curframe = -1;
    r->lastframe = -1;
    r->curgop = -1;
    r->used_slots = 0;
}

int copy_set(uint8_t *dst, int32_t *dst_len, const uint8_t *src, int len) {
    if (!src || len <= 0) return 0;
    if (len > SHM_BUF_SET_MAX) len = SHM_BUF_SET_MAX;
    memcpy(dst, src, (size_t)len);
    *dst_len = len;
    return len;
}

void shm_buf_free_slot(shm_buf_t *r, int slot) {
    shm_frame_info_t *f = &r->frames[slot];
    r->lastframe = slot;
    if (f->index >= 0) r->used_slots--;
    r->blk_free_nums += f->blk_count;
    if (f->frame_type != SHM_FRAME_DUMMY && f->frame_serial > 0) {
        r->lastserial = f->frame_serial;
        int m = f->frame_serial % SHM_BUF_MAX_FRAMES;
        if (r->serial_map[m] == slot) r->serial_map[m] = -1;
    }
    clear_slot(f);
}

void shm_buf_put_entry(shm_buf_t *r, const uint8_t *data, int len, int type, double ts, int nblk) {
    if (type != SHM_FRAME_DUMMY) r->curserial++;
    r->cur_blk = (r->cur_blk + 1) % r->blk_nums;
    r->curframe = (r->curframe + 1) % SHM_BUF_MAX_FRAMES;
    shm_buf_free_slot(r, r->curframe);
    shm_frame_info_t *f = &r->frames[r->curframe];
    r->used_slots++;
    f->index = r->curframe;
    f->frame_serial = r->curserial;
    f->frame_size = len;
    f->frame_timestamp = ts;
    f->frame_type = type;
    f->first_blk = r->cur_blk;
    f->blk_count = nblk;
    if (type != SHM_FRAME_DUMMY) {
        if (len > 0) memcpy(r->data + (size_t)r->cur_blk * SHM_BUF_BLK_SIZE, data, (size_t)len);
        r->serial_map[r->curserial % SHM_BUF_MAX_FRAMES] = r->curframe;
    }
    r->cur_blk = (r->cur_blk + nblk - 1 + r->blk_nums) % r->blk_nums;
    r->blk_free_nums -= nblk;
    if (type == SHM_FRAME_VIDEO_KEY || type == SHM_FRAME_AUDIO) {
        if (r->curgop >= 0) r->gops[r->curgop].last_serial = r->curserial - 1;
        r->curgop = (r->curgop + 1) % SHM_BUF_MAX_GOPS;
        r->gops[r->curgop].first_serial = r->curserial;
        r->gops[r->curgop].slot = r->curframe;
        r->gops[r->curgop].last_serial = -1;
    }
}

// Releases the oldest entry; false when nothing is left to release. Entries sit in
// consecutive slots ending at curframe, so the oldest is found without walking empty slots.
bool release_oldest(shm_buf_t *r) {
    if (r->used_slots <= 0) return false;
    int slot = ((r->curframe - r->used_slots + 1) % SHM_BUF_MAX_FRAMES + SHM_BUF_MAX_FRAMES) % SHM_BUF_MAX_FRAMES;
    shm_buf_free_slot(r, slot);
    return true;
}

// Start code at p (3 or 4 bytes): its length, else 0.
int start_code_at(const uint8_t *p, int left) {
    if (left >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1) return 4;
    if (left >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1) return 3;
    return 0;
}

// Stores one parameter set found in a frame, always with a four-byte start code. A set
// that cannot be held whole is left out rather than cut, so no reader opens on a cut set.
void store_learned(uint8_t *dst, int32_t *dst_len, const uint8_t *nal, int nal_len) {
    if (nal_len <= 0 || nal_len + 4 > SHM_BUF_SET_MAX) return;
    static const uint8_t sc[4] = {0, 0, 0, 1};
    memcpy(dst, sc, 4);
    memcpy(dst + 4, nal, (size_t)nal_len);
    *dst_len = nal_len + 4;
}

// Copies the parameter sets carried at the head of a frame (sets, SEI and access unit
// delimiters in any order before the first slice).
void copy_head_sets(shm_buf_t *r, const uint8_t *d, int len, bool h265) {
    int pos = start_code_at(d, len);
    if (pos == 0) return;
    while (pos < len) {
        int end = pos, next = len;
        while (end + 2 < len) {
            if (d[end] == 0 && d[end + 1] == 0 && d[end + 2] == 1) {
                next = end + 3;
                break;
            }
            end++;
        }
        if (next == len) end = len;
        int nal_end = end;
        while (nal_end > pos && d[nal_end - 1] == 0) nal_end--;  // trailing zeros / 4-byte code
        const uint8_t *nal = d + pos;
        int nal_len = nal_end - pos;
        if (nal_len > 0) {
            if (!h265) {
                int t = nal[0] & 0x1F;
                if (t == 7) store_learned(r->spsdata, &r->spsdata_size, nal, nal_len);
                else if (t == 8) store_learned(r->ppsdata, &r->ppsdata_size, nal, nal_len);
                else if (t >= 1 && t <= 5) break;  // first slice: no more sets
            } else {
                int t = (nal[0] >> 1) & 0x3F;
                if (t == 32) store_learned(r->vpsdata, &r->vpsdata_size, nal, nal_len);
                else if (t == 33) store_learned(r->spsdata, &r->spsdata_size, nal, nal_len);
                else if (t == 34) store_learned(r->ppsdata, &r->ppsdata_size, nal, nal_len);
                else if (t < 32) break;
            }
        }
        pos = next;
    }
}

// A set item may carry several sets at once: an aggregation packet of SPS and PPS (or VPS,
// SPS and PPS) arrives as one item typed by its first set. Each set goes to its own area,
// else the later ones would sit inside the first one's and the decoder would never open.
void split_set_item(shm_buf_t *r, const uint8_t *d, int len, bool h265) {
    int first = start_code_at(d, len);
    if (first == 0) return;
    for (int i = first; i + 3 <= len; i++) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            copy_head_sets(r, d, len, h265);
            return;
        }
    }
}

// Learns the stream's parameter sets from a frame. profile_level is set only once every
// set the codec needs is held (from frames or from separate set items), so a partial
// attempt is completed by later frames.
void learn_sets(shm_buf_t *r, const uint8_t *d, int len) {
    bool h265 = r->mediatype == MEDIA_TYPE_H265;
    if (!h265 && r->mediatype != MEDIA_TYPE_H264) return;
    copy_head_sets(r, d, len, h265);
    // Set items are stored as the writer gave them: with a 4- or 3-byte start code or none.
    // The first set must hold its NAL header and the three profile bytes after it.
    const uint8_t *first = h265 ? r->vpsdata : r->spsdata;
    int first_size = h265 ? r->vpsdata_size : r->spsdata_size;
    int off = start_code_at(first, first_size) + 1;
    bool have = first_size >= off + 3 && r->ppsdata_size > 0 && (!h265 || r->spsdata_size > 0);
    if (!have) return;
    r->profile_level = (first[off] << 16) | (first[off + 1] << 8) | first[off + 2];
}

int shm_buf_write_frame(shm_buf_t *r, const uint8_t *data, int len, int type, double ts) {
    // Rounded up without adding first: a length near INT_MAX must not wrap negative.
    int need = len / SHM_BUF_BLK_SIZE + (len % SHM_BUF_BLK_SIZE != 0);
    if (need > r->blk_nums) return SHM_ERR_TOO_BIG;
    for (;;) {
        while (r->blk_free_nums < need) {
            if (!release_oldest(r)) return SHM_ERR_TOO_BIG;  // cannot happen: need <= blk_nums
        }
        int start = (r->cur_blk + 1) % r->blk_nums;
        if (start + need > r->blk_nums) {
            int rest = r->blk_nums - start;
            // The blocks up to the end are free (they follow cur_blk); fill them with a dummy.
            while (r->blk_free_nums < rest) release_oldest(r);
            shm_buf_put_entry(r, nullptr, 0, SHM_FRAME_DUMMY, ts, rest);
            continue;
        }
        break;
    }
    shm_buf_put_entry(r, data, len, type, ts, need);
    if (r->profile_level == 0 && len > 0) learn_sets(r, data, len);
    return 0;
}

bool held(const shm_buf_t *r, int serial) {
    if (serial < 1) return false;
    int slot = r->serial_map[serial % SHM_BUF_MAX_FRAMES];
    if (slot < 0 || slot >= SHM_BUF_MAX_FRAMES) return false;
    const shm_frame_info_t *f = &r->frames[slot];
    return f->frame_serial == serial && f->frame_type != SHM_FRAME_DUMMY;
}

// Slot of the item at position, or -1.
int shm_buf_find_frame(const shm_buf_t *r, int position) {
    int serial = -1;
    if (position >= 1) {
        serial = position;
    } else if (position == SHM_POS_NEWEST) {
        if (r->curserial > 0) serial = r->curserial;
    } else if (position == SHM_POS_NEWEST_GOP) {
        if (r->curgop >= 0 && r->gops[r->curgop].first_serial > 0) serial = r->gops[r->curgop].first_serial;
    } else if (position == SHM_POS_OLDEST_GOP) {
        for (int i = 1; i <= SHM_BUF_MAX_GOPS; i++) {
            const shm_gop_t *g = &r->gops[(r->curgop + i + SHM_BUF_MAX_GOPS) % SHM_BUF_MAX_GOPS];
            if (r->curgop >= 0 && held(r, g->first_serial)) {
                serial = g->first_serial;
                break;
            }
        }
    }
    if (!held(r, serial)) return -1;
    return r->serial_map[serial % SHM_BUF_MAX_FRAMES];
}

void fill_frame(const shm_buf_t *r, int position, int slot, shm_frame_t *out) {
    memset(out, 0, sizeof(*out));
    out->mediatype = r->mediatype;
    out->curframe_serial = r->curserial;
    out->reset_count = r->resets;
    if (slot < 0) {
        out->result = (r->curserial < 1 || position > r->curserial) ? SHM_ERR_NOT_YET : SHM_ERR_OVER_WRITE;
        out->audio.samplerate = r->samplerate > 0 ? r->samplerate : 8000;
        out->audio.bits = (uint8_t)(r->bits > 0 ? r->bits : 16);
        out->audio.channels = 1;
        out->frame_serial = -1;
        return;
    }
    const shm_frame_info_t *f = &r->frames[slot];
    out->result = 0;
    out->frame_data = r->data + (size_t)f->first_blk * SHM_BUF_BLK_SIZE;
    out->frame_type = f->frame_type;
    out->frame_size = f->frame_size;
    out->frame_timestamp = f->frame_timestamp;
    out->frame_serial = f->frame_serial;
    if (f->frame_type >= 10) {
        out->video.bps = r->bps;
        out->video.fps = r->fps;
        out->video.width = (int16_t)r->width;
        out->video.height = (int16_t)r->height;
        out->video.vpsdata = r->vpsdata;
        out->video.vpsdata_size = r->vpsdata_size;
        out->video.spsdata = r->spsdata;
        out->video.spsdata_size = r->spsdata_size;
        out->video.ppsdata = r->ppsdata;
        out->video.ppsdata_size = r->ppsdata_size;
    } else {
        out->audio.samplerate = r->samplerate > 0 ? r->samplerate : 8000;
        out->audio.bits = (uint8_t)(r->bits > 0 ? r->bits : 16);
        out->audio.channels = 1;
    }
}

int profile_from_sps(const uint8_t *sps, int len) {
    if (len < 8) return 0;
    return (sps[5] << 16) | (sps[6] << 8) | sps[7];
}

// The ring whose watches the calling thread is calling (a watch removing itself does not
// wait for its own notice).
thread_local const shm_buf_t *t_notifying = nullptr;

// Tells the watches that the ring changed; called after the ring's lock is released.
void notify_watches(shm_buf_t *r) {
    if (__atomic_load_n(&r->watch_count, __ATOMIC_ACQUIRE) == 0) return;  // no mutex for unwatched rings
    ShmWatch called[SHM_BUF_MAX_WATCHES];
    uv_mutex_lock(&r->watch_lock);
    int n = r->watch_count;
    memcpy(called, r->watches, sizeof(ShmWatch) * (size_t)n);
    r->watch_notices++;
    uv_mutex_unlock(&r->watch_lock);
    const shm_buf_t *outer = t_notifying;
    t_notifying = r;
    for (int i = 0; i < n; i++) called[i].fn(called[i].user);
    t_notifying = outer;
    uv_mutex_lock(&r->watch_lock);
    if (--r->watch_notices == 0) uv_cond_broadcast(&r->watch_idle);
    uv_mutex_unlock(&r->watch_lock);
}

}  // namespace

extern "C" {

shm_buf_t *shm_buf_create(int32_t size) {
    if (size < SHM_BUF_BLK_SIZE) return nullptr;
    shm_buf_t *r = (shm_buf_t *)calloc(1, sizeof(shm_buf_t));
    if (!r) return nullptr;
    r->data = (uint8_t *)malloc((size_t)size);
    if (!r->data || uv_rwlock_init(&r->lock) != 0) {
        free(r->data);
        free(r);
        return nullptr;
    }
    if (uv_mutex_init(&r->watch_lock) != 0) {
        uv_rwlock_destroy(&r->lock);
        free(r->data);
        free(r);
        return nullptr;
    }
    if (uv_cond_init(&r->watch_idle) != 0) {
        uv_mutex_destroy(&r->watch_lock);
        uv_rwlock_destroy(&r->lock);
        free(r->data);
        free(r);
        return nullptr;
    }
    r->data_size = size;
    r->blk_size = SHM_BUF_BLK_SIZE;
    r->blk_nums = size / SHM_BUF_BLK_SIZE;
    empty_ring(r);
    return r;
}

void shm_buf_destroy(shm_buf_t *r) {
    if (!r) return;
    uv_cond_destroy(&r->watch_idle);
    uv_mutex_destroy(&r->watch_lock);
    uv_rwlock_destroy(&r->lock);
    free(r->data);
    free(r);
}

int shm_buf_reset(shm_buf_t *r) {
    if (!r) return -1;
    uv_rwlock_wrlock(&r->lock);
    empty_ring(r);
    r->mediatype = r->bps = r->fps = r->width = r->height = 0;
    r->vpsdata_size = r->spsdata_size = r->ppsdata_size = 0;
    r->profile_level = 0;
    r->resets++;
    uv_rwlock_wrunlock(&r->lock);
    notify_watches(r);
    return 0;
}

int shm_buf_get_reset_count(shm_buf_t *r) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    int n = r->resets;
    uv_rwlock_rdunlock(&r->lock);
    return n;
}

int shm_buf_set_video_info(shm_buf_t *r, int mediatype, int bps, int fps, int width, int height) {
    if (!r) return -1;
    uv_rwlock_wrlock(&r->lock);
    r->mediatype = mediatype;
    r->bps = bps;
    r->fps = fps;
    r->width = width;
    r->height = height;
    uv_rwlock_wrunlock(&r->lock);
    return 0;
}

int shm_buf_set_audio_info(shm_buf_t *r, int mediatype, int samplerate, int bits) {
    if (!r) return -1;
    uv_rwlock_wrlock(&r->lock);
    r->mediatype = mediatype;
    r->samplerate = samplerate;
    r->bits = bits;
    uv_rwlock_wrunlock(&r->lock);
    return 0;
}

int shm_buf_get_video_info(shm_buf_t *r, int *mediatype, int *bps, int *fps, int *width, int *height) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    if (mediatype) *mediatype = r->mediatype;
    if (bps) *bps = r->bps;
    if (fps) *fps = r->fps;
    if (width) *width = r->width;
    if (height) *height = r->height;
    uv_rwlock_rdunlock(&r->lock);
    return 0;
}

int shm_buf_get_audio_info(shm_buf_t *r, int *mediatype, int *samplerate, int *bits) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    if (mediatype) *mediatype = r->mediatype;
    if (samplerate) *samplerate = r->samplerate;
    if (bits) *bits = r->bits;
    uv_rwlock_rdunlock(&r->lock);
    return 0;
}

int shm_buf_set_vpsspspps(shm_buf_t *r, int profile_level, const uint8_t *vps, int vps_len,
                          const uint8_t *sps, int sps_len, const uint8_t *pps, int pps_len) {
    if (!r) return -1;
    uv_rwlock_wrlock(&r->lock);
    copy_set(r->vpsdata, &r->vpsdata_size, vps, vps_len);
    copy_set(r->spsdata, &r->spsdata_size, sps, sps_len);
    copy_set(r->ppsdata, &r->ppsdata_size, pps, pps_len);
    r->profile_level = profile_level != 0 ? profile_level : profile_from_sps(r->spsdata, r->spsdata_size);
    uv_rwlock_wrunlock(&r->lock);
    return 0;
}

int shm_buf_set_spspps(shm_buf_t *r, int profile_level, const uint8_t *sps, int sps_len,
                       const uint8_t *pps, int pps_len) {
    return shm_buf_set_vpsspspps(r, profile_level, nullptr, 0, sps, sps_len, pps, pps_len);
}

int shm_buf_get_vpsspspps(shm_buf_t *r, uint8_t *vps, int *vps_len, uint8_t *sps, int *sps_len,
                          uint8_t *pps, int *pps_len) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    struct {
        uint8_t *dst;
        int *len;
        const uint8_t *src;
        int32_t n;
    } sets[3] = {{vps, vps_len, r->vpsdata, r->vpsdata_size},
                 {sps, sps_len, r->spsdata, r->spsdata_size},
                 {pps, pps_len, r->ppsdata, r->ppsdata_size}};
    for (auto &s : sets) {
        int n = s.n > 0 ? s.n : 0;
        if (s.dst && n > 0) memcpy(s.dst, s.src, (size_t)n);
        if (s.len) *s.len = s.dst ? n : 0;
    }
    uv_rwlock_rdunlock(&r->lock);
    return 0;
}

int shm_buf_get_spspps(shm_buf_t *r, uint8_t *sps, int *sps_len, uint8_t *pps, int *pps_len) {
    return shm_buf_get_vpsspspps(r, nullptr, nullptr, sps, sps_len, pps, pps_len);
}

int shm_buf_write(shm_buf_t *r, const uint8_t *data, int len, int frame_type, double timestamp) {
    if (!r || len < 0 || (!data && len > 0)) return SHM_ERR_PARAM;
    int ret = 0;
    uv_rwlock_wrlock(&r->lock);
    switch (frame_type) {
    case SHM_FRAME_H265_VPS:
        copy_set(r->vpsdata, &r->vpsdata_size, data, len);
        split_set_item(r, data, len, true);
        break;
    case SHM_FRAME_H264_SPS:
    case SHM_FRAME_H265_SPS:
        copy_set(r->spsdata, &r->spsdata_size, data, len);
        split_set_item(r, data, len, frame_type == SHM_FRAME_H265_SPS);
        break;
    case SHM_FRAME_H264_PPS:
    case SHM_FRAME_H265_PPS:
        copy_set(r->ppsdata, &r->ppsdata_size, data, len);
        split_set_item(r, data, len, frame_type == SHM_FRAME_H265_PPS);
        break;
    case SHM_FRAME_H264_DROP:
    case SHM_FRAME_H265_DROP: break;
    default: ret = shm_buf_write_frame(r, data, len, frame_type, timestamp); break;
    }
    uv_rwlock_wrunlock(&r->lock);
    if (ret == 0) notify_watches(r);
    return ret;
}

void shm_buf_read_frame(shm_buf_t *r, int position, shm_read_cb callback, void *user) {
    if (!r || !callback) return;
    if (uv_rwlock_tryrdlock(&r->lock) != 0) return;  // writer busy: the reader's next tick retries
    shm_frame_t f;
    fill_frame(r, position, shm_buf_find_frame(r, position), &f);
    callback(user, &f);
    uv_rwlock_rdunlock(&r->lock);
}

int shm_buf_read_frame_simple(shm_buf_t *r, int position, shm_read_simple_cb callback, void *user) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    shm_frame_t f;
    fill_frame(r, position, shm_buf_find_frame(r, position), &f);
    if (f.result == 0 && callback)
        callback(user, f.frame_serial, f.frame_data, f.frame_size, f.frame_type, f.frame_timestamp);
    uv_rwlock_rdunlock(&r->lock);
    return f.result;
}

int shm_buf_add_reader(shm_buf_t *r) {
    if (!r) return -1;
    return (int)(__atomic_add_fetch(&r->readers, 1, __ATOMIC_ACQ_REL) & kReaderCount);
}

int shm_buf_remove_reader(shm_buf_t *r) {
    if (!r) return -1;
    uint32_t cur = __atomic_load_n(&r->readers, __ATOMIC_ACQUIRE);
    while ((cur & kReaderCount) > 0 &&
           !__atomic_compare_exchange_n(&r->readers, &cur, cur - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    }
    if ((cur & kReaderCount) == 0) return 0;
    if (cur - 1 == kOrphaned) shm_buf_destroy(r);  // the last reader of an orphaned ring
    return (int)((cur - 1) & kReaderCount);
}

void shm_buf_destroy_when_unread(shm_buf_t *r) {
    if (!r) return;
    const uint32_t before = __atomic_fetch_or(&r->readers, kOrphaned, __ATOMIC_ACQ_REL);
    if (before == 0) shm_buf_destroy(r);  // not orphaned before and nobody reads it
}

int shm_buf_reader_count(shm_buf_t *r) {
    if (!r) return -1;
    return (int)(__atomic_load_n(&r->readers, __ATOMIC_ACQUIRE) & kReaderCount);
}

int shm_buf_add_watch(shm_buf_t *r, shm_watch_cb fn, void *user) {
    if (!r || !fn) return -1;
    uv_mutex_lock(&r->watch_lock);
    int n = r->watch_count, ret = -1;
    if (n < SHM_BUF_MAX_WATCHES) {
        r->watches[n].fn = fn;
        r->watches[n].user = user;
        __atomic_store_n(&r->watch_count, n + 1, __ATOMIC_RELEASE);
        ret = 0;
    }
    uv_mutex_unlock(&r->watch_lock);
    return ret;
}

int shm_buf_remove_watch(shm_buf_t *r, shm_watch_cb fn, void *user) {
    if (!r) return -1;
    uv_mutex_lock(&r->watch_lock);
    int n = r->watch_count, ret = -1;
    for (int i = 0; i < n; i++) {
        if (r->watches[i].fn != fn || r->watches[i].user != user) continue;
        r->watches[i] = r->watches[n - 1];
        __atomic_store_n(&r->watch_count, n - 1, __ATOMIC_RELEASE);
        ret = 0;
        break;
    }
    // A notice under way may still call it from its copy.
    const int own = t_notifying == r ? 1 : 0;
    while (ret == 0 && r->watch_notices > own) uv_cond_wait(&r->watch_idle, &r->watch_lock);
    uv_mutex_unlock(&r->watch_lock);
    return ret;
}

int shm_buf_get_data_size(shm_buf_t *r) { return r ? r->data_size : -1; }

int shm_buf_get_blocks(shm_buf_t *r, int *total, int *free_blocks) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    if (total) *total = r->blk_nums;
    if (free_blocks) *free_blocks = r->blk_free_nums;
    uv_rwlock_rdunlock(&r->lock);
    return 0;
}

int shm_buf_get_newest_serial(shm_buf_t *r) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    int serial = r->curserial;
    uv_rwlock_rdunlock(&r->lock);
    return serial;
}

int shm_buf_get_profile_level(shm_buf_t *r) {
    if (!r) return -1;
    uv_rwlock_rdlock(&r->lock);
    int level = r->profile_level;
    uv_rwlock_rdunlock(&r->lock);
    return level;
}

void shm_buf_hold_as_writer(shm_buf_t *r) { uv_rwlock_wrlock(&r->lock); }

void shm_buf_release_as_writer(shm_buf_t *r) { uv_rwlock_wrunlock(&r->lock); }

}  // extern "C"
