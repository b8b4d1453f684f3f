/*
 * Keeps posted bits beside a mutex and condition variable, so a post that comes before the wait is
 * found rather than lost. Posting and waiting touch the bits only under the mutex.
 */
#include "vs_wait.h"

#include <stdlib.h>

#include "vs_runtime_internal.h"

// For storage the caller owns: pair it with vs_wait_destroy, since vs_wait_delete would also free
// the memory.
void vs_wait_init(vs_wait_s *wait) {
    uv_cond_init(&wait->cond);
    uv_mutex_init(&wait->mutex);
    wait->wanted = 0;
    wait->posted = 0;
}

void vs_wait_destroy(vs_wait_s *wait) {
    uv_mutex_destroy(&wait->mutex);
    uv_cond_destroy(&wait->cond);
}

vs_wait_t *vs_wait_create(void) {
    vs_wait_t *wait = static_cast<vs_wait_t *>(calloc(1, sizeof(vs_wait_t)));
    if (wait == nullptr)
        return nullptr;
    if (uv_cond_init(&wait->cond) != 0) {
        free(wait);
        return nullptr;
    }
    if (uv_mutex_init(&wait->mutex) != 0) {
        uv_cond_destroy(&wait->cond);
        free(wait);
        return nullptr;
    }
    return wait;
}

int vs_wait_delete(vs_wait_t *wait) {
    if (wait == nullptr)
        return -1;
    vs_wait_destroy(wait);
    free(wait);
    return 0;
}

int vs_wait_post(vs_wait_t *wait, uint32_t bits) {
    if (wait == nullptr)
        return -1;
    // Broadcast while holding the mutex: the waiter cannot return (and free the object)
    // before the poster has released it.
    uv_mutex_lock(&wait->mutex);
    // Assigned, not OR-ed: posting 1 and then 2 before a wait leaves 2, not 3.
    wait->posted = bits;
    uv_cond_broadcast(&wait->cond);
    uv_mutex_unlock(&wait->mutex);
    return 0;
}

int vs_wait_for(vs_wait_t *wait, uint32_t bits, uint32_t *out) {
    if (wait == nullptr)
        return -1;
    uv_mutex_lock(&wait->mutex);
    wait->wanted = bits;
    // Rechecked after each wakeup, which may be spurious or bring unwanted bits: wanting 1 with 2
    // posted gives 0 and sleeps on.
    while ((wait->posted & wait->wanted) == 0)
        uv_cond_wait(&wait->cond, &wait->mutex);
    if (out != nullptr)
        *out = wait->posted;
    wait->posted = 0;
    uv_mutex_unlock(&wait->mutex);
    return 0;
}
