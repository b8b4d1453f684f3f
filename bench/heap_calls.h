// Heap calls of a whole benchmark program, counted by wrapping glibc's allocator, so a
// benchmark can report allocations per frame or per record. Include it in exactly one
// source file of the program.
#pragma once

#include <stddef.h>

#include <atomic>

inline std::atomic<long> g_heap_calls{0};

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* malloc(size_t n) {
    g_heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* realloc(void* p, size_t n) {
    g_heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void* calloc(size_t a, size_t b) {
    g_heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
