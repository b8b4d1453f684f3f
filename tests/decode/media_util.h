// Test material made by ffmpeg: elementary H.264 / H.265 streams cut into access units
// the way a camera session delivers them, and ffmpeg's own per-picture MD5 list.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "event_limit.h"

namespace media_test {

struct AccessUnit {
    std::vector<uint8_t> bytes;
    bool key = false;
};

// A scratch folder removed at destruction.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Encodes `frames` pictures of testsrc2 with ffmpeg into out (raw Annex B); codec_args
// e.g. "-c:v libx264 -x264-params aud=1". Returns false when ffmpeg failed.
bool make_stream(const std::string &out, const std::string &codec_args, int frames, int w, int h, int fps = 30);
std::vector<uint8_t> read_file(const std::string &path);
bool write_bytes(const std::string &path, const std::vector<uint8_t> &bytes);
// Cuts an Annex B stream (made with access unit delimiters) at every delimiter.
std::vector<AccessUnit> split_access_units(const std::vector<uint8_t> &stream, bool hevc);
// ffmpeg's framemd5 of the stream's pictures, decoded as our decoder does
// (non-reference pictures skipped). Only the hash column.
std::vector<std::string> ffmpeg_picture_md5s(const std::string &path);
// ffmpeg's framemd5 of the first video stream of a file, decoded with input_opts.
std::vector<std::string> ffmpeg_md5s(const std::string &input_opts, const std::string &path);
// MD5 of a 4:2:0 8-bit picture's planes packed without padding (what framemd5 hashes).
std::string picture_md5(uint8_t *const *planes, const int *linesizes, int w, int h);
std::string run(const std::string &cmd);  // stdout of a shell command
// Polls a state of another thread until it holds (true) or ms passed (false).
using vs::test::wait_until;

}  // namespace media_test
