// Stream events an owner hands to fnEvent from its video decoder thread, between its
// pictures: the thread that delivers fnVideo delivers them too, so the two never run at the
// same time, no lock is held across either, and no event reaches the caller on a thread that
// carries a device's exchanges (an RTSP session's), where a handler waiting for an answer
// would wait for itself.
//
// An owner may be given back from inside one of these events: each delivery finds its queue
// by a key of its own, not by the queue's address, so what was posted before the give-back
// finds nothing once Stop (or the destructor) has run.
#pragma once

#include <stdint.h>

#include <deque>

#include "Vex_Types.h"

struct tVideoDecMng;

class PostedEvents {
public:
    // callback: the owner's own copy of the caller's record, which outlives this queue.
    explicit PostedEvents(const tStreamCallback &callback);
    ~PostedEvents();
    PostedEvents(const PostedEvents &) = delete;
    PostedEvents &operator=(const PostedEvents &) = delete;

    // Queues code for video's thread. One poster at a time. 0, or -1 without a decoder,
    // once its thread has ended or once stopped.
    int Post(tVideoDecMng *video, int code);
    // Nothing posted is delivered from now on (one under way runs to its end). Idempotent.
    void Stop();

private:
    static void Deliver(void *key);

    const tStreamCallback &m_cb;
    const uintptr_t m_key;    // this queue's entry among the queues that exist
    std::deque<int> m_codes;  // under the queues' lock: posted, not delivered yet
};
