/*
 * Binds the session stream template to the ONVIF layer, passing arguments and results through
 * unchanged. The template starts the stream before it creates the decoder, and on close deletes
 * the decoder before it closes the stream.
 */
#include "QOnvifStreamDev.h"

#include "onvif_dev_decode.h"
#include "onvif_dev_sdk.h"

namespace vex {

// Only a result of 0 makes the template call CloseStream later.
int OnvifStreamCalls::StartStream(Device *dev, int streamType) { return onvif_dev_stream_start(dev, streamType); }

int OnvifStreamCalls::CloseStream(Device *dev, int streamType) { return onvif_dev_close_stream(dev, streamType); }

OnvifStreamCalls::Decoder *OnvifStreamCalls::CreateDecoder(Device *dev, int streamType,
                                                           const tStreamCallback *callbacks)
{
    return onvif_dev_decode_create(dev, streamType, callbacks);
}

int OnvifStreamCalls::DeleteDecoder(Decoder *mng) { return onvif_dev_decode_delete(mng); }

int OnvifStreamCalls::PlayVideo(Decoder *mng, int flag) { return onvif_dev_decode_play_video(mng, flag); }

int OnvifStreamCalls::PlayAudio(Decoder *mng, int flag) { return onvif_dev_decode_play_audio(mng, flag); }

int OnvifStreamCalls::CaptureJpg(Decoder *mng, const char *path) { return onvif_dev_decode_capture_jpg(mng, path); }

int OnvifStreamCalls::PostEvent(Decoder *mng, int code) { return onvif_dev_decode_post_event(mng, code); }

// Used when the start failed but a decoder exists, so the error comes from the decoder and not
// from the stream's worker too.
void OnvifStreamCalls::StartFailed(Decoder *mng) { onvif_dev_decode_start_failed(mng); }

}  // namespace vex
