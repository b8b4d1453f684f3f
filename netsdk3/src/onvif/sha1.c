/*
 * Computes a SHA-1 digest piece by piece in a context the caller owns. sha1_reset has to run
 * first; sha1_input may then be called repeatedly and hashes a block whenever 64 bytes have
 * gathered. sha1_result pads the rest once and leaves the hash in digest, from where
 * sha1_digest_bytes copies it out. Input after the result marks the context corrupted, and it
 * stays so until the next reset.
 */
#include "sha1.h"

#define ROTL32(bits, word) (((word) << (bits)) | ((word) >> (32 - (bits))))

void sha1_reset(tSha1Context *ctx)
{
    ctx->lengthLow = 0;
    ctx->lengthHigh = 0;
    ctx->blockIndex = 0;
    ctx->digest[0] = 0x67452301u;
    ctx->digest[1] = 0xEFCDAB89u;
    ctx->digest[2] = 0x98BADCFEu;
    ctx->digest[3] = 0x10325476u;
    ctx->digest[4] = 0xC3D2E1F0u;
    ctx->computed = 0;
    ctx->corrupted = 0;
}

void sha1_input(tSha1Context *ctx, const void *bytes, size_t length)
{
    const uint8_t *p = (const uint8_t *)bytes;
    if (length == 0)
        return;
    if (ctx->computed || ctx->corrupted) {
        ctx->corrupted = 1;
        return;
    }
    while (length-- && !ctx->corrupted) {
        ctx->block[ctx->blockIndex++] = *p++;
        ctx->lengthLow += 8;
        // The count grows by 8 bits per byte, so the low half wraps to exactly 0 after 2^29 bytes
        // and carries into the high half.
        if (ctx->lengthLow == 0) {
            ctx->lengthHigh++;
            if (ctx->lengthHigh == 0)
                ctx->corrupted = 1;  // message too long
        }
        if (ctx->blockIndex == 64)
            sha1_process_block(ctx);
    }
}

int sha1_result(tSha1Context *ctx)
{
    if (ctx->corrupted)
        return 0;
    if (!ctx->computed) {
        sha1_pad_message(ctx);
        ctx->computed = 1;
    }
    return 1;
}

void sha1_digest_bytes(const tSha1Context *ctx, uint8_t out[20])
{
    // i >> 2 picks the word and i & 3 the byte in it: i = 5 takes digest[1] shifted right by 16.
    for (int i = 0; i < 20; ++i)
        out[i] = (uint8_t)(ctx->digest[i >> 2] >> (8 * (3 - (i & 3))));
}

void sha1_pad_message(tSha1Context *ctx)
{
    ctx->block[ctx->blockIndex++] = 0x80;
    // The length needs bytes 56 to 63. A 55-byte message reaches index 56 here and fits one block;
    // a 56-byte one reaches 57, so this block is zero-filled and hashed, and the length goes into
    // a second.
    if (ctx->blockIndex > 56) {
        while (ctx->blockIndex < 64)
            ctx->block[ctx->blockIndex++] = 0;
        sha1_process_block(ctx);
    }
    while (ctx->blockIndex < 56)
        ctx->block[ctx->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        ctx->block[56 + i] = (uint8_t)(ctx->lengthHigh >> (24 - 8 * i));
        ctx->block[60 + i] = (uint8_t)(ctx->lengthLow >> (24 - 8 * i));
    }
    sha1_process_block(ctx);
}

void sha1_process_block(tSha1Context *ctx)
{
    static const uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t W[80];
    for (int t = 0; t < 16; ++t)
        W[t] = ((uint32_t)ctx->block[t * 4] << 24) | ((uint32_t)ctx->block[t * 4 + 1] << 16) |
               ((uint32_t)ctx->block[t * 4 + 2] << 8) | (uint32_t)ctx->block[t * 4 + 3];
    for (int t = 16; t < 80; ++t)
        W[t] = ROTL32(1, W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16]);

    uint32_t A = ctx->digest[0], B = ctx->digest[1], C = ctx->digest[2], D = ctx->digest[3],
             E = ctx->digest[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (B & C) | ((~B) & D);
        else if (t < 40)
            f = B ^ C ^ D;
        else if (t < 60)
            f = (B & C) | (B & D) | (C & D);
        else
            f = B ^ C ^ D;
        uint32_t temp = ROTL32(5, A) + f + E + W[t] + K[t / 20];
        E = D;
        D = C;
        C = ROTL32(30, B);
        B = A;
        A = temp;
    }
    ctx->digest[0] += A;
    ctx->digest[1] += B;
    ctx->digest[2] += C;
    ctx->digest[3] += D;
    ctx->digest[4] += E;
    ctx->blockIndex = 0;
}
