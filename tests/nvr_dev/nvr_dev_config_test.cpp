// The NVR command table over a live session to the fake NVR: every command's request
// length on the wire, reply sizes, and the refusals that must not send anything.
#include <cstring>

#include "nvr_dev_config.h"
#include "nvr_session_fixture.h"

namespace vs::test {
namespace {

using namespace std::chrono_literals;

class NvrConfigTest : public NvrSessionTest {
protected:
    void SetUp() override
    {
        NvrSessionTest::SetUp();
        start_fake(options());
        ASSERT_EQ(56, open_session());
        dev_->max_chn = 4;
    }
    virtual FakeNvrProtocol::Options options() { return {}; }

    // Requests other than the timer's heartbeats.
    size_t commands() const { return fake_->request_count() - fake_->requests_of(1).size(); }

    // The request body for cmd: a recognisable fill of the given length, with the count
    // 3 for the two listings and the reply kind '0' for 67.
    static std::vector<uint8_t> request_for(int cmd, int len)
    {
        std::vector<uint8_t> b(static_cast<size_t>(len));
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<uint8_t>(0x40 + cmd + i);
        }
        if ((cmd == 77 || cmd == 79) && len >= 4) {
            b[0] = 3;
            b[1] = b[2] = b[3] = 0;
        }
        if (cmd == 67) {
            b[4] = '0';
        }
        return b;
    }
};

// Every command of the table goes out with the table's request length and body, and a
// read's reply fills exactly the table's reply size of the caller's buffer.
TEST_F(NvrConfigTest, EveryCommandHasItsLengthsOnTheWire)
{
    for (const auto& e : FakeNvrProtocol::table()) {
        int req_len = e.request;
        if (e.cmd == 109) {
            req_len = 3;  // "abc"
        }
        auto req = request_for(e.cmd, req_len < 0 ? 0 : req_len);
        if (e.cmd == 109) {
            req = {'a', 'b', 'c', 0, 'x'};
        }
        int reply_len = e.reply;
        if (e.cmd == 77) {
            reply_len = 3 * 56 + 4;
        } else if (e.cmd == 79) {
            reply_len = 3 * 112 + 4;
        } else if (e.cmd == 67) {
            reply_len = 9184;
        }
        const int guard = 64;
        std::vector<uint8_t> out(static_cast<size_t>(reply_len + guard), 0xCC);
        int r = e.is_get ? nvr_dev_config_get(dev_.get(), e.cmd, req.empty() ? nullptr : req.data(), out.data())
                         : nvr_dev_config_set(dev_.get(), e.cmd, req.empty() ? "" : (const void*)req.data(), out.data());
        ASSERT_EQ(0, r) << "command " << e.cmd;
        auto seen = fake_->requests_of(e.cmd);
        if (e.cmd == 1) {
            // The heartbeat timer sends command 1 too; the one with the table's body length
            // is enough to know the set went out.
            ASSERT_FALSE(seen.empty());
            continue;
        }
        ASSERT_EQ(1u, seen.size()) << "command " << e.cmd;
        EXPECT_EQ(static_cast<uint32_t>(req_len), seen[0].datalen) << "command " << e.cmd;
        EXPECT_EQ(std::vector<uint8_t>(req.begin(), req.begin() + req_len), seen[0].body) << "command " << e.cmd;
        auto want = fake_->reply_body(e.cmd, seen[0].sequence, seen[0].body);
        if (e.is_get || e.cmd == 67) {
            EXPECT_EQ(want, std::vector<uint8_t>(out.begin(), out.begin() + reply_len)) << "command " << e.cmd;
        }
        EXPECT_EQ(std::vector<uint8_t>(guard, 0xCC), std::vector<uint8_t>(out.end() - guard, out.end()))
            << "command " << e.cmd << " wrote past its reply size";
    }
    EXPECT_EQ(0, fake_->malformed());
}

TEST_F(NvrConfigTest, OnlineQueryReadsOne)
{
    uint8_t out[136] = {};
    ASSERT_EQ(0, nvr_dev_config_get(dev_.get(), NVR_CMD_ONLINE_REQ, nullptr, out));
    uint32_t online;
    memcpy(&online, out + 4, 4);
    EXPECT_EQ(1u, online);
}

TEST_F(NvrConfigTest, RebootIsATwentyFourByteMessage)
{
    const uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(0, nvr_dev_config_set(dev_.get(), NVR_CMD_REBOOT_REQ, one, nullptr));
    auto r = fake_->requests_of(203);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(4u, r[0].datalen);
    EXPECT_EQ(std::vector<uint8_t>(one, one + 4), r[0].body);
}

TEST_F(NvrConfigTest, RefusalsSendNothing)
{
    uint8_t buf[2048] = {};
    size_t before = commands();
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 6, nullptr, buf)) << "not a read command";
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 9, buf, buf)) << "a write is not a read";
    EXPECT_EQ(-1, nvr_dev_config_set(dev_.get(), 5, buf, nullptr)) << "a read is not a write";
    EXPECT_EQ(-1, nvr_dev_config_get(nullptr, 5, nullptr, buf));
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 5, nullptr, nullptr));
    EXPECT_EQ(-1, nvr_dev_config_set(nullptr, 203, buf, nullptr));
    EXPECT_EQ(-1, nvr_dev_config_set(dev_.get(), 203, nullptr, nullptr));
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 7, nullptr, buf)) << "a 4-byte request without a body";
    for (int chn : {-2, 65, 1000}) {
        dev_->max_chn = chn;
        EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 5, nullptr, buf)) << chn;
        EXPECT_EQ(-1, nvr_dev_config_set(dev_.get(), 203, buf, nullptr)) << chn;
    }
    dev_->max_chn = 4;
    // A listing's count that would overrun what a reply can carry, or is negative.
    for (int32_t n : {-1, 1170, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)}) {
        uint8_t req[4];
        memcpy(req, &n, 4);
        EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 77, req, buf)) << n;
    }
    for (int32_t n : {-1, 585}) {
        uint8_t req[4];
        memcpy(req, &n, 4);
        EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 79, req, buf)) << n;
    }
    EXPECT_EQ(before, commands());
}

