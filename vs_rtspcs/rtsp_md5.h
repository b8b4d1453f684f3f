// MD5 message digest (RFC 1321) with its lower-case hexadecimal text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct md5_ctx {
    uint32_t state[4];
    uint32_t count[2];  // bits, low word first
    uint8_t buffer[64];
} md5_ctx_t;

#define MD5_HEX_SIZE 33  // 32 characters and the terminator

void md5_init(md5_ctx_t *ctx);
void md5_update(md5_ctx_t *ctx, const void *bytes, size_t count);
void md5_final(uint8_t digest[16], md5_ctx_t *ctx);
void md5_transform(uint32_t state[4], const uint8_t block[64]);
void md5_encode(uint8_t *out, const uint32_t *in, size_t len);
void md5_decode(uint32_t *out, const uint8_t *in, size_t len);
// Finishes ctx and writes 32 hex characters and a zero into out (33 bytes).
char *md5_final_hex(md5_ctx_t *ctx, char *out);
char *md5_hex(const void *bytes, size_t count, char *out);

#ifdef __cplusplus
}
#endif
