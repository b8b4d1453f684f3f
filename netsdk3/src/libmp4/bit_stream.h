// Single-bit access to a byte area, most significant bit first: reads MPEG-4 Part 2
// headers and patches the picture size into the fixed header of the mp4v entry.
#pragma once

#include <stdint.h>

class CBitStream {
public:
    CBitStream() = default;
    CBitStream(const CBitStream &) = delete;
    CBitStream &operator=(const CBitStream &) = delete;
    virtual ~CBitStream();

    // Borrows data (bitLength bits, reading from bitPosition). 1 when the position lies
    // inside the data, else 0.
    int Attach(uint8_t *data, uint32_t bitLength, uint32_t bitPosition);
    // Owns the bytes of a hex text (length -1: up to its end, at most 4095 characters).
    // 1 on success; 0 for an odd length, a bad digit or a text that is too long.
    int SetHexString(const char *text, int length);
    void Reset();

    // The next n bits (n <= 32); 0 and no move when they are not all there.
    uint32_t GetBits(uint32_t n);
    uint32_t PeekBits(uint32_t n) const;
    int Skip(uint32_t n);
    int PutBit(uint32_t position, uint32_t value);
    // Writes the low n bits of value from position on; bits past the end are skipped.
    int PutBits(uint32_t position, uint32_t value, uint32_t n);

    uint32_t BitPosition() const { return m_bitPos; }
    uint32_t BitLength() const { return m_bitLen; }

private:
    bool Has(uint32_t n) const;  // n bits are left (n <= 32)

    uint8_t *m_data = nullptr;
    uint32_t m_bitLen = 0;
    uint32_t m_bitPos = 0;
    bool m_owned = false;
};

// Reader of an MPEG-4 Part 2 configuration header (visual object sequence, visual
// object, video object and its layer), as the mp4v entry's decoder information holds it.
class CMpeg4BitStream : public CBitStream {
public:
    // 0 once the first video object layer is read; -1 for a header this reader does not
    // follow (user data, control parameters, quantisation matrices, scalability) or a
    // broken one.
    int ParseVisualObjectSequence();
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t TimeResolution() const { return m_timeResolution; }

private:
    int ParseVisualObject();
    int ParseVideoObjectLayer();
    bool Marker();
    bool NextStartCode();  // a zero bit, then one bits up to the byte boundary

    uint32_t m_width = 0, m_height = 0, m_timeResolution = 0;
};

// MPEG-4 Part 2 picture kind: 1 I (also a sequence or group start), 2 P, 3 B, 0 none.
int mpeg4_frame_type(const uint8_t *frame, int length);
const char *mpeg4_frame_type_text(const uint8_t *frame, int length);
// Value of one hex digit (either case), -1 for any other character.
int libmp4_hex_digit(char ch);
