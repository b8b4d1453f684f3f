// Writes H.264/H.265 syntax elements bit by bit, so tests can state a
// parameter set field by field instead of as opaque hex.
#pragma once

#include <cstdint>
#include <vector>

namespace vs_test {

class BitWriter {
public:
    void bit(uint32_t b) {
        if (used_ == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
        used_ = (used_ + 1) % 8;
    }
    void bits(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bit(static_cast<uint32_t>((v >> i) & 1));
    }
    void ue(uint64_t v) {
        uint64_t x = v + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    void se(int64_t v) { ue(v > 0 ? static_cast<uint64_t>(2 * v - 1) : static_cast<uint64_t>(-2 * v)); }
    // rbsp_trailing_bits
    void trailing() {
        bit(1);
        while (used_ != 0) bit(0);
    }
    const std::vector<uint8_t>& raw() const { return bytes_; }

    // The bytes with emulation-prevention bytes inserted, as on the wire.
    std::vector<uint8_t> escaped() const { return escape(bytes_); }

    static std::vector<uint8_t> escape(const std::vector<uint8_t>& in) {
        std::vector<uint8_t> out;
        int zeros = 0;
        for (uint8_t b : in) {
            if (zeros == 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

}  // namespace vs_test
