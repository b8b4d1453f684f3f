/*
 * Wraps a stdio file for reading at 64-bit offsets; the file operations first check that the
 * handle is there and return a failure value when it is not.
 */
#include "read_file.h"

#include <sys/types.h>

#include "mp4_common.h"

CReadFile *CReadFile::Create(const char *path, const char *mode) {
    FILE *f = fopen(path, mode);
    return f ? new CReadFile(f) : nullptr;
}

CReadFile::~CReadFile() {
    if (m_hFile) fclose(m_hFile);
}

int CReadFile::Seek(int64_t offset, int origin) {
    if (!MP4_CHECK(m_hFile)) return -1;
    return fseeko(m_hFile, (off_t)offset, origin) == 0 ? 0 : -1;
}

// Finds the size by seeking to the end, then goes back to the old position so that the next read
// continues where it was. 0 stands for an empty file as well as a failure.
uint64_t CReadFile::GetSize64() {
    if (!MP4_CHECK(m_hFile)) return 0;
    off_t here = ftello(m_hFile);
    if (here < 0 || fseeko(m_hFile, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(m_hFile);
    fseeko(m_hFile, here, SEEK_SET);
    return end < 0 ? 0 : (uint64_t)end;
}

// Files of this format stay below 4 GiB; a larger one reads as unknown.
uint32_t CReadFile::GetSize() {
    uint64_t size = GetSize64();
    return size > UINT32_MAX ? 0 : (uint32_t)size;
}

int64_t CReadFile::Tell() {
    if (!MP4_CHECK(m_hFile)) return -1;
    return ftello(m_hFile);
}

size_t CReadFile::Read(void *buffer, size_t elementSize, size_t count) {
    if (!MP4_CHECK(m_hFile)) return 0;
    return fread(buffer, elementSize, count, m_hFile);
}
