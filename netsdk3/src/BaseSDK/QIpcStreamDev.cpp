/*
 * Passes each stream and decoder call straight to the camera layer and hands back its result
 * unchanged, so that the session stream template, which takes this struct of static functions as
 * its parameter, can drive the layer's streams.
 */
#include "QIpcStreamDev.h"

#include "ipc_dev_decode.h"
#include "ipc_dev_sdk.h"

namespace vex {

int IpcStreamCalls::StartStream(Device *dev, int streamType) { return ipc_dev_start_stream(dev, streamType); }

int IpcStreamCalls::CloseStream(Device *dev, int streamType) { return ipc_dev_close_stream(dev, streamType); }

// The callbacks pointer is handed on as it is; the decoder returned is the handle the calls below
// take.
IpcStreamCalls::Decoder *IpcStreamCalls::CreateDecoder(Device *dev, int streamType, const tStreamCallback *callbacks)
{
    return ipc_dev_decode_create(dev, streamType, callbacks);
}

int IpcStreamCalls::DeleteDecoder(Decoder *mng) { return ipc_dev_decode_delete(mng); }

int IpcStreamCalls::PlayVideo(Decoder *mng, int flag) { return ipc_dev_decode_play_video(mng, flag); }

int IpcStreamCalls::PlayAudio(Decoder *mng, int flag) { return ipc_dev_decode_play_audio(mng, flag); }

int IpcStreamCalls::CaptureJpg(Decoder *mng, const char *path) { return ipc_dev_decode_capture_jpg(mng, path); }

int IpcStreamCalls::PostEvent(Decoder *mng, int code) { return ipc_dev_decode_post_event(mng, code); }

void IpcStreamCalls::StartFailed(Decoder *mng) { ipc_dev_decode_start_failed(mng); }

}  // namespace vex
