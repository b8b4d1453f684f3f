// RTSP client figures, run by hand: rtsp_client_bench [quick]
//  - 1, 16 and 64 sessions on one 6 Mbit/s H.264 stream of the local GStreamer
//    server, interleaved and UDP: CPU per session, received rate, open-to-first-frame;
//  - the same stream read by `ffmpeg -rtsp_transport tcp -i URL -c copy -f null -`
//    (1 and 16 processes), CPU per stream;
//  - last-packet-to-callback latency of one session fed by the scripted server;
//  - memory per session.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "vs_rtsp_client.h"
#include "vs_rtsp_clisession.h"

using Clock = std::chrono::steady_clock;

namespace {

// Measures an RTSP client library: frame latency against a scripted server, then CPU, bit rate,
// start time and memory of many sessions on a GStreamer server, then ffmpeg reading the same
// stream. The library's callbacks write into a record passed as the user pointer, and the bench
// thread polls or reads that record. CPU and byte figures are differences between two readings, so
// start-up can be kept out of the session runs. Sessions are opened and closed between the
// library's init and uninit calls.
double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (double)u.ru_utime.tv_sec + (double)u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the second field of statm, the resident pages, and scales it by the page size: 1000 pages
// of 4096 bytes give 4000 KiB. A file that cannot be opened or parsed gives 0.
long rss_kb()
{
    FILE *f = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One session's results, written by the callbacks and polled by the bench thread, hence the
// atomics. A first_frame_ms of -1 means no video frame has come yet, and an error of 0 means none
// was reported.
struct Stream {
    Clock::time_point opened;
    std::atomic<double> first_frame_ms{-1};
    std::atomic<long long> bytes{0};
    std::atomic<int> error{0};
    VRTSPCliSession *session = nullptr;
};

void on_frame(void *user, const uint8_t *, int32_t length, rtsp_frame_type type, double)
{
    Stream *s = static_cast<Stream *>(user);
    // Other frame types count neither as the first frame nor towards the bit rate.
    if (type != RTSP_FRAME_VIDEO && type != RTSP_FRAME_VIDEO_KEY)
        return;
    if (s->first_frame_ms < 0)
        s->first_frame_ms = ms_since(s->opened);
    s->bytes += length;
}

void on_except(void *user, rtsp_client_error error) { static_cast<Stream *>(user)->error = error; }

// Takes the vector by value, so the caller's order survives the sort. The index is rounded down:
// for 16 values the median is index 7 and p = 1 is index 15, the maximum. An empty input gives -1.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (double)(v.size() - 1))];
}

void run_sessions(const std::string &url, int count, int transport, int seconds)
{
    // Given its full size at once, because each session keeps the address of its element as user
    // pointer.
    std::vector<Stream> streams((size_t)count);
    long rss_before = rss_kb();
    for (Stream &s : streams) {
        s.session = rtsp_client_create_session(on_frame, on_except, &s);
        // Stamped before the open call, so connecting and the RTSP exchange are part of the time
        // to the first frame.
        s.opened = Clock::now();
        rtsp_client_open_session(s.session, url.c_str(), nullptr, nullptr, transport);
        rtsp_client_play_session(s.session, 0, 0);
    }
    // Until every session is past its first frame (or has failed), then a little more.
    auto wait_start = Clock::now();
    // A session that reported an error counts as started; otherwise a single failure would hold
    // the run for the full 30 seconds.
    auto all_started = [&] {
        for (Stream &s : streams)
            if (s.first_frame_ms < 0 && s.error == 0)
                return false;
        return true;
    };
    while (!all_started() && ms_since(wait_start) < 30000)
        usleep(10000);
    sleep(1);
    long long bytes_before = 0;
    for (Stream &s : streams)
        bytes_before += s.bytes;
    // Read after the start-up wait, so opening the sessions is not in the CPU figure.
    double cpu_before = cpu_seconds(RUSAGE_SELF);
    auto start = Clock::now();
    sleep((unsigned)seconds);
    double wall = ms_since(start) / 1000;
    double cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
    // Starts at minus the earlier total, so adding the present totals leaves what arrived in
    // between: 5 MB before and 50 MB now give 45 MB.
    long long bytes = -bytes_before;
    std::vector<double> first;
    int failed = 0, last_error = 0;
    for (Stream &s : streams) {
        if (s.error)
            last_error = s.error;
        bytes += s.bytes;
        first.push_back(s.first_frame_ms);
        // Adds 1 at most per session, even when it both reported an error and got no frame.
        failed += s.error != 0 || s.first_frame_ms < 0;
    }
    // Taken while the sessions are still open, so that their memory is in the difference.
    long rss_after = rss_kb();
    for (Stream &s : streams)
        rtsp_client_close_session(s.session);
    // As an example, 96 MB in 8 s over 16 sessions is 768 Mbit / 8 / 16 = 6 Mbit/s each.
    printf("%-4s %3d sessions: CPU %6.2f %% of a core per session, %6.2f Mbit/s each, first frame median %6.1f ms"
           " max %6.1f ms, RSS +%ld KiB per session, failed %d (error %d)\n",
           transport ? "tcp" : "udp", count, 100 * cpu / wall / count, (double)bytes * 8 / 1e6 / wall / count,
           percentile(first, 0.5), percentile(first, 1), (rss_after - rss_before) / count, failed, last_error);
}

void run_ffmpeg(const std::string &url, int count, int seconds)
{
    // Children enter this counter when they are waited for, so the closing value is read after the
    // waitpid loop and covers each reader's whole life.
    double before = cpu_seconds(RUSAGE_CHILDREN);
    std::vector<pid_t> pids;
    std::string duration = std::to_string(seconds + 2);
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", url.c_str(), "-t",
                   duration.c_str(), "-c", "copy", "-f", "null", "-", (char *)nullptr);
            // A child that could not start ffmpeg leaves with 127 and is therefore missing from
            // the count of those that ran.
            _exit(127);
        }
        pids.push_back(pid);
    }
    auto start = Clock::now();
    int ok = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ok += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    double wall = ms_since(start) / 1000;
    double cpu = cpu_seconds(RUSAGE_CHILDREN) - before;
    printf("ffmpeg %3d readers: CPU %6.2f %% of a core per stream (start-up and probing included), %d of %d ran\n",
           count, 100 * cpu / wall / count, ok, count);
}

