// What a stream's callbacks received: pictures with their size, audio blocks, events in
// order, and whether any callback ran after the test closed the stream.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Vex_Types.h"

namespace vs::test {

class StreamSink {
public:
    tStreamCallback callbacks()
    {
        return {[](const tStreamVideoFrame* f, void* u) { static_cast<StreamSink*>(u)->onVideo(f); },
                [](const tStreamAudioFrame* f, void* u) { static_cast<StreamSink*>(u)->onAudio(f); },
                [](int code, void* u) { static_cast<StreamSink*>(u)->onEvent(code); }, this};
    }

    // Set right after the stream's close returned: any later callback is counted as late.
    void closed() { closed_ = true; }
    int late() const { return late_.load(); }
    int pictures() const { return pictures_.load(); }
    int audioBlocks() const { return audio_.load(); }
    int width() const { return width_.load(); }
    int height() const { return height_.load(); }
    int sampleRate() const { return rate_.load(); }
    // fnVideo and fnEvent found running at the same time.
    int overlaps() const { return overlaps_.load(); }
    std::vector<int> events() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    bool has_event(int code) const
    {
        for (int e : events())
            if (e == code)
                return true;
        return false;
    }
    // Makes fnVideo wait in its next call until release(); blocked() tells when it waits.
    void hold_next_picture()
    {
        std::lock_guard<std::mutex> hold(lock_);
        hold_ = true;
    }
    bool blocked() const { return blocked_.load(); }
    void release()
    {
        std::lock_guard<std::mutex> hold(lock_);
        hold_ = false;
        cond_.notify_all();
    }

private:
    void onVideo(const tStreamVideoFrame* f)
    {
        Inside in(this);
        if (closed_)
            late_++;
        if (!f->data[0] || f->linesize[0] < f->width || f->text)
            return;
        width_ = f->width;
        height_ = f->height;
        pictures_++;
        std::unique_lock<std::mutex> hold(lock_);
        if (hold_) {
            blocked_ = true;
            cond_.wait(hold, [this] { return !hold_; });
            blocked_ = false;
        }
    }
    void onAudio(const tStreamAudioFrame* f)
    {
        if (closed_)
            late_++;
        if (f->pcm && f->bytes > 0) {
            rate_ = f->sampleRate;
            audio_++;
        }
    }
    void onEvent(int code)
    {
        Inside in(this);
        if (closed_)
            late_++;
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(code);
    }
    // Counts fnVideo and fnEvent that run at once.
    struct Inside {
        explicit Inside(StreamSink* s) : s_(s)
        {
            if (s_->inside_.fetch_add(1) != 0)
                s_->overlaps_++;
        }
        ~Inside() { s_->inside_--; }
        StreamSink* s_;
    };

    std::atomic<bool> closed_{false};
    std::atomic<int> late_{0}, pictures_{0}, audio_{0}, width_{0}, height_{0}, rate_{0};
    std::atomic<int> inside_{0}, overlaps_{0};
    std::atomic<bool> blocked_{false};
    mutable std::mutex lock_;
    std::condition_variable cond_;
    bool hold_ = false;
    std::vector<int> events_;
};

}  // namespace vs::test
