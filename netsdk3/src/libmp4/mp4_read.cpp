/*
 * Opens an MP4 file, checks its top-level boxes, builds an atom tree and serves samples from at
 * most one video and one audio track. Both Open calls end in Parse, which fills the cached stream
 * information and the two track pointers that the reading and seeking methods use. Each track
 * keeps its own read position, while both share one file handle, so every sample read seeks first.
 * Close frees the tree and the file, and a failed Parse has already called it.
 */
#include "mp4_read.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "mp4_common.h"

int CMP4Read::Open(const char *path) {
    // This check only logs; the Close below then drops the file still held, whereas the other
    // overload refuses in that case.
    MP4_CHECK(!m_iFile);
    Close();
    if (!path || !*path) return -1;
    CReadFile *f = CReadFile::Create(path, "rb");
    if (!f) return -1;
    m_iFile = f;
    return Parse();
}

int CMP4Read::Open(IReadFile *file) {
    if (m_iFile || !file || !file->IsOpen()) {
        MP4_REPORT("FALSE");
        return -1;
    }
    // Ownership passes here, before parsing, so a failed Parse also deletes the caller's file.
    // After the early -1 above the caller still owns it.
    m_iFile = file;
    return Parse();
}

void CMP4Read::Close() {
    delete m_pRootAtom;
    delete m_iFile;
    m_pRootAtom = nullptr;
    m_iFile = nullptr;
    m_fileSize = 0;
    m_video = {};
    m_audio = {};
    m_codec = MP4_READ_NONE;
    // The track pointers point into the tree deleted above and must be cleared with it.
    m_pVideoTrak = m_pAudioTrak = nullptr;
}

int CMP4Read::Parse() {
    m_fileSize = m_iFile->GetSize();
    bool ok = m_fileSize > 0 && m_iFile->Seek(0, SEEK_SET) == 0;
    // The top-level boxes must tile the file exactly and include the index.
    bool moov = false;
    for (uint32_t pos = 0; ok && pos < m_fileSize;) {
        uint8_t head[8];
        // One to seven leftover bytes cannot hold a box header, so they fail the file too.
        if (m_fileSize - pos < 8 || m_iFile->Seek(pos, SEEK_SET) != 0 || m_iFile->Read(head, 1, 8) != 8) {
            ok = false;
            break;
        }
        uint32_t size = libmp4_be32(head);
        // A size below 8 would not cover its own header, and a size of 0 would keep pos from
        // moving.
        if (size < 8) {
            VS_LOG_ERR("[%.4s] start=%d(0x%x),dwAtomSize=%d(0x%x),next=%d(0x%x)\n", (const char *)head + 4, pos, pos,
                       size, size, pos + size, pos + size);
            VS_LOG_ERR("invalid atom size\n");
            ok = false;
            break;
        }
        // Clearing ok ends the loop, so pos is not used again even if the addition below wraps.
        if (size > m_fileSize - pos) ok = false;
        if (!memcmp(head + 4, "moov", 4)) moov = true;
        pos += size;
    }
    if (ok && moov) {
        MP4_CHECK(!m_pRootAtom);
        m_pRootAtom = new CMP4Read_atom;
        memcpy(m_pRootAtom->m_type, "root", 4);
        m_pRootAtom->m_container = true;
        // The root is a made-up container without a header: its cursor stays at 0 and its children
        // are the top-level boxes.
        m_pRootAtom->m_size = m_pRootAtom->m_end = m_fileSize;
        m_pRootAtom->m_file = m_iFile;
        ok = m_iFile->Seek(0, SEEK_SET) == 0 && m_pRootAtom->Parse() == 0;
    }
    int tracks = ok && moov ? GetTrackCount() : 0;
    if (tracks < 1 || tracks > 2) {
        if (ok && moov) VS_LOG_ERR("ncTrak=%d\n", tracks);
        VS_LOG_ERR("invalid mp4 file\n");
        Close();
        return -1;
    }
    for (int i = 0; i < tracks; i++) {
        char path[32];
        snprintf(path, sizeof path, "moov.trak[%d]", i);
        auto *t = dynamic_cast<CMP4Read_atom_trak *>(m_pRootAtom->Find(path));
        if (!t) continue;
        // The first track of each sort wins; whatever is not video counts as audio here and is
        // checked further down.
        if (t->m_video && !m_pVideoTrak)
            m_pVideoTrak = t;
        else if (!t->m_video && !m_pAudioTrak)
            m_pAudioTrak = t;
    }
    if (CMP4Read_atom_trak *v = m_pVideoTrak) {
        if (auto *tkhd = dynamic_cast<CMP4Read_atom_tkhd *>(v->Find("tkhd"))) {
            // The time scale of 90000 and the track header's duration are fallbacks, replaced when
            // mdhd has a nonzero time scale.
            m_video = {1, 96, tkhd->m_width, tkhd->m_height, 25.0, 90000, tkhd->m_duration, v->SampleCount()};
            auto *mdhd = dynamic_cast<CMP4Read_atom_mdhd *>(v->Find("mdia.mdhd"));
            if (mdhd && mdhd->m_timescale) {
                m_video.timeScale = mdhd->m_timescale;
                m_video.duration = mdhd->m_duration;
                // For example 250 samples over a duration of 900000 at 90000 per second last 10
                // seconds and give 25 frames per second.
                if (mdhd->m_duration) m_video.frameRate = m_video.sampleCount / ((double)mdhd->m_duration / mdhd->m_timescale);
            }
        }
        // The order must follow eMp4ReadCodec, since the array index plus 1 becomes the codec
        // value: avc1 at index 1 gives MP4_READ_H264.
        const char *entries[] = {"mp4v", "avc1", "mjpa", "hvc1"};
        for (int c = 0; c < 4; c++) {
            char path[64];
            snprintf(path, sizeof path, "mdia.minf.stbl.stsd.%s", entries[c]);
            if (v->Find(path)) m_codec = c + 1;
        }
    }
    if (CMP4Read_atom_trak *a = m_pAudioTrak) {
        bool ulaw = a->Find("mdia.minf.stbl.stsd.ulaw"), alaw = a->Find("mdia.minf.stbl.stsd.alaw");
        auto *tkhd = dynamic_cast<CMP4Read_atom_tkhd *>(a->Find("tkhd"));
        if (tkhd && (ulaw || alaw || a->m_amr)) {
            m_audio = {1, ulaw ? 0 : alaw ? 8 : 97, tkhd->m_duration, a->SampleCount()};
            auto *mdhd = dynamic_cast<CMP4Read_atom_mdhd *>(a->Find("mdia.mdhd"));
            if (mdhd && mdhd->m_timescale) m_audio.duration = mdhd->m_duration;
        } else {
            // An audio track in another format is dropped and treated as absent; the open can
            // still succeed with video alone.
            m_pAudioTrak = nullptr;
        }
    }
    m_iFile->Seek(0, SEEK_SET);
    // The codec is set only from a video track, so a file with audio alone is refused here.
    if (m_codec == MP4_READ_NONE) {
        Close();
        return -1;
    }
    return 0;
}

