/*
 * Serialises MP4 boxes in big-endian order into a memory vector and moves the finished bytes to
 * the output file. The Put methods append to m_out->box, BeginBox and EndBox bracket a box whose
 * size is known only at its end, and WriteBoxes hands the whole vector to WriteData. m_out must be
 * set before these calls, and its failed flag makes later file calls return false.
 */
#include "mp4_base.h"

#include <string.h>

#include "mp4_common.h"

int CMP4Base::PutU8(uint8_t v) {
    m_out->box.push_back(v);
    return 1;
}

int CMP4Base::PutU16(uint16_t v) {
    uint8_t b[2] = {(uint8_t)(v >> 8), (uint8_t)v};
    return PutBytes(b, 2);
}

int CMP4Base::PutU32(uint32_t v) {
    uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    return PutBytes(b, 4);
}

int CMP4Base::PutFourCC(const char *code) { return PutBytes(code, 4); }

int CMP4Base::PutZeros(int words) {
    m_out->box.insert(m_out->box.end(), (size_t)words * 4, 0);
    return words * 4;
}

int CMP4Base::PutBytes(const void *data, size_t length) {
    const uint8_t *p = (const uint8_t *)data;
    m_out->box.insert(m_out->box.end(), p, p + length);
    return (int)length;
}

int CMP4Base::PutString(const char *text, bool withLength) {
    size_t n = strlen(text);
    int written = 0;
    if (withLength) {
        if (n > 255) MP4_REPORT("FALSE");
        written += PutU8((uint8_t)n);
    }
    return written + PutBytes(text, n);
}

// Gives an offset, not a pointer, because later appends may move the vector's storage.
size_t CMP4Base::BeginBox(const char *type) {
    size_t start = m_out->box.size();
    PutU32(0);
    PutFourCC(type);
    return start;
}

// The size includes the 8-byte header: start 100 and vector size 120 give 20. Call it before
// WriteBoxes, which clears the vector and leaves start pointing at nothing.
void CMP4Base::EndBox(size_t start) {
    uint32_t size = (uint32_t)(m_out->box.size() - start);
    uint8_t *p = &m_out->box[start];
    p[0] = (uint8_t)(size >> 24), p[1] = (uint8_t)(size >> 16), p[2] = (uint8_t)(size >> 8), p[3] = (uint8_t)size;
}

bool CMP4Base::WriteBoxes() {
    bool ok = WriteData(m_out->box.data(), m_out->box.size());
    m_out->box.clear();
    return ok;
}

bool CMP4Base::WriteData(const void *data, size_t length) {
    if (m_out->failed || !m_out->file) return false;
    if (length && fwrite(data, 1, length, m_out->file) != length) m_out->failed = true;
    m_out->pos += length;
    return !m_out->failed;
}

bool CMP4Base::PatchBytes(uint64_t offset, const void *data, size_t length) {
    if (m_out->failed || !m_out->file) return false;
    if (fseeko(m_out->file, (off_t)offset, SEEK_SET) != 0) {
        MP4_REPORT("FALSE");
        m_out->failed = true;
        return false;
    }
    if (fwrite(data, 1, length, m_out->file) != length) m_out->failed = true;
    // WriteData writes at the current file position without seeking, so a patch must return to
    // pos.
    if (fseeko(m_out->file, (off_t)m_out->pos, SEEK_SET) != 0) m_out->failed = true;
    return !m_out->failed;
}

bool CMP4Base::PatchSize(uint64_t offset, uint32_t value) {
    uint8_t b[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
    return PatchBytes(offset, b, 4);
}

bool CMP4Base::Flush() {
    if (m_out->failed || !m_out->file) return false;
    if (fflush(m_out->file) != 0) m_out->failed = true;
    return !m_out->failed;
}
