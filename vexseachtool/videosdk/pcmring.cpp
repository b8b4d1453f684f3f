/*
 * Passes bytes between the two threads without a lock. Positions come from two running totals
 * taken modulo the capacity, and each side stores only its own total. It copies first and then
 * stores with release, so the other side's acquire load never counts bytes that are still being
 * copied.
 */
#include "pcmring.h"

#include <algorithm>
#include <cstring>

PcmRing::PcmRing(size_t capacity) : m_nCapacity(capacity), m_pData(new uint8_t[capacity]) {}

size_t PcmRing::Write(const void *data, size_t bytes, int sampleRate) {
    if (data == nullptr || bytes == 0)
        return 0;
    m_nSampleRate.store(sampleRate, std::memory_order_release);
    const uint64_t written = m_nWritten.load(std::memory_order_relaxed);
    const uint64_t read = m_nRead.load(std::memory_order_acquire);
    // With capacity 8, written 14 and read 10, 4 bytes are free; 4 new ones go 2 at offset 6 and 2
    // at the start.
    const size_t n = std::min(bytes, m_nCapacity - static_cast<size_t>(written - read));
    const size_t at = static_cast<size_t>(written % m_nCapacity);
    const size_t first = std::min(n, m_nCapacity - at);
    memcpy(m_pData.get() + at, data, first);
    memcpy(m_pData.get(), static_cast<const uint8_t *>(data) + first, n - first);
    m_nWritten.store(written + n, std::memory_order_release);
    return n;
}

size_t PcmRing::Read(void *out, size_t max) {
    const uint64_t read = m_nRead.load(std::memory_order_relaxed);
    const uint64_t written = m_nWritten.load(std::memory_order_acquire);
    const size_t n = std::min(max, static_cast<size_t>(written - read));
    const size_t at = static_cast<size_t>(read % m_nCapacity);
    const size_t first = std::min(n, m_nCapacity - at);
    memcpy(out, m_pData.get() + at, first);
    memcpy(static_cast<uint8_t *>(out) + first, m_pData.get(), n - first);
    m_nRead.store(read + n, std::memory_order_release);
    return n;
}

// Reader only: a Read running at the same time would store its older total back over this one.
void PcmRing::Discard() { m_nRead.store(m_nWritten.load(std::memory_order_acquire), std::memory_order_release); }

size_t PcmRing::Available() const {
    return static_cast<size_t>(m_nWritten.load(std::memory_order_acquire) - m_nRead.load(std::memory_order_acquire));
}
