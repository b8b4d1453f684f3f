// A private PulseAudio daemon (private_pulse.sh) for the tests that listen and talk: a
// null sink as the default speaker, a pipe source as the default microphone, reached
// through PULSE_SERVER, which the constructor sets for this process. Create it before
// anything in the process asks Qt for an audio device. Stopped by its PID.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vs::test {

class PrivatePulse {
public:
    PrivatePulse();
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse &) = delete;
    PrivatePulse &operator=(const PrivatePulse &) = delete;

    bool ok() const { return pid_ > 0; }
    std::string server() const { return server_; }
    // What the speaker played: seconds of mono 16-bit PCM at rate, recorded from the null
    // sink's monitor with parec.
    std::vector<int16_t> RecordSpeaker(double seconds, int rate = 8000) const;
    // Feeds the microphone a sine tone of hz (8 kHz mono) in real time until StopTone.
    void StartTone(double hz);
    void StopTone();

private:
    std::string dir_;
    std::string server_;
    pid_t pid_ = -1;
    std::atomic<bool> toneStop_{false};
    std::thread tone_;
};

// Power of the tone at hz in samples taken at rate (Goertzel).
double TonePower(const std::vector<int16_t> &samples, double hz, int rate);
// The strongest of the candidate frequencies in the samples.
double StrongestTone(const std::vector<int16_t> &samples, const std::vector<double> &candidates, int rate);

}  // namespace vs::test
