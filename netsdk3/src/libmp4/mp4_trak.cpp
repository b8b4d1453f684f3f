#include "mp4_trak.h"

#include <string.h>

#include <atomic>

#include "bit_stream.h"
#include "media_types.h"
#include "mp4_common.h"
#include "mp4_write.h"

namespace {

// Speech bytes of one AMR frame per frame type 0..7.
const uint8_t kAmrPackedSize[8] = {12, 13, 15, 17, 19, 20, 26, 31};
constexpr uint32_t kAmrFrameTicks = 160;
constexpr uint32_t kMaxVideoDelta = 900000;  // 10 s at 90 kHz
constexpr uint32_t kMaxG711Gap = 24000;      // 3 s at 8 kHz
constexpr uint32_t kMaxHeaderSize = 0xFFFFFF;  // the sample header holds 24 bits

std::atomic<int> g_silentFrames{0};

// Position of the NAL unit header after the start code at p (3 or 4 bytes), or end.
size_t next_nal(const uint8_t *f, size_t from, size_t end) {
    for (size_t i = from; i + 3 <= end; i++)
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1) return i + 3;
    return end;
}

}  // namespace

CMP4Trak::CMP4Trak(CMP4Write *owner, tMp4Output *out) : m_pMP4Write(owner) { m_out = out; }

void CMP4Trak::InitVideo(uint32_t payloadType, uint32_t width, uint32_t height, const char *text) {
    if (!MP4_CHECK((payloadType & 0xFF) == payloadType)) payloadType &= 0xFF;
    m_trakid = m_payloadType = payloadType;
    m_handlerType = "vide";
    m_width = width ? width : 720;
    m_height = height ? height : 576;
    m_timescale = 90000;
    if (text && *text) {
        m_fmtp_spropparametersets = text;
        size_t hevc = m_fmtp_spropparametersets.find(kMp4HevcSuffix);
        if (hevc != std::string::npos) {
            m_hevc = true;
            m_fmtp_spropparametersets.resize(hevc);
        }
        VS_LOG_DBG("m_fmtp_spropparametersets=[%s]\n", m_fmtp_spropparametersets.c_str());
    }
}

void CMP4Trak::InitAudio(uint32_t payloadType) {
    m_trakid = 97;
    m_payloadType = payloadType;
    m_handlerType = "soun";
    m_timescale = 8000;
}

eMp4Codec CMP4Trak::Codec() const {
    if (IsAudioTrak()) return m_payloadType == 0 ? MP4_CODEC_ULAW : m_payloadType == 8 ? MP4_CODEC_ALAW : MP4_CODEC_AMR;
    if (m_hevc) return MP4_CODEC_H265;
    if (!m_fmtp_spropparametersets.empty()) return MP4_CODEC_H264;
    return m_trakid == 26 ? MP4_CODEC_MJPEG : MP4_CODEC_MPEG4;
}

// A frame is a sync sample when it carries a parameter set or its first picture slice
// is an IDR (H.265: any random access point) slice; delimiters and SEI before the slice
// do not hide it.
bool CMP4Trak::IsKeyFrame(const uint8_t *f, uint32_t length) const {
    if (!MP4_CHECK(IsVideoTrak())) return false;
    eMp4Codec codec = Codec();
    if (codec == MP4_CODEC_MJPEG) return true;
    if (codec == MP4_CODEC_MPEG4) return mpeg4_frame_type(f, (int)length) == 1;
    bool hevc = codec == MP4_CODEC_H265;
    // Behind a leading start code, or the first byte of a frame that has none.
    size_t pos = 0;
    if (length >= 4 && f[0] == 0 && f[1] == 0 && f[2] == 0 && f[3] == 1)
        pos = 4;
    else if (length >= 3 && f[0] == 0 && f[1] == 0 && f[2] == 1)
        pos = 3;
    while (pos < length) {
        if (hevc) {
            int type = (f[pos] >> 1) & 0x3F;
            if (h265_nal_is_random_access(type) || (type >= 32 && type <= 34)) return true;
            if (type < 32) return false;
        } else {
            int type = f[pos] & 0x1F;
            if (type == 5 || type == 7 || type == 8) return true;
            if (type >= 1 && type <= 4) return pos + 1 < length && f[pos + 1] == 0x88;  // an all-I slice
        }
        pos = next_nal(f, pos + 1, length);
    }
    return false;
}

void CMP4Trak::AddSampleDelta(uint32_t delta) {
    if (IsVideoTrak() && delta > kMaxVideoDelta) delta = 3600;
    m_duration += delta;
    if (!m_stts.empty() && m_stts.back().delta == delta)
        m_stts.back().count++;
    else
        m_stts.push_back({1, delta});
}

