/*
 * Starts a private sound daemon through a script and lets a test record its speaker, feed its
 * microphone and measure tones. The constructor makes a directory and reads the daemon's PID and
 * address from the script's output; recordings and the microphone's pipe live in that directory. A
 * thread writes the tone until StopTone() raises the flag and joins it. TonePower() and
 * StrongestTone() tell which frequency a recording holds.
 */
#include "private_pulse.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "event_limit.h"
#include "run_command.h"

namespace vs::test {

PrivatePulse::PrivatePulse() {
    char dir[] = "/tmp/vs-pulse-XXXXXX";
    if (!mkdtemp(dir))
        return;
    dir_ = dir;
    const std::string out = run_command(std::string(VS_PRIVATE_PULSE_SCRIPT) + " " + dir_ + " " + std::to_string(kEventLimitMs / 1000));
    const size_t pid = out.find("PID ");
    const size_t server = out.find("PULSE_SERVER ");
    if (pid == std::string::npos || server == std::string::npos)
        return;
    server_ = out.substr(server + 13, out.find('\n', server) - server - 13);
    setenv("PULSE_SERVER", server_.c_str(), 1);
    // Set last, so ok() stays false after either early return above.
    pid_ = static_cast<pid_t>(atoi(out.c_str() + pid + 4));
}

PrivatePulse::~PrivatePulse() {
    // The tone thread has to end while the daemon can still read the pipe, because a write to a
    // pipe without a reader raises SIGPIPE.
    StopTone();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Gives the daemon up to about 5 s (50 waits of 100 ms) to go before its directory is
        // removed.
        for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i)
            usleep(100 * 1000);
    }
    if (!dir_.empty())
        run_command("rm -rf '" + dir_ + "'");
}

std::vector<int16_t> PrivatePulse::RecordSpeaker(double seconds, int rate) const {
    const std::string file = dir_ + "/speaker.raw";
    run_command("timeout " + std::to_string(seconds) + " parec -d preview_speaker.monitor --rate=" +
                std::to_string(rate) + " --channels=1 --format=s16le --raw > '" + file + "' 2>/dev/null");
    std::vector<int16_t> samples;
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return samples;
    int16_t s;
    while (fread(&s, sizeof s, 1, f) == 1)
        samples.push_back(s);
    fclose(f);
    return samples;
}

void PrivatePulse::StartTone(double hz) {
    StopTone();
    toneStop_ = false;
    const std::string fifo = dir_ + "/mic";
    tone_ = std::thread([this, fifo, hz] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const int rate = 8000, chunk = 160;  // 20 ms
        int16_t block[chunk];
        long n = 0;
        auto next = std::chrono::steady_clock::now();
        while (!toneStop_) {
            // n runs on from block to block, so the sine has no jump where two blocks meet.
            for (int i = 0; i < chunk; ++i, ++n)
                block[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(n) / rate));
            if (write(fd, block, sizeof block) < 0)
                break;
            // Stepping from the planned time, not from now, keeps late wake-ups from adding up to
            // a drift.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        close(fd);
    });
}

void PrivatePulse::StopTone() {
    toneStop_ = true;
    if (tone_.joinable())
        tone_.join();
}

double TonePower(const std::vector<int16_t> &samples, double hz, int rate) {
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Not normalised: it grows with loudness and length, so compare only powers taken from the
    // same samples. No samples give 0.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

double StrongestTone(const std::vector<int16_t> &samples, const std::vector<double> &candidates, int rate) {
    // Starting below zero lets the first candidate win on silence, where the powers are 0. A tie
    // keeps the earlier candidate, and an empty list gives 0.
    double best = 0, bestPower = -1;
    for (double hz : candidates) {
        const double p = TonePower(samples, hz, rate);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

}  // namespace vs::test
