// SHA-1 against Python's hashlib for every length around the block and padding edges,
// and the digest of the UsernameToken recomputed the same way.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "onvif_wsse.h"
#include "run_command.h"
#include "sha1.h"

namespace {

// Checks the SHA-1 code and the UsernameToken digest against Python's hashlib, which computes the
// same inputs independently. The input bytes come from a formula written once here and once in the
// Python command, so the two must change together. A digest is made by reset, input in one or more
// pieces, result, and only then the digest bytes; the context tests cover what happens when that
// order or the length limit is broken.
std::string hex(const uint8_t *d, size_t n)
{
    static const char *x = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += x[d[i] >> 4];
        s += x[d[i] & 15];
    }
    return s;
}


std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)((i * 31 + 7) & 0xff);
    return v;
}

std::string ours(const void *data, size_t n, size_t chunk = 0)
{
    tSha1Context c;
    sha1_reset(&c);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // A chunk of 0 means all the data in one call. The step must not be 0, or the loop below would
    // not advance; for empty data the loop does not run at all.
    if (chunk == 0)
        chunk = n ? n : 1;
    for (size_t off = 0; off < n; off += chunk)
        sha1_input(&c, p + off, std::min(chunk, n - off));
    if (!sha1_result(&c))
        return "corrupted";
    uint8_t d[20];
    sha1_digest_bytes(&c, d);
    return hex(d, 20);
}

}  // namespace

TEST(Sha1, MatchesHashlibForEveryLengthAroundTheBlockEdges)
{
    std::vector<size_t> lengths;
    // Every length from 0 to 200 crosses the 64-byte block edges at 64, 128 and 192, and the
    // points where the padding needs one more block, such as 55 to 56.
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    for (size_t n : {447, 448, 511, 512, 513, 1000, 4095, 4096, 65537, 1000003})
        lengths.push_back(n);
    std::string list;
    for (size_t n : lengths)
        list += std::to_string(n) + " ";
    std::string ref = run_command("/usr/bin/python3 -c 'import hashlib,sys\n"
                          "for n in map(int, sys.argv[1:]):\n"
                          "    print(hashlib.sha1(bytes((i*31+7)&255 for i in range(n))).hexdigest())' " +
                          list);
    std::vector<std::string> want;
    size_t pos = 0;
    while (pos < ref.size()) {
        size_t nl = ref.find('\n', pos);
        want.push_back(ref.substr(pos, nl - pos));
        pos = nl + 1;
    }
    ASSERT_EQ(want.size(), lengths.size()) << "python3 hashlib not available";
    // Pieces of 7 bytes do not divide a 64-byte block, so some pieces straddle a block edge.
    for (size_t i = 0; i < lengths.size(); ++i) {
        auto data = pattern(lengths[i]);
        EXPECT_EQ(ours(data.data(), data.size()), want[i]) << "length " << lengths[i];
        // Feeding in odd pieces must not change the result.
        EXPECT_EQ(ours(data.data(), data.size(), 7), want[i]) << "length " << lengths[i] << " in pieces";
    }
}

TEST(Sha1, KnownVectors)
{
    EXPECT_EQ(ours("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ours("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const char *two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(ours(two, 56), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Sha1, InputAfterResultCorruptsTheContext)
{
    tSha1Context c;
    sha1_reset(&c);
    sha1_input(&c, "abc", 3);
    ASSERT_EQ(sha1_result(&c), 1);
    EXPECT_EQ(sha1_result(&c), 1) << "a second result read is allowed";
    sha1_input(&c, "d", 1);
    EXPECT_EQ(c.corrupted, 1);
    EXPECT_EQ(sha1_result(&c), 0);
    // A reset also clears the corrupted state left above, so the context can be used again.
    sha1_reset(&c);
    sha1_input(&c, "abc", 0);  // a length of 0 does nothing
    EXPECT_EQ(c.lengthLow, 0u);
}

TEST(Sha1, LengthOverflowCorrupts)
{
    tSha1Context c;
    sha1_reset(&c);
    // The length is counted in bits over two 32-bit words. This is 8 short of the full 64 bits, so
    // one more byte wraps the low word to 0, and the carry overflows the high word.
    c.lengthLow = 0xFFFFFFF8u;
    c.lengthHigh = 0xFFFFFFFFu;
    sha1_input(&c, "x", 1);
    EXPECT_EQ(sha1_result(&c), 0);
}

TEST(WsseDigest, MatchesHashlibOverNonceCreatedPassword)
{
    uint8_t nonce[20];
    for (int i = 0; i < 20; ++i)
        nonce[i] = (uint8_t)(i * 13 + 200);
    uint8_t d[20];
    onvif_wsse_digest(nonce, 20, "2026-12-12T11:38:00Z", "s3cret!", d);
    std::string ref = run_command("/usr/bin/python3 -c 'import hashlib\n"
                          "n=bytes((i*13+200)&255 for i in range(20))\n"
                          "print(hashlib.sha1(n+b\"2026-12-12T11:38:00Z\"+b\"s3cret!\").hexdigest())'");
    // Python's print ends its line with a newline, so one is added here.
    EXPECT_EQ(hex(d, 20) + "\n", ref);
}
