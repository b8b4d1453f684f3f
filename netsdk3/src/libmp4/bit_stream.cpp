/*
 * Reads and patches single bits in a byte area that is either borrowed or decoded from hex text.
 * Reads go through one moving bit position and yield 0 without moving when too few bits remain,
 * while the put calls take an absolute position and leave the reading one alone. On top of that,
 * the MPEG-4 reader descends from sequence to visual object to layer, each step continuing where
 * the last one stopped. Its size and time resolution are meaningful only after the parse returned
 * 0.
 */
#include "bit_stream.h"

#include <string.h>

#include "mp4_common.h"

CBitStream::~CBitStream() { Reset(); }

void CBitStream::Reset() {
    // Only bytes decoded from hex text belong to the stream; an attached buffer stays the
    // caller's.
    if (m_owned) delete[] m_data;
    m_data = nullptr;
    m_owned = false;
    m_bitLen = m_bitPos = 0;
}

int CBitStream::Attach(uint8_t *data, uint32_t bitLength, uint32_t bitPosition) {
    Reset();
    m_data = data;
    m_bitLen = bitLength;
    m_bitPos = bitPosition;
    // The data stays attached even when 0 is returned; reads then fail their range check.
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
    // Old data is released only now, so a text that is refused leaves the stream as it was.
    Reset();
    m_data = bytes;
    m_owned = true;
    // Four bits per digit: "01B0" becomes two bytes and 16 bits.
    m_bitLen = (uint32_t)n * 4;
    return 1;
}

bool CBitStream::Has(uint32_t n) const {
    if (!MP4_CHECK(n <= 32)) return false;
    // Compares with the remaining length instead of adding n to the position, which could wrap
    // around. The first test keeps that subtraction from going below zero.
    if (m_bitPos <= m_bitLen && n <= m_bitLen - m_bitPos) return true;
    MP4_REPORT("FALSE");
    return false;
}

