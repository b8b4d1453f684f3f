// The index boxes of one track and its record in the marker box.
#include <string.h>

#include "bit_stream.h"
#include "common_tool.h"
#include "mp4_common.h"
#include "mp4_trak.h"
#include "param_sets.h"

namespace {

const uint32_t kMatrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};

// The comma-separated base64 items of a parameter-set text, decoded; an item that is
// not valid base64 gives an empty set.
std::vector<std::vector<uint8_t>> decode_sets(const std::string &text) {
    std::vector<std::vector<uint8_t>> sets;
    size_t start = 0;
    // The <= keeps empty items, because callers identify a set by its place: "A,,B" gives three
    // sets with the middle one empty, and an empty text gives one empty set.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        unsigned char *bytes = nullptr;
        int n = 0;
        std::vector<uint8_t> set;
        if (comma > start && base64_decode(text.c_str() + start, (int)(comma - start), &bytes, &n)) {
            set.assign(bytes, bytes + n);
            base64_free(bytes);
        }
        sets.push_back(std::move(set));
        start = comma + 1;
    }
    return sets;
}

// What the HEVC configuration record repeats from the stream's SPS.
struct HevcSpsSummary {
    uint8_t ptl[12] = {0};  // profile space, tier and profile; compatibility; constraints; level
    // These defaults mean 4:2:0 and 8 bits per component, and they stand when the SPS is too short
    // to parse.
    uint8_t chroma = 1, depthLuma = 0, depthChroma = 0;
};

// Fills out as far as parsing gets; on false it may hold defaults or a mix of defaults and parsed
// values.
bool summarise_hevc_sps(const std::vector<uint8_t> &sps, HevcSpsSummary *out) {
    uint8_t raw[VS_PARAM_SET_MAX_BYTES];
    int srcLen = (int)sps.size(), dstLen = (int)sizeof raw;
    if (sps.size() < 3) return false;
    nal_unescape(2, sps.data(), &srcLen, raw, &dstLen);  // partial output is still usable
    // One byte of ids and flags plus the 12 bytes copied into ptl.
    if (dstLen < 13) return false;
    bits_reader_t r;
    bits_init(&r, raw, dstLen);
    bits_read(&r, 4);  // sps_video_parameter_set_id
    uint32_t maxSubLayersMinus1 = bits_read(&r, 3);
    bits_read1(&r);
    // A second reader takes the 12 bytes verbatim, while r goes through the same bits with the
    // parser, which also has to pass any sub-layer data before the next field.
    bits_reader_t general = r;
    for (uint8_t &b : out->ptl) b = (uint8_t)bits_read_byte(&general);
    h265_profile_tier_level(&r, 1, (int)maxSubLayersMinus1);
    bits_read_ue(&r);  // sps_seq_parameter_set_id
    out->chroma = (uint8_t)(bits_read_ue(&r) & 3);
    // Only 4:4:4 streams carry this extra flag; missing it would shift every later field by a bit.
    if (out->chroma == 3) bits_read1(&r);
    bits_read_ue(&r), bits_read_ue(&r);  // picture size
    // The cropping window, when present, is four values that must be skipped to reach the bit
    // depths.
    if (bits_read1(&r))
        for (int i = 0; i < 4; i++) bits_read_ue(&r);
    // Coded as depth minus 8, the form the configuration record uses too: a 10-bit stream gives 2.
    out->depthLuma = (uint8_t)(bits_read_ue(&r) & 7);
    out->depthChroma = (uint8_t)(bits_read_ue(&r) & 7);
    return !bits_eof(&r);
}

// The 32-byte MPEG-4 Part 2 decoder configuration with the picture size patched in.
const uint8_t kMpeg4Config[32] = {0x00, 0x00, 0x01, 0xB0, 0xF3, 0x00, 0x00, 0x01, 0xB5, 0x0E, 0xE0,
                                  0x40, 0xC0, 0xCF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20,
                                  0x00, 0x84, 0x40, 0xFA, 0x28, 0x2F, 0xA0, 0xF0, 0xA2, 0x1F};

}  // namespace

