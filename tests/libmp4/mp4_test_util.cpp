/*
 * Makes streams with ffmpeg, feeds them to the MP4 writer and reads the resulting files back
 * through ffmpeg and ffprobe. make_video encodes to a file, cuts the bytes into frames and, for
 * H.264 and H.265, builds from the first frame the parameter-set text that AddVideoTrak takes.
 * write_av sends those frames and the audio to a writer that is already open with its tracks
 * added, while write_closed does the whole sequence from Open to Close. The probing functions work
 * on a path alone and return what the tools print, so a file should be closed before it is judged
 * as finished.
 */
#include "mp4_test_util.h"

#include <sstream>

#include "common_tool.h"
#include "media_tools.h"
#include "mp4_write.h"

using media_test::AccessUnit;
using media_test::run;

namespace mp4_test {

namespace {

std::string b64(const std::vector<uint8_t> &v) {
    char *out = nullptr;
    int n = 0;
    if (!base64_encode(v.data(), (int)v.size(), &out, &n)) return "";
    // The length from the encoder is used, and the copy is made before the buffer is released.
    std::string s(out, (size_t)n);
    base64_free(out);
    return s;
}

// JPEG pictures of an MJPEG stream: each begins with FF D8 FF, which entropy-coded data
// cannot hold.
std::vector<AccessUnit> split_jpeg(const std::vector<uint8_t> &s) {
    std::vector<size_t> starts;
    // i + 3 <= size() keeps the look-ahead inside the data, also for streams shorter than 3 bytes,
    // where size() - 3 would wrap.
    for (size_t i = 0; i + 3 <= s.size(); i++)
        if (s[i] == 0xFF && s[i + 1] == 0xD8 && s[i + 2] == 0xFF) starts.push_back(i);
    std::vector<AccessUnit> pics(starts.size());
    for (size_t k = 0; k < starts.size(); k++) {
        // A picture runs to the next start and the last one to the end of the stream: starts 0 and
        // 5000 in 9000 bytes give 0-5000 and 5000-9000.
        size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        pics[k].bytes.assign(s.begin() + (long)starts[k], s.begin() + (long)end);
        pics[k].key = true;
    }
    return pics;
}

// The parameter sets (VPS, SPS, PPS) of the first access unit.
void find_sets(Source *src) {
    bool hevc = src->codec == Video::H265;
    const std::vector<uint8_t> &au = src->frames.at(0).bytes;
    std::vector<uint8_t> vps, sps, pps;
    for (auto [code, end] : nal_units(au)) {
        size_t start = code + 4;
        // H.265 keeps the type in bits 1 to 6 of the first header byte, H.264 in the low five
        // bits: 0x40 gives 32 (VPS), 0x67 gives 7 (SPS).
        int type = hevc ? (au[start] >> 1) & 0x3F : au[start] & 0x1F;
        std::vector<uint8_t> nal(au.begin() + (long)start, au.begin() + (long)end);
        // No type equals -1, so vps stays empty for H.264. If a set occurs more than once, the
        // last one is kept.
        if (type == (hevc ? 32 : -1)) vps = nal;
        if (type == (hevc ? 33 : 7)) sps = nal;
        if (type == (hevc ? 34 : 8)) pps = nal;
    }
    src->sps = sps;
    src->text = hevc ? b64(vps) + "," + b64(sps) + "," + b64(pps) + ";HEVC" : b64(sps) + "," + b64(pps);
}

}  // namespace

std::vector<std::pair<size_t, size_t>> nal_units(const std::vector<uint8_t> &au) {
    std::vector<std::pair<size_t, size_t>> units;
    // A start code is taken for granted at offset 0. With start codes at 0 and 10 in 20 bytes, the
    // inner loop stops at 10 and yields {0, 10}; the next search runs out of room at 17, and end
    // is moved to 20 so that the last bytes stay in {10, 20}.
    for (size_t i = 0; i + 4 < au.size();) {
        size_t end = i + 4;
        while (end + 4 <= au.size() && !(au[end] == 0 && au[end + 1] == 0 && au[end + 2] == 0 && au[end + 3] == 1)) end++;
        if (end + 4 > au.size()) end = au.size();
        units.push_back({i, end});
        i = end;
    }
    return units;
}

int write_closed(const std::string &file, const Source &v, const std::vector<uint8_t> &audio, uint32_t flags,
                 int audioType, size_t frameCount) {
    CMP4Write w;
    int r = w.Open(file.c_str(), flags);
    if (r == 0) r = w.AddVideoTrak(v.codec == Video::MJPEG ? 26 : 96, 320, 240, v.text.c_str());
    if (r == 0 && audioType >= 0) r = w.AddAudioTrak(audioType);
    if (r == 0) r = write_av(w, v, audio, frameCount);
    // Close runs after a failure too, but the earlier failure is the one returned.
    int closed = w.Close();
    return r ? r : closed;
}

Source make_video(const media_test::TempDir &dir, Video codec, int frames, int gop) {
    Source src;
    src.codec = codec;
    std::string g = " -g " + std::to_string(gop) + " ";
    std::string args;
    switch (codec) {
        // Without B-frames the coded order is the display order, which the rising timestamps of
        // write_av rely on. aud=1 puts a delimiter in front of each access unit.
        case Video::H264: args = "-c:v libx264" + g + "-bf 0 -x264-params aud=1 -f h264"; src.path = dir.file("v.h264"); break;
        case Video::H265: args = "-c:v libx265" + g + "-x265-params aud=1:bframes=0:log-level=error -f hevc"; src.path = dir.file("v.hevc"); break;
        case Video::MJPEG: args = "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg"; src.path = dir.file("v.mjpeg"); break;
    }
    media_test::make_stream(src.path, args, frames, 320, 240, 25);
    std::vector<uint8_t> bytes = media_test::read_file(src.path);
    if (codec == Video::MJPEG) {
        src.frames = split_jpeg(bytes);
    } else {
        src.frames = media_test::split_access_units(bytes, codec == Video::H265);
        // find_sets reads the first frame with at(0), which throws on an empty list.
        if (!src.frames.empty()) find_sets(&src);
    }
    return src;
}

std::vector<uint8_t> make_g711(const media_test::TempDir &dir, bool alaw, double seconds) {
    std::string path = dir.file(alaw ? "a.al" : "a.ul");
    std::ostringstream output;
    output << "-t " << seconds << " -f " << (alaw ? "alaw" : "mulaw") << " '" << path << "'";
    run(vs::test::ffmpeg_command("-f lavfi -i sine=frequency=440:sample_rate=8000", output.str()));
    return media_test::read_file(path);
}

int write_av(CMP4Write &w, const Source &v, const std::vector<uint8_t> &audio, size_t frameCount) {
    size_t audioPos = 0;
    uint32_t audioTime = 0;
    for (size_t i = 0; i < v.frames.size() && i < frameCount; i++) {
        // 90000 ticks per second at 25 fps make 3600 per picture.
        uint32_t t = (uint32_t)i * 3600;
        const std::vector<uint8_t> &f = v.frames[i].bytes;
        // The picture goes before its audio because the writer drops audio that arrives ahead of
        // the first picture.
        int r = w.WriteFrame(1, f.data(), (uint32_t)f.size(), t);
        if (r != 0) return r;
        // Audio up to the end of this picture (8 kHz against 90 kHz).
        while (audioPos + 160 <= audio.size() && (uint64_t)audioTime * 90000 < (uint64_t)(t + 3600) * 8000) {
            // The times are compared by cross-multiplying in 64 bits, without rounding or
            // overflow. For the first picture the bound is 3600 * 8000 = 28800000: audio times 0
            // and 160 are below it and 320 equals it, so each picture gets two frames. A rest
            // shorter than 160 bytes is not written.
            r = w.WriteFrame(0, audio.data() + audioPos, 160, audioTime);
            if (r != 0) return r;
            audioPos += 160;
            audioTime += 160;
        }
    }
    return 0;
}

std::string probe(const std::string &path, const char *stream, const char *entry) {
    // nw=1:nk=1 prints the bare value without section or key. The line end is stripped below so
    // that callers can compare with plain text such as "40".
    std::string out = run(vs::test::ffprobe_command(std::string("-select_streams ") + stream + ":0 -show_entries stream=" +
                                                    entry + " -of default=nw=1:nk=1 '" + path + "'") +
                          " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string decode_errors(const std::string &path) {
    // Error output is merged into the result, so an empty string means that the whole file decoded
    // without a message.
    return run(vs::test::ffmpeg_command("-i '" + path + "'", "-f null -") + " 2>&1");
}

std::vector<std::string> video_md5s(const std::string &path) { return media_test::ffmpeg_md5s("", path); }

int key_packets(const std::string &path) {
    std::string out = run(vs::test::ffprobe_command("-select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + path + "'"));
    int keys = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) keys += line.find('K') != std::string::npos;
    return keys;
}

}  // namespace mp4_test
