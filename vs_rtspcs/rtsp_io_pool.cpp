// Packet objects, the fixed-size buffer pool and the library packet pool: the
// receive path takes and gives back packets instead of allocating per datagram.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <new>

#include "debug_log.h"
#include "rtsp_io.h"

// ---- Packet objects -------------------------------------------------------------

int rtp_packet_init(rtp_packet_t *packet)
{
    if (!packet)
        return -1;
    packet->kind = RTP_PACKET_RTP;
    packet->length = 0;
    packet->data = packet->storage;
    return 0;
}

int rtp_packet_set(rtp_packet_t *packet, uint8_t *bytes, int length, int kind)
{
    if (!packet)
        return -1;
    packet->data = bytes;
    // Null bytes or a negative length give length 0, which the length checks of the getters rely
    // on. The bytes stay borrowed: they must outlive the packet's use or be copied by
    // rtp_packet_own().
    packet->length = bytes && length > 0 ? length : 0;
    packet->kind = kind;
    return 0;
}

int rtp_packet_own(rtp_packet_t *packet)
{
    if (!packet || packet->length < 0 || packet->length > RTP_PACKET_DATA_SIZE)
        return -1;
    // Data already in the own storage needs no copy. memmove allows for borrowed bytes that lie
    // inside the storage at another offset.
    if (packet->data != packet->storage) {
        if (packet->length > 0)
            memmove(packet->storage, packet->data, (size_t)packet->length);
        packet->data = packet->storage;
    }
    return 0;
}

int rtp_packet_get_kind(const rtp_packet_t *packet) { return packet ? packet->kind : 0; }

static uint32_t be32(const uint8_t *p) { return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]; }

uint16_t rtp_packet_get_seq(const rtp_packet_t *packet)
{
    // 0 is also a valid sequence number, so the result alone does not show that a packet was
    // refused.
    if (!packet || !packet->data || packet->kind != RTP_PACKET_RTP || packet->length < 4)
        return 0;
    return (uint16_t)((packet->data[2] << 8) | packet->data[3]);
}

uint32_t rtp_packet_get_timestamp(const rtp_packet_t *packet)
{
    if (!packet || !packet->data)
        return 0;
    if (packet->kind == RTP_PACKET_RTP)
        return packet->length >= 8 ? be32(packet->data + 4) : 0;
    // In an RTCP sender report the RTP timestamp follows 4 header, 4 SSRC and 8 NTP time bytes, so
    // it starts at byte 16 and needs a length of 20.
    return packet->length >= 20 ? be32(packet->data + 16) : 0;
}

uint32_t rtp_packet_get_ssrc(const rtp_packet_t *packet)
{
    if (!packet || !packet->data)
        return 0;
    if (packet->kind == RTP_PACKET_RTP)
        return packet->length >= 12 ? be32(packet->data + 8) : 0;
    // RTCP has the SSRC right after its 4-byte header, RTP only after the timestamp.
    return packet->length >= 8 ? be32(packet->data + 4) : 0;
}

int rtp_packet_get_marker(const rtp_packet_t *packet)
{
    if (!packet || !packet->data || packet->kind != RTP_PACKET_RTP || packet->length < 2)
        return 0;
    // A set marker gives 0x80, not 1, so callers should test for nonzero.
    return packet->data[1] & 0x80;
}

// ---- Buffer pool ----------------------------------------------------------------------

struct buf_elem {
    buf_elem *next;
    // Stays set while the element is handed out, so buf_pool_put() can refuse an area of another
    // pool.
    buf_pool_t *owner;
};

// alloc_objs counts the elements that exist and free_objs those on free_list, so the difference is
// what callers hold. The lock guards the list and both counts.
struct buf_pool {
    std::mutex lock;
    buf_elem *free_list = nullptr;
    int grow_num = 0;
    int buf_size = 0;
    int free_objs = 0;
    int alloc_objs = 0;
};

// Header rounded so the user area stays aligned for any record.
static const size_t kElemHeader = (sizeof(buf_elem) + alignof(max_align_t) - 1) / alignof(max_align_t) * alignof(max_align_t);

static int __buf_fill(buf_pool_t *pool, int count)
{
    VS_LOG_DBG("__buf_fill start, pool:%p, alloc_objs:%d free_objs:%d buf_size:%d, num:%d\n", (void *)pool,
           pool->alloc_objs, pool->free_objs, pool->buf_size, count);
    for (int i = 0; i < count; i++) {
        buf_elem *e = (buf_elem *)malloc((size_t)pool->buf_size);
        if (!e) {
            VS_LOG_ERR("buf oom!\n");
            // Elements made so far stay on the list. The result is 0 either way; buf_pool_get()
            // looks at the list instead.
            break;
        }
        e->owner = pool;
        e->next = pool->free_list;
        pool->free_list = e;
        pool->free_objs++;
        pool->alloc_objs++;
    }
    VS_LOG_DBG("__buf_fill end, pool:%p, alloc_objs:%d free_objs:%d buf_size:%d, grow_num:%d\n", (void *)pool,
           pool->alloc_objs, pool->free_objs, pool->buf_size, pool->grow_num);
    return 0;
}

