// The decoders of one kind that exist in the process, so that the SDK's shutdown can stop
// each one while its owner still holds it: afterwards it runs no thread and calls nobody
// back, and its owner deletes it as before. While the module is down no decoder is made.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

template <class Decoder>
class DecoderRoll {
public:
    // Lists a new decoder; false while the module is down (the decoder is not to be made).
    bool Add(Decoder *d) {
        std::lock_guard<std::mutex> g(lock_);
        if (down_) return false;
        listed_.push_back(d);
        return true;
    }
    // Unlists a decoder being deleted, first waiting for a shutdown that is stopping it.
    void Remove(Decoder *d) {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [&] { return stopping_ != d; });
        listed_.erase(std::remove(listed_.begin(), listed_.end(), d), listed_.end());
    }
    // Takes the module down and stops every listed decoder, one at a time and without the
    // lock held: a callback that runs meanwhile may still make or delete decoders.
    void StopAll(void (*stop)(Decoder *)) {
        std::unique_lock<std::mutex> g(lock_);
        down_ = true;
        while (!listed_.empty()) {
            stopping_ = listed_.back();
            listed_.pop_back();
            g.unlock();
            stop(stopping_);
            g.lock();
            stopping_ = nullptr;
            changed_.notify_all();
        }
    }
    void Start() {
        std::lock_guard<std::mutex> g(lock_);
        down_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Decoder *> listed_;  // not stopped yet
    Decoder *stopping_ = nullptr;
    bool down_ = false;
};
