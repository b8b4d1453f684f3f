/*
 * Turns a stream's callbacks into counters and lists that a test can wait on. Each callback finds
 * its log through the user pointer, records under m and notifies cv, which makes wait check its
 * condition again.
 */
#include "stream_log.h"

#include <algorithm>

#include "media_util.h"

namespace media_test {

tStreamCallback StreamLog::callbacks(bool audio, bool events)
{
    tStreamCallback cb{};
    // The record holds a bare pointer, so the log must outlive all delivery through it.
    cb.user = this;
    cb.fnVideo = [](const tStreamVideoFrame *f, void *user) {
        auto *s = static_cast<StreamLog *>(user);
        // Hashed outside the lock: a waiting test must not hold the decoder up.
        std::string md5 = s->hash ? picture_md5(f->data, f->linesize, f->width, f->height) : "";
        std::lock_guard<std::mutex> g(s->m);
        s->pictures++;
        s->size = {f->width, f->height};
        s->sizes.push_back(s->size);
        s->pictureAt.push_back(std::chrono::steady_clock::now());
        if (s->hash)
            s->md5s.push_back(md5);
        s->videoThreads.insert(std::this_thread::get_id());
        s->cv.notify_all();
    };
    if (audio) {
        cb.fnAudio = [](const tStreamAudioFrame *f, void *user) {
            auto *s = static_cast<StreamLog *>(user);
            std::lock_guard<std::mutex> g(s->m);
            s->audioFrames++;
            // A block without samples still counts as a frame; bytes / 2 turns 320 bytes into 160
            // samples.
            if (f->pcm)
                s->pcm.insert(s->pcm.end(), f->pcm, f->pcm + f->bytes / 2);
            s->audioRate = f->sampleRate;
            s->audioBits = f->bitsPerSample;
            s->audioThreads.insert(std::this_thread::get_id());
            s->cv.notify_all();
        };
    }
    if (events) {
        cb.fnEvent = [](int code, void *user) {
            auto *s = static_cast<StreamLog *>(user);
            std::lock_guard<std::mutex> g(s->m);
            s->events.push_back(code);
            s->videoThreads.insert(std::this_thread::get_id());
            s->cv.notify_all();
        };
    }
    return cb;
}

bool StreamLog::wait(const std::function<bool()> &done, int ms)
{
    std::unique_lock<std::mutex> g(m);
    // done runs with m held, so it must not lock m itself. On timeout the result is its final
    // value.
    return cv.wait_for(g, std::chrono::milliseconds(ms), done);
}

// Takes no lock, so it can be called inside a wait condition.
int StreamLog::count(int code) const { return static_cast<int>(std::count(events.begin(), events.end(), code)); }

}  // namespace media_test
