// The file interface the MP4 reader works on, and its implementation over a stdio file.
#pragma once

#include <stdint.h>
#include <stdio.h>

class IReadFile {
public:
    virtual ~IReadFile() = default;
    virtual int Seek(int64_t offset, int origin) = 0;  // 0 or -1
    virtual uint32_t GetSize() = 0;                     // 0 when unknown
    virtual int64_t Tell() = 0;
    virtual size_t Read(void *buffer, size_t elementSize, size_t count) = 0;  // elements read
    virtual bool IsOpen() const = 0;
};

class CReadFile : public IReadFile {
public:
    // A new file opened with mode, or null.
    static CReadFile *Create(const char *path, const char *mode);
    ~CReadFile() override;
    int Seek(int64_t offset, int origin) override;
    uint32_t GetSize() override;
    uint64_t GetSize64();
    int64_t Tell() override;
    size_t Read(void *buffer, size_t elementSize, size_t count) override;
    bool IsOpen() const override { return m_hFile != nullptr; }

private:
    explicit CReadFile(FILE *file) : m_hFile(file) {}
    FILE *m_hFile;
};
