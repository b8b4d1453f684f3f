// Cross-thread wait object: one thread posts bits, another sleeps until one of the bits
// it wants has been posted. A post made before the waiter starts waiting is kept.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vs_wait_s vs_wait_t;

// Bits the scheduler posts on a waiting command: carried out, or dropped/refused.
#define VS_WAIT_DONE   1u
#define VS_WAIT_FAILED 2u

vs_wait_t *vs_wait_create(void);
int vs_wait_delete(vs_wait_t *wait);
// Replaces the posted bits with bits and wakes every waiter. -1 for null.
int vs_wait_post(vs_wait_t *wait, uint32_t bits);
// Sleeps until (posted & bits) != 0; stores the posted bits in *out (when out is not
// null) and clears them. -1 for null.
int vs_wait_for(vs_wait_t *wait, uint32_t bits, uint32_t *out);

#ifdef __cplusplus
}
#endif
