/*
 * Builds test streams and reference checksums by running shell commands, then reads the results
 * back as bytes or text. A stream from make_stream can be loaded with read_file and cut by
 * split_access_units, while picture_md5 gives hashes in the form that ffmpeg_md5s parses. Failures
 * come back as false or as empty results.
 */
#include "media_util.h"

#include "media_tools.h"
#include "run_command.h"

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>


#include <sstream>

namespace media_test {

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/vsdec_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy. If it
    // fails, path stays empty.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path = buf.data();
}

TempDir::~TempDir() {
    // An empty path means no folder was made, so there is nothing to remove.
    if (!path.empty()) run("rm -rf '" + path + "'");
}

std::string run(const std::string &cmd) { return run_command(cmd); }

bool make_stream(const std::string &out, const std::string &codec_args, int frames, int w, int h, int fps) {
    std::ostringstream cmd;
    cmd << "-f lavfi -i testsrc2=size=" << w << "x" << h << ":rate=" << fps;
    run(vs::test::ffmpeg_command(cmd.str(), "-frames:v " + std::to_string(frames) + " " + codec_args + " '" + out + "'") +
        " 2>&1");
    FILE *f = fopen(out.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

bool write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector has nothing to write and may have a null data pointer.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; its result counts because
    // buffered bytes may fail only then.
    return fclose(f) == 0 && ok;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::vector<uint8_t> v;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return v;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

std::vector<AccessUnit> split_access_units(const std::vector<uint8_t> &s, bool hevc) {
    // NAL starts (offset of the header byte) with the offset of their start code.
    struct Nal { size_t code, header; };
    std::vector<Nal> nals;
    // For 00 00 00 01 65 at offset 0, the match comes at i = 1, giving code 0 and header 4. Adding
    // 3 to i, not subtracting from size, avoids unsigned wraparound on short input.
    for (size_t i = 0; i + 3 <= s.size(); i++) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            size_t code = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
            nals.push_back({code, i + 3});
            i += 2;
        }
    }
    std::vector<AccessUnit> aus;
    for (size_t k = 0; k < nals.size(); k++) {
        size_t end = k + 1 < nals.size() ? nals[k + 1].code : s.size();
        // H.264 keeps the type in the low five bits (0x65 gives 5); H.265 keeps it in the six bits
        // above the lowest (0x26 gives 19).
        int type = hevc ? (s[nals[k].header] >> 1) & 0x3F : s[nals[k].header] & 0x1F;
        bool aud = hevc ? type == 35 : type == 9;
        // The empty check opens a unit for a stream that does not begin with a delimiter.
        if (aud || aus.empty()) aus.emplace_back();
        AccessUnit &au = aus.back();
        // Every NAL with a four-byte start code, as the camera session hands them on.
        au.bytes.insert(au.bytes.end(), {0, 0, 0, 1});
        au.bytes.insert(au.bytes.end(), s.begin() + (long)nals[k].header, s.begin() + (long)end);
        if (hevc ? (type >= 16 && type <= 21) : type == 5) au.key = true;
    }
    return aus;
}

std::vector<std::string> ffmpeg_picture_md5s(const std::string &path) {
    return ffmpeg_md5s("-flags2 fast -skip_frame noref", path);
}

std::vector<std::string> ffmpeg_md5s(const std::string &input_opts, const std::string &path) {
    std::string out =
        run(vs::test::ffmpeg_command(input_opts + " -i '" + path + "'", "-map 0:v:0 -f framemd5 -") + " 2>/dev/null");
    std::vector<std::string> md5s;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t comma = line.rfind(',');
        if (comma == std::string::npos) continue;
        // The hash is the last comma-separated field, padded with spaces on its left.
        std::string h = line.substr(comma + 1);
        h.erase(0, h.find_first_not_of(' '));
        md5s.push_back(h);
    }
    return md5s;
}

std::string picture_md5(uint8_t *const *planes, const int *linesizes, int w, int h) {
    AVMD5 *ctx = av_md5_alloc();
    av_md5_init(ctx);
    for (int p = 0; p < 3; p++) {
        // Chroma sizes round up, so a width of 321 gives 161.
        int pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
        // Going row by row leaves the padding beyond pw out of the hash.
        for (int y = 0; y < ph; y++) av_md5_update(ctx, planes[p] + (size_t)y * linesizes[p], (size_t)pw);
    }
    uint8_t sum[16];
    av_md5_final(ctx, sum);
    av_free(ctx);
    // Each snprintf writes two digits and a terminator that the next call overwrites; the last one
    // lands at index 32.
    char hex[33];
    for (int i = 0; i < 16; i++) snprintf(hex + 2 * i, 3, "%02x", sum[i]);
    return hex;
}

}  // namespace media_test