// Must stay the inverse of what Repair() and the Init methods do with the text. InitVideo() strips
// the H.265 suffix, so it is put back here; without it a repaired H.265 track would come back as
// H.264.
std::string CMP4Trak::MarkerText() const {
    switch (Codec()) {
        case MP4_CODEC_H265: return m_fmtp_spropparametersets + kMp4HevcSuffix;
        case MP4_CODEC_ULAW: return "PCMU";
        case MP4_CODEC_ALAW: return "PCMA";
        case MP4_CODEC_AMR: return "AMR";
        default: return m_fmtp_spropparametersets;
    }
}

// Repair() reads this layout by fixed offsets: id 0, handler 4, width 8, height 12, timescale 16,
// text length 20, text from 24. A u-law record thus takes 28 bytes. Changing a field here means
// changing the reader as well.
void CMP4Trak::BuildMarkerRecord() {
    std::string text = MarkerText();
    PutU32(m_trakid);
    PutFourCC(m_handlerType.c_str());
    PutU32(IsVideoTrak() ? m_width : 0);
    PutU32(IsVideoTrak() ? m_height : 0);
    PutU32(m_timescale);
    PutU32((uint32_t)text.size());
    PutBytes(text.data(), text.size());
}

// Boxes nest, so each BeginBox() handle is closed in reverse order. The track must have been
// initialised, because a timescale of 0 would divide by zero below.
void CMP4Trak::BuildTrak(bool quickTime, uint32_t boxTime) {
    size_t trak = BeginBox("trak");
    size_t tkhd = BeginBox("tkhd");
    // Flag 1 marks the track enabled; QuickTime files also set the in-movie, preview and poster
    // bits.
    PutU32(quickTime ? 15 : 1);
    PutU32(boxTime);
    PutU32(boxTime);
    PutU32(m_trakid);
    PutU32(0);
    // Whole seconds in units of 1/600 s: 225000 ticks at 90 kHz give 2 * 600 = 1200. Dividing
    // first also keeps the product within 32 bits.
    PutU32(m_duration / m_timescale * 600);
    PutZeros(3);
    // The upper half is the volume in 8.8 format, 1.0 for audio and 0 for video.
    PutU32(IsVideoTrak() ? 0 : 0x01000000);
    for (uint32_t v : kMatrix) PutU32(v);
    if (IsVideoTrak()) {
        // Sizes are 16.16 fixed point: 720 becomes 0x02D00000.
        PutU32(m_width << 16);
        PutU32(m_height << 16);
    } else {
        PutZeros(2);
    }
    EndBox(tkhd);
    BuildMdia(boxTime);
    EndBox(trak);
}

void CMP4Trak::BuildMdia(uint32_t boxTime) {
    size_t mdia = BeginBox("mdia");
    size_t mdhd = BeginBox("mdhd");
    PutU32(0);
    PutU32(boxTime);
    PutU32(boxTime);
    PutU32(m_timescale);
    PutU32(m_duration);
    PutU16(0);
    PutU16(0);
    EndBox(mdhd);

    size_t hdlr = BeginBox("hdlr");
    PutU32(0);
    // InitAudio() keeps payload type 0 for u-law, which gets a QuickTime-style handler with a
    // component type, a manufacturer and a name.
    if (m_payloadType == 0) {
        PutFourCC("mhlr");
        PutFourCC("soun");
        PutFourCC("appl");
        PutZeros(2);
        PutString("Apple Sound Media Handler", true);
    } else {
        PutU32(0);
        PutFourCC(m_handlerType.c_str());
        PutZeros(3);
        PutU8(0);
    }
    EndBox(hdlr);

    size_t minf = BeginBox("minf");
    if (IsVideoTrak()) {
        size_t vmhd = BeginBox("vmhd");
        PutU32(1);
        if (Codec() == MP4_CODEC_H264) {
            PutU32(0x00408000);
            PutU32(0x80008000);
        } else {
            PutZeros(2);
        }
        EndBox(vmhd);
    } else {
        size_t smhd = BeginBox("smhd");
        PutZeros(2);
        EndBox(smhd);
    }
    size_t dinf = BeginBox("dinf");
    size_t dref = BeginBox("dref");
    PutU32(0);
    PutU32(1);
    // The single data reference is a 12-byte box of size, type and flags. Flag 1 says the media is
    // in this same file, so it needs no URL and the chunk offsets count from the start of this
    // file.
    PutU32(12);
    PutFourCC("url ");
    PutU32(1);
    EndBox(dref);
    EndBox(dinf);
    BuildStbl();
    EndBox(minf);
    EndBox(mdia);
}

