/*
 * Turns live audio and video frames into an MP4 file whose index is written last. The calls run in
 * order: open, add the tracks, write frames, close. The first frame with data sends out the
 * header, and the repairable layout records the tracks there, so they must be added before it.
 * Closing and repairing share one finishing step, which appends the index and then patches the
 * size and marker near the front.
 */
#include "mp4_write.h"

#include <unistd.h>

#include "mp4_common.h"

CMP4Write::CMP4Write() { m_out = &m_output; }

CMP4Write::~CMP4Write() {
    // In repair mode the file is left open for the caller that attached it.
    if (m_output.file && !IsRepairMode()) fclose(m_output.file);
    m_output.file = nullptr;
    Reset();
    for (CMP4Trak *t : m_traks) delete t;
}

int CMP4Write::Open(const char *path, uint32_t flags) {
    if (!MP4_CHECK(!m_output.file)) return -1;
    if (!path || !*path) return -1;
    FILE *f = fopen(path, "wb");
    if (!f) return -1;
    m_output.file = f;
    m_output.pos = 0;
    m_output.failed = false;
    m_openFlags = (flags & MP4_OPEN_FLUSH) ? flags | MP4_OPEN_REPAIRABLE : flags;
    return 0;
}

CMP4Trak *CMP4Write::VideoTrak() const {
    for (CMP4Trak *t : m_traks)
        if (t->IsVideoTrak()) return t;
    return nullptr;
}

CMP4Trak *CMP4Write::AudioTrak() const {
    for (CMP4Trak *t : m_traks)
        if (t->IsAudioTrak()) return t;
    return nullptr;
}

int CMP4Write::AddVideoTrak(int payloadType, int width, int height, const char *text) {
    if (VideoTrak()) {
        MP4_REPORT("FALSE");
        return -1;
    }
    MP4_CHECK(m_output.file);
    if (payloadType > 96) payloadType = 96;
    MP4_CHECK(payloadType != 0);
    CMP4Trak *t = new CMP4Trak(this, &m_output);
    t->InitVideo((uint32_t)payloadType, (uint32_t)width, (uint32_t)height, text);
    m_traks.push_back(t);
    return 0;
}

int CMP4Write::AddAudioTrak(int payloadType) {
    if (AudioTrak()) {
        MP4_REPORT("FALSE");
        return -1;
    }
    MP4_CHECK(m_output.file);
    CMP4Trak *t = new CMP4Trak(this, &m_output);
    t->InitAudio((uint32_t)payloadType);
    m_traks.push_back(t);
    if (payloadType == 0) m_modeBits |= kModeQuickTime;
    return 0;
}

bool CMP4Write::WriteHeader() {
    size_t ftyp = BeginBox("ftyp");
    if (m_modeBits & kModeQuickTime) {
        PutFourCC("mp42");
        PutU32(0);
        PutFourCC("mp42");
        PutFourCC("isom");
        PutFourCC("qt  ");
    } else {
        PutFourCC("3gp5");
        PutU32(0);
        PutFourCC("3gp5");
        PutFourCC("isom");
    }
    EndBox(ftyp);
    if (IsRepairable()) {
        // Boxes still waiting in the buffer are not counted in pos, so their size is added: after
        // the 24-byte 3gp5 ftyp at pos 0 the marker starts at 24.
        m_markerPos = m_output.pos + m_output.box.size();
        size_t marker = BeginBox("VEXX");
        PutU32(0);
        PutU32((uint32_t)m_traks.size());
        for (CMP4Trak *t : m_traks) t->BuildMarkerRecord();
        EndBox(marker);
    }
    m_mdatPos = m_output.pos + m_output.box.size();
    // Left open without EndBox, since its size is unknown until Finish patches it at m_mdatPos.
    BeginBox("mdat");
    m_headerWritten = true;
    return WriteBoxes() && Flush();
}

// The gate every frame passes: the header goes out with the first frame, and nothing
// enters the file before the first accepted video frame. Result 1 when the frame is to
// be written by *trak, 0 when it is dropped, -1 on failure.
int CMP4Write::Start(int isVideo, const uint8_t *data, uint32_t length, CMP4Trak **trak) {
    if (!m_output.file) return -1;
    if (!length) return 0;  // an empty frame holds nothing to store
    if (!data) return -1;
    // The header goes out even if this first frame is dropped further down.
    if (!m_headerWritten && !WriteHeader()) return -1;
    CMP4Trak *video = VideoTrak();
    if (isVideo) {
        if (!video) {
            MP4_REPORT("pt");
            return 0;
        }
        // MPEG-4 video must begin with a key frame; other codecs start with whatever frame comes
        // first.
        if (!m_started && video->Codec() == MP4_CODEC_MPEG4 && !video->IsKeyFrame(data, length)) return 0;
        m_started = true;
        *trak = video;
        return 1;
    }
    // With a video track, audio is dropped until video has started; without one, audio starts the
    // file itself.
    if (!m_started && video) return 0;
    m_started = true;
    *trak = AudioTrak();
    return *trak ? 1 : 0;
}

int CMP4Write::AfterWrite(int result) {
    // The flush happens even after a failed write, and its own failure replaces the result.
    if ((m_openFlags & MP4_OPEN_FLUSH) && !Flush()) return -1;
    return result;
}

int CMP4Write::WriteAudioFrame(const uint8_t *data, uint32_t length, uint32_t time, int continuous) {
    CMP4Trak *t = nullptr;
    int gate = Start(0, data, length, &t);
    if (gate <= 0) return gate;
    int r;
    if (t->IsG711())
        r = continuous ? t->WriteG711Continuous(data, length, time) : t->WriteG711Frame(data, length, time);
    else
        r = continuous ? t->WriteAmrPayload(data, length) : t->WriteAmrFrame(data, length, time);
    return AfterWrite(r);
}

