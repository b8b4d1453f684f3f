// MP4 files come from disks that may have lost power or been tampered with: the reader
// opens and reads any file, and the repair scans and rebuilds any file, without reading
// outside its boxes; the MPEG-4 configuration reader takes any header. Input: the file's
// bytes (also read as a configuration header).
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bit_stream.h"
#include "mp4_read.h"
#include "mp4_repair.h"

namespace {

// The file every input is written to, removed when the fuzzer exits.
struct Scratch {
    std::string path = "/tmp/mp4_file_fuzz." + std::to_string(getpid()) + ".mp4";
    ~Scratch() { remove(path.c_str()); }
};

void read_everything(const std::string &path) {
    CMP4Read r;
    if (r.Open(path.c_str()) != 0) return;
    tMp4VideoInfo vi;
    tMp4AudioInfo ai;
    r.GetVideoInfo(&vi);
    r.GetAudioInfo(&ai);
    std::vector<uint8_t> buf(1 << 16);
    uint32_t size, duration;
    for (int i = 0; i < 64 && r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration) == 0 && size; i++) {
    }
    for (int i = 0; i < 64 && r.ReadAudioFrame(buf.data(), (uint32_t)buf.size(), &size, &duration) == 0 && size; i++) {
    }
    for (int kind = 0; kind < 3; kind++) r.GetParameterSet(kind, buf.data(), (uint32_t)buf.size(), &size);
    r.SeekToTime(3600);
    r.NextKeyFrame();
    r.PrevKeyFrame();
    r.SeekToSample(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> header(data, data + size);
    CMpeg4BitStream bits;
    bits.Attach(header.data(), (uint32_t)(size * 8), 0);
    bits.ParseVisualObjectSequence();
    static const Scratch scratch;
    const std::string &path = scratch.path;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    read_everything(path);
    CMP4Repair repair;
    if (repair.Open(path.c_str()) == 0 && repair.Repair() == 0) {
        repair.Close();
        read_everything(path);
    }
    return 0;
}
