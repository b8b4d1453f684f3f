// Stream events a live stream's owner hands to fnEvent from the stream's video decoder
// thread, between its pictures: the thread that delivers fnVideo delivers them too, so the
// two never run at the same time and no lock is held across either.
#pragma once

#include <deque>
#include <mutex>

#include "Vex_Types.h"

struct tVideoDecMng;

class PostedEvents {
public:
    // callback: the manager's own copy of the caller's record, which outlives its decoder.
    explicit PostedEvents(const tStreamCallback &callback) : m_cb(callback) {}
    PostedEvents(const PostedEvents &) = delete;
    PostedEvents &operator=(const PostedEvents &) = delete;

    // Queues code for video's thread. One poster at a time (the stream's worker). 0, or -1
    // without a decoder or once its thread has ended.
    int Post(tVideoDecMng *video, int code);

private:
    static void Deliver(void *self);

    const tStreamCallback &m_cb;
    std::mutex m_lock;
    std::deque<int> m_codes;  // under m_lock: posted, not delivered yet
};
