// Pieces shared by the scheduler and the event bus, not part of their interfaces.
#pragma once

#include <stdint.h>
#include <uv.h>

struct vs_wait_s {
    uv_cond_t cond;
    uv_mutex_t mutex;
    uint32_t wanted;
    uint32_t posted;
};

// A wait object embedded in another record (no allocation of its own).
void vs_wait_init(struct vs_wait_s *wait);
void vs_wait_destroy(struct vs_wait_s *wait);
