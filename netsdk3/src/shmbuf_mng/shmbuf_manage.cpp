/*
 * Keeps a process-wide pool of ring buffers so that a closed stream's ring can serve a later
 * stream of the same size. Allocation takes an idle ring without readers or creates one, and
 * giving a ring back only marks it idle. Ending the pool lets go of the idle rings and moves those
 * still in use to a separate list, from which they leave when their owners return them. One mutex
 * guards both lists and the count, while the calls that write, reset or describe a ring do not
 * take it.
 */
#include <stdlib.h>

#include <mutex>

#include "debug_log.h"
#include "media_types.h"
#include "shmbuf_mng.h"

namespace {

struct Pool {
    std::mutex lock;
    // Nodes on the head/tail list, idle or in use; orphans are not counted.
    int count = 0;
    shmbuf_mng_node_t *head = nullptr, *tail = nullptr;
    // Rings still handed out when the pool ended: their owners give them back later.
    shmbuf_mng_node_t *orphans = nullptr;
};

Pool g_pool;

// The caller holds the pool lock, as for unlink_node.
void link_tail(shmbuf_mng_node_t *n) {
    n->next = nullptr;
    n->prev = g_pool.tail;
    if (g_pool.tail) g_pool.tail->next = n;
    else g_pool.head = n;
    g_pool.tail = n;
}

void unlink_node(shmbuf_mng_node_t *n) {
    if (n->prev) n->prev->next = n->next;
    else g_pool.head = n->next;
    if (n->next) n->next->prev = n->prev;
    else g_pool.tail = n->prev;
    // Clearing both links lets shmbuf_mng_uninit chain the node into orphans, which is linked
    // through next alone.
    n->next = n->prev = nullptr;
}

}  // namespace

