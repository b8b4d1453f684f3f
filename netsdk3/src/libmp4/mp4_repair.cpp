/*
 * Scans the top-level boxes of a recording and, if its marker says it was never finished, rebuilds
 * the index from what is in the file. Open() records where the marker, mdat and moov boxes start
 * and derives the state; Repair() depends on those positions and runs only in the unfinished
 * state. It recreates the tracks from the marker's records, walks the sample headers in mdat to
 * refill their tables, then has a CMP4Write write the index. Position 0 stands for "not found", so
 * Close() must zero the positions before another Open().
 */
#include "mp4_repair.h"

#include <string.h>

#include "mp4_common.h"
#include "mp4_write.h"

bool CMP4Repair::ReadAt(uint64_t pos, void *out, size_t n) {
    return fseeko(m_file, (off_t)pos, SEEK_SET) == 0 && fread(out, 1, n, m_file) == n;
}

int CMP4Repair::Open(const char *path) {
    if (m_file) {
        MP4_REPORT("FALSE");
        return -1;
    }
    m_file = path ? fopen(path, "r+b") : nullptr;
    if (!m_file) {
        VS_LOG_ERR("fail to open mp4 file:[%s]\n", path ? path : "");
        return -1;
    }
    m_path = path;
    m_state = MP4_REPAIR_UNUSABLE;
    off_t size = fseeko(m_file, 0, SEEK_END) == 0 ? ftello(m_file) : -1;
    // Positions are kept in 32 bits, so a larger file stays open but unusable.
    if (size < 0 || size > (off_t)UINT32_MAX) return 0;
    m_fileSize = (uint32_t)size;
    for (uint32_t pos = 0; m_fileSize - pos >= 4 && pos < m_fileSize;) {
        uint8_t head[8];
        if (!MP4_CHECK(ReadAt(pos, head, 4))) break;
        uint32_t boxSize = libmp4_be32(head);
        // A size below 9 still needs its 8 header bytes in the file. This check also keeps pos at
        // or below m_fileSize, so the subtraction in the loop condition cannot wrap.
        if ((uint64_t)pos + (boxSize < 9 ? 8 : boxSize) > m_fileSize) {
            VS_LOG_ERR("atom out of mp4 file end!\n");
            m_state = MP4_REPAIR_UNUSABLE;
            break;
        }
        if (!ReadAt(pos + 4, head + 4, 4)) break;
        const char *type = (const char *)head + 4;
        static const char *const kMarkers[] = {"VEXK", "VEXX", "VEXR"};
        if (!memcmp(type, "mdat", 4)) m_pos_mdat = pos;
        if (!memcmp(type, "moov", 4)) m_pos_moov = pos;
        for (int i = 0; i < 3; i++)
            if (!memcmp(type, kMarkers[i], 4)) {
                m_state = MP4_REPAIR_CLEAN + i;
                m_pos_marker = pos;
                m_markerSize = boxSize;
            }
        // An unfinished mdat has size 0 and gives no way to step over it, so the scan ends here.
        if (boxSize <= 8) break;
        pos += boxSize;
    }
    if (!m_pos_mdat) m_state = MP4_REPAIR_UNUSABLE;
    return 0;
}

int CMP4Repair::Repair() {
    if (m_state != MP4_REPAIR_UNFINISHED || !MP4_CHECK(m_pos_mdat)) return -1;
    uint32_t markerEnd = m_pos_marker + m_markerSize;
    uint8_t word[4];
    // The track count sits at offset 12 and the records start at 16.
    if (m_markerSize < 16 || !ReadAt(m_pos_marker + 12, word, 4)) return -1;
    uint32_t tracks = libmp4_be32(word);

    CMP4Write writer;
    writer.AttachForRepair(m_file, m_fileSize);
    // The marker records each track with its codec: the text of a video track is its
    // parameter-set text, that of an audio track names its G.711 law or AMR.
    uint64_t pos = m_pos_marker + 16;
    for (uint32_t i = 0; i < tracks && pos + 24 <= markerEnd; i++) {
        uint8_t rec[24];
        if (!ReadAt(pos, rec, sizeof rec)) break;
        uint32_t textLength = libmp4_be32(rec + 20);
        // The loop condition guarantees pos + 24 <= markerEnd, so this subtraction cannot wrap.
        if (textLength > markerEnd - pos - 24) break;
        std::string text(textLength, '\0');
        if (textLength && !ReadAt(pos + 24, &text[0], textLength)) break;
        text.resize(strlen(text.c_str()));
        int ret;
        if (!memcmp(rec + 4, "soun", 4))
            ret = writer.AddAudioTrak(text == "PCMU" ? 0 : text == "PCMA" ? 8 : 97);
        else
            ret = writer.AddVideoTrak((int)libmp4_be32(rec), (int)libmp4_be32(rec + 8), (int)libmp4_be32(rec + 12),
                                      text.c_str());
        MP4_CHECK(ret == 0);
        pos += 24 + textLength;
    }
    CMP4Trak *video = writer.VideoTrak(), *audio = writer.AudioTrak();

    // A moov behind mdat bounds the samples; otherwise they may run to the end of the file.
    uint32_t dataEnd = m_pos_moov > m_pos_mdat ? m_pos_moov : m_fileSize;
    pos = (uint64_t)m_pos_mdat + 8;
    while (pos + 8 <= dataEnd) {
        uint8_t sh[8];
        if (!MP4_CHECK(ReadAt(pos, sh, sizeof sh))) break;
        // Header 61 00 00 A0 01 00 00 A0 reads as track 97, 160 data bytes, sync, delta 160.
        uint32_t size = libmp4_be24(sh + 1), delta = libmp4_be24(sh + 5);
        if (pos + 8 + size > dataEnd) break;
        CMP4Trak *t = video && sh[0] == (uint8_t)video->TrakId() ? video
                      : audio && sh[0] == (uint8_t)audio->TrakId() ? audio
                                                                    : nullptr;
        // Without a known track id the size cannot be relied on to find the next header, so the
        // walk ends.
        if (!t) break;
        t->AddStoredSample(size, (uint32_t)pos + 8, sh[4] & 1, delta);
        pos += 8 + size;
    }
    // The index goes right behind the last whole sample.
    int result = writer.FinishRepair(m_pos_marker, m_pos_mdat, (uint32_t)pos);
    writer.DetachFile();
    // After a failure the state stays unfinished, so Repair() can be called again.
    if (result == 0) m_state = MP4_REPAIR_REPAIRED;
    return result;
}

void CMP4Repair::Close() {
    if (m_file) fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    m_state = MP4_REPAIR_NOT_OPEN;
    m_pos_marker = m_pos_mdat = m_pos_moov = m_fileSize = m_markerSize = 0;
}