TEST_F(NvrConfigTest, ChannelCountsAtTheEdgesAreAccepted)
{
    uint8_t buf[132];
    for (int chn : {-1, 0, 64}) {
        dev_->max_chn = chn;
        EXPECT_EQ(0, nvr_dev_config_get(dev_.get(), 5, nullptr, buf)) << chn;
    }
}

TEST_F(NvrConfigTest, ListingSizeFollowsTheRequestedCount)
{
    const int32_t n = 1169;  // the most 56-byte entries a reply can carry
    std::vector<uint8_t> out(static_cast<size_t>(n * 56 + 4), 0);
    uint8_t req[4];
    memcpy(req, &n, 4);
    ASSERT_EQ(0, nvr_dev_config_get(dev_.get(), 77, req, out.data()));
    auto seen = fake_->requests_of(77);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(fake_->reply_body(77, seen[0].sequence, seen[0].body), out);
}

TEST_F(NvrConfigTest, PeerAnswersOfSixtySevenFollowTheRequestKind)
{
    struct Case {
        char kind;
        size_t reply;
    } cases[] = {{'0', 9184}, {'1', 18628}, {'x', 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> req(8, 0);
        req[4] = static_cast<uint8_t>(c.kind);
        std::vector<uint8_t> out(18628 + 16, 0xCC);
        ASSERT_EQ(0, nvr_dev_config_set(dev_.get(), 67, req.data(), out.data())) << c.kind;
        auto seen = fake_->requests_of(67);
        auto want = fake_->reply_body(67, seen.back().sequence, seen.back().body);
        ASSERT_EQ(c.reply, want.size());
        EXPECT_EQ(want, std::vector<uint8_t>(out.begin(), out.begin() + c.reply)) << c.kind;
        EXPECT_EQ(0xCC, out[c.reply]) << c.kind;
    }
}

TEST_F(NvrConfigTest, TextCommandSendsTheTextWithoutItsZero)
{
    const char text[] = "abc";
    ASSERT_EQ(0, nvr_dev_config_set(dev_.get(), 109, text, nullptr));
    auto seen = fake_->requests_of(109);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(std::vector<uint8_t>({'a', 'b', 'c'}), seen[0].body);
    std::vector<char> too_long(40000, 'a');
    too_long.back() = 0;
    EXPECT_EQ(-1, nvr_dev_config_set(dev_.get(), 109, too_long.data(), nullptr));
    EXPECT_EQ(1u, fake_->requests_of(109).size()) << "a text the protocol cannot carry is never sent";
}

TEST_F(NvrConfigTest, HeartbeatSetIsAnswered)
{
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0, nvr_dev_config_set(dev_.get(), 1, "", nullptr));
    EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms);
}

TEST_F(NvrConfigTest, RefusedCommandFails)
{
    fake_->set_result(201, 7);
    const uint8_t reset[4] = {64, 0, 0, 0};
    EXPECT_EQ(-1, nvr_dev_config_set(dev_.get(), NVR_CMD_FACTORY_RESET_REQ, reset, nullptr));
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 5, nullptr, nullptr));
}

TEST_F(NvrConfigTest, NoSessionFails)
{
    dev_->session = nullptr;
    uint8_t buf[132];
    EXPECT_EQ(-1, nvr_dev_config_get(dev_.get(), 5, nullptr, buf));
}

class NvrManyChannelsTest : public NvrConfigTest {
protected:
    FakeNvrProtocol::Options options() override
    {
        FakeNvrProtocol::Options o;
        o.channels = 200;
        return o;
    }
};

// An NVR that reports more channels than the record is built for still reboots.
TEST_F(NvrManyChannelsTest, ChannelCountIsClampedSoCommandsStillWork)
{
    uint8_t info[NVR_DEVINFO_REPLY_LEN] = {};
    ASSERT_EQ(0, nvr_dev_config_get(dev_.get(), NVR_CMD_GETDEVINFO_REQ, nullptr, info));
    EXPECT_EQ(200, info[2]);
    dev_->max_chn = nvr_dev_config_devinfo_channels(info);
    EXPECT_EQ(NVR_MAX_CHANNELS, dev_->max_chn);
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(0, nvr_dev_config_set(dev_.get(), NVR_CMD_REBOOT_REQ, one, nullptr));
    info[2] = 4;
    EXPECT_EQ(4, nvr_dev_config_devinfo_channels(info));
}

}  // namespace
}  // namespace vs::test