// Probes trak[0], trak[1] and so on until one is missing, giving at most 100.
int CMP4Read::GetTrackCount() {
    if (!m_pRootAtom) {
        MP4_REPORT("FALSE");
        return 0;
    }
    int n = 0;
    for (; n < 100; n++) {
        char path[32];
        snprintf(path, sizeof path, "moov.trak[%d]", n);
        if (!m_pRootAtom->Find(path)) break;
    }
    return n;
}

int CMP4Read::GetVideoInfo(tMp4VideoInfo *out) const {
    *out = m_pVideoTrak ? m_video : tMp4VideoInfo{};
    return m_pVideoTrak && m_video.present ? 0 : -1;
}

int CMP4Read::GetAudioInfo(tMp4AudioInfo *out) const {
    *out = m_pAudioTrak ? m_audio : tMp4AudioInfo{};
    return m_pAudioTrak ? 0 : -1;
}

// The index is that of the sample last read: -1 before the first read, 0 after it.
int CMP4Read::GetPosition(int kind, int *index, int *count) const {
    const CMP4Read_atom_trak *t = kind == 0 ? m_pVideoTrak : kind == 1 ? m_pAudioTrak : nullptr;
    if (kind != 0 && kind != 1) {
        VS_LOG_ERR("\t(%s-%d):\tFind a exception, trakType = %d!!!\n", __func__, __LINE__, kind);
        return -1;
    }
    if (!t) return -1;
    *index = (int)t->m_sample - 1;
    *count = (int)t->SampleCount();
    return 0;
}

// The read position moves only after a complete read, so a call that failed or had too small a
// buffer can be repeated for the same sample.
int CMP4Read::ReadSample(CMP4Read_atom_trak *t, uint8_t *buffer, uint32_t bufferSize, uint32_t *size,
                         uint32_t *duration, const char *name) {
    *size = 0;
    *duration = 0;
    if (t->m_sample >= t->SampleCount()) return 0;
    uint32_t s = t->m_sample;
    uint32_t sampleSize = t->SampleSize(s);
    if (sampleSize > bufferSize) {
        VS_LOG_ERR("%s buf too small,nSampleSize = %u > cbFrame=%u\n", name, sampleSize, bufferSize);
        // Clamped so that a huge size stays a positive result and cannot be mistaken for the error
        // value -1.
        return (int)(sampleSize > INT32_MAX ? INT32_MAX : sampleSize);
    }
    // AMR samples count as 160 time units each, whatever the duration table says.
    uint32_t d = t->m_amr ? 160 : t->SampleDuration(s);
    int64_t offset = t->SampleOffset(s);
    if (offset < 0 || (uint64_t)offset + sampleSize > m_fileSize) return -1;
    if (m_iFile->Seek(offset, SEEK_SET) != 0 || m_iFile->Read(buffer, 1, sampleSize) != sampleSize) return -1;
    *size = sampleSize;
    *duration = d;
    t->m_time += d;
    t->m_sample++;
    return 0;
}

