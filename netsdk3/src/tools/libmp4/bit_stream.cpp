/*
 * Reads and writes bits, most significant first, over a byte buffer that is either borrowed
 * through Attach or allocated by SetHexString and then owned. Reads move one shared position
 * forward, while writes name their own and leave it alone. A request past the bit length is
 * reported and yields 0. The frame helpers at the end work on raw bytes, apart from the stream.
 */
#include "bit_stream.h"

#include <string.h>

#include "mp4_common.h"

CBitStream::~CBitStream() { Reset(); }

void CBitStream::Reset() {
    if (m_owned) delete[] m_data;
    m_data = nullptr;
    m_owned = false;
    m_bitLen = m_bitPos = 0;
}

// The buffer stays the caller's and must outlive its use here; 0 means no bit is left to read.
int CBitStream::Attach(uint8_t *data, uint32_t bitLength, uint32_t bitPosition) {
    Reset();
    m_data = data;
    m_bitLen = bitLength;
    m_bitPos = bitPosition;
    return bitPosition < bitLength ? 1 : 0;
}

int libmp4_hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

int CBitStream::SetHexString(const char *text, int length) {
    size_t n = length < 0 ? strlen(text) : (size_t)length;
    if (!MP4_CHECK(n < 4096) || !MP4_CHECK(n % 2 == 0)) return 0;
    uint8_t *bytes = new uint8_t[n / 2 + 1];
    for (size_t i = 0; i < n; i += 2) {
        int hi = libmp4_hex_digit(text[i]), lo = libmp4_hex_digit(text[i + 1]);
        if (!MP4_CHECK(hi >= 0 && lo >= 0)) {
            delete[] bytes;
            return 0;
        }
        bytes[i / 2] = (uint8_t)(hi << 4 | lo);
    }
    // The old buffer goes only once the whole text has parsed, so a bad digit leaves the stream as
    // it was.
    Reset();
    m_data = bytes;
    m_owned = true;
    m_bitLen = (uint32_t)n * 4;
    return 1;
}

bool CBitStream::Has(uint32_t n) const {
    if (!MP4_CHECK(n <= 32)) return false;
    // Subtracting, rather than adding n to the position, keeps the comparison from wrapping at 32
    // bits.
    if (m_bitPos <= m_bitLen && n <= m_bitLen - m_bitPos) return true;
    MP4_REPORT("FALSE");
    return false;
}

uint32_t CBitStream::PeekBits(uint32_t n) const {
    if (!Has(n)) return 0;
    uint32_t v = 0;
    for (uint32_t i = 0, pos = m_bitPos; i < n; i++, pos++) v = v << 1 | ((m_data[pos >> 3] >> (7 - (pos & 7))) & 1);
    return v;
}

uint32_t CBitStream::GetBits(uint32_t n) {
    if (!Has(n)) return 0;
    uint32_t v = PeekBits(n);
    m_bitPos += n;
    return v;
}

int CBitStream::Skip(uint32_t n) {
    if (m_bitPos > m_bitLen || n > m_bitLen - m_bitPos) {
        MP4_REPORT("FALSE");
        return 0;
    }
    m_bitPos += n;
    return 1;
}

int CBitStream::PutBit(uint32_t position, uint32_t value) {
    if (position >= m_bitLen) {
        MP4_REPORT("FALSE");
        return 0;
    }
    uint8_t mask = (uint8_t)(0x80 >> (position & 7));
    if (value & 1)
        m_data[position >> 3] |= mask;
    else
        m_data[position >> 3] &= (uint8_t)~mask;
    return 1;
}

// Bits that fit are written even when others do not, so 0 can mean a partly changed buffer.
int CBitStream::PutBits(uint32_t position, uint32_t value, uint32_t n) {
    if (!MP4_CHECK(n <= 32)) return 0;
    int all = 1;
    for (uint32_t i = 0; i < n; i++)
        if (!PutBit(position + i, value >> (n - 1 - i))) all = 0;
    return all;
}

int mpeg4_frame_type(const uint8_t *f, int length) {
    if (length < 4 || f[0] != 0 || f[1] != 0 || f[2] != 1) return 0;
    if (f[3] == 0xB0 || f[3] == 0xB3) return 1;
    if (f[3] != 0xB6 || length < 5) return 0;
    // The top two bits after the start code give the coding type: 0x50 >> 6 is 1, a P frame,
    // returned as 2.
    switch (f[4] >> 6) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        default: return 0;
    }
}

const char *mpeg4_frame_type_text(const uint8_t *frame, int length) {
    static const char *const texts[] = {"invalid mpeg4 frame", "I Frame", "P Frame", "B Frame"};
    return texts[mpeg4_frame_type(frame, length)];
}
