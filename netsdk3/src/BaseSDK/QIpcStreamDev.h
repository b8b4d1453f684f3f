// The live view of a LAN camera's or NVR channel's stream, over the camera layer and its
// decode manager.
#pragma once

#include "QStreamDev.h"

typedef struct tIPCDevDecodeMng tIPCDevDecodeMng;

namespace vex {

class QIpcStreamDev : public QStreamDev {
public:
    using QStreamDev::QStreamDev;
    ~QIpcStreamDev() override { Close(); }

    void Open(int streamType, const tStreamCallback *callbacks) override;
    void Close() override;

protected:
    int CaptureNow(const char *path) override;
    void SetAudio(bool on) override;

private:
    tIPCDevDecodeMng *mng_ = nullptr;
    // Whether the stream's link was taken: a start that failed has given it back already,
    // so the close must not give it back a second time.
    bool started_ = false;
};

}  // namespace vex