int CMP4Trak::StoreSample(const uint8_t *data, uint32_t length, bool lengthPrefix, bool sync, uint32_t headerDelta) {
    bool repairable = m_pMP4Write->IsRepairable();
    uint64_t size = (uint64_t)length + (lengthPrefix ? 4 : 0);
    uint8_t head[12];
    size_t n = 0;
    if (repairable) {
        // The repair can only find samples whose size fits into the header.
        if (size > kMaxHeaderSize) {
            VS_LOG_ERR("sample of %llu bytes refused\n", (unsigned long long)size);
            return -1;
        }
        head[0] = (uint8_t)m_trakid;
        head[1] = (uint8_t)(size >> 16), head[2] = (uint8_t)(size >> 8), head[3] = (uint8_t)size;
        head[4] = sync ? 1 : 0;
        head[5] = (uint8_t)(headerDelta >> 16), head[6] = (uint8_t)(headerDelta >> 8), head[7] = (uint8_t)headerDelta;
        n = 8;
    }
    if (lengthPrefix) {
        head[n] = (uint8_t)(length >> 24), head[n + 1] = (uint8_t)(length >> 16);
        head[n + 2] = (uint8_t)(length >> 8), head[n + 3] = (uint8_t)length;
        n += 4;
    }
    uint64_t offset = m_out->pos + (repairable ? 8 : 0);
    // Chunk offsets and box sizes are 32-bit: a sample that would end beyond them is refused.
    if (m_out->pos + n + length > UINT32_MAX) {
        VS_LOG_ERR("sample beyond the 4 GiB offset limit refused\n");
        return -1;
    }
    if (!WriteData(head, n) || !WriteData(data, length)) {
        VS_LOG_ERR("A write error has occured!\n");
        return -1;
    }
    bool newChunk = repairable || m_pMP4Write->LastTrak() != this;
    m_pMP4Write->SetLastTrak(this);
    m_lst_stsz.push_back((uint32_t)size);
    if (newChunk) {
        m_stco.push_back((uint32_t)offset);
        m_stsc.push_back({++m_chunkCount, 0, 1});
    }
    m_stsc.back().samples++;
    if (sync && IsVideoTrak()) m_stss.push_back((uint32_t)m_lst_stsz.size());
    return 0;
}

void CMP4Trak::AddStoredSample(uint32_t size, uint32_t offset, bool sync, uint32_t delta) {
    if (!m_lst_stsz.empty()) AddSampleDelta(delta);
    m_lst_stsz.push_back(size);
    m_stco.push_back(offset);
    m_stsc.push_back({++m_chunkCount, 1, 1});
    if (sync && IsVideoTrak()) m_stss.push_back((uint32_t)m_lst_stsz.size());
}

void CMP4Trak::AddLastSampleDuration() {
    if (m_lst_stsz.empty() || m_lastDurationAdded) return;
    m_lastDurationAdded = true;
    if (IsVideoTrak())
        AddSampleDelta(m_timescale / 25);
    else
        AddSampleDelta(IsG711() ? m_lst_stsz.back() : kAmrFrameTicks);
}

// Start of the next start code (00 00 01, or 00 00 00 01) at or after from, or end.
static size_t find_start_code(const uint8_t *f, size_t from, size_t end) {
    for (size_t i = from; i + 3 <= end;) {
        const uint8_t *one = (const uint8_t *)memchr(f + i + 2, 1, end - i - 2);
        if (!one) return end;
        size_t k = (size_t)(one - f);
        if (f[k - 1] == 0 && f[k - 2] == 0) return (k >= 3 && f[k - 3] == 0 && k - 3 >= from) ? k - 3 : k - 2;
        i = k - 1;
    }
    return end;
}

