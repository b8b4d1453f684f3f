// Gives a recording that was cut off before its index was written (marker "VEXX",
// mdat size 0, no moov) a new index built from the 8-byte sample headers, and marks it
// "VEXR". Every sample that lies whole in the file is kept.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

// Marker states.
enum eMp4RepairState {
    MP4_REPAIR_NOT_OPEN = -1,
    MP4_REPAIR_UNUSABLE = 0,  // no marker box, no mdat, or boxes past the end
    MP4_REPAIR_CLEAN = 1,     // "VEXK": closed cleanly
    MP4_REPAIR_UNFINISHED = 2,  // "VEXX": needs a repair
    MP4_REPAIR_REPAIRED = 3,  // "VEXR"
};

class CMP4Repair {
public:
    CMP4Repair() = default;
    CMP4Repair(const CMP4Repair &) = delete;
    CMP4Repair &operator=(const CMP4Repair &) = delete;
    ~CMP4Repair() { Close(); }

    // Opens the file for reading and writing and scans its top-level boxes. 0 whatever
    // was found; -1 when a file is open or it cannot be opened.
    int Open(const char *path);
    int GetState() const { return m_state; }
    // Rebuilds the index of an unfinished file; -1 in any other state or on a write failure.
    int Repair();
    void Close();

private:
    bool ReadAt(uint64_t pos, void *out, size_t n);

    std::string m_path;
    FILE *m_file = nullptr;
    int m_state = MP4_REPAIR_NOT_OPEN;
    uint32_t m_pos_marker = 0;
    uint32_t m_pos_mdat = 0;
    uint32_t m_pos_moov = 0;
    uint32_t m_fileSize = 0;
    uint32_t m_markerSize = 0;
};
