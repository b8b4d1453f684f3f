// How a fake camera answers the VXP command text it receives, whichever face carried it
// (a UDP datagram, or a "CMD * RTSP/1.0" request): one settings store can serve every face,
// so a setting changed through one is seen through the others.
#pragma once

#include <string>

namespace vs::test {

class VxpResponder {
public:
    virtual ~VxpResponder() = default;
    // cmd: the command text, e.g. "netcfg -act list"; returns the whole reply text
    // ("[Success]key=value;..." or "[Error]..."), or an empty string for no reply at all.
    virtual std::string answer(const std::string& cmd) = 0;
};

}  // namespace vs::test