void CMP4Trak::BuildStbl() {
    size_t stbl = BeginBox("stbl");
    size_t stsd = BeginBox("stsd");
    PutU32(0);
    PutU32(1);
    BuildSampleEntry();
    EndBox(stsd);

    size_t stts = BeginBox("stts");
    PutU32(0);
    PutU32((uint32_t)m_stts.size());
    for (const Run &r : m_stts) {
        PutU32(r.count);
        // Two frames with the same time leave a delta of 0, which is written as 1 so that each
        // sample has some length. m_duration was summed from the stored deltas and does not
        // include this tick.
        PutU32(r.delta ? r.delta : 1);
    }
    EndBox(stts);

    size_t stsc = BeginBox("stsc");
    PutU32(0);
    PutU32((uint32_t)m_stsc.size());
    // One entry per chunk, even when neighbours hold equally many samples. Chunk numbers start at
    // 1, and in the repairable layout each chunk holds one sample.
    for (const ChunkRun &c : m_stsc) {
        PutU32(c.firstChunk);
        PutU32(c.samples);
        PutU32(c.descriptionIndex);
    }
    EndBox(stsc);

    size_t stsz = BeginBox("stsz");
    PutU32(0);
    // When the sizes are equal, one common value replaces the table: 500 G.711 frames of 160 bytes
    // give 160, 500 and no list. An empty track writes 0, 0.
    bool uniform = true;
    for (uint32_t s : m_lst_stsz) uniform = uniform && s == m_lst_stsz.front();
    PutU32(uniform && !m_lst_stsz.empty() ? m_lst_stsz.front() : 0);
    PutU32((uint32_t)m_lst_stsz.size());
    if (!uniform)
        for (uint32_t s : m_lst_stsz) PutU32(s);
    EndBox(stsz);

    size_t stco = BeginBox("stco");
    PutU32(0);
    PutU32((uint32_t)m_stco.size());
    for (uint32_t o : m_stco) PutU32(o);
    EndBox(stco);

    // Leaving the box out declares every sample a sync sample, which suits MJPEG and audio.
    // Entries are sample numbers counted from 1.
    if (IsVideoTrak() && Codec() != MP4_CODEC_MJPEG) {
        size_t stss = BeginBox("stss");
        PutU32(0);
        PutU32((uint32_t)m_stss.size());
        for (uint32_t s : m_stss) PutU32(s);
        EndBox(stss);
    }
    EndBox(stbl);
}

void CMP4Trak::BuildSampleEntry() {
    switch (Codec()) {
        case MP4_CODEC_H264: BuildVisualEntry("avc1", "appl", "H.264"); break;
        case MP4_CODEC_H265: BuildVisualEntry("hvc1", "appl", "H.265"); break;
        case MP4_CODEC_MPEG4: BuildVisualEntry("mp4v", nullptr, nullptr); break;
        case MP4_CODEC_MJPEG: BuildVisualEntry("mjpa", nullptr, nullptr); break;
        default: BuildAudioEntry(); break;
    }
}

