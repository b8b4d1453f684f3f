// Against GStreamer's RTSP server: requests built by the message writer go out
// through the send buffer, replies are cut with the framing rules and parsed, and
// the server's 401 challenges are answered with Digest or Basic.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "event_limit.h"
#include "media_types.h"
#include "rtsp_auth.h"
#include "rtsp_io.h"
#include "rtsp_msg.h"
#include "gst_rtsp_server.h"
#include "rtsp_sdp.h"

namespace {

// One RTSP connection driven by the library pieces.
class Client {
public:
    // Connects while the socket still blocks, so the call returns 0 or a real error. Made
    // non-blocking first, it could report a connect in progress and fail the check.
    explicit Client(int port) : port_(port)
    {
        sock_ = rtsp_sock_create_bind(nullptr, 0, RTSP_SOCK_TCP);
        EXPECT_GE(sock_, 0);
        EXPECT_EQ(0, rtsp_sock_connect(sock_, "127.0.0.1", port));
        rtsp_sock_set_nonblocking(sock_);
        send_ = rtsp_sendbuf_new(sock_);
        rtsp_msg_clear(&reply_);
    }
    // The send buffer only borrows the socket, so it is freed first and the descriptor closed
    // here.
    ~Client()
    {
        rtsp_msg_clear(&reply_);
        rtsp_sendbuf_free(send_);
        close(sock_);
    }

    // The path is appended straight to the port and must start with a slash.
    std::string url(const char *path) const { return "rtsp://127.0.0.1:" + std::to_string(port_) + path; }

    // Sends DESCRIBE and waits for its reply; returns the status code.
    int describe(const std::string &url, rtsp_auth_t *auth)
    {
        rtsp_msg_t req;
        memset(&req, 0, sizeof(req));
        rtsp_msg_set_request(&req, RTSP_DESCRIBE, url.c_str());
        // Raised before use, so the first request carries 1. read_reply() compares the reply with
        // the same counter.
        rtsp_msg_add_header(&req, RTSP_HDR_CSEQ, std::to_string(++cseq_).c_str());
        if (auth) {
            // The value is built from the same method and URL as the request line, because a
            // Digest response covers both. Without a value the request goes out bare and the
            // server answers with its challenge.
            char *value = rtsp_auth_value(auth, "DESCRIBE", url.c_str());
            if (value)
                rtsp_msg_add_header(&req, RTSP_HDR_AUTHORIZATION, value);
            // The value belongs to the caller; freeing null is harmless.
            free(value);
        }
        char ua[64];
        rtsp_msg_add_header(&req, RTSP_HDR_USER_AGENT, rtsp_user_agent(ua, sizeof(ua)));
        rtsp_msg_add_header(&req, RTSP_HDR_ACCEPT, "application/sdp");
        char text[RTSP_MESSAGE_BUFFER_SIZE];
        int n = rtsp_msg_to_string(&req, text, sizeof(text));
        // The request is now plain text, so clearing it here covers the error return below as
        // well.
        rtsp_msg_clear(&req);
        if (n <= 0 || rtsp_sendbuf_send(send_, text, n) != 0)
            return -1;
        return read_reply();
    }

    // Points at the member, so the next describe() overwrites what the caller holds.
    const rtsp_msg_t *reply() const { return &reply_; }

private:
    // Cuts units off the front of buf_ until one is a reply, and reads more whenever no whole unit
    // is there. Returns the status code, or -1 on time-out, error or a closed connection.
    int read_reply()
    {
        rtsp_msg_clear(&reply_);
        for (;;) {
            char unit[RTSP_MESSAGE_BUFFER_SIZE];
            int len = rtsp_extract_message((const uint8_t *)buf_.data(), buf_.size(), unit, sizeof(unit));
            if (len > 0) {
                buf_.erase(0, (size_t)len);
                // An interleaved media frame, not a reply; drop it and look at what follows.
                if (unit[0] == '$')
                    continue;
                rtsp_msg_parse(&reply_, unit, len);
                int code = 0;
                rtsp_msg_get_response(&reply_, &code, nullptr, nullptr, nullptr);
                const char *cseq = nullptr;
                rtsp_msg_get_header(&reply_, RTSP_HDR_CSEQ, 0, &cseq);
                // A reply without CSeq counts as -1, which never matches, since the counter is at
                // least 1 here.
                EXPECT_EQ(cseq ? atoi(cseq) : -1, cseq_);
                return code;
            }
            // The non-blocking socket may have taken only part of the request. Without this flush
            // the server would wait for the rest while this side waits for a reply.
            rtsp_sendbuf_flush(send_);
            struct pollfd pfd = {sock_, POLLIN, 0};
            // The limit holds for each wait, not for the whole reply.
            if (poll(&pfd, 1, vs::test::kEventLimitMs) <= 0)
                return -1;
            char chunk[4096];
            ssize_t r = read(sock_, chunk, sizeof(chunk));
            if (r <= 0)
                return -1;
            buf_.append(chunk, (size_t)r);
        }
    }

