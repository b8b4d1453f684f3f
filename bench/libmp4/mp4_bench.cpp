// MP4 figures, run by hand: mp4_bench [quick]
//  - writer frames/s, MB/s and CPU per MB for frames of 1 KB to 500 KB;
//  - Close time against the number of samples;
//  - the same ffmpeg-made 1080p H.264 stream muxed by our writer and by `ffmpeg -c copy`;
//  - recorder CPU per stream at 25 and 50 frames per second, and the pictures a recorder
//    keeps of a 50 fps stream while every core is busy.
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../common/bench_cpu.h"
#include "media_types.h"
#include "mp4_test_util.h"
#include "mp4_write.h"
#include "shm_buf.h"
#include "vs_rec.h"

using namespace media_test;
using Clock = std::chrono::steady_clock;

namespace {

// Measures the cost of writing MP4 files and prints the figures as text. The first three
// measurements drive CMP4Write directly, in the order open, add tracks, write frames, close. The
// recorder measurement instead feeds two shared rings from a paced thread while the recorder
// empties them into a file. CPU time is taken for the whole process, so the feeder reads its own
// thread clock and that share is subtracted; ffmpeg runs as a child process and is charged
// separately.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Builds a four-byte start code, the IDR slice header 0x65 and filler, so size must be at least 5.
std::vector<uint8_t> fake_frame(size_t size) {
    std::vector<uint8_t> f(size);
    // Setting bit 2 keeps every filler byte at 4 or more, so the sequence 0, 0, 1 cannot appear: i
    // = 1 gives 138, which becomes 142.
    for (size_t i = 0; i < size; i++) f[i] = (uint8_t)(i * 131 + 7) | 0x04;  // no start codes inside
    f[0] = f[1] = f[2] = 0, f[3] = 1, f[4] = 0x65;
    return f;
}

void writer_throughput(const TempDir &dir, bool quick) {
    printf("writer, repairable layout, one frame per call (page cache, no flush per frame):\n");
    for (size_t size : {1024u, 10240u, 102400u, 512000u}) {
        std::vector<uint8_t> frame = fake_frame(size);
        // Aims at 512 MB per size (64 MB when quick) but never fewer than 2000 frames: 1024 B
        // gives 524288 frames, while 512000 B would give 1048 and is raised to 2000.
        size_t frames = std::max<size_t>(2000, (quick ? 64u : 512u) * 1048576 / size);
        std::string file = dir.file("tp.mp4");
        CMP4Write w;
        w.Open(file.c_str(), MP4_OPEN_REPAIRABLE);
        w.AddVideoTrak(96, 1920, 1080, "Z0IAHpWoKA9k,aM48gA==");
        double cpu0 = cpu_seconds(RUSAGE_SELF);
        auto t0 = Clock::now();
        for (size_t i = 0; i < frames; i++) w.WriteFrame(1, frame.data(), (uint32_t)frame.size(), (uint32_t)(i * 3600));
        // Close is inside the timed span, so the cost of the index is part of the throughput.
        w.Close();
        double wall = since(t0), cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
        double mb = (double)frames * (double)size / 1048576.0;
        printf("  %6zu B frames: %9.0f frames/s, %7.0f MB/s, CPU %.2f ms per MB (%zu frames)\n", size, frames / wall,
               mb / wall, cpu * 1000 / mb, frames);
        remove(file.c_str());
    }
}

void close_time(const TempDir &dir, bool quick) {
    printf("Close (index written and synced) against samples (100-byte video frames, u-law audio alongside):\n");
    // 320 bytes of u-law silence last 40 ms at 8 kHz, the same as one video step of 3600 ticks.
    std::vector<uint8_t> frame = fake_frame(100), audio(320, 0xFF);
    for (size_t samples : {1000u, 10000u, 100000u, 1000000u}) {
        if (quick && samples > 100000) break;
        std::string file = dir.file("close.mp4");
        CMP4Write w;
        w.Open(file.c_str(), MP4_OPEN_REPAIRABLE);
        w.AddVideoTrak(96, 1920, 1080, "Z0IAHpWoKA9k,aM48gA==");
        w.AddAudioTrak(0);
        for (size_t i = 0; i < samples; i++) {
            // The largest run ends at 999999 * 3600 = 3599996400, which still fits the 32-bit
            // timestamp; a larger sample count could wrap it.
            w.WriteFrame(1, frame.data(), (uint32_t)frame.size(), (uint32_t)(i * 3600));
            w.WriteFrame(0, audio.data(), 320, (uint32_t)(i * 320));
        }
        // The clock starts only after all samples are written, so just Close is measured.
        auto t0 = Clock::now();
        w.Close();
        printf("  %8zu video + %8zu audio samples: Close %.1f ms\n", samples, samples, since(t0) * 1000);
        remove(file.c_str());
    }
}

void against_ffmpeg(const TempDir &dir) {
    printf("same 1080p H.264 stream (300 pictures) into MP4:\n");
    std::string es = dir.file("s.h264");
    make_stream(es, "-c:v libx264 -preset veryfast -g 50 -x264-params aud=1 -f h264", 300, 1920, 1080, 25);
    std::vector<uint8_t> bytes = read_file(es);
    // Reading and splitting happen before the CPU reading, so the writer is charged only for
    // muxing.
    std::vector<AccessUnit> aus = split_access_units(bytes, false);
    double mb = (double)bytes.size() / 1048576.0;
    const int rounds = 10;
    std::string ours = dir.file("ours.mp4");
    double cpu0 = cpu_seconds(RUSAGE_SELF);
    for (int r = 0; r < rounds; r++) {
        CMP4Write w;
        w.Open(ours.c_str(), MP4_OPEN_REPAIRABLE);
        w.AddVideoTrak(96, 1920, 1080, "Z0IAHpWoKA9k,aM48gA==");
        for (size_t i = 0; i < aus.size(); i++)
            w.WriteFrame(1, aus[i].bytes.data(), (uint32_t)aus[i].bytes.size(), (uint32_t)(i * 3600));
        w.Close();
    }
    double oursCpu = (cpu_seconds(RUSAGE_SELF) - cpu0) / rounds;
    // RUSAGE_CHILDREN covers only children that have been waited for, which system() does. The
    // difference leaves out earlier children but includes starting the shell and ffmpeg in each
    // round.
    double ff0 = cpu_seconds(RUSAGE_CHILDREN);
    for (int r = 0; r < rounds; r++) {
        std::string cmd = "ffmpeg -nostdin -v error -y -f h264 -i '" + es + "' -c copy -f mp4 '" + dir.file("ff.mp4") + "'";
        // If ffmpeg fails, the function returns without printing a comparison.
        if (system(cmd.c_str()) != 0) return;
    }
    double ffCpu = (cpu_seconds(RUSAGE_CHILDREN) - ff0) / rounds;
    printf("  %.1f MB: our writer %.2f ms CPU (%.2f ms per MB), ffmpeg -c copy %.1f ms CPU (%.1f ms per MB)\n", mb,
           oursCpu * 1000, oursCpu * 1000 / mb, ffCpu * 1000, ffCpu * 1000 / mb);
}

// Threads that keep every core busy while they live.
struct BusyCores {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    explicit BusyCores(unsigned n) {
        for (unsigned i = 0; i < n; i++)
            threads.emplace_back([this] {
                // volatile forces a real load and store on each pass, so the compiler cannot drop
                // the work.
                volatile uint64_t x = 0;
                while (!done) x = x + 1;
            });
    }
    ~BusyCores() {
        // Must be set before the joins, since the threads leave their loops only when they see it.
        done = true;
        for (std::thread &t : threads) t.join();
    }
};

// With busyThreads at 0 it reports the recorder's CPU share; otherwise it reports how many
// pictures reached the file.
void recorder_cpu(const TempDir &dir, int fps, double seconds, unsigned busyThreads = 0) {
    std::string es = dir.file("r.h264");
    make_stream(es, "-c:v libx264 -preset veryfast -g 50 -x264-params aud=1 -f h264", 100, 1920, 1080, fps);
    std::vector<AccessUnit> aus = split_access_units(read_file(es), false);
    shm_buf_t *video = shm_buf_create(32 << 20), *audio = shm_buf_create(256 << 10);
    shm_buf_set_video_info(video, MEDIA_TYPE_H264, 0, fps, 1920, 1080);
    // The first unit carries SPS and PPS: the ring learns them from its first units.
    std::vector<uint8_t> sps, pps;
    const std::vector<uint8_t> &au = aus[0].bytes;
    for (auto [code, end] : mp4_test::nal_units(au)) {
        // code is the offset of a four-byte start code, so the NAL header is at code + 4. Its low
        // five bits are the type: 0x67 gives 7 (SPS) and 0x68 gives 8 (PPS). The copies keep their
        // start codes.
        int type = au[code + 4] & 0x1F;
        if (type == 7) sps.assign(au.begin() + (long)code, au.begin() + (long)end);
        if (type == 8) pps.assign(au.begin() + (long)code, au.begin() + (long)end);
    }
    shm_buf_set_spspps(video, 1, sps.data(), (int)sps.size(), pps.data(), (int)pps.size());
    shm_buf_set_audio_info(audio, MEDIA_TYPE_G711A, 8000, 16);
    vs_rec_init();
    std::string file = dir.file("rec.mp4");
    // Stays null without busy threads; otherwise the load is already running when the recorder
    // starts.
    std::unique_ptr<BusyCores> busy(busyThreads ? new BusyCores(busyThreads) : nullptr);
    tRecordMng *h = vs_start_record_mp4(file.c_str(), video, audio, nullptr);
    std::atomic<double> feederCpu{0};
    double cpu0 = cpu_seconds(RUSAGE_SELF);
    auto t0 = Clock::now();
    std::thread feeder([&] {
        std::vector<uint8_t> g711(320, 0xD5);
        int frames = (int)(seconds * fps);
        auto start = Clock::now();
        for (int i = 0; i < frames; i++) {
            double t = (double)i / fps;
            // The 100 units are repeated for as long as the feed lasts, and each wrap returns to
            // unit 0, which carries SPS and PPS.
            const AccessUnit &a = aus[(size_t)i % aus.size()];
            shm_buf_write(video, a.bytes.data(), (int)a.bytes.size(), a.key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, t);
            // Writes 25 audio blocks of 40 ms per second at either rate: at 25 fps with every
            // picture, at 50 fps with the odd ones, since i = 0 compares 0 with 0 and i = 1
            // compares 0 with 1.
            if (i * 25 / fps != (i + 1) * 25 / fps) shm_buf_write(audio, g711.data(), 320, SHM_FRAME_AUDIO, t);
            // Deadlines are counted from the start, not from the previous wake-up, so delays do
            // not add up.
            std::this_thread::sleep_until(start + std::chrono::microseconds((int64_t)((i + 1) * 1e6 / fps)));
        }
        // This clock belongs to the calling thread, so it has to be read here; the join below
        // makes the value ready for the subtraction.
        feederCpu = thread_cpu_seconds();
    });
    feeder.join();
    int written = 0, lost = 0;
    // Asked before the stop, while the handle is still in use, so it shows the state as the feed
    // ends.
    vs_rec_get_picture_counts(h, &written, &lost);
    vs_stop_record_mp4(h);  // what the rings hold is drained before the close
    vs_rec_uninit();
    // Both figures include draining and closing. Under load cpu also holds the busy threads, and
    // that branch does not print it.
    double wall = since(t0), cpu = cpu_seconds(RUSAGE_SELF) - cpu0 - feederCpu;
    busy.reset();
    // Probed only after the recorder has closed the file, so the count comes from the finished
    // index.
    std::string frames = mp4_test::probe(file, "v", "nb_frames");
    if (busyThreads)
        printf("  1080p H.264 at %d fps, %.0f s, %u busy threads: %s of %d pictures in the file (%d lost when the feed ended)\n",
               fps, seconds, busyThreads, frames.c_str(), (int)(seconds * fps), lost);
    else
        printf("  1080p H.264 at %d fps with A-law audio, %.0f s: recorder %.2f%% of one core (%s of %d pictures in the file)\n",
               fps, seconds, cpu / wall * 100, frames.c_str(), (int)(seconds * fps));
    // The rings go last, because the recorder reads from them until it is stopped.
    shm_buf_destroy(video);
    shm_buf_destroy(audio);
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    TempDir dir;
    writer_throughput(dir, quick);
    close_time(dir, quick);
    against_ffmpeg(dir);
    printf("recorder CPU per stream:\n");
    recorder_cpu(dir, 25, quick ? 4 : 10);
    recorder_cpu(dir, 50, quick ? 4 : 10);
    // hardware_concurrency may return 0 when the number is unknown, so at least one busy thread is
    // used.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    printf("recorder under load (every core busy):\n");
    recorder_cpu(dir, 50, quick ? 4 : 10, cores);
    // Two busy threads per core, so on 8 cores the recorder competes with 16 instead of 8.
    recorder_cpu(dir, 50, quick ? 4 : 10, 2 * cores);
    return 0;
}