void CMP4Trak::BuildVisualEntry(const char *type, const char *vendor, const char *compressor) {
    size_t entry = BeginBox(type);
    PutZeros(1);
    PutU16(0);
    // Index of the data reference, counted from 1: the one "url " entry written in BuildMdia().
    PutU16(1);
    PutU16(0);
    PutU16(0);
    if (vendor)
        PutFourCC(vendor);
    else
        PutZeros(1);
    PutZeros(2);
    PutU16((uint16_t)m_width);
    PutU16((uint16_t)m_height);
    // 72 dpi in 16.16 format, horizontal and then vertical.
    PutU32(0x00480000);
    PutU32(0x00480000);
    PutU32(0);
    PutU16(1);
    // A fixed 32-byte field with the length in its first byte: "H.264" gives 5, the five
    // characters and zeros. A compressor name can therefore have at most 31 characters.
    uint8_t name[32] = {0};
    if (compressor) {
        name[0] = (uint8_t)strlen(compressor);
        memcpy(name + 1, compressor, name[0]);
    }
    PutBytes(name, sizeof name);
    PutU16(24);
    // 0xFFFF is -1, meaning no colour table follows.
    PutU16(0xFFFF);
    switch (Codec()) {
        case MP4_CODEC_H264: BuildAvcC(); break;
        case MP4_CODEC_H265: BuildHvcC(); break;
        case MP4_CODEC_MPEG4: BuildEsds(); break;
        default: {
            static const uint8_t kMjpaTail[26] = {0x00, 0x00, 0x00, 0x0A, 0x66, 0x69, 0x65, 0x6C, 0x02,
                                                   0x01, 0x00, 0x00, 0x00, 0x0C, 0x67, 0x61, 0x6D, 0x61,
                                                   0x00, 0x01, 0xCC, 0xCC, 0x00, 0x00, 0x00, 0x00};
            PutBytes(kMjpaTail, sizeof kMjpaTail);
        }
    }
    EndBox(entry);
}

void CMP4Trak::BuildAvcC() {
    std::vector<std::vector<uint8_t>> sets = decode_sets(m_fmtp_spropparametersets);
    // The text lists SPS, then PPS. Resizing gives a missing set as an empty one and drops any
    // beyond the second.
    sets.resize(2);
    const std::vector<uint8_t> &sps = sets[0], &pps = sets[1];
    size_t avcc = BeginBox("avcC");
    PutU8(1);
    // Profile, compatibility flags and level repeat the three SPS bytes behind the NAL header
    // byte.
    PutU8(sps.size() > 1 ? sps[1] : 0);
    PutU8(sps.size() > 2 ? sps[2] : 0);
    PutU8(sps.size() > 3 ? sps[3] : 0);
    // Six reserved one bits, then 3 for "length size minus one": this must match the 4-byte
    // prefixes WriteVideoSample() puts before NAL units.
    PutU8(0xFF);
    // Three reserved one bits above a 5-bit SPS count, so 0xE1 with an SPS and 0xE0 without.
    PutU8((uint8_t)(0xE0 + (sps.empty() ? 0 : 1)));
    if (!sps.empty()) {
        PutU16((uint16_t)sps.size());
        PutBytes(sps.data(), sps.size());
    }
    PutU8(pps.empty() ? 0 : 1);
    if (!pps.empty()) {
        PutU16((uint16_t)pps.size());
        PutBytes(pps.data(), pps.size());
    }
    EndBox(avcc);
}

