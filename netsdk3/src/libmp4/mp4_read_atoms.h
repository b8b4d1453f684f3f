// The box tree of an MP4 file as the reader sees it. Every box reads only inside its
// own bounds: counts and lengths that do not fit into the box make the parse fail.
#pragma once

#include <stdint.h>

#include <vector>

#include "read_file.h"

class CMP4Read_atom {
public:
    CMP4Read_atom() = default;
    CMP4Read_atom(const CMP4Read_atom &) = delete;
    CMP4Read_atom &operator=(const CMP4Read_atom &) = delete;
    virtual ~CMP4Read_atom();
    // Reads the box from just after its header; 0, or -1 for a box that breaks its bounds.
    virtual int Parse();

    // The atom for a box type (a plain atom for types the reader does not read).
    static CMP4Read_atom *Create(const char *type);
    bool IsType(const char *type) const;
    // Path of dot-separated types, each optionally "[n]" (n-th child of that type).
    // Null when absent or when the path is malformed or longer than 1023 characters.
    CMP4Read_atom *Find(const char *path);

    uint32_t m_start = 0, m_end = 0, m_size = 0;
    char m_type[5] = {0};
    IReadFile *m_file = nullptr;
    std::vector<CMP4Read_atom *> m_children;
    bool m_container = false;
    uint32_t m_depth = 0;

protected:
    bool Skip(uint32_t n);
    bool ReadBytes(void *out, uint32_t n);
    bool ReadU8(uint8_t *v);
    bool ReadU16(uint16_t *v);
    bool ReadU32(uint32_t *v);
    // A table count that must fit into what is left of the box at entrySize bytes each.
    bool ReadCount(uint32_t *count, uint32_t entrySize);
    bool ReadUnit(std::vector<uint8_t> *unit);  // 16-bit length, then the bytes
    bool ReadU32Table(std::vector<uint32_t> *table);  // version and flags, count, entries
    int ParseChildren();
    uint32_t m_cur = 0;  // next byte to read
};

struct CMP4Read_atom_tkhd : CMP4Read_atom {
    int Parse() override;
    uint32_t m_duration = 0, m_width = 0, m_height = 0;
};
struct CMP4Read_atom_mdhd : CMP4Read_atom {
    int Parse() override;
    uint32_t m_timescale = 0, m_duration = 0;
};
struct CMP4Read_atom_hdlr : CMP4Read_atom {
    int Parse() override;
    char m_handler[5] = {0};
};
// Sample descriptions and visual entries: a fixed part, then child boxes.
struct CMP4Read_atom_skip : CMP4Read_atom {
    explicit CMP4Read_atom_skip(uint32_t fixed) : m_fixed(fixed) {}
    int Parse() override;
    uint32_t m_fixed;
};
struct CMP4Read_atom_mp4v : CMP4Read_atom {
    int Parse() override;
    uint16_t m_width = 0, m_height = 0;
};
// Parameter sets of avcC (0 SPS, 1 PPS) and hvcC (0 VPS, 1 SPS, 2 PPS).
struct CMP4Read_atom_sets : CMP4Read_atom {
    std::vector<uint8_t> m_sets[3];
};
struct CMP4Read_atom_avcC : CMP4Read_atom_sets {
    int Parse() override;
};
struct CMP4Read_atom_hvcC : CMP4Read_atom_sets {
    int Parse() override;
};
struct CMP4Read_atom_stts : CMP4Read_atom {
    int Parse() override;
    struct Run { uint32_t count, delta; };
    std::vector<Run> m_stts;
};
struct CMP4Read_atom_stsc : CMP4Read_atom {
    int Parse() override;
    struct Entry { uint32_t firstChunk, samples, description; };
    std::vector<Entry> m_stsc;
};
struct CMP4Read_atom_stsz : CMP4Read_atom {
    int Parse() override;
    uint32_t m_size = 0, m_count = 0;
    std::vector<uint32_t> m_sizes;  // only when m_size is 0
};
struct CMP4Read_atom_stco : CMP4Read_atom {
    int Parse() override;
    std::vector<uint32_t> m_offsets;
};
struct CMP4Read_atom_stss : CMP4Read_atom {
    int Parse() override;
    std::vector<uint32_t> m_numbers;  // sorted, so key frames are found by binary search
};

// A track: its tables looked up once its children are read, and its read position.
class CMP4Read_atom_trak : public CMP4Read_atom {
public:
    int Parse() override;

    // Every sample must have a place in the file, a time and a chunk: a count beyond
    // what the other tables and the file can hold is a crafted or broken index.
    bool SampleCountFits(uint64_t fileSize) const;

    uint32_t SampleCount() const { return m_stsz->m_count; }
    uint32_t SampleSize(uint32_t s) const { return m_stsz->m_size ? m_stsz->m_size : m_stsz->m_sizes[s]; }
    // File offset of sample s, or -1 when the tables do not place it.
    int64_t SampleOffset(uint32_t s) const;
    // Duration of sample s (0 when no run holds it) and its start time.
    uint32_t SampleDuration(uint32_t s) const;
    uint64_t SampleTime(uint32_t s) const;
    bool IsSyncSample(uint32_t s) const;
    // The first sync sample at or after s / the last at or before s; false when none.
    bool NextSyncSample(uint32_t s, uint32_t *found) const;
    bool PrevSyncSample(uint32_t s, uint32_t *found) const;
    // Moves the read position to the sample that holds time t (nearest sample start).
    int SeekToTime(uint64_t t);

    bool m_bInit = false;
    bool m_video = false, m_amr = false, m_mjpeg = false;
    CMP4Read_atom_stts *m_stts = nullptr;
    CMP4Read_atom_stsc *m_stsc = nullptr;
    CMP4Read_atom_stsz *m_stsz = nullptr;
    CMP4Read_atom_stco *m_stco = nullptr;
    CMP4Read_atom_stss *m_stss = nullptr;
    uint32_t m_sample = 0;
    uint64_t m_time = 0;
};