uint32_t CBitStream::PeekBits(uint32_t n) const {
    if (!Has(n)) return 0;
    uint32_t v = 0;
    // The upper part of the position picks the byte, the low three bits the place in it: position
    // 10 is byte 1, shifted right by 5.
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

int CBitStream::PutBits(uint32_t position, uint32_t value, uint32_t n) {
    if (!MP4_CHECK(n <= 32)) return 0;
    int all = 1;
    // Highest of the n bits first: value 5 with n 4 writes 0, 1, 0, 1.
    for (uint32_t i = 0; i < n; i++)
        if (!PutBit(position + i, value >> (n - 1 - i))) all = 0;
    return all;
}

int mpeg4_frame_type(const uint8_t *f, int length) {
    if (length < 4 || f[0] != 0 || f[1] != 0 || f[2] != 1) return 0;
    if (f[3] == 0xB0 || f[3] == 0xB3) return 1;
    if (f[3] != 0xB6 || length < 5) return 0;
    // The picture's coding type is the top two bits after the start code: 0x50 gives 1, a P
    // picture. Type 3, a sprite picture, counts as none.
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

namespace {

constexpr uint32_t kVisualObjectSequenceStart = 0x1B0, kVisualObjectSequenceEnd = 0x1B1, kUserDataStart = 0x1B2,
                   kVisualObjectStart = 0x1B5;

}  // namespace

// Also fails at the end of the data, where the read yields 0.
bool CMpeg4BitStream::Marker() { return MP4_CHECK(GetBits(1) == 1); }

// Takes at least one bit, so from a byte boundary it consumes a whole byte, 0x7F. From bit 3 of a
// byte it expects one zero and four ones.
bool CMpeg4BitStream::NextStartCode() {
    if (!MP4_CHECK(GetBits(1) == 0)) return false;
    while (BitPosition() % 8)
        if (!MP4_CHECK(GetBits(1) == 1)) return false;
    return true;
}

int CMpeg4BitStream::ParseVisualObjectSequence() {
    if (!MP4_CHECK(GetBits(32) == kVisualObjectSequenceStart)) return -1;
    GetBits(8);  // profile and level
    // User data is not skipped: a header that carries it is not one this reader follows.
    if (PeekBits(32) == kUserDataStart) {
        MP4_REPORT("FALSE");
        return -1;
    }
    int result = ParseVisualObject();
    // The end code is optional, hence the peek: other bits stay unread and the result is
    // unchanged.
    if (result == 0 && PeekBits(32) == kVisualObjectSequenceEnd) GetBits(32);
    return result;
}

int CMpeg4BitStream::ParseVisualObject() {
    if (!MP4_CHECK(GetBits(32) == kVisualObjectStart)) return -1;
    // Reported but not refused: the seven bits are skipped and parsing goes on.
    if (GetBits(1)) {  // visual object identifier: version and priority
        MP4_REPORT("FALSE");
        GetBits(7);
    }
    uint32_t type = GetBits(4);
    if (!MP4_CHECK(type == 1)) return -1;  // only video objects
    if (GetBits(1)) {  // video signal type
        GetBits(4);
        if (GetBits(1)) GetBits(24);  // colour description
    }
    if (!NextStartCode()) return -1;
    if (PeekBits(32) == kUserDataStart) {
        MP4_REPORT("FALSE");
        return -1;
    }
    uint32_t videoObject = GetBits(32);
    if (!MP4_CHECK(videoObject >= 0x100 && videoObject <= 0x11F)) return -1;
    return ParseVideoObjectLayer();
}

int CMpeg4BitStream::ParseVideoObjectLayer() {
    uint32_t code = GetBits(32);
    if (code < 0x120 || code > 0x12F) return -1;
    GetBits(1);  // random accessible
    GetBits(8);  // object type
    // Stays 1 when the layer names no version. It decides further down how wide the sprite field
    // is and whether a quarter sample bit exists.
    uint32_t verid = 1;
    if (GetBits(1)) {
        verid = GetBits(4);
        GetBits(3);
    }
    if (GetBits(4) == 15) GetBits(16);  // extended pixel aspect ratio
    if (GetBits(1)) {
        MP4_REPORT("FALSE");  // control parameters
        return -1;
    }
    uint32_t shape = GetBits(2);
    if (!MP4_CHECK(shape != 3)) return -1;  // grayscale
    if (!Marker()) return -1;
    m_timeResolution = GetBits(16);
    if (!Marker() || m_timeResolution == 0) return -1;
    if (GetBits(1)) {  // fixed rate: the increment takes as many bits as the resolution needs
        // Smallest width that can hold values below the resolution, at least 1: 25 needs 5 bits,
        // 30000 needs 15. A wrong width would shift all fields after it.
        uint32_t bits = 1;
        while (bits < 16 && (1u << bits) < m_timeResolution) bits++;
        GetBits(bits);
    }
    // Only a rectangular layer carries its size here; for the other accepted shapes width and
    // height keep their earlier values.
    if (shape == 0) {
        if (!Marker()) return -1;
        m_width = GetBits(13);
        if (!Marker()) return -1;
        m_height = GetBits(13);
        if (!Marker()) return -1;
    }
    GetBits(1);  // interlaced
    GetBits(1);  // OBMC disable
    if (!MP4_CHECK(GetBits(verid == 1 ? 1 : 2) == 0)) return -1;  // sprites
    if (GetBits(1)) GetBits(8);  // not 8 bit: quantiser precision and bits per pixel
    if (!MP4_CHECK(GetBits(1) == 0)) return -1;  // quantisation matrices
    if (verid != 1) GetBits(1);  // quarter sample
    // This flag is a disable bit, so 1 means that no estimation header follows.
    if (!MP4_CHECK(GetBits(1) == 1)) return -1;  // complexity estimation
    GetBits(1);  // resync marker disable
    if (GetBits(1)) GetBits(1);  // data partitioned, reversible VLC
    if (!MP4_CHECK(GetBits(1) == 0)) return -1;  // scalability
    return 0;
}
