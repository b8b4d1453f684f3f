// Talk to a cloud device through the stand-in library: what the device receives decodes back
// to what was spoken, in the preview's block size; sends before the channel is ready, and
// channels that fail to open or are refused their format, are reported.
#include <cstring>
#include <vector>

#include "cloud_fixture.h"
#include "g711.h"
#include "p2p_dev_talk.h"

using namespace cloudtest;

namespace {

// Drives one talk channel per test through p2p_dev_talk_* and checks the result from the library's
// side through linkv_control. SetUp registers the device before refreshing and creating it by the
// same id; a failed assertion there skips the test body. Tests leave the channel in talk_ so that
// TearDown closes it before the device it was made from. Readiness arrives as an event, so a test
// waits for the handle to go idle before it expects a send to succeed.
class CloudTalk : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        linkv_control::add_device(linkv_control::make_entry("cam-talk", "Talk"));
        ASSERT_EQ(0, p2p_dev_refresh());
        dev_ = p2p_dev_create("cam-talk");
        ASSERT_NE(nullptr, dev_);
    }
    void TearDown() override {
        if (talk_) {
            EXPECT_EQ(0, p2p_dev_talk_delete(talk_));
        }
        p2p_dev_delete(dev_);
        CloudTest::TearDown();
    }
    // Takes the handle opened last, so call it right after creating the channel; 0 means none is
    // open.
    int talkHandle() {
        auto open = linkv_control::open_handles("cam-talk");
        return open.empty() ? 0 : open.back();
    }

    tP2pDev* dev_ = nullptr;
    tP2pDevTalkMng* talk_ = nullptr;
};

// A microphone's samples: a sweep over the whole 16-bit range.
std::vector<int16_t> speech(size_t n) {
    std::vector<int16_t> s(n);
    // Steps by 37 from -32768: i = 1 gives -32731, i = 1771 gives 32759, and i = 1772 wraps to
    // -32740.
    for (size_t i = 0; i < n; ++i) s[i] = (int16_t)((int)(i * 37 % 65536) - 32768);
    return s;
}

TEST_F(CloudTalk, DeviceHearsTheALawOfWhatWasSpoken) {
    talk_ = p2p_dev_talk_create(dev_);
    ASSERT_NE(nullptr, talk_);
    ASSERT_TRUE(linkv_control::wait_idle(talkHandle(), vs::test::kEventLimitMs));  // the ready event went through
    // The preview hands 8,192 bytes at a time (twice the library's largest send), and the
    // last block may be short and odd.
    std::vector<int16_t> pcm = speech(4096 * 3 + 101);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    int total = (int)pcm.size() * 2 + 1;
    std::vector<uint8_t> odd(bytes, bytes + pcm.size() * 2);
    odd.push_back(0x7f);
    // 12,389 samples and one stray byte make 24,779 bytes: three blocks of 8,192 and a last one of
    // 203. The stray byte is half a sample and must add nothing to what is received.
    for (int off = 0; off < total; off += 8192) ASSERT_EQ(0, p2p_dev_talk_send(talk_, odd.data() + off, std::min(8192, total - off)));
    std::vector<uint8_t> got = linkv_control::talk_received("cam-talk");
    ASSERT_EQ(pcm.size(), got.size());
    std::vector<int16_t> heard(got.size()), expected(got.size());
    g711_alaw_to_pcm(got.data(), (int)got.size(), heard.data());
    // A-law loses precision, so the expectation goes through the same round trip instead of using
    // the raw samples.
    for (size_t i = 0; i < pcm.size(); ++i) expected[i] = g711_alaw2linear(g711_linear2alaw(pcm[i]));
    EXPECT_EQ(expected, heard);
    EXPECT_EQ(1, linkv_control::call_count("SetTalkFormat"));
    for (const std::string& call : linkv_control::calls()) {
        if (call.rfind("LinkV_Stream_SetTalkFormat(", 0) == 0) {
            // The closing bracket ties the match to the last arguments, leaving the handle before
            // them free.
            EXPECT_NE(std::string::npos, call.find(",1,16,16000,1)"));
        }
    }
}

TEST_F(CloudTalk, SendBeforeReadyIsReportedAndSendsNothing) {
    linkv_control::set_talk_auto_ready(false);
    talk_ = p2p_dev_talk_create(dev_);
    ASSERT_NE(nullptr, talk_);
    std::vector<int16_t> pcm = speech(320);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    EXPECT_EQ(P2P_TALK_NOT_READY, p2p_dev_talk_send(talk_, bytes, 640));
    EXPECT_EQ(0, linkv_control::call_count("SendTalkData"));
    linkv_control::raise_event(talkHandle(), LINKV_EVENT_TALK_READY, "");
    ASSERT_TRUE(linkv_control::wait_idle(talkHandle(), vs::test::kEventLimitMs));
    EXPECT_EQ(0, p2p_dev_talk_send(talk_, bytes, 640));
    // 640 bytes are 320 samples, one A-law byte each. Had the early block been queued, 640 would
    // arrive.
    EXPECT_EQ(320u, linkv_control::talk_received("cam-talk").size());
}

TEST_F(CloudTalk, FailuresAreReported) {
    // Set before the channel is created; creation still succeeds, and the refusal shows only in
    // the sends.
    linkv_control::set_talk_format_ok(false);
    talk_ = p2p_dev_talk_create(dev_);
    ASSERT_NE(nullptr, talk_);
    ASSERT_TRUE(linkv_control::wait_idle(talkHandle(), vs::test::kEventLimitMs));
    int16_t pcm[160] = {};
    EXPECT_EQ(-1, p2p_dev_talk_send(talk_, reinterpret_cast<const uint8_t*>(pcm), sizeof pcm))
        << "a channel whose format was refused carries nothing";
    EXPECT_EQ(-1, p2p_dev_talk_send(nullptr, reinterpret_cast<const uint8_t*>(pcm), sizeof pcm));
    EXPECT_EQ(-1, p2p_dev_talk_send(talk_, nullptr, 10));

    linkv_control::set_open_fails("cam-talk", true);
    EXPECT_EQ(nullptr, p2p_dev_talk_create(dev_)) << "a channel that never opened";
    EXPECT_EQ(nullptr, p2p_dev_talk_create(nullptr));
    EXPECT_EQ(-1, p2p_dev_talk_delete(nullptr));
}

TEST_F(CloudTalk, DeleteClosesTheChannel) {
    talk_ = p2p_dev_talk_create(dev_);
    ASSERT_NE(nullptr, talk_);
    int handle = talkHandle();
    ASSERT_TRUE(linkv_control::is_open(handle));
    EXPECT_EQ(0, p2p_dev_talk_delete(talk_));
    // Cleared so that TearDown does not delete the channel a second time.
    talk_ = nullptr;
    EXPECT_FALSE(linkv_control::is_open(handle));
}

}  // namespace
