// SHA-1 (FIPS 180-1) for the WS-Security password digest. Our own implementation, so the
// ONVIF client needs no crypto library; it hashes short texts only (nonce, time, password).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tSha1Context {
    uint32_t digest[5];     // intermediate, then final hash words
    uint32_t lengthLow;     // message length in bits, low half
    uint32_t lengthHigh;    // message length in bits, high half
    uint8_t block[64];      // block being filled
    int blockIndex;         // bytes in block
    int computed;           // 1 once the digest is finished
    int corrupted;          // 1 after input past the result or an over-long message
} tSha1Context;

void sha1_reset(tSha1Context *ctx);
void sha1_input(tSha1Context *ctx, const void *bytes, size_t length);
// 1 when ctx->digest holds a valid result, 0 when the context is corrupted.
int sha1_result(tSha1Context *ctx);
// Writes the 20 digest bytes, each word most significant byte first.
void sha1_digest_bytes(const tSha1Context *ctx, uint8_t out[20]);

void sha1_pad_message(tSha1Context *ctx);
void sha1_process_block(tSha1Context *ctx);

#ifdef __cplusplus
}
#endif
