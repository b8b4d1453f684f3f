// What a stream's callbacks received: pictures with their size (and, when asked, a sum of
// each), audio blocks, events in order, a recording's events, and whether any callback ran
// after the test closed the stream (or shut the SDK down).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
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
    // A recording's callback: its events are counted, and late like the stream's.
    tRecordCallback record_callback()
    {
        return {[](void* u, void*, int) { static_cast<StreamSink*>(u)->onRecordEvent(); }, this};
    }
    int record_events() const { return recordEvents_.load(); }
    // What came so far, for a failure's message: "12 pictures, 3 audio blocks, 1 event, 0
    // recording reports".
    std::string progress() const
    {
        return std::to_string(pictures()) + " pictures, " + std::to_string(audioBlocks()) + " audio blocks, " +
               std::to_string(events().size()) + " events, " + std::to_string(record_events()) +
               " recording reports";
    }

    // Keeps sum(picture) of every picture from now on.
    void keep_sums(std::function<std::string(const tStreamVideoFrame*)> sum)
    {
        std::lock_guard<std::mutex> hold(lock_);
        sum_ = std::move(sum);
    }
    std::vector<std::string> sums() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return sums_;
    }
    // Pictures delivered before the first STREAM_EVENT_ERROR; -1 while none came.
    int pictures_before_error() const { return beforeError_.load(); }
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
    // When each event came, in the order of events().
    std::vector<std::chrono::steady_clock::time_point> event_times() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return eventTimes_;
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
    // Runs fn once, inside the next picture (audio block, event) callback, after it was counted:
    // what a caller's callback does on the SDK's thread.
    void in_next_picture(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> hold(lock_);
        inPicture_ = std::move(fn);
    }
    void in_next_audio(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> hold(lock_);
        inAudio_ = std::move(fn);
    }
    void in_next_record_event(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> hold(lock_);
        inRecordEvent_ = std::move(fn);
    }
    void in_next_event(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> hold(lock_);
        inEvent_ = std::move(fn);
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
        std::unique_lock<std::mutex> hold(lock_);
        if (sum_)
            sums_.push_back(sum_(f));
        pictures_++;
        if (hold_) {
            blocked_ = true;
            cond_.wait(hold, [this] { return !hold_; });
            blocked_ = false;
        }
        std::function<void()> once = std::move(inPicture_);
        inPicture_ = nullptr;
        hold.unlock();
        if (once)
            once();
    }
    void onAudio(const tStreamAudioFrame* f)
    {
        if (closed_)
            late_++;
        if (f->pcm && f->bytes > 0) {
            rate_ = f->sampleRate;
            audio_++;
        }
        run_once(inAudio_);
    }
    void onRecordEvent()
    {
        if (closed_)
            late_++;
        recordEvents_++;
        run_once(inRecordEvent_);
    }
    void run_once(std::function<void()>& slot)
    {
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(lock_);
            once = std::move(slot);
            slot = nullptr;
        }
        if (once)
            once();
    }
    void onEvent(int code)
    {
        Inside in(this);
        if (closed_)
            late_++;
        {
            std::lock_guard<std::mutex> hold(lock_);
            events_.push_back(code);
            eventTimes_.push_back(std::chrono::steady_clock::now());
            if (code == STREAM_EVENT_ERROR && beforeError_.load() < 0)
                beforeError_ = pictures_.load();
        }
        run_once(inEvent_);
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
    std::atomic<int> inside_{0}, overlaps_{0}, beforeError_{-1}, recordEvents_{0};
    std::atomic<bool> blocked_{false};
    mutable std::mutex lock_;
    std::condition_variable cond_;
    bool hold_ = false;
    std::vector<int> events_;
    std::vector<std::chrono::steady_clock::time_point> eventTimes_;
    std::function<std::string(const tStreamVideoFrame*)> sum_;
    std::function<void()> inPicture_, inAudio_, inRecordEvent_, inEvent_;
    std::vector<std::string> sums_;
};

}  // namespace vs::test