void CMP4Trak::BuildHvcC() {
    std::vector<std::vector<uint8_t>> sets = decode_sets(m_fmtp_spropparametersets);
    // The text order is VPS, SPS, PPS, and the loop below derives the NAL types from it. Missing
    // sets become empty ones.
    sets.resize(3);
    MP4_CHECK(!sets[0].empty() && !sets[1].empty() && !sets[2].empty());
    HevcSpsSummary sps;
    // The result is not needed: the record is written with whatever was parsed, and defaults fill
    // the rest.
    summarise_hevc_sps(sets[1], &sps);
    size_t hvcc = BeginBox("hvcC");
    PutU8(1);
    PutBytes(sps.ptl, sizeof sps.ptl);
    PutU16(0xF000);
    PutU8(0xFC);
    // The fields are narrower than a byte and their reserved upper bits must be ones: 4:2:0 gives
    // 0xFD, and a 10-bit depth gives 0xFA.
    PutU8((uint8_t)(0xFC | sps.chroma));
    PutU8((uint8_t)(0xF8 | sps.depthLuma));
    PutU8((uint8_t)(0xF8 | sps.depthChroma));
    PutU16(0);
    // Again 4-byte NAL lengths (3 plus 1); the next byte is the number of arrays.
    PutU8(0x03);
    PutU8(0x03);
    for (int i = 0; i < 3; i++) {
        // The top bit marks the array as complete and the low six bits are the NAL type: 0xA0,
        // 0xA1 and 0xA2 stand for 32 (VPS), 33 (SPS) and 34 (PPS).
        PutU8((uint8_t)(0xA0 + i));
        PutU16(1);
        PutU16((uint16_t)sets[i].size());
        PutBytes(sets[i].data(), sets[i].size());
    }
    EndBox(hvcc);
}

void CMP4Trak::BuildEsds() {
    uint8_t config[32];
    // The template is shared and constant, so the size is patched into a copy.
    memcpy(config, kMpeg4Config, sizeof config);
    CBitStream bits;
    bits.Attach(config, sizeof config * 8, 0);
    // Width fills bits 213 to 225 and height starts at 227; bit 226 between them is a marker bit
    // and keeps its template value. The masks hold both to their 13 bits.
    bits.PutBits(213, m_width & 0x1FFF, 13);
    bits.PutBits(227, m_height & 0x1FFF, 13);
    size_t esds = BeginBox("esds");
    PutU32(0);
    auto descriptor = [this](uint8_t tag, uint8_t size) {
        PutU8(tag);
        // The length is spread over four bytes of 7 bits each, the first three only flagging
        // continuation, so size must stay below 128.
        PutU8(0x80), PutU8(0x80), PutU8(0x80), PutU8(size);
    };
    // Sizes are counted by hand and include the nested descriptors with their 5-byte headers: 3 +
    // (5 + 50) + (5 + 1) = 64. Any change inside must be carried up to here.
    descriptor(0x03, 64);
    PutU16(0);
    PutU8(0);
    // 13 bytes of own fields plus 5 + 32 for the configuration make 50.
    descriptor(0x04, 50);
    PutU8(0x20);
    PutU8(0x11);
    PutU8(0x00), PutU16(0xFFFF);
    PutU32(0x000FFFFF);
    PutU32(0x000FFFFF);
    descriptor(0x05, 32);
    PutBytes(config, sizeof config);
    descriptor(0x06, 1);
    PutU8(2);
    EndBox(esds);
}

void CMP4Trak::BuildAudioEntry() {
    eMp4Codec codec = Codec();
    if (codec == MP4_CODEC_AMR) {
        size_t samr = BeginBox("samr");
        uint8_t reserved[6] = {0};
        PutBytes(reserved, sizeof reserved);
        PutU16(1);
        PutZeros(2);
        PutU16(2);
        PutU16(16);
        PutU32(0);
        PutU16(8000);
        PutU16(0);
        size_t damr = BeginBox("damr");
        PutFourCC("VEX ");
        PutU8(1);
        PutU16(0x0080);
        PutU8(0);
        // Frames per sample: WriteAmrPayload() splits a payload, so each stored sample is one
        // frame.
        PutU8(1);
        EndBox(damr);
        EndBox(samr);
        return;
    }
    size_t entry = BeginBox(codec == MP4_CODEC_ULAW ? "ulaw" : "alaw");
    // These two words are six reserved bytes and the data reference index 1.
    PutU32(0);
    PutU32(1);
    PutZeros(2);
    PutU16(1);
    PutU16(16);
    PutU32(0xFFFE0000);
    MP4_CHECK(m_timescale == 8000);
    // The rate is 16.16 fixed point, so 8000 becomes 0x1F400000; a rate of 65536 or more would not
    // fit.
    PutU32(m_timescale << 16);
    EndBox(entry);
}