// The scripted server stamps the moment it has written the last packet of each
// frame; the callback measures from there.
void run_latency(int frames)
{
    // Guards both vectors below: this thread appends the send times while the frame callback looks
    // them up and appends latencies.
    std::mutex lock;
    std::vector<Clock::time_point> sent;
    std::vector<double> latency;
    std::atomic<bool> playing{false};
    vs_test::FakeRtspServer srv([&](vs_test::FakeRtspServer &peer, const vs_test::RtspRequest &req) {
        vs_test::fake_camera_reply(peer, req);
        // Set after the reply has been issued, so the frames sent by the loop below follow the
        // answer to PLAY.
        if (req.method == "PLAY")
            playing = true;
    });
    // The callback is a lambda without captures, as a plain function pointer requires, so it
    // reaches the local variables through this record.
    struct Probe {
        std::mutex *lock;
        std::vector<Clock::time_point> *sent;
        std::vector<double> *latency;
    } probe{&lock, &sent, &latency};
    auto cb = [](void *user, const uint8_t *data, int32_t length, rtsp_frame_type type, double) {
        Probe *p = static_cast<Probe *>(user);
        if (type != RTSP_FRAME_VIDEO && type != RTSP_FRAME_VIDEO_KEY)
            return;
        // Taken before the lock, so waiting for the mutex does not count as latency.
        auto now = Clock::now();
        // The number sits in bytes 5 to 8, so a shorter frame cannot carry one.
        if (length < 9)
            return;
        // The frame's number rides in the four bytes after its NAL header.
        size_t i = ((size_t)data[5] << 24) | ((size_t)data[6] << 16) | ((size_t)data[7] << 8) | data[8];
        std::lock_guard<std::mutex> g(*p->lock);
        // A number without a stamp is dropped; the printed frame count shows how many were
        // matched.
        if (i < p->sent->size())
            p->latency->push_back(std::chrono::duration<double, std::micro>(now - (*p->sent)[i]).count());
    };
    VRTSPCliSession *s = rtsp_client_create_session(cb, nullptr, &probe);
    rtsp_client_open_session(s, srv.url().c_str(), nullptr, nullptr, 1);
    rtsp_client_play_session(s, 0, 0);
    while (!playing)
        usleep(1000);
    uint16_t seq = 1;
    for (int f = 0; f < frames; f++) {
        // A 30 KB frame (6 Mbit/s at 25 fps) in 1400-byte FU-A packets.
        std::string nal = f == 0 ? vs_test::fake_h264_idr(30000) : vs_test::fake_h264_slice(30000);
        // Written high byte first, as the callback reads it: frame 258 becomes 0, 0, 1, 2. Byte 0,
        // the NAL header, is left alone because the fragment headers are built from it.
        for (int b = 0; b < 4; b++)
            nal[1 + (size_t)b] = (char)(f >> (24 - 8 * b));
        std::string units;
        if (f == 0) {
            units += vs_test::fake_interleaved(0, vs_test::fake_rtp(seq++, 0, false, 96, vs_test::fake_h264_sps()));
            units += vs_test::fake_interleaved(0, vs_test::fake_rtp(seq++, 0, false, 96, vs_test::fake_h264_pps()));
        }
        // The RTP video clock runs at 90000 a second, so one frame at 25 fps is 3600 ticks.
        uint32_t ts = (uint32_t)f * 3600;
        // Starts at 1 because the NAL header byte is not sent itself; the two FU-A bytes carry its
        // fields.
        for (size_t at = 1; at < nal.size(); at += 1400) {
            size_t n = std::min<size_t>(1400, nal.size() - at);
            bool first = at == 1, last = at + n >= nal.size();
            // The first byte keeps the importance bits and sets type 28; the second holds the
            // start bit, the end bit and the original type. A header of 0x65 gives 0x7C, then 0x85
            // on the first packet, 0x05 in the middle and 0x45 on the last.
            std::string fu = {(char)((nal[0] & 0x60) | 28),
                              (char)((first ? 0x80 : 0) | (last ? 0x40 : 0) | (nal[0] & 0x1F))};
            fu += nal.substr(at, n);
            units += vs_test::fake_interleaved(0, vs_test::fake_rtp(seq++, ts, last, 96, fu));
        }
        {
            // Stamped before the send, so the callback never sees a frame without its stamp.
            std::lock_guard<std::mutex> g(lock);
            // One stamp per frame, so the position in the vector equals the frame number.
            sent.push_back(Clock::now());
        }
        srv.send(units);
        // Keeps the pace at 25 frames a second.
        usleep(40000);
    }
    // Gives the last frames time to reach the callback before the session closes.
    usleep(200000);
    rtsp_client_close_session(s);
    std::lock_guard<std::mutex> g(lock);
    printf("latency, frame handed to the socket to frame callback (tcp, 30 KB frames, %zu of %d frames): median %.0f us,"
           " 99th %.0f us, max %.0f us\n",
           latency.size(), frames, percentile(latency, 0.5), percentile(latency, 0.99), percentile(latency, 1));
}

}  // namespace

int main(int argc, char **argv)
{
    bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    int seconds = quick ? 3 : 8;
    // Writing to a connection the peer has closed then returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    printf("session record %zu bytes (receive buffer %d, message %d, request %d)\n", sizeof(VRTSPCliSession),
           VS_RTSPC_RECV_BUFFER, RTSP_MESSAGE_BUFFER_SIZE, VS_RTSPC_REQUEST_BUFFER);
    rtsp_client_lib_init(16);
    // Runs first and needs no GStreamer, so its figure is printed even when that server is
    // unavailable.
    run_latency(quick ? 50 : 200);
    vs_test::GstRtspServer server("open");
    if (server.port() == 0) {
        fprintf(stderr, "GStreamer RTSP server not available\n");
        rtsp_client_lib_uninit();
        return 1;
    }
    std::string url = server.url("/h264_6m");
    // Transport 1 is interleaved TCP and 0 is UDP; the ffmpeg runs afterwards use TCP.
    for (int transport : {1, 0})
        for (int count : {1, 16, 64})
            run_sessions(url, count, transport, seconds);
    for (int count : {1, 16})
        run_ffmpeg(url, count, seconds);
    rtsp_client_lib_uninit();
    return 0;
}
