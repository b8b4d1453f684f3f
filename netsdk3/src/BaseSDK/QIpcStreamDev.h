// The live view of a LAN camera's or NVR channel's stream, over the camera layer and its
// decode manager.
#pragma once

#include "QSessionStreamDev.h"

struct tIPCDev;
struct tIPCDevDecodeMng;

namespace vex {

// The camera layer's stream and decode manager calls.
struct IpcStreamCalls {
    using Device = tIPCDev;
    using Decoder = tIPCDevDecodeMng;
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

class QIpcStreamDev : public QSessionStreamDev<IpcStreamCalls> {
public:
    using QSessionStreamDev::QSessionStreamDev;
    ~QIpcStreamDev() override { Close(); }
};

}  // namespace vex
