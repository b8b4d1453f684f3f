// MD5 against the RFC 1321 suite; Digest answers against the worked examples of
// RFC 2617 and RFC 7616; reading challenges as cameras write them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "debug_log.h"
#include "rtsp_auth.h"
#include "rtsp_md5.h"
#include "rtsp_msg.h"

namespace {

std::string md5(const std::string &s)
{
    char out[MD5_HEX_SIZE];
    return md5_hex(s.data(), s.size(), out);
}

TEST(Md5, Rfc1321TestSuite)
{
    struct {
        const char *in, *hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto &c : cases)
        EXPECT_EQ(md5(c.in), c.hex) << '"' << c.in << '"';
}

TEST(Md5, PiecewiseUpdatesAcrossBlockEdgesMatchOneCall)
{
    std::string text;
    for (int i = 0; i < 300; i++)
        text += (char)('a' + i % 26);
    for (size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
        md5_ctx_t ctx;
        md5_init(&ctx);
        md5_update(&ctx, text.data(), split);
        md5_update(&ctx, text.data() + split, text.size() - split);
        char out[MD5_HEX_SIZE];
        EXPECT_EQ(std::string(md5_final_hex(&ctx, out)), md5(text)) << split;
    }
    EXPECT_EQ(md5_final_hex(nullptr, nullptr), nullptr);
}

struct AuthDeleter {
    void operator()(rtsp_auth_t *a) const { rtsp_auth_free(a); }
};
using AuthPtr = std::unique_ptr<rtsp_auth_t, AuthDeleter>;

std::string take(char *s)
{
    std::string r = s ? s : "(null)";
    free(s);
    return r;
}

TEST(DigestAnswer, Rfc2617Example)
{
    AuthPtr auth(rtsp_auth_new("Mufasa", "Circle Of Life", 0));
    ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(),
                                                "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                                "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                                "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
    std::string v = take(rtsp_auth_value_cnonce(auth.get(), "GET", "/dir/index.html", "0a4f113b"));
    EXPECT_NE(v.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << v;
    EXPECT_NE(v.find("qop=auth, nc=00000001, cnonce=\"0a4f113b\""), std::string::npos) << v;
    EXPECT_NE(v.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos) << v;
    // The next request with the same nonce counts on.
    v = take(rtsp_auth_value_cnonce(auth.get(), "GET", "/dir/index.html", "0a4f113b"));
    EXPECT_NE(v.find("nc=00000002"), std::string::npos) << v;
}

TEST(DigestAnswer, Rfc7616Md5Example)
{
    AuthPtr auth(rtsp_auth_new("Mufasa", "Circle of Life", 0));
    ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(),
                                                "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
                                                "algorithm=MD5, "
                                                "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
                                                "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""));
    std::string v = take(rtsp_auth_value_cnonce(auth.get(), "GET", "/dir/index.html",
                                                "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"));
    EXPECT_NE(v.find("response=\"8ca523f5e9506fed4657c9700eebdbec\""), std::string::npos) << v;
    EXPECT_NE(v.find("algorithm=MD5"), std::string::npos) << v;
}

TEST(DigestAnswer, WithoutQopFollowsRfc2069FormAndFieldOrder)
{
    AuthPtr auth(rtsp_auth_new("admin", "12345", 0));
    ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(), "Digest realm=\"IP Camera\", nonce=\"abc123\""));
    std::string expect = md5(md5("admin:IP Camera:12345") + ":abc123:" + md5("DESCRIBE:rtsp://10.0.0.2/av0_0"));
    char out[36];
    ASSERT_NE(rtsp_auth_digest_response(auth.get(), "DESCRIBE", "rtsp://10.0.0.2/av0_0", out, sizeof(out)), nullptr);
    EXPECT_EQ(std::string(out), expect);
    EXPECT_EQ(rtsp_auth_digest_response(auth.get(), "DESCRIBE", "x", out, 32), nullptr);
    std::string v = take(rtsp_auth_value(auth.get(), "DESCRIBE", "rtsp://10.0.0.2/av0_0"));
    EXPECT_EQ(v, "Digest username=\"admin\", realm=\"IP Camera\", nonce=\"abc123\", uri=\"rtsp://10.0.0.2/av0_0\", "
                 "response=\"" + expect + "\"");
}

