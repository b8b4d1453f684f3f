/*
 * Wraps decoder output in a record on the stack and calls the caller's function with it, holding a
 * gate pass until that function has returned.
 */
#include "stream_delivery.h"

#include "delivery_gate.h"
#include "ipc_dev_alarm.h"
#include "lock_check.h"

void stream_deliver_picture(const tStreamCallback *cb, int kind, const char *text, uint8_t **planes,
                            const int *linesizes, int width, int height) {
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass) return;
    if (kind == 0) {
        if (!cb->fnVideo) return;
        tStreamVideoFrame frame{};
        frame.width = width;
        frame.height = height;
        // Only pointers are copied, not pixels, so the planes must stay valid until fnVideo
        // returns.
        for (int i = 0; i < 4; i++) {
            frame.data[i] = planes[i];
            frame.linesize[i] = linesizes[i];
        }
        vex::CallOut("fnVideo", cb, cb->fnVideo, &frame, cb->user);
    } else if (cb->fnEvent) {
        // Set first, so a null text still delivers a defined code.
        int code = STREAM_EVENT_UNPARSED;
        if (text) _alarm_parse_type(text, &code);
        vex::CallOut("fnEvent", cb, cb->fnEvent, code, cb->user);
    }
}

void stream_deliver_event(const tStreamCallback *cb, int code) {
    vex::GatePass pass(vex::PassKind::Delivery);
    if (pass && cb->fnEvent) vex::CallOut("fnEvent", cb, cb->fnEvent, code, cb->user);
}

void stream_deliver_pcm(const tStreamCallback *cb, const int16_t *samples, int bytes, int sampleRate,
                        uint8_t bits) {
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass || !cb->fnAudio) return;
    // The samples are lent, not copied; the size is in bytes, so 1280 samples arrive as 2560.
    tStreamAudioFrame frame{const_cast<int16_t *>(samples), bytes, sampleRate, bits};
    vex::CallOut("fnAudio", cb, cb->fnAudio, &frame, cb->user);
}
