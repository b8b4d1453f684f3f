// A byte ring for PCM from the stream's audio decoder thread (the one writer) to the GUI
// thread's audio output (the one reader). Its room is allocated once, so handing a block
// over allocates nothing and never waits: a writer that finds the ring full drops the
// part that does not fit, as a late sound card would.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class PcmRing {
public:
    explicit PcmRing(size_t capacity);
    PcmRing(const PcmRing &) = delete;
    PcmRing &operator=(const PcmRing &) = delete;

    // Writer: appends what fits of the block and records its sample rate; the bytes that
    // fit.
    size_t Write(const void *data, size_t bytes, int sampleRate);
    // Reader: moves at most max bytes into out; the bytes moved.
    size_t Read(void *out, size_t max);
    // Reader: drops what is queued.
    void Discard();
    size_t Available() const;
    // The sample rate of the newest block written (0 before the first).
    int SampleRate() const { return m_nSampleRate.load(std::memory_order_acquire); }
    size_t Capacity() const { return m_nCapacity; }

private:
    const size_t m_nCapacity;
    std::unique_ptr<uint8_t[]> m_pData;
    // Running totals; their difference is what is queued.
    std::atomic<uint64_t> m_nWritten{0};
    std::atomic<uint64_t> m_nRead{0};
    std::atomic<int> m_nSampleRate{0};
};
