/*
 * Registers a device with the cloud library's control interface and answers its VXP service calls
 * through a shared responder, wrapping each answer in JSON. Separate functions turn encoded video
 * and raw audio into media frames with millisecond time stamps counted from zero, which
 * cloud_interleave can then merge into one sequence.
 */
#include "cloud_face.h"

#include <cjson/cJSON.h>

#include <algorithm>

namespace vs::test {
namespace {

// The NAL unit type of the unit whose start code begins at i (3- or 4-byte form).
int nalType(const std::vector<uint8_t>& b, size_t i, bool hevc) {
    // In the form 00 00 01 the third byte is 1 and the unit header is at i + 3; in 00 00 00 01 it
    // is at i + 4.
    size_t h = b[i + 2] == 1 ? i + 3 : i + 4;
    if (h >= b.size()) return -1;
    // H.265 keeps the type in six bits above the lowest one, H.264 in the low five: 0x40 gives 32
    // and 0x67 gives 7.
    return hevc ? (b[h] >> 1) & 0x3f : b[h] & 0x1f;
}

// Start codes of an access unit, in order.
std::vector<size_t> startCodes(const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            // A zero just before the match belongs to the 4-byte form: 00 00 00 01 matches at
            // index 1 and is recorded as 0.
            at.push_back(i > 0 && b[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    return at;
}

// Drops access unit delimiters, type 35 in H.265 and 9 in H.264, and copies other units with their
// start codes. Bytes before the first start code are lost, so input without one gives an empty
// result.
std::vector<uint8_t> withoutDelimiters(const std::vector<uint8_t>& au, bool hevc) {
    std::vector<size_t> at = startCodes(au);
    std::vector<uint8_t> out;
    for (size_t k = 0; k < at.size(); ++k) {
        size_t end = k + 1 < at.size() ? at[k + 1] : au.size();
        if (nalType(au, at[k], hevc) == (hevc ? 35 : 9)) continue;
        out.insert(out.end(), au.begin() + (long)at[k], au.begin() + (long)end);
    }
    return out;
}

}  // namespace

std::string cloud_vxp_reply(const std::string& result) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", 200);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddStringToObject(data, "result", result.c_str());
    // The printed text is a separate allocation, freed with cJSON_free, while data belongs to root
    // and goes with it.
    char* text = cJSON_PrintUnformatted(root);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return out;
}

CameraCloudFace::CameraCloudFace(std::string iotId, std::shared_ptr<VxpResponder> responder, const std::string& name)
    : iotId_(std::move(iotId)) {
    linkv_control::add_device(linkv_control::make_entry(iotId_, name));
    // The handler holds its own shared pointer and nothing of this object, so it does not depend
    // on the face staying alive.
    linkv_control::set_service(iotId_, [responder](const std::string& service, const std::string& json,
                                                   std::string& reply) {
        if (service != "DataServicesByVXP") return false;
        cJSON* root = cJSON_Parse(json.c_str());
        const cJSON* params = cJSON_GetObjectItemCaseSensitive(root, "vxpParams");
        // Malformed JSON or a missing vxpParams gives an empty command, since cJSON lookups accept
        // null. The text is copied because params dies with root.
        std::string cmd = cJSON_IsString(params) && params->valuestring ? params->valuestring : "";
        cJSON_Delete(root);
        std::string answer = responder->answer(cmd);
        if (answer.empty()) return false;
        reply = cloud_vxp_reply(answer);
        return true;
    });
}

std::vector<linkv_control::MediaFrame> cloud_video_frames(const std::vector<media_test::AccessUnit>& aus, bool hevc,
                                                          int fps) {
    std::vector<linkv_control::MediaFrame> frames;
    for (size_t i = 0; i < aus.size(); ++i) {
        linkv_control::MediaFrame f;
        f.header.kind = LINKV_FRAME_VIDEO;
        f.header.codec = hevc ? LINKV_VIDEO_H265 : LINKV_VIDEO_H264;
        f.header.keyFrame = aus[i].key ? 1 : 0;
        // Computed from the index rather than by adding a rounded step, so errors do not build up:
        // at 30 fps frames 1, 2 and 3 get 33, 66 and 100. fps must be above zero.
        f.header.timestamp = (int32_t)(i * 1000 / (size_t)fps);
        f.bytes = withoutDelimiters(aus[i].bytes, hevc);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<linkv_control::MediaFrame> cloud_audio_frames(const std::vector<uint8_t>& bytes, uint32_t codec,
                                                          int sampleRate, int bits, int frameBytes) {
    std::vector<linkv_control::MediaFrame> frames;
    // A-law carries one byte per sample whatever the bits the library reports.
    int bytesPerSample = codec == LINKV_AUDIO_ALAW ? 1 : bits / 8;
    // A remainder shorter than one frame is dropped: 1000 bytes in frames of 320 give three frames
    // and leave out 40 bytes. frameBytes must be above zero, or the offset would not advance.
    for (size_t off = 0; off + (size_t)frameBytes <= bytes.size(); off += (size_t)frameBytes) {
        linkv_control::MediaFrame f;
        f.header.kind = LINKV_FRAME_AUDIO;
        f.header.codec = codec;
        f.header.bits = bits;
        f.header.sampleRate = sampleRate;
        // Offset 640 at 16 bits and 8000 Hz is 320 samples, so 40 ms. The sum counts a single
        // channel.
        f.header.timestamp = (int32_t)(off / (size_t)bytesPerSample * 1000 / (size_t)sampleRate);
        f.bytes.assign(bytes.begin() + (long)off, bytes.begin() + (long)off + frameBytes);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<linkv_control::MediaFrame> cloud_interleave(std::vector<linkv_control::MediaFrame> video,
                                                        const std::vector<linkv_control::MediaFrame>& audio) {
    video.insert(video.end(), audio.begin(), audio.end());
    // The stable sort keeps video ahead at equal times because audio was appended after it: video
    // 0, 40 and audio 0, 20, 40 become V0, A0, A20, V40, A40.
    std::stable_sort(video.begin(), video.end(), [](const auto& a, const auto& b) {
        return a.header.timestamp < b.header.timestamp;
    });
    return video;
}

}  // namespace vs::test
