// One track of an MP4 file being written: its sample tables in memory, how its samples
// go into the file, and its boxes in the index.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "mp4_base.h"

class CMP4Write;

// Ends the parameter-set text of an H.265 stream.
constexpr char kMp4HevcSuffix[] = ";HEVC";

// Codec of a track, as the marker box and the sample entries name it.
enum eMp4Codec { MP4_CODEC_H264, MP4_CODEC_H265, MP4_CODEC_MJPEG, MP4_CODEC_MPEG4, MP4_CODEC_ULAW, MP4_CODEC_ALAW, MP4_CODEC_AMR };

class CMP4Trak : public CMP4Base {
public:
    CMP4Trak(CMP4Write *owner, tMp4Output *out);
    ~CMP4Trak() override = default;

    // payloadType: video the RTP payload type (26 MJPEG); text: "sprop-parameter-sets"
    // (SPS,PPS for H.264; VPS,SPS,PPS;HEVC for H.265) or empty.
    void InitVideo(uint32_t payloadType, uint32_t width, uint32_t height, const char *text);
    // 0 G.711 u-law, 8 G.711 A-law, anything else AMR.
    void InitAudio(uint32_t payloadType);

    bool IsVideoTrak() const { return m_handlerType == "vide"; }
    bool IsAudioTrak() const { return m_handlerType == "soun"; }
    eMp4Codec Codec() const;
    bool IsG711() const { return Codec() == MP4_CODEC_ULAW || Codec() == MP4_CODEC_ALAW; }
    uint32_t GetSampleCount() const { return (uint32_t)m_lst_stsz.size(); }
    uint32_t TrakId() const { return m_trakid; }
    uint32_t PayloadType() const { return m_payloadType; }
    bool IsKeyFrame(const uint8_t *frame, uint32_t length) const;

    // Writers of one frame at the caller's time (90 kHz video, 8 kHz audio): 0, or -1
    // when the sample could not be written (it then enters no table).
    int WriteVideoSample(const uint8_t *frame, uint32_t length, uint32_t time);
    int WriteG711Frame(const uint8_t *frame, uint32_t length, uint32_t time);
    int WriteG711Continuous(const uint8_t *frame, uint32_t length, uint32_t time);
    int WriteAmrFrame(const uint8_t *frame, uint32_t length, uint32_t time);
    int WriteAmrPayload(const uint8_t *payload, uint32_t length);

    // Enters a sample that is already in the file (repair): its size, where its data
    // begins, whether it is a sync sample and the delta its header carries.
    void AddStoredSample(uint32_t size, uint32_t offset, bool sync, uint32_t delta);
    // The duration of the last sample, which no later sample gives: once, before the index.
    void AddLastSampleDuration();

    // Appends this track's record of the marker box, or its trak box, to the box being built.
    void BuildMarkerRecord();
    void BuildTrak(bool quickTime, uint32_t boxTime);
    uint32_t MediaDuration() const { return m_duration; }
    uint32_t TimeScale() const { return m_timescale; }

private:
    struct Run { uint32_t count, delta; };
    struct ChunkRun { uint32_t firstChunk, samples, descriptionIndex; };

    void AddSampleDelta(uint32_t delta);
    // Writes the sample header (repairable layout), the length prefix when given and the
    // data; then enters the sample into the tables.
    int StoreSample(const uint8_t *data, uint32_t length, bool lengthPrefix, bool sync, uint32_t headerDelta);
    int WriteG711Sample(const uint8_t *frame, uint32_t length, uint32_t time);
    std::string MarkerText() const;

    void BuildMdia(uint32_t boxTime);
    void BuildStbl();
    void BuildSampleEntry();
    void BuildVisualEntry(const char *type, const char *vendor, const char *compressor);
    void BuildAvcC();
    void BuildHvcC();
    void BuildEsds();
    void BuildAudioEntry();

    CMP4Write *m_pMP4Write;
    std::vector<Run> m_stts;
    std::vector<ChunkRun> m_stsc;
    std::vector<uint32_t> m_stco;
    std::vector<uint32_t> m_stss;
    std::vector<uint32_t> m_lst_stsz;
    uint32_t m_trakid = 0;
    uint32_t m_timescale = 0;
    uint32_t m_duration = 0;
    uint32_t m_width = 0, m_height = 0;
    std::string m_handlerType;
    uint32_t m_chunkCount = 0;
    uint32_t m_lastTime = 0;
    uint32_t m_payloadType = 0;
    std::string m_fmtp_spropparametersets;  // without ";HEVC"
    uint8_t m_amr_ft = 0;
    uint32_t m_g711Time = 0;  // running time of continued G.711 frames, 0 = unset
    bool m_hevc = false;
    bool m_lastDurationAdded = false;
    std::vector<uint8_t> m_scratch;  // a frame of several NAL units, length-prefixed
};
