/*
 * Keeps pointers in order in one heap block that is reallocated on each insert, so the block may
 * move whenever an item is added. The array never frees what its pointers refer to and takes no
 * lock, so callers that share one must serialise access.
 */
#include "vs_ptr_array.h"

#include <stdlib.h>
#include <string.h>

#include "debug_log.h"

ptr_array_t *ptr_array_new(void) {
    ptr_array_t *array = static_cast<ptr_array_t *>(calloc(1, sizeof(ptr_array_t)));
    if (array == nullptr)
        abort();
    return array;
}

// A block the array already holds is forgotten, not freed, so this is for fresh memory only.
void ptr_array_init(ptr_array_t *array) {
    if (array == nullptr)
        return;
    array->count = 0;
    array->items = nullptr;
}

void ptr_array_clear(ptr_array_t *array) {
    if (array == nullptr)
        return;
    free(array->items);
    array->items = nullptr;
    array->count = 0;
}

// Only for arrays from ptr_array_new; one embedded in another record is released with
// ptr_array_clear.
void ptr_array_free(ptr_array_t *array) {
    ptr_array_clear(array);
    free(array);
}

int ptr_array_insert(ptr_array_t *array, int index, void *item) {
    if (array == nullptr || index < 0 || index > array->count)
        return -1;
    void **items = static_cast<void **>(realloc(array->items, sizeof(void *) * (size_t)(array->count + 1)));
    if (items == nullptr) {
        VS_LOG_ERR("ptr_array: out of memory\n");
        abort();
    }
    // With count 3 and index 1, slots 1 and 2 move to 2 and 3; an append moves nothing.
    memmove(items + index + 1, items + index, sizeof(void *) * (size_t)(array->count - index));
    items[index] = item;
    array->items = items;
    return ++array->count;
}

int ptr_array_append(ptr_array_t *array, void *item) {
    if (array == nullptr)
        return -1;
    return ptr_array_insert(array, array->count, item);
}

int ptr_array_count(const ptr_array_t *array) {
    return array == nullptr ? 0 : array->count;
}

void *ptr_array_get(const ptr_array_t *array, int index) {
    if (array == nullptr || index < 0 || index >= array->count)
        return nullptr;
    return array->items[index];
}

int ptr_array_find(const ptr_array_t *array, const void *item) {
    if (array == nullptr)
        return -1;
    for (int i = 0; i < array->count; ++i)
        if (array->items[i] == item)
            return i;
    return -1;
}

// Later items move down one slot, so a loop that removes slot i must look at i again.
void ptr_array_remove(ptr_array_t *array, int index) {
    if (array == nullptr || index < 0 || index >= array->count)
        return;
    memmove(array->items + index, array->items + index + 1,
            sizeof(void *) * (size_t)(array->count - index - 1));
    // The block shrinks only on a later insert, but an emptied array gives it up at once.
    if (--array->count == 0) {
        free(array->items);
        array->items = nullptr;
    }
}