    int port_;
    int sock_ = -1;
    int cseq_ = 0;
    rtsp_sendbuf_t *send_ = nullptr;
    rtsp_msg_t reply_{};
    // Bytes received but not yet cut into units; what follows one reply stays for the next call.
    std::string buf_;
};

// The ASSERT checks leave only this helper, so a failure here is recorded while the calling test
// goes on.
void expect_h264_pcma(const rtsp_msg_t *reply)
{
    const char *body;
    int len;
    ASSERT_EQ(0, rtsp_msg_get_body(reply, &body, &len));
    ASSERT_GT(len, 0);
    rtsp_sdp_message_t sdp;
    memset(&sdp, 0, sizeof(sdp));
    rtsp_sdp_stream_info_t info;
    memset(&info, 0, sizeof(info));
    EXPECT_EQ(0, rtsp_sdp_interpret(&sdp, body, (size_t)len, &info, nullptr));
    EXPECT_EQ(info.video_type, MEDIA_TYPE_H264);
    EXPECT_EQ(info.audio_type, MEDIA_TYPE_G711A);
    EXPECT_EQ(info.track_nums, 2);
    // Four bytes are just a start code; more means the SDP really carried a parameter set.
    EXPECT_GT(info.sps_len, 4);
    rtsp_sdp_message_uninit(&sdp);
}

TEST(GstServer, DescribeWithoutAuthentication)
{
    vs_test::GstRtspServer server("open");
    REQUIRE_GST_SERVER(server);
    Client c(server.port());
    ASSERT_EQ(c.describe(c.url("/h264_pcma"), nullptr), 200);
    expect_h264_pcma(c.reply());
}

TEST(GstServer, DigestIsChosenAndAcceptedWhenBothSchemesAreOffered)
{
    vs_test::GstRtspServer server("both");
    REQUIRE_GST_SERVER(server);
    Client c(server.port());
    rtsp_auth_t *auth = rtsp_auth_new("admin", "pass word", 0);
    std::string url = c.url("/h264_pcma");
    // The same auth object serves both requests: it knows no challenge yet, so this one is
    // refused, and the parsed reply lets the second succeed.
    ASSERT_EQ(c.describe(url, auth), 401);
    ASSERT_EQ(0, rtsp_auth_parse_challenge(auth, c.reply()));
    ASSERT_NE(rtsp_auth_get_nonce(auth), nullptr);  // Digest, although Basic came first
    ASSERT_EQ(c.describe(url, auth), 200);
    expect_h264_pcma(c.reply());
    rtsp_auth_free(auth);
}

TEST(GstServer, BasicAndWrongPassword)
{
    vs_test::GstRtspServer server("basic");
    REQUIRE_GST_SERVER(server);
    Client c(server.port());
    std::string url = c.url("/h264_pcma");
    rtsp_auth_t *auth = rtsp_auth_new("admin", "pass word", 0);
    ASSERT_EQ(c.describe(url, auth), 401);
    ASSERT_EQ(0, rtsp_auth_parse_challenge(auth, c.reply()));
    // Basic has no nonce, so null here shows which scheme was picked.
    EXPECT_EQ(rtsp_auth_get_nonce(auth), nullptr);
    ASSERT_EQ(c.describe(url, auth), 200);
    rtsp_auth_free(auth);

    vs_test::GstRtspServer digest("digest");
    REQUIRE_GST_SERVER(digest);
    Client d(digest.port());
    std::string durl = d.url("/h264_pcma");
    rtsp_auth_t *wrong = rtsp_auth_new("admin", "wrong", 0);
    ASSERT_EQ(d.describe(durl, wrong), 401);
    // Parsing the challenge succeeds whatever the password is; a wrong one shows only as a second
    // 401 to the answered request.
    ASSERT_EQ(0, rtsp_auth_parse_challenge(wrong, d.reply()));
    EXPECT_EQ(d.describe(durl, wrong), 401);
    rtsp_auth_free(wrong);
}

}  // namespace