int CMP4Trak::WriteVideoSample(const uint8_t *frame, uint32_t length, uint32_t time) {
    eMp4Codec codec = Codec();
    bool sync = IsKeyFrame(frame, length);
    bool nal = codec == MP4_CODEC_H264 || codec == MP4_CODEC_H265;
    if (codec == MP4_CODEC_MPEG4 && m_lst_stsz.empty() && !sync) return 0;
    bool lengthPrefix = false;
    if (nal) {
        // Every NAL unit of the frame gets a 4-byte length in place of its start code:
        // a frame of several units (delimiter, SEI, slices) must not become one unit.
        size_t start = find_start_code(frame, 0, length);
        if (start != 0) start = length;  // no leading start code: the frame is one unit
        size_t second = start < length ? find_start_code(frame, start + 3, length) : length;
        if (second == length) {
            if (start == 0) {
                size_t skip = frame[2] == 1 ? 3 : 4;
                frame += skip, length -= (uint32_t)skip;
            }
            lengthPrefix = true;
        } else {
            m_scratch.clear();
            for (size_t at = start; at < length;) {
                size_t body = at + (frame[at + 2] == 1 ? 3 : 4);
                size_t next = find_start_code(frame, body, length);
                uint32_t n = (uint32_t)(next - body);
                uint8_t prefix[4] = {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
                m_scratch.insert(m_scratch.end(), prefix, prefix + 4);
                m_scratch.insert(m_scratch.end(), frame + body, frame + next);
                at = next;
            }
            frame = m_scratch.data();
            length = (uint32_t)m_scratch.size();
        }
    }
    bool first = m_lst_stsz.empty();
    uint32_t delta = first ? 0 : time - m_lastTime - (time < m_lastTime ? 1 : 0);
    if (StoreSample(frame, length, lengthPrefix, sync, delta) != 0) return -1;
    m_lastTime = time;
    if (!first) AddSampleDelta(delta);
    return 0;
}

int CMP4Trak::WriteG711Sample(const uint8_t *frame, uint32_t length, uint32_t time) {
    bool first = m_lst_stsz.empty();
    // The time since the previous sample is that sample's length in samples.
    uint32_t delta = first ? length : m_lst_stsz.back();
    if (StoreSample(frame, length, false, true, delta) != 0) return -1;
    m_lastTime = time;
    if (!first) AddSampleDelta(delta);
    return 0;
}

int CMP4Trak::WriteG711Frame(const uint8_t *frame, uint32_t length, uint32_t time) {
    if (length == 0) return -1;
    uint32_t gap = 0;
    if (!m_lst_stsz.empty()) gap = time > m_lastTime ? time - m_lastTime : m_lastTime - time - 1;
    if (gap > kMaxG711Gap) gap = length;
    uint32_t frames = (uint32_t)(((uint64_t)gap + 10) / length);
    if (frames > 1) {
        // Silence over the gap keeps the audio in step with the video.
        std::vector<uint8_t> silence(length, Codec() == MP4_CODEC_ALAW ? 0xD5 : 0xFF);
        for (uint32_t i = 1; i < frames; i++) {
            VS_LOG_DBG("insert mute audio frame,nTimes=%d\n", g_silentFrames++);
            if (WriteG711Sample(silence.data(), length, m_lastTime + length) != 0) return -1;
        }
    }
    return WriteG711Sample(frame, length, time);
}

int CMP4Trak::WriteG711Continuous(const uint8_t *frame, uint32_t length, uint32_t time) {
    m_g711Time = m_g711Time ? m_g711Time + length : time;
    return WriteG711Frame(frame, length, m_g711Time);
}

int CMP4Trak::WriteAmrFrame(const uint8_t *frame, uint32_t length, uint32_t time) {
    if (length == 0) return -1;
    uint8_t ft = (frame[0] >> 3) & 15;
    if (ft >= 8) return -1;  // no speech size is known for it
    MP4_CHECK(m_amr_ft == 0 || m_amr_ft == ft);
    m_amr_ft = ft;
    MP4_CHECK(length == (uint32_t)kAmrPackedSize[m_amr_ft] + 1);
    bool first = m_lst_stsz.empty();
    if (StoreSample(frame, length, false, true, kAmrFrameTicks) != 0) return -1;
    m_lastTime = time;
    if (!first) AddSampleDelta(kAmrFrameTicks);
    return 0;
}

int CMP4Trak::WriteAmrPayload(const uint8_t *p, uint32_t length) {
    if (length < 2) return -1;
    MP4_CHECK(p[0] == 0xF0);
    uint32_t toc = 1;
    while (toc < length && (p[toc] & 0x80)) toc++;
    if (toc >= length) return -1;
    uint32_t count = toc;  // table-of-contents bytes, the last one included
    uint8_t last = p[toc];
    uint8_t ft = (last >> 3) & 15;
    if (ft >= 8) return -1;
    m_amr_ft = ft;
    uint32_t size = kAmrPackedSize[ft];
    if (length != count * (size + 1) + 1) {
        MP4_REPORT("FALSE");
        return -1;
    }
    const uint8_t *speech = p + 1 + count;
    uint8_t storage[32];
    int result = 0;
    for (uint32_t i = 0; i < count; i++, speech += size) {
        storage[0] = last;
        memcpy(storage + 1, speech, size);
        result = WriteAmrFrame(storage, size + 1, m_lastTime + kAmrFrameTicks);
    }
    return result;
}