static void __buf_clear(buf_pool_t *pool)
{
    VS_LOG_DBG("__buf_clear start, pool:%p, alloc_objs:%d free_objs:%d buf_size:%d\n", (void *)pool, pool->alloc_objs,
           pool->free_objs, pool->buf_size);
    // Reaches only elements on the free list; those handed out remain in alloc_objs, which
    // buf_pool_destroy() then reports.
    while (pool->free_list) {
        buf_elem *e = pool->free_list;
        pool->free_list = e->next;
        free(e);
        pool->free_objs--;
        pool->alloc_objs--;
    }
    VS_LOG_DBG("__buf_clear end, pool:%p, alloc_objs:%d free_objs:%d buf_size:%d\n", (void *)pool, pool->alloc_objs,
           pool->free_objs, pool->buf_size);
}

buf_pool_t *buf_pool_new(int count, int size)
{
    // The bound keeps size plus header within an int. With a 16-byte header, a size of 1600 makes
    // elements of 1616 bytes.
    if (count <= 0 || size <= 0 || (size_t)size > 0x7fffffff - kElemHeader)
        return nullptr;
    buf_pool_t *pool = new (std::nothrow) buf_pool;
    if (!pool)
        return nullptr;
    pool->grow_num = count;
    pool->buf_size = size + (int)kElemHeader;
    std::lock_guard<std::mutex> g(pool->lock);
    __buf_fill(pool, count);
    return pool;
}

void *buf_pool_get(buf_pool_t *pool)
{
    if (!pool)
        return nullptr;
    std::lock_guard<std::mutex> g(pool->lock);
    // An empty list grows by another grow_num elements; if it is still empty afterwards, memory
    // has run out and the caller gets null.
    if (!pool->free_list)
        __buf_fill(pool, pool->grow_num);
    buf_elem *e = pool->free_list;
    if (!e)
        return nullptr;
    pool->free_list = e->next;
    pool->free_objs--;
    e->next = nullptr;
    // buf_pool_put() steps back by the same distance to find the header, so only this exact
    // address may be given back.
    return (uint8_t *)e + kElemHeader;
}

void buf_pool_put(buf_pool_t *pool, void *area)
{
    if (!pool || !area)
        return;
    buf_elem *e = (buf_elem *)((uint8_t *)area - kElemHeader);
    if (e->owner != pool) {
        VS_LOG_ERR("buf pool elem:%p ower not eqal buf pool:%p\n", area, (void *)pool);
        return;
    }
    std::lock_guard<std::mutex> g(pool->lock);
    // Shrinks the pool after a peak. With grow_num 10 and 30 elements allocated, returned ones are
    // freed until 20 exist; later ones go back on the list.
    if (pool->alloc_objs > 2 * pool->grow_num) {
        free(e);
        pool->alloc_objs--;
        return;
    }
    e->next = pool->free_list;
    pool->free_list = e;
    pool->free_objs++;
}

void buf_pool_destroy(buf_pool_t *pool)
{
    if (!pool)
        return;
    {
        // The inner block releases the lock before the delete, because a mutex must not be
        // destroyed while it is held.
        std::lock_guard<std::mutex> g(pool->lock);
        __buf_clear(pool);
        if (pool->alloc_objs > 0)
            VS_LOG_ERR("buf pool:%p destroyed with %d elements still in use\n", (void *)pool, pool->alloc_objs);
    }
    delete pool;
}

int buf_pool_alloc_objs(buf_pool_t *pool)
{
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> g(pool->lock);
    return pool->alloc_objs;
}

int buf_pool_free_objs(buf_pool_t *pool)
{
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> g(pool->lock);
    return pool->free_objs;
}

// ---- Library packet pool ---------------------------------------------------------------

static std::mutex g_packet_pool_lock;
static buf_pool_t *g_packet_pool = nullptr;

int rtp_packet_pool_init(int count)
{
    std::lock_guard<std::mutex> g(g_packet_pool_lock);
    // A second call is refused, or the existing pool would be lost.
    if (g_packet_pool)
        return -1;
    g_packet_pool = buf_pool_new(count, (int)sizeof(rtp_packet_t));
    return g_packet_pool ? 0 : -1;
}

rtp_packet_t *rtp_packet_pool_take(void)
{
    buf_pool_t *pool;
    {
        std::lock_guard<std::mutex> g(g_packet_pool_lock);
        pool = g_packet_pool;
    }
    rtp_packet_t *packet = (rtp_packet_t *)buf_pool_get(pool);
    // A reused element still has its old contents, so each take resets kind, length and data.
    // Without a pool or memory, packet is null and rtp_packet_init() leaves it alone.
    rtp_packet_init(packet);
    return packet;
}

void rtp_packet_pool_give(rtp_packet_t *packet)
{
    buf_pool_t *pool;
    {
        std::lock_guard<std::mutex> g(g_packet_pool_lock);
        pool = g_packet_pool;
    }
    buf_pool_put(pool, packet);
}

int rtp_packet_pool_uninit(void)
{
    std::lock_guard<std::mutex> g(g_packet_pool_lock);
    if (!g_packet_pool)
        return -1;
    // Takers and givers use the pool after they have released g_packet_pool_lock, so they must be
    // finished before this runs.
    buf_pool_destroy(g_packet_pool);
    g_packet_pool = nullptr;
    return 0;
}
