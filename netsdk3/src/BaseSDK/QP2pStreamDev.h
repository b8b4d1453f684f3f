// The live view of a cloud device's stream, over the cloud layer's live stream and its
// decode manager.
#pragma once

#include "QStreamDev.h"

typedef struct tP2pDevDecodeMng tP2pDevDecodeMng;

namespace vex {

class QP2pStreamDev : public QStreamDev {
public:
    using QStreamDev::QStreamDev;
    ~QP2pStreamDev() override { Close(); }

    // streamType is the requested quality: 0 asks the platform for 1 and 1 for 0 (its
    // numbering is the other way round); other values pass unchanged.
    void Open(int streamType, const tStreamCallback *callbacks) override;
    void Close() override;

protected:
    int CaptureNow(const char *path) override;
    void SetAudio(bool on) override;
    bool PostEvent(int code) override;

private:
    tP2pDevDecodeMng *mng_ = nullptr;
    bool opened_ = false;
};

}  // namespace vex
