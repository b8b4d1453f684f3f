// The file a writer and its tracks share, and the primitive writers every box uses.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <vector>

// The open file of one writer. The writer keeps the end position itself (every write
// appends there), so sample offsets need no position query; after the first failed
// write, seek or flush nothing more is written and the file cannot be finished.
struct tMp4Output {
    FILE *file = nullptr;
    uint64_t pos = 0;
    bool failed = false;
    std::vector<uint8_t> box;  // boxes being built, written to the file in one go
};

class CMP4Base {
public:
    CMP4Base() = default;
    CMP4Base(const CMP4Base &) = delete;
    CMP4Base &operator=(const CMP4Base &) = delete;
    virtual ~CMP4Base() = default;

protected:
    // Builders: append to the box being built and give the bytes added.
    int PutU8(uint8_t v);
    int PutU16(uint16_t v);
    int PutU32(uint32_t v);
    int PutFourCC(const char *code);
    int PutZeros(int words);  // words x 4 zero bytes
    int PutBytes(const void *data, size_t length);
    // The characters without terminator; withLength: one length byte first (a longer
    // text than 255 characters is reported and its length byte keeps the low 8 bits).
    int PutString(const char *text, bool withLength);
    // A box: Begin writes the placeholder size and the type, End fills in the size.
    size_t BeginBox(const char *type);
    void EndBox(size_t start);

    // File writes: false once anything failed.
    bool WriteBoxes();  // the built boxes, then forget them
    bool WriteData(const void *data, size_t length);
    // Overwrites bytes at a file offset, then goes back to the end of the file.
    bool PatchBytes(uint64_t offset, const void *data, size_t length);
    bool PatchSize(uint64_t offset, uint32_t value);
    bool Flush();

    tMp4Output *m_out = nullptr;
};