extern "C" {

int shmbuf_mng_init(void) {
    std::lock_guard<std::mutex> g(g_pool.lock);
    g_pool.count = 0;
    g_pool.head = g_pool.tail = nullptr;
    return 0;
}

int shmbuf_mng_uninit(void) {
    std::lock_guard<std::mutex> g(g_pool.lock);
    while (g_pool.head) {
        shmbuf_mng_node_t *n = g_pool.head;
        unlink_node(n);
        g_pool.count--;
        if (n->in_use) {
            // Its owner still writes or resets it, and gives it back when its stream closes.
            n->next = g_pool.orphans;
            g_pool.orphans = n;
            continue;
        }
        // A decoder of a stream its caller has not closed yet may still read the ring: it
        // goes when that reader lets go.
        shm_buf_destroy_when_unread(n->shmbuf);
        free(n);
    }
    return 0;
}

shm_buf_t *shmbuf_mng_alloc(int size) {
    {
        std::lock_guard<std::mutex> g(g_pool.lock);
        // Only an exact size match is reused; a larger idle ring is passed over.
        for (shmbuf_mng_node_t *n = g_pool.head; n; n = n->next) {
            // A reader still attached to a given-back ring would read the next stream's
            // frames as its own: such a ring waits until the reader lets go.
            if (!n->in_use && n->size == size && shm_buf_reader_count(n->shmbuf) == 0) {
                n->in_use = 1;
                return n->shmbuf;
            }
        }
    }
    // The ring is created without the lock, so other streams can use the pool meanwhile; two
    // callers that find nothing idle each create their own.
    shm_buf_t *ring = shm_buf_create(size);
    if (!ring) return nullptr;
    shmbuf_mng_node_t *n = (shmbuf_mng_node_t *)calloc(1, sizeof(*n));
    if (!n) {
        VS_LOG_ERR("malloc [shmbuf_mng_node_t] failed!\n");
        shm_buf_destroy(ring);
        return nullptr;
    }
    n->in_use = 1;
    n->size = size;
    n->shmbuf = ring;
    std::lock_guard<std::mutex> g(g_pool.lock);
    link_tail(n);
    g_pool.count++;
    return ring;
}

// A ring the pool does not know, or one already given back, matches neither list and changes
// nothing; the result is still 0.
int shmbuf_mng_free(shm_buf_t *shmbuf) {
    if (!shmbuf) return 0;
    std::lock_guard<std::mutex> g(g_pool.lock);
    for (shmbuf_mng_node_t *n = g_pool.head; n; n = n->next) {
        if (n->shmbuf == shmbuf && n->in_use) {
            n->in_use = 0;
            return 0;
        }
    }
    // Walking the links rather than the nodes removes the first orphan like any other, without a
    // special case for the list head.
    for (shmbuf_mng_node_t **link = &g_pool.orphans; *link; link = &(*link)->next) {
        shmbuf_mng_node_t *n = *link;
        if (n->shmbuf == shmbuf) {
            *link = n->next;
            shm_buf_destroy_when_unread(n->shmbuf);
            free(n);
            break;
        }
    }
    return 0;
}

int shmbuf_mng_reset(shm_buf_t *shmbuf) {
    if (shmbuf) shm_buf_reset(shmbuf);
    return 0;
}

int shmbuf_mng_set_video_info(shm_buf_t *shmbuf, int mediatype, int bps, int fps, int width, int height) {
    if (!shmbuf) VS_LOG_ERR("shmbuf is null");
    int ret = shm_buf_set_video_info(shmbuf, mediatype, bps, fps, width, height);
    if (ret != 0) VS_LOG_ERR("shmbuf err");
    return ret;
}

int shmbuf_mng_get_video_info(shm_buf_t *shmbuf, int *mediatype, int *bps, int *fps, int *width, int *height) {
    if (!shmbuf) VS_LOG_ERR("shmbuf is null");
    if (shm_buf_get_video_info(shmbuf, mediatype, bps, fps, width, height) != 0) VS_LOG_ERR("shmbuf err");
    return 0;
}

int shmbuf_mng_calc_video_size(int width, int height) {
    if (width <= 0 || height <= 0) return -1;
    // Widened before multiplying, since a product such as 65536 x 65536 does not fit in an int.
    long long p = (long long)width * height;
    // Sizes come in steps, so different resolutions can share rings in shmbuf_mng_alloc: 1920 x
    // 1080 is 2073600 pixels, above 1228800 but within 3145728, and gives 1843200.
    if (p <= 414720) return 524288;
    if (p <= 1228800) return 1433600;
    if (p <= 3145728) return 1843200;
    if (p <= 3939840) return 2097152;
    if (p <= 5200000) return 2457600;
    if (p <= 8294400) return 3145728;
    return 2457600;
}

int shmbuf_mng_map_frame_type(int t) {
    switch (t) {
    case RTSP_FRAME_H264_SPS: return SHM_FRAME_H264_SPS;
    case RTSP_FRAME_H264_PPS: return SHM_FRAME_H264_PPS;
    case RTSP_FRAME_H265_VPS: return SHM_FRAME_H265_VPS;
    case RTSP_FRAME_H265_SPS: return SHM_FRAME_H265_SPS;
    case RTSP_FRAME_H265_PPS: return SHM_FRAME_H265_PPS;
    // Alarm text is stored under the audio type, so the ring's type alone does not tell the two
    // apart.
    case RTSP_FRAME_AUDIO:
    case RTSP_FRAME_ALARM_TEXT: return SHM_FRAME_AUDIO;
    case RTSP_FRAME_VIDEO: return SHM_FRAME_VIDEO;
    case RTSP_FRAME_VIDEO_KEY: return SHM_FRAME_VIDEO_KEY;
    default: return SHM_FRAME_DUMMY;
    }
}

int shmbuf_mng_put_frame(shm_buf_t *shmbuf, const uint8_t *data, int len, int frame_type, double timestamp) {
    int t = shmbuf_mng_map_frame_type(frame_type);
    // An unmapped type is only logged; the frame still goes to shm_buf_write as SHM_FRAME_DUMMY.
    if (t == SHM_FRAME_DUMMY) VS_LOG_ERR("frametype:%d error!\n", frame_type);
    int ret = shm_buf_write(shmbuf, data, len, t, timestamp);
    if (ret == SHM_ERR_TOO_BIG) {
        int blocks = 0;
        shm_buf_get_blocks(shmbuf, &blocks, nullptr);
        VS_LOG_ERR("frame of %d bytes larger than ring [%p] of %d bytes, not stored\n", len, (void *)shmbuf,
                   blocks * SHM_BUF_BLK_SIZE);
    }
    return ret;
}

// Giving a ring back does not lower this number, because the idle ring stays pooled.
int shmbuf_mng_count(void) {
    std::lock_guard<std::mutex> g(g_pool.lock);
    return g_pool.count;
}

int shmbuf_mng_in_use(void) {
    std::lock_guard<std::mutex> g(g_pool.lock);
    int n = 0;
    for (shmbuf_mng_node_t *node = g_pool.head; node; node = node->next) n += node->in_use ? 1 : 0;
    // Every orphan is still held by its owner, so after shmbuf_mng_uninit this result can exceed
    // shmbuf_mng_count.
    for (shmbuf_mng_node_t *node = g_pool.orphans; node; node = node->next) n++;
    return n;
}

}  // extern "C"
