// The fake camera as the cloud platform knows it: an entry of the account's device list in
// the stand-in cloud library, whose VXP thing service ("DataServicesByVXP") is answered by
// the camera's VxpResponder (the same settings store its UDP and RTSP faces use), and the
// live media its handles deliver, made from ffmpeg-made access units and audio.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linkv_stream_control.h"
#include "media_util.h"
#include "vxp_responder.h"

namespace vs::test {

class CameraCloudFace {
public:
    CameraCloudFace(std::string iotId, std::shared_ptr<VxpResponder> responder, const std::string& name = "Cloud camera");
    const std::string& iotId() const { return iotId_; }

private:
    std::string iotId_;
};

// The service reply the camera sends for a VXP command: {"code":200,"data":{"result":...}}.
std::string cloud_vxp_reply(const std::string& result);

// Video frames as the cloud library delivers them, one per access unit: delimiters dropped,
// so a key frame starts with its parameter sets; time stamps at fps from 0.
std::vector<linkv_control::MediaFrame> cloud_video_frames(const std::vector<media_test::AccessUnit>& aus, bool hevc,
                                                          int fps);
// Audio frames of frameBytes each (codec LINKV_AUDIO_*), time stamps by their duration.
std::vector<linkv_control::MediaFrame> cloud_audio_frames(const std::vector<uint8_t>& bytes, uint32_t codec,
                                                          int sampleRate, int bits, int frameBytes);
// Both lists merged by time stamp (video first at equal times).
std::vector<linkv_control::MediaFrame> cloud_interleave(std::vector<linkv_control::MediaFrame> video,
                                                        const std::vector<linkv_control::MediaFrame>& audio);

}  // namespace vs::test
