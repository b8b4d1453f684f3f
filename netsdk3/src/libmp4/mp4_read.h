// The MP4 reader: opens a finished file of this library's layout (one video track, at
// most one audio track, 32-bit offsets) and hands out its frames, parameter sets and
// timing. It is no general demultiplexer; anything else fails the open cleanly.
#pragma once

#include <stdint.h>

#include "mp4_read_atoms.h"
#include "read_file.h"

// Video codecs the reader names.
enum eMp4ReadCodec { MP4_READ_NONE = 0, MP4_READ_MPEG4 = 1, MP4_READ_H264 = 2, MP4_READ_MJPEG = 3, MP4_READ_H265 = 4 };

struct tMp4VideoInfo {
    int present;
    int payloadType;  // always 96
    uint32_t width, height;
    double frameRate;
    uint32_t timeScale, duration, sampleCount;
};

struct tMp4AudioInfo {
    int present;
    int payloadType;  // 0 u-law, 8 A-law, 97 other
    uint32_t duration, sampleCount;
};

class CMP4Read {
public:
    CMP4Read() = default;
    CMP4Read(const CMP4Read &) = delete;
    CMP4Read &operator=(const CMP4Read &) = delete;
    ~CMP4Read() { Close(); }

    int Open(const char *path);
    // Takes an open caller's file (owned from then on); -1 when a file is held.
    int Open(IReadFile *file);
    void Close();

    int GetVideoInfo(tMp4VideoInfo *out) const;
    int GetAudioInfo(tMp4AudioInfo *out) const;
    int GetVideoCodec() const { return m_codec; }
    uint32_t GetFileSize() const { return m_fileSize; }
    int GetTrackCount();
    // kind 0 video, 1 audio: current sample index - 1 and the sample count.
    int GetPosition(int kind, int *index, int *count) const;

    // The next sample into buffer: 0 with *size 0 at the end of the track; the needed
    // size (nothing read) when buffer is too small; -1 on a missing track or a bad read.
    int ReadVideoFrame(uint8_t *buffer, uint32_t bufferSize, uint32_t *size, uint32_t *duration);
    int ReadAudioFrame(uint8_t *buffer, uint32_t bufferSize, uint32_t *size, uint32_t *duration);

    int SeekToTime(uint32_t videoTime);
    int SeekToSample(uint32_t index);
    int NextKeyFrame();
    int PrevKeyFrame();

    // kind 0 SPS, 1 PPS, 2 VPS (H.265).
    int GetParameterSet(int kind, uint8_t *buffer, uint32_t bufferSize, uint32_t *size);
    CMP4Read_atom *FindAtom(CMP4Read_atom *from, const char *path) const;
    void DumpAtoms() const;

private:
    int Parse();
    int ReadSample(CMP4Read_atom_trak *trak, uint8_t *buffer, uint32_t bufferSize, uint32_t *size,
                   uint32_t *duration, const char *name);

    IReadFile *m_iFile = nullptr;
    uint32_t m_fileSize = 0;
    CMP4Read_atom *m_pRootAtom = nullptr;
    tMp4VideoInfo m_video = {};
    int m_codec = MP4_READ_NONE;
    tMp4AudioInfo m_audio = {};
    CMP4Read_atom_trak *m_pVideoTrak = nullptr;
    CMP4Read_atom_trak *m_pAudioTrak = nullptr;
};