int CMP4Read::ReadVideoFrame(uint8_t *buffer, uint32_t bufferSize, uint32_t *size, uint32_t *duration) {
    *size = *duration = 0;
    if (!m_pVideoTrak) {
        MP4_REPORT("FALSE");
        return -1;
    }
    return ReadSample(m_pVideoTrak, buffer, bufferSize, size, duration, "ReadVideoFrame");
}

int CMP4Read::ReadAudioFrame(uint8_t *buffer, uint32_t bufferSize, uint32_t *size, uint32_t *duration) {
    *size = *duration = 0;
    if (!m_pAudioTrak) return -1;
    return ReadSample(m_pAudioTrak, buffer, bufferSize, size, duration, "ReadAudioFrame");
}

// Moves both tracks together, scaling video time from 90000 to 8000 units per second: 180000
// becomes 16000. The multiplication is done in 64 bits because it would overflow 32 bits for
// larger times.
int CMP4Read::SeekToTime(uint32_t videoTime) {
    if (!m_pVideoTrak) return 0;
    int r = m_pVideoTrak->SeekToTime(videoTime);
    if (m_pAudioTrak) r |= m_pAudioTrak->SeekToTime((uint64_t)videoTime * 8000 / 90000);
    return r;
}

// Goes through the sample's start time instead of setting the index, so that audio follows.
int CMP4Read::SeekToSample(uint32_t index) {
    if (!m_pVideoTrak || index >= m_pVideoTrak->SampleCount()) return -1;
    return SeekToTime((uint32_t)m_pVideoTrak->SampleTime(index));
}

int CMP4Read::NextKeyFrame() {
    CMP4Read_atom_trak *v = m_pVideoTrak;
    uint32_t key;
    if (!v || !v->NextSyncSample(v->m_sample ? v->m_sample - 1 : 0, &key)) return -1;
    return SeekToTime((uint32_t)v->SampleTime(key));
}

// Looks strictly before the frame last read: after frame 10 m_sample is 11 and the search runs
// back from 9. With fewer than two samples passed there is nothing earlier.
int CMP4Read::PrevKeyFrame() {
    CMP4Read_atom_trak *v = m_pVideoTrak;
    uint32_t key;
    if (!v || v->m_sample < 2 || !v->PrevSyncSample(v->m_sample - 2, &key)) return -1;
    SeekToTime((uint32_t)v->SampleTime(key));
    return 0;
}

int CMP4Read::GetParameterSet(int kind, uint8_t *buffer, uint32_t bufferSize, uint32_t *size) {
    *size = 0;
    if (!m_pVideoTrak || kind < 0 || kind > 2) return -1;
    CMP4Read_atom_sets *sets = nullptr;
    int index = kind;
    if (m_codec == MP4_READ_H264 && kind < 2)
        sets = dynamic_cast<CMP4Read_atom_sets *>(m_pVideoTrak->Find("mdia.minf.stbl.stsd.avc1.avcC"));
    else if (m_codec == MP4_READ_H265) {
        sets = dynamic_cast<CMP4Read_atom_sets *>(m_pVideoTrak->Find("mdia.minf.stbl.stsd.hvc1.hvcC"));
        // hvcC stores VPS first, so kinds 0, 1 and 2 map to slots 1, 2 and 0; avcC slots match the
        // kind directly.
        index = kind == 2 ? 0 : kind + 1;
    }
    if (!sets) return -1;
    const std::vector<uint8_t> &set = sets->m_sets[index];
    *size = (uint32_t)set.size();
    // The size is already stored, so a caller whose buffer is too small learns the needed size
    // along with the -1; size 0 means the set is absent.
    if (set.empty() || set.size() > bufferSize) return -1;
    memcpy(buffer, set.data(), set.size());
    return 0;
}

// A null start searches from the root. The result belongs to the tree and dies with Close.
CMP4Read_atom *CMP4Read::FindAtom(CMP4Read_atom *from, const char *path) const {
    CMP4Read_atom *root = from ? from : m_pRootAtom;
    return root ? root->Find(path) : nullptr;
}

namespace {

// One trace line per box, indented by its depth.
void dump(const CMP4Read_atom *a) {
    if (a->m_depth == 0) {
        VS_LOG_DBG("root\n");
    } else {
        std::string indent;
        for (uint32_t i = 0; i < a->m_depth; i++) indent += "|   ";
        VS_LOG_DBG("%s%.4s\n", indent.c_str(), a->m_type);
    }
    // The recursion is bounded because parsing limits the depth of the tree.
    for (const CMP4Read_atom *c : a->m_children) dump(c);
}

}  // namespace

void CMP4Read::DumpAtoms() const {
    if (m_pRootAtom) dump(m_pRootAtom);
}
