// The MP4 writer: one video track and at most one audio track of a live stream into a
// file that any player opens. Layout: ftyp, the marker box (repairable layout), mdat
// growing with every frame, and the moov index written at Close. In the repairable
// layout every sample carries an 8-byte header, so an unfinished file can be given
// its index later (CMP4Repair).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "mp4_base.h"
#include "mp4_trak.h"

// Open flags.
enum : uint32_t {
    MP4_OPEN_REPAIRABLE = 1,  // marker box, sample headers, one chunk per sample
    MP4_OPEN_FLUSH = 2,       // flush after every frame (implies MP4_OPEN_REPAIRABLE)
};

class CMP4Write : public CMP4Base {
public:
    CMP4Write();
    ~CMP4Write() override;

    // 0, or -1 when a file is open, the path is empty or the file cannot be created.
    int Open(const char *path, uint32_t flags);
    // Payload type above 96 is taken as 96; width and height 0 mean 720 x 576; text as
    // in CMP4Trak::InitVideo. -1 for a second track of a kind.
    int AddVideoTrak(int payloadType, int width, int height, const char *parameterSetText);
    int AddAudioTrak(int payloadType);

    // One frame: video at the caller's time; audio with times continued from the data.
    int WriteFrameContinuous(int isVideo, const uint8_t *data, uint32_t length, uint32_t time);
    // One frame at the caller's time (G.711 with silence over gaps).
    int WriteFrame(int isVideo, const uint8_t *data, uint32_t length, uint32_t time);
    int WriteAudioFrame(const uint8_t *data, uint32_t length, uint32_t time, int continuous);

    // Writes the index and closes the file. -1 when anything of the file could not be
    // written: the marker then still says "unfinished" and the repair can rebuild it.
    int Close();
    void Empty();
    bool IsRepairMode() const { return m_modeBits & kModeRepair; }

    // Repair hooks: work on an already open file without creating it.
    int AttachForRepair(FILE *file, uint64_t endPosition);
    void DetachFile();
    // Cuts the file at dataEnd, writes the index there, sets the mdat size and marks the
    // marker box repaired. -1 unless attached, or when a write failed.
    int FinishRepair(uint32_t markerPos, uint32_t mdatPos, uint32_t dataEnd);
    CMP4Trak *VideoTrak() const;
    CMP4Trak *AudioTrak() const;

    // For the tracks.
    bool IsRepairable() const { return m_openFlags & MP4_OPEN_REPAIRABLE; }
    CMP4Trak *LastTrak() const { return m_lastTrak; }
    void SetLastTrak(CMP4Trak *trak) { m_lastTrak = trak; }

private:
    static constexpr uint32_t kModeQuickTime = 1, kModeRepair = 2;

    int Start(int isVideo, const uint8_t *data, uint32_t length, CMP4Trak **trak);
    int AfterWrite(int result);
    bool WriteHeader();
    // The last durations, the index, the mdat size and the marker type; false on any failure.
    bool Finish(const char *marker);
    void BuildMoov();
    void Reset();

    tMp4Output m_output;
    bool m_headerWritten = false;
    uint64_t m_mdatPos = 0;
    uint64_t m_markerPos = 0;
    std::vector<CMP4Trak *> m_traks;
    CMP4Trak *m_lastTrak = nullptr;
    bool m_started = false;
    uint32_t m_modeBits = 0;
    uint32_t m_openFlags = 0;
};
