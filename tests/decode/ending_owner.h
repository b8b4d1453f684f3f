// An owner that ends its decoder from inside the decoder's own callback and gives its ring
// back as soon as the delete has returned, as a playback closed from its callback does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "event_limit.h"
#include "shm_buf.h"

template <class Decoder>
struct EndingOwner {
    Decoder *dec = nullptr;
    shm_buf_t *ring = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool deleting = false;
    bool ended = false;
    int deleteResult = -2;
    int after = 0;  // callbacks once the delete was asked for

    // One callback: the first that ends (ends true) deletes the decoder with del and frees the
    // ring; every callback after that is counted.
    void called_back(bool ends, int (*del)(Decoder *)) {
        {
            std::lock_guard<std::mutex> g(m);
            if (deleting) {
                after++;
                return;
            }
            if (!ends) return;
            deleting = true;
        }
        const int result = del(dec);
        shm_buf_destroy(ring);
        std::lock_guard<std::mutex> g(m);
        deleteResult = result;
        ended = true;
        cv.notify_all();
    }
    bool wait_ended() {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(vs::test::kEventLimitMs), [this] { return ended; });
    }
};
