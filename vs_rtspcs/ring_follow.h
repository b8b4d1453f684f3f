// What a ring's reader keeps of one read, and how it tells that its ring now carries
// another stream. Shared by the decoders and the recorder.
#pragma once

#include "shm_buf.h"

struct RingRead {
    bool got = false;  // false: the writer held the ring, nothing was read
    int result = 0, mediatype = 0, cur = 0, resets = 0;
    int type = 0, serial = -1, size = 0;
    double ts = 0;

    // Copies the record's fields; call from inside the read callback.
    void note(const shm_frame_t *f) {
        got = true;
        result = f->result;
        mediatype = f->mediatype;
        cur = f->curframe_serial;
        resets = f->reset_count;
        if (f->result != 0) return;
        type = f->frame_type;
        serial = f->frame_serial;
        size = f->frame_size;
        ts = f->frame_timestamp;
    }

    // The ring was reset since the reader opened on it (known_resets), lost its media type,
    // or its serials fell far below the reader's position: a new stream.
    bool shows_new_stream(int known_resets, int position) const {
        return resets != known_resets || (result < 0 && (mediatype == 0 || cur + 10 < position));
    }
};
