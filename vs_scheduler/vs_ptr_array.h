// Growable array of pointers, used for the event bus's registrations and subscribers.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ptr_array_s {
    int count;
    void **items;
} ptr_array_t;

ptr_array_t *ptr_array_new(void);
void ptr_array_init(ptr_array_t *array);
void ptr_array_clear(ptr_array_t *array);
void ptr_array_free(ptr_array_t *array);
// index 0..count; returns the new count, or -1 for a null array or an index out of range.
// Aborts the process when the items block cannot be grown.
int ptr_array_insert(ptr_array_t *array, int index, void *item);
int ptr_array_append(ptr_array_t *array, void *item);
int ptr_array_count(const ptr_array_t *array);
void *ptr_array_get(const ptr_array_t *array, int index);
int ptr_array_find(const ptr_array_t *array, const void *item);
void ptr_array_remove(ptr_array_t *array, int index);

#ifdef __cplusplus
}
#endif
