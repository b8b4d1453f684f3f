// Thread-safe registry from a text key to an opaque pointer, kept in key order. The
// registry never owns the pointers. A record that another thread may release must be
// looked up with the reference-taking calls, which take the caller's reference while the
// registry lock is held, so a concurrent last release cannot free it in between.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vs_mng_s vs_mng_t;

// Called under the registry lock with each value handed out; takes one reference.
typedef void (*vs_mng_ref_cb)(void *value, void *user);

vs_mng_t *vs_create_mng(void);
int vs_delete_mng(vs_mng_t *registry);
// 1 added, -1 refused (null argument, or the key is present: the stored value stays).
int vs_mng_add_val(vs_mng_t *registry, const char *key, void *value);
// 0 (also for an absent key), -1 for a null argument.
int vs_mng_del_val(vs_mng_t *registry, const char *key);
// The stored value, or null.
void *vs_mng_find_val(vs_mng_t *registry, const char *key);
// As vs_mng_find_val, and calls ref(value, user) under the lock when found.
void *vs_mng_find_val_ref(vs_mng_t *registry, const char *key, vs_mng_ref_cb ref, void *user);
// Copies at most n values in key order into array; returns the total count (may exceed
// n), -1 for a null registry or array.
int vs_mng_get_all_val(vs_mng_t *registry, void **array, int n);
// As vs_mng_get_all_val, and calls ref(value, user) under the lock for each copied value.
int vs_mng_get_all_val_ref(vs_mng_t *registry, void **array, int n, vs_mng_ref_cb ref, void *user);

#ifdef __cplusplus
}
#endif
