// For the ring's own tests: holds the ring's lock the way its writer does, so a test
// can show what readers do meanwhile. Nothing else takes the lock from outside.
#pragma once

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

void shm_buf_hold_as_writer(shm_buf_t *ring);
void shm_buf_release_as_writer(shm_buf_t *ring);

#ifdef __cplusplus
}
#endif