TEST(DigestAnswer, HashedPasswordIsNotHashedAgain)
{
    std::string ha1 = md5("admin:IP Camera:12345");
    AuthPtr plain(rtsp_auth_new("admin", "12345", 0));
    AuthPtr hashed(rtsp_auth_new("admin", ha1.c_str(), 1));
    rtsp_auth_set_challenge(plain.get(), "IP Camera", "n1");
    rtsp_auth_set_challenge(hashed.get(), "IP Camera", "n1");
    char a[40], b[40];
    rtsp_auth_digest_response(plain.get(), "PLAY", "rtsp://x/stream1", a, sizeof(a));
    rtsp_auth_digest_response(hashed.get(), "PLAY", "rtsp://x/stream1", b, sizeof(b));
    EXPECT_STREQ(a, b);
}

TEST(DigestAnswer, Md5SessUsesClientNonceInHa1)
{
    AuthPtr auth(rtsp_auth_new("u", "p", 0));
    ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(),
                                                "Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess, qop=\"auth\""));
    std::string v = take(rtsp_auth_value_cnonce(auth.get(), "DESCRIBE", "/u", "cn"));
    std::string ha1 = md5(md5("u:r:p") + ":n:cn");
    std::string expect = md5(ha1 + ":n:00000001:cn:auth:" + md5("DESCRIBE:/u"));
    EXPECT_NE(v.find("response=\"" + expect + "\""), std::string::npos) << v;
    EXPECT_NE(v.find("algorithm=MD5-sess"), std::string::npos) << v;
}

// Challenges as cameras write them: parameters in any order and any spacing.
TEST(Challenge, RealmAndNonceAreReadByNameInAnyOrder)
{
    const char *texts[] = {
        "Digest realm=\"cam\", nonce=\"n0\"",
        "Digest nonce=\"n0\", realm=\"cam\"",
        "Digest stale=FALSE, algorithm=MD5, realm=\"cam\", nonce=\"n0\"",
        "digest realm=\"cam\",nonce=\"n0\",stale=\"false\"",
        "Digest   realm = \"cam\" ,  nonce=n0",
        "Digest qop=\"auth\", realm=\"cam\", nonce=\"n0\", opaque=\"\"",
    };
    for (const char *t : texts) {
        AuthPtr auth(rtsp_auth_new("u", "p", 0));
        ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(), t)) << t;
        EXPECT_STREQ(rtsp_auth_get_realm(auth.get()), "cam") << t;
        EXPECT_STREQ(rtsp_auth_get_nonce(auth.get()), "n0") << t;
    }
}

TEST(Challenge, QuotedTextsMayHoldCommasEscapesAndEquals)
{
    AuthPtr auth(rtsp_auth_new("u", "p", 0));
    ASSERT_EQ(0, rtsp_auth_parse_challenge_text(auth.get(),
                                                "Digest nonce=\"a,b=c\", realm=\"say \\\"hi\\\", ok\", stale=TRUE"));
    EXPECT_STREQ(rtsp_auth_get_realm(auth.get()), "say \"hi\", ok");
    EXPECT_STREQ(rtsp_auth_get_nonce(auth.get()), "a,b=c");
    EXPECT_EQ(auth->stale, 1);
}

TEST(Challenge, UnusableChallengesLeaveTheOldOne)
{
    const char *bad[] = {
        "Digest realm=\"only realm\"",
        "Digest nonce=\"only nonce\"",
        "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256",
        "Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"",
        "Digest realm=\"r, nonce=\"n",
        "Negotiate",
        "Basic",
        "",
    };
    for (const char *t : bad) {
        AuthPtr auth(rtsp_auth_new("u", "p", 0));
        rtsp_auth_set_challenge(auth.get(), "old", "oldnonce");
        EXPECT_EQ(-1, rtsp_auth_parse_challenge_text(auth.get(), t)) << t;
        EXPECT_STREQ(rtsp_auth_get_realm(auth.get()), "old") << t;
        EXPECT_STREQ(rtsp_auth_get_nonce(auth.get()), "oldnonce") << t;
    }
}

// A 401 reply parsed by the message parser, as the session receives it.
struct Reply {
    rtsp_msg_t msg{};
    explicit Reply(const std::string &text) { rtsp_msg_parse(&msg, text.c_str(), (int)text.size()); }
    ~Reply() { rtsp_msg_clear(&msg); }
};

