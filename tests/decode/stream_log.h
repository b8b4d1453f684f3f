// What a stream's callbacks (tStreamCallback) received, for the decode manager and playback
// tests of every device layer to wait on and look at: pictures with their sizes, times and
// (when asked for) the MD5 of each picture, audio blocks and their samples, events in order,
// and the threads the callbacks came on. The fields are read under m; wait() holds it while
// it asks its condition.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Vex_Types.h"
#include "event_limit.h"

namespace media_test {

struct StreamLog {
    // With hashPictures, every picture's MD5 (picture_md5) lands in md5s.
    explicit StreamLog(bool hashPictures = false) : hash(hashPictures) {}
    StreamLog(const StreamLog &) = delete;
    StreamLog &operator=(const StreamLog &) = delete;

    // The callback record; without audio or events that callback is null, as for a
    // caller that does not take them.
    tStreamCallback callbacks(bool audio = true, bool events = true);
    bool wait(const std::function<bool()> &done, int ms = vs::test::kEventLimitMs);
    // How many events of code arrived (under m).
    int count(int code) const;

    const bool hash;
    std::mutex m;
    std::condition_variable cv;
    int pictures = 0;
    std::pair<int, int> size{0, 0};  // of the last picture
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::chrono::steady_clock::time_point> pictureAt;
    std::vector<std::string> md5s;
    int audioFrames = 0;
    std::vector<int16_t> pcm;
    int audioRate = 0, audioBits = 0;
    std::vector<int> events;
    // Pictures and events come on the video decoder's thread, audio on the audio decoder's.
    std::set<std::thread::id> videoThreads, audioThreads;
};

}  // namespace media_test