int CMP4Write::WriteFrame(int isVideo, const uint8_t *data, uint32_t length, uint32_t time) {
    if (!isVideo) return WriteAudioFrame(data, length, time, 0);
    CMP4Trak *t = nullptr;
    int gate = Start(1, data, length, &t);
    if (gate <= 0) return gate;
    return AfterWrite(t->WriteVideoSample(data, length, time));
}

int CMP4Write::WriteFrameContinuous(int isVideo, const uint8_t *data, uint32_t length, uint32_t time) {
    if (!isVideo) return WriteAudioFrame(data, length, time, 1);
    return WriteFrame(1, data, length, time);
}

void CMP4Write::BuildMoov() {
    uint32_t now = libmp4_box_time();
    const CMP4Trak *timing = nullptr;
    CMP4Trak *video = VideoTrak(), *audio = AudioTrak();
    if (video && video->GetSampleCount())
        timing = video;
    else if (audio && audio->GetSampleCount())
        timing = audio;
    // Converts from the track's time scale to the 600 units per second of mvhd: 450000 at 90000 is
    // divided by 150 and gives 3000, five seconds. Without any samples it is one second.
    uint32_t duration = timing ? (uint32_t)(timing->MediaDuration() / (timing->TimeScale() / 600.0)) : 600;
    size_t moov = BeginBox("moov");
    size_t mvhd = BeginBox("mvhd");
    PutU32(0);
    PutU32(now);
    PutU32(now);
    PutU32(600);
    PutU32(duration);
    PutU32(0x00010000);
    PutU32(0x01000000);
    PutZeros(2);
    static const uint32_t kMatrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : kMatrix) PutU32(v);
    PutZeros(6);
    PutU32(2009);
    EndBox(mvhd);
    for (CMP4Trak *t : m_traks)
        if (t->GetSampleCount()) t->BuildTrak(m_modeBits & kModeQuickTime, now);
    EndBox(moov);
}

bool CMP4Write::Finish(const char *marker) {
    // Taken before the index is written, because that moves pos on. An mdat at 24 with data ending
    // at 1024 gets size 1000.
    uint64_t dataEnd = m_output.pos;
    // Must come before BuildMoov, which reads the tracks' durations.
    for (CMP4Trak *t : m_traks) t->AddLastSampleDuration();
    BuildMoov();
    // The index must be on the disk before the mdat size and the marker say the file is
    // complete; until then a repair can still rebuild it.
    if (!WriteBoxes() || !Flush() || fsync(fileno(m_output.file)) != 0) return false;
    if (!PatchSize(m_mdatPos, (uint32_t)(dataEnd - m_mdatPos))) return false;
    // A marker position of 0 means there is no marker box; + 4 skips the box size and lands on its
    // type.
    if (marker && m_markerPos && !PatchBytes(m_markerPos + 4, marker, 4)) return false;
    return Flush();
}

// Clears the state of one file but keeps the tracks and open flags. The file pointer is dropped
// without closing, so callers deal with the file first. m_output is overwritten in place, which
// keeps the tracks' pointers to it valid.
void CMP4Write::Reset() {
    m_headerWritten = false;
    m_mdatPos = m_markerPos = 0;
    m_lastTrak = nullptr;
    m_started = false;
    m_modeBits = 0;
    m_output = tMp4Output();
}

int CMP4Write::Close() {
    if (IsRepairMode()) MP4_REPORT("!IsRepairMode()");
    int result = 0;
    if (m_output.file) {
        // Without a frame no header was written, so there is nothing to index and the file stays
        // empty.
        if (m_headerWritten && !Finish(IsRepairable() ? "VEXK" : nullptr)) result = -1;
        if (fclose(m_output.file) != 0) result = -1;
        m_output.file = nullptr;
        Reset();
    }
    VS_LOG_DBG("int CMP4Write::Close()\n");
    Empty();
    return result;
}

void CMP4Write::Empty() {
    for (CMP4Trak *t : m_traks) delete t;
    m_traks.clear();
    VS_LOG_DBG("void CMP4Write::Empty()\n");
}

int CMP4Write::AttachForRepair(FILE *file, uint64_t endPosition) {
    if (m_output.file) return -1;
    m_output.file = file;
    m_output.pos = endPosition;
    m_output.failed = false;
    m_modeBits |= kModeRepair;
    m_openFlags = MP4_OPEN_REPAIRABLE;
    return 0;
}

void CMP4Write::DetachFile() {
    m_output.file = nullptr;
    m_modeBits = 0;
}

int CMP4Write::FinishRepair(uint32_t markerPos, uint32_t mdatPos, uint32_t dataEnd) {
    if (!IsRepairMode() || !m_output.file) {
        MP4_REPORT("FALSE");
        return -1;
    }
    // Without an mdat position nothing can be indexed; the file is left as it is and this counts
    // as success.
    if (!mdatPos) return 0;
    // Buffered bytes go out first, or they could land in the file after the cut. ftruncate does
    // not move the file position, so the seek takes it to the new end, where the index goes.
    if (fflush(m_output.file) != 0 || ftruncate(fileno(m_output.file), dataEnd) != 0 ||
        fseeko(m_output.file, dataEnd, SEEK_SET) != 0)
        return -1;
    m_output.pos = dataEnd;
    m_mdatPos = mdatPos;
    m_markerPos = markerPos;
    return Finish("VEXR") ? 0 : -1;
}