TEST(Challenge, DigestIsPreferredWhenBothSchemesAreOffered)
{
    const char *replies[] = {
        // GStreamer's server writes two headers, Basic first.
        "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
        "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n\r\n",
        // Both challenges on one line.
        "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=\"cam\", Digest realm=\"cam\", "
        "nonce=\"abc\", stale=FALSE\r\n\r\n",
        "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\", "
        "Basic realm=\"cam\"\r\n\r\n",
    };
    for (const char *r : replies) {
        Reply reply(r);
        AuthPtr auth(rtsp_auth_new("u", "p", 0));
        ASSERT_EQ(0, rtsp_auth_parse_challenge(auth.get(), &reply.msg)) << r;
        EXPECT_STREQ(rtsp_auth_get_nonce(auth.get()), "abc") << r;
        std::string v = take(rtsp_auth_value(auth.get(), "DESCRIBE", "rtsp://cam/"));
        EXPECT_EQ(v.rfind("Digest ", 0), 0u) << v;
    }
}

TEST(Challenge, BasicAloneGivesBasicValueEvenWithEmptyPassword)
{
    Reply reply("RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n");
    AuthPtr auth(rtsp_auth_new("admin", "", 0));
    rtsp_auth_set_challenge(auth.get(), "stale realm", "stale nonce");
    ASSERT_EQ(0, rtsp_auth_parse_challenge(auth.get(), &reply.msg));
    EXPECT_EQ(rtsp_auth_get_nonce(auth.get()), nullptr);
    EXPECT_EQ(take(rtsp_auth_value(auth.get(), "DESCRIBE", "rtsp://cam/")), "Basic YWRtaW46");  // "admin:"
}

TEST(Challenge, MissingHeaderOrCredentials)
{
    Reply none("RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\n\r\n");
    AuthPtr auth(rtsp_auth_new("u", "p", 0));
    EXPECT_EQ(-1, rtsp_auth_parse_challenge(auth.get(), &none.msg));
    EXPECT_EQ(rtsp_auth_value(auth.get(), "DESCRIBE", "x"), nullptr);  // no realm yet

    Reply digest("RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n\r\n");
    AuthPtr nouser(rtsp_auth_new(nullptr, nullptr, 0));
    EXPECT_EQ(-1, rtsp_auth_parse_challenge(nouser.get(), &digest.msg));  // understood, but no credentials
    EXPECT_STREQ(rtsp_auth_get_realm(nouser.get()), "r");
    EXPECT_EQ(rtsp_auth_value(nouser.get(), "DESCRIBE", "x"), nullptr);
}

TEST(Challenge, BadChallengeIsLoggedAsOneLibraryLine)
{
    Reply reply("RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\n\r\n");
    AuthPtr auth(rtsp_auth_new("u", "p", 0));
    int levels = debug_log_terminal_levels();
    debug_log_set_terminal_levels(DEBUG_LOG_ERROR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, rtsp_auth_parse_challenge(auth.get(), &reply.msg));
    std::string err = testing::internal::GetCapturedStderr();
    debug_log_set_terminal_levels(levels);
    // The file is named from the top of the tree wherever the build tree is and however the
    // compiler was handed the source (full path, or path from the build folder).
    EXPECT_EQ(err.rfind("$$@@vs_rtspcs/rtsp_auth.cpp(", 0), 0u) << err;
    EXPECT_NE(err.find("[*ERR*]bad WWW-Authenticate header:Negotiate\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(Credentials, SettersCopyAndClear)
{
    char user[] = "user";
    AuthPtr auth(rtsp_auth_new(user, "pw", 1));
    user[0] = 'X';
    EXPECT_STREQ(rtsp_auth_get_user(auth.get()), "user");
    rtsp_auth_reset_user(auth.get(), "a", nullptr, 0);
    EXPECT_EQ(rtsp_auth_get_password(auth.get()), nullptr);
    rtsp_auth_set(auth.get(), "r", "n", "b", "c", 1);
    EXPECT_EQ(auth->hashed, 1);
    rtsp_auth_clear_user(auth.get());
    EXPECT_EQ(auth->hashed, 0);
    EXPECT_STREQ(rtsp_auth_get_realm(auth.get()), "r");
    rtsp_auth_clear(auth.get());
    EXPECT_EQ(rtsp_auth_get_realm(auth.get()), nullptr);
    EXPECT_EQ(rtsp_auth_get_user(nullptr), nullptr);
}

}  // namespace
