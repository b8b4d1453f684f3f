// The live view of an ONVIF device's stream, over the ONVIF layer's camera sessions and its
// decode manager.
#pragma once

#include "QSessionStreamDev.h"

struct tOnvifDev;
struct tOnvifDevDecodeMng;

namespace vex {

// The ONVIF layer's stream and decode manager calls.
struct OnvifStreamCalls {
    using Device = tOnvifDev;
    using Decoder = tOnvifDevDecodeMng;
    static int StartStream(Device *dev, int streamType);
    static int CloseStream(Device *dev, int streamType);
    static Decoder *CreateDecoder(Device *dev, int streamType, const tStreamCallback *callbacks);
    static int DeleteDecoder(Decoder *mng);
    static int PlayVideo(Decoder *mng, int flag);
    static int PlayAudio(Decoder *mng, int flag);
    static int CaptureJpg(Decoder *mng, const char *path);
    static int PostEvent(Decoder *mng, int code);
    static void StartFailed(Decoder *mng);
};

class QOnvifStreamDev : public QSessionStreamDev<OnvifStreamCalls> {
public:
    using QSessionStreamDev::QSessionStreamDev;
    ~QOnvifStreamDev() override { Close(); }
};

}  // namespace vex
