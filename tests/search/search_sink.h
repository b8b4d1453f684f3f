// Collects the results a search delivers, for tests and benchmarks.
#pragma once

#include "event_limit.h"
#include "vs_base_types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vs::test {

// Passes itself as the callback's user pointer, so the static handler can find the object and
// append each result under the mutex that readers also take. It must stay at the same address
// until the search stops calling back.
class SearchSink {
public:
    tSearchCallback callback() { return tSearchCallback{&SearchSink::on_result, nullptr, this}; }

    std::vector<tSearchResult> results() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }
    // True once at least n results are in, so an exact count of 3 needs wait_for(3) true and then
    // wait_for(4) false.
    bool wait_for(size_t n, std::chrono::milliseconds timeout = kEventLimit) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [&] { return results_.size() >= n; });
    }
    std::thread::id thread() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }

private:
    static void on_result(const tSearchResult* result, void* user) {
        auto* self = static_cast<SearchSink*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->results_.push_back(*result);
        // Overwritten by each delivery; a default id means none has arrived.
        self->thread_ = std::this_thread::get_id();
        self->cond_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable cond_;
    std::vector<tSearchResult> results_;
    std::thread::id thread_;
};

}  // namespace vs::test
