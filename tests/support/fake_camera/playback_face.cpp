/*
 * Plays one recorded H.264 clip to an RTSP client from two threads. The server's thread runs
 * answer(), which turns requests into changes of position, speed and play state; the sender thread
 * runs send_loop(), which takes one frame at a time, packs it as RTP and paces it. The play state
 * is shared under lock_, and wake_ tells the sender of a play or of the end. The clip and its
 * frame rate do not change after construction, so they are read without the lock.
 */
#include "playback_face.h"

#include <chrono>

#include "common_tool.h"

namespace vs::test {

namespace {

// Counts NAL bytes only; a fragment adds its two FU-A bytes on top.
constexpr size_t kMaxPayload = 1400;

std::string b64(const std::vector<uint8_t>& v)
{
    char* out = nullptr;
    int n = 0;
    // A failed encoding leaves an empty parameter set in the description instead of stopping the
    // session.
    if (!base64_encode(v.data(), (int)v.size(), &out, &n))
        return "";
    std::string s(out, (size_t)n);
    base64_free(out);
    return s;
}

// NAL units of an access unit, without their start codes.
std::vector<std::vector<uint8_t>> nal_units(const std::vector<uint8_t>& au)
{
    std::vector<std::vector<uint8_t>> units;
    size_t i = 0;
    // Only the four-byte start code splits units; a three-byte one stays inside the unit around
    // it.
    auto start_at = [&](size_t p) { return p + 4 <= au.size() && au[p] == 0 && au[p + 1] == 0 && au[p + 2] == 0 && au[p + 3] == 1; };
    while (i < au.size() && !start_at(i))
        i++;
    while (i < au.size()) {
        size_t begin = i + 4, end = begin;
        while (end < au.size() && !start_at(end))
            end++;
        // Two start codes in a row give no empty unit, so callers may read u[0] unchecked.
        if (end > begin)
            units.emplace_back(au.begin() + (long)begin, au.begin() + (long)end);
        i = end;
    }
    return units;
}

}  // namespace

CameraPlaybackFace::CameraPlaybackFace(std::vector<Frame> frames, int fps, const std::string& address, int port)
    : frames_(std::move(frames)), fps_(fps),
      server_([this](vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r) { answer(s, r); }, address, port)
{
    // Started in the body, when server_ and all the state that the thread uses exist.
    sender_ = std::thread([this] { send_loop(); });
}

CameraPlaybackFace::~CameraPlaybackFace()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    // The sender uses server_, so it has to end before the members are destroyed.
    sender_.join();
}

std::string CameraPlaybackFace::sdp() const
{
    std::vector<uint8_t> sps, pps;
    // The parameter sets come from the first frame; at() throws for an empty clip.
    for (const auto& u : nal_units(frames_.at(0).annexb)) {
        if ((u[0] & 0x1F) == 7)
            sps = u;
        if ((u[0] & 0x1F) == 8)
            pps = u;
    }
    return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=recording\r\nt=0 0\r\n"
           "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
           "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=" + b64(sps) + "," + b64(pps) + "\r\n"
           "a=videoframerate:" + std::to_string(fps_) + "\r\na=videoframes:" + std::to_string(frames_.size()) +
           "\r\na=control:track0\r\n";
}

void CameraPlaybackFace::answer(vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r)
{
    if (r.method == "PLAY") {
        // Replied before playing_ is set, so that a stopped sender cannot put a frame ahead of the
        // reply.
        s.reply(r, 200);
        std::lock_guard<std::mutex> g(lock_);
        if (!r.header("Range").empty())
            next_ = 0;  // a play from the start; without Range it goes on
        playing_ = true;
        wake_.notify_all();
    } else if (r.method == "PAUSE") {
        std::lock_guard<std::mutex> g(lock_);
        playing_ = false;
        s.reply(r, 200);
    } else if (r.method == "GET_PARAMETER") {
        size_t at;
        {
            std::lock_guard<std::mutex> g(lock_);
            at = next_;
        }
        s.reply(r, 200, "", "videoframeno:" + std::to_string(at) + "\r\n");
    } else if (r.method == "SET_PARAMETER") {
        int value = 0;
        std::lock_guard<std::mutex> g(lock_);
        if (common_tool_get_int(r.body.c_str(), "videoframeno:", "\r", &value) == 0) {
            // With 100 frames, 250 becomes 99 and -5 becomes 0; with key frames at 0, 25 and 50, a
            // seek to 60 then lands on 50.
            size_t to = (size_t)std::max(0, std::min(value, (int)frames_.size() - 1));
            while (to > 0 && !frames_[to].key)
                to--;
            next_ = to;
            seeks_++;
        } else if (common_tool_get_int(r.body.c_str(), "speed:", "\r", &value) == 0 && value > 0) {
            // Stays above zero, because send_loop() divides by it.
            speed_ = value;
        }
        s.reply(r, 200, "", "OK");
    } else {
        vs_test::fake_camera_reply(s, r, sdp());
    }
}

void CameraPlaybackFace::send_loop()
{
    auto due = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [&] { return stop_ || (playing_ && next_ < frames_.size()); });
        if (stop_)
            return;
        // Advanced under the lock before sending, so a seek made during the send is not
        // overwritten.
        size_t index = next_++;
        // RTP video time runs at 90000 per second: at 25 fps frame 3 gets 10800, whatever the
        // speed.
        uint32_t ts = (uint32_t)(index * 90000 / (size_t)fps_);
        std::string packets;
        std::vector<std::vector<uint8_t>> units = nal_units(frames_[index].annexb);
        for (size_t n = 0; n < units.size(); n++) {
            const std::vector<uint8_t>& u = units[n];
            bool last = n + 1 == units.size();
            if (u.size() <= kMaxPayload) {
                packets += vs_test::fake_interleaved(0, vs_test::fake_rtp(seq_++, ts, last, 96, std::string(u.begin(), u.end())));
                continue;
            }
            // FU-A: the NAL header's type moves into the fragment header (RFC 6184, 5.8).
            for (size_t at = 1; at < u.size(); at += kMaxPayload) {
                // A 3000-byte unit leaves 2999 bytes after its header, cut into 1400, 1400 and
                // 199.
                size_t len = std::min(kMaxPayload, u.size() - at);
                bool first = at == 1, end = at + len == u.size();
                // For the header 0x65 the first byte is 0x7C, and the second 0x85, 0x05 or 0x45
                // for the first, a middle or the last fragment.
                std::string p = {(char)((u[0] & 0xE0) | 28), (char)((first ? 0x80 : 0) | (end ? 0x40 : 0) | (u[0] & 0x1F))};
                p.append(u.begin() + (long)at, u.begin() + (long)(at + len));
                packets += vs_test::fake_interleaved(0, vs_test::fake_rtp(seq_++, ts, last && end, 96, p));
            }
        }
        int speed = speed_;
        // answer() must be able to take the lock while this thread sends and sleeps.
        g.unlock();
        server_.send(packets);
        // After a long pause at most 200 ms are caught up, about five frames at 25 fps, instead of
        // a burst for the whole pause.
        due = std::max(due + std::chrono::microseconds(1000000 / (fps_ * speed)), std::chrono::steady_clock::now() - std::chrono::milliseconds(200));
        std::this_thread::sleep_until(due);  // the recording's pace
        g.lock();
    }
}

}  // namespace vs::test
