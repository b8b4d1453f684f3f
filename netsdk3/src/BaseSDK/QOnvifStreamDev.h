// The live view of an ONVIF device's stream, over the ONVIF layer's camera sessions and its
// decode manager.
#pragma once

#include "QStreamDev.h"

typedef struct tOnvifDevDecodeMng tOnvifDevDecodeMng;

namespace vex {

class QOnvifStreamDev : public QStreamDev {
public:
    using QStreamDev::QStreamDev;
    ~QOnvifStreamDev() override { Close(); }

    void Open(int streamType, const tStreamCallback *callbacks) override;
    void Close() override;

protected:
    int CaptureNow(const char *path) override;
    void SetAudio(bool on) override;

private:
    tOnvifDevDecodeMng *mng_ = nullptr;
    // As for a camera stream: a start that failed gave its link back already.
    bool started_ = false;
};

}  // namespace vex
