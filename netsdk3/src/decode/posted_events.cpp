#include "posted_events.h"

#include "stream_delivery.h"
#include "vs_vdecoder.h"

int PostedEvents::Post(tVideoDecMng *video, int code) {
    if (!video) return -1;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_codes.push_back(code);
    }
    if (vs_decoder_post(video, Deliver, this) == 0) return 0;
    std::lock_guard<std::mutex> g(m_lock);
    m_codes.pop_back();
    return -1;
}

void PostedEvents::Deliver(void *self) {
    auto *p = static_cast<PostedEvents *>(self);
    for (;;) {
        int code;
        {
            std::lock_guard<std::mutex> g(p->m_lock);
            if (p->m_codes.empty()) return;
            code = p->m_codes.front();
            p->m_codes.pop_front();
        }
        stream_deliver_event(&p->m_cb, code);
    }
}
