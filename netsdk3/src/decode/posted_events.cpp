#include "posted_events.h"

#include <mutex>
#include <unordered_map>

#include "stream_delivery.h"
#include "vs_vdecoder.h"

namespace {

// The queues that exist, by key. A key is never used twice: a delivery posted for a queue
// that is gone cannot reach a newer one made at the same address.
std::mutex g_queuesLock;
std::unordered_map<uintptr_t, PostedEvents *> g_queues;
uintptr_t g_lastKey = 0;

uintptr_t add_queue(PostedEvents *queue) {
    std::lock_guard<std::mutex> g(g_queuesLock);
    g_queues[++g_lastKey] = queue;
    return g_lastKey;
}

}  // namespace

PostedEvents::PostedEvents(const tStreamCallback &callback) : m_cb(callback), m_key(add_queue(this)) {}

PostedEvents::~PostedEvents() { Stop(); }

void PostedEvents::Stop() {
    std::lock_guard<std::mutex> g(g_queuesLock);
    g_queues.erase(m_key);
    m_codes.clear();
}

int PostedEvents::Post(tVideoDecMng *video, int code) {
    if (!video) return -1;
    {
        std::lock_guard<std::mutex> g(g_queuesLock);
        if (!g_queues.count(m_key)) return -1;
        m_codes.push_back(code);
    }
    if (vs_decoder_post(video, Deliver, reinterpret_cast<void *>(m_key)) == 0) return 0;
    std::lock_guard<std::mutex> g(g_queuesLock);
    if (!m_codes.empty()) m_codes.pop_back();
    return -1;
}

// One code per post. Nothing of the queue is touched after the caller's function: it may
// have given the owner back.
void PostedEvents::Deliver(void *key) {
    tStreamCallback cb;
    int code;
    {
        std::lock_guard<std::mutex> g(g_queuesLock);
        auto it = g_queues.find(reinterpret_cast<uintptr_t>(key));
        if (it == g_queues.end() || it->second->m_codes.empty()) return;
        PostedEvents *p = it->second;
        code = p->m_codes.front();
        p->m_codes.pop_front();
        cb = p->m_cb;
    }
    stream_deliver_event(&cb, code);
}
