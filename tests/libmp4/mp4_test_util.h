// Test material for the MP4 library: ffmpeg-made H.264, H.265 and MJPEG streams cut
// into frames as a camera session delivers them, G.711 audio, and ffprobe's view of a file.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "media_util.h"

class CMP4Write;

namespace mp4_test {

enum class Video { H264, H265, MJPEG };

struct Source {
    Video codec = Video::H264;
    std::string path;                           // the elementary stream
    std::vector<media_test::AccessUnit> frames;  // Annex B access units or JPEG pictures
    std::string text;                           // "sprop-parameter-sets" (";HEVC" for H.265)
    std::vector<uint8_t> sps;                   // as found in the stream, without start code
};

// frames pictures of 320x240 at 25 fps; gop: pictures between key frames.
Source make_video(const media_test::TempDir &dir, Video codec, int frames, int gop = 10);
// G.711 of a 440 Hz tone (u-law or A-law).
std::vector<uint8_t> make_g711(const media_test::TempDir &dir, bool alaw, double seconds);

// Writes the source's frames at 25 fps and, when audio is not empty, 160-byte audio
// frames (20 ms) interleaved by time. Returns the first failing call's result or 0.
int write_av(CMP4Write &w, const Source &v, const std::vector<uint8_t> &audio, size_t frameCount = SIZE_MAX);

// Opens file, adds the source's video track (and a G.711 track of audioType: 0 u-law,
// 8 A-law, -1 none), writes the first frameCount pictures with their audio and closes:
// the first failing result, else 0.
int write_closed(const std::string &file, const Source &v, const std::vector<uint8_t> &audio, uint32_t flags,
                 int audioType = 0, size_t frameCount = SIZE_MAX);

// Each NAL unit of an access unit of 4-byte start codes: {start code offset, end}.
std::vector<std::pair<size_t, size_t>> nal_units(const std::vector<uint8_t> &au);

// ffprobe's value of one entry of the first stream of a kind ("v" or "a").
std::string probe(const std::string &path, const char *stream, const char *entry);
// What "ffmpeg -v error -i file -f null -" prints.
std::string decode_errors(const std::string &path);
// framemd5 hashes of the decoded video pictures of a file (or elementary stream).
std::vector<std::string> video_md5s(const std::string &path);
// Frames flagged as key in the file's video packets.
int key_packets(const std::string &path);

}  // namespace mp4_test
