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

    // The reply size that fills the caller's record for request_for(cmd, ...).
    static int record_len_for(const NvrCommandSize& e)
    {
        switch (e.cmd) {
        case 77:
            return 3 * 56 + 4;
        case 79:
            return 3 * 112 + 4;
        case 67:
            return 9184;
        default:
            return e.reply;
        }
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
        int reply_len = record_len_for(e);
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

// A reply fills the caller's record only when it is exactly the record's length; any other
// length fails the call and leaves every byte of the record as it was, so a caller that
// writes the record back never sends its own bytes as the device's settings.
TEST_F(NvrConfigTest, EveryRecordIsFilledWholeOrLeftAlone)
{
    const int guard = 64;
    for (const auto& e : FakeNvrProtocol::table()) {
        bool fills_record = (e.is_get && e.cmd != NVR_CMD_RECORD_SEARCH_REQ) || e.cmd == 67;
        if (!fills_record) {
            continue;
        }
        int record = record_len_for(e);
        auto req = request_for(e.cmd, e.request);
        const std::pair<const char*, int> lengths[] = {
            {"none", 0}, {"half", record / 2}, {"one short", record - 1}, {"exact", record}, {"one long", record + 1},
        };
        for (const auto& [name, len] : lengths) {
            SCOPED_TRACE(testing::Message() << "command " << e.cmd << ", reply " << name << " (" << len << " bytes)");
            fake_->set_reply_size(e.cmd, len);
            std::vector<uint8_t> out(static_cast<size_t>(record + guard), 0xCC);
            int r = e.is_get ? nvr_dev_config_get(dev_.get(), e.cmd, req.data(), out.data())
                             : nvr_dev_config_set(dev_.get(), e.cmd, req.data(), out.data());
            if (len != record) {
                EXPECT_EQ(-1, r);
                EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xCC), out) << "the record was written";
                continue;
            }
            ASSERT_EQ(0, r);
            auto seen = fake_->requests_of(e.cmd);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(fake_->reply_body(e.cmd, seen.back().sequence, seen.back().body),
                      std::vector<uint8_t>(out.begin(), out.begin() + record));
            EXPECT_EQ(std::vector<uint8_t>(guard, 0xCC), std::vector<uint8_t>(out.end() - guard, out.end()));
        }
        fake_->set_reply_size(e.cmd, -1);
    }
    EXPECT_EQ(1, nvr_dev_session_get_state(s_)) << "a reply of the wrong length is no broken session";
}

// The record search's list is as long as what the NVR found: it fills the caller's list
// only with its whole head, whole items and every item its count names (the reader
// believes the count up to 512), never with items the NVR did not send.
TEST_F(NvrConfigTest, RecordSearchListMustCarryTheItemsItCounts)
{
    const int none = -1;  // the list as the fake builds it
    struct Case {
        const char* name;
        int found, claimed, size;
        int filled;  // bytes handed to the caller; -1: refused
    } cases[] = {
        {"nothing found", 0, none, none, 8},
        {"three items", 3, none, none, 8 + 3 * 12},
        {"a full list", 512, none, none, NVR_RECORD_SEARCH_REPLY_LEN},
        {"more than a list holds", 600, none, none, NVR_RECORD_SEARCH_REPLY_LEN},
        {"a count beyond every list", 512, 100000, none, NVR_RECORD_SEARCH_REPLY_LEN},
        {"a negative count", 3, -5, none, 8 + 3 * 12},
        {"no body", 3, none, 0, -1},
        {"half a head", 3, none, 4, -1},
        {"the head alone", 3, none, 8, -1},
        {"the last item cut", 3, none, 8 + 2 * 12 + 6, -1},
        {"a part item after the count's", 3, none, 8 + 3 * 12 + 5, -1},
        {"fewer items than counted", 2, 10, none, -1},
        {"a count beyond every list, few items", 100, 100000, none, -1},
    };
    uint8_t req[24] = {};
    const int guard = 64;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_->set_record_search(c.found, c.claimed);
        fake_->set_reply_size(NVR_CMD_RECORD_SEARCH_REQ, c.size);
        std::vector<uint8_t> out(NVR_RECORD_SEARCH_REPLY_LEN + guard, 0xCC);
        int r = nvr_dev_config_get(dev_.get(), NVR_CMD_RECORD_SEARCH_REQ, req, out.data());
        if (c.filled < 0) {
            EXPECT_EQ(-1, r);
            EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xCC), out) << "the list was written";
            continue;
        }
        ASSERT_EQ(0, r);
        auto seen = fake_->requests_of(NVR_CMD_RECORD_SEARCH_REQ);
        auto sent = fake_->reply_body(NVR_CMD_RECORD_SEARCH_REQ, seen.back().sequence, seen.back().body);
        ASSERT_GE(sent.size(), static_cast<size_t>(c.filled));
        EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + c.filled),
                  std::vector<uint8_t>(out.begin(), out.begin() + c.filled));
        EXPECT_EQ(std::vector<uint8_t>(out.size() - c.filled, 0xCC), std::vector<uint8_t>(out.begin() + c.filled, out.end()));
    }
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
