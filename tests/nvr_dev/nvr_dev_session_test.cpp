// The NVR session against the fake NVR: login forms, heartbeat, transactions and every
// way an NVR's replies can go wrong.
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "nvr_session_fixture.h"

namespace vs::test {
namespace {

using namespace std::chrono_literals;
using Reply = FakeNvrProtocol::Reply;

std::vector<uint8_t> field(const std::string& s, size_t width)
{
    std::vector<uint8_t> f(width, 0);
    memcpy(f.data(), s.data(), s.size());
    return f;
}

long long cpu_ms()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000LL + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000;
}

TEST_F(NvrSessionTest, LoginFormsOnTheWire)
{
    struct Case {
        std::string user, pwd;
        int cmd, len;
    } cases[] = {
        {"admin", "123456789012345", 3, 56},
        {"admin", "abcdefghijklmnopq", 283, 92},         // 17-character password
        {"abcdefghijklmnopqrstuvwxyz", "pw", 283, 92},   // long user
        {"admin", "abcdefghijklmnop", 283, 92},          // 16 characters: sent whole
    };
    LogCatcher log("nvr-dev-test");
    for (const auto& c : cases) {
        FakeNvrProtocol::Options opt;
        opt.user = c.user;
        opt.password = c.pwd;
        start_fake(opt);
        EXPECT_EQ(c.len, open_session()) << c.pwd;
        EXPECT_EQ(1, nvr_dev_session_get_state(s_));
        auto logins = fake_->requests();
        ASSERT_FALSE(logins.empty());
        const NvrRequest& r = logins[0];
        EXPECT_EQ(c.cmd, r.cmd);
        EXPECT_EQ(1u, r.flag);
        EXPECT_EQ(0u, r.session_id);
        EXPECT_EQ(0, r.sequence) << "the first message of a session";
        EXPECT_EQ(static_cast<uint32_t>(c.len - 20), r.datalen);
        std::vector<uint8_t> body;
        size_t uw = c.cmd == 3 ? 16 : 32;
        size_t pw = c.cmd == 3 ? 16 : 40;
        auto u = field(c.user, uw);
        auto p = field(c.pwd, pw);
        body.insert(body.end(), u.begin(), u.end());
        body.insert(body.end(), p.begin(), p.end());
        if (c.cmd == 3) {
            body.insert(body.end(), 4, 0);
        }
        EXPECT_EQ(body, r.body);
        EXPECT_EQ(1, fake_->logins_ok());
        EXPECT_EQ(0, fake_->malformed());
        drop();
    }
    EXPECT_TRUE(log.wait_contains("NVR login success."));
    for (const auto& c : cases)
        EXPECT_FALSE(log.any_contains(c.pwd)) << c.pwd;
}

TEST_F(NvrSessionTest, SecondOpenLeavesTheSessionAlone)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    EXPECT_EQ(-1, nvr_dev_session_open(s_));
    EXPECT_EQ(1, nvr_dev_session_get_state(s_));
    EXPECT_EQ(1, fake_->connections());
    uint8_t out[136];
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out, sizeof(out), 1));
}

TEST_F(NvrSessionTest, WrongPasswordFailsTheLogin)
{
    LogCatcher log("nvr-dev-test");
    ASSERT_TRUE(log.ok());
    start_fake();
    snprintf(dev_->pwd, sizeof(dev_->pwd), "%s", "Secret-Pw-4711");
    EXPECT_EQ(-1, open_session());
    EXPECT_TRUE(log.wait_contains("NVR login failed. ip:127.0.0.1, user:admin"));
    EXPECT_FALSE(log.any_contains("Secret-Pw-4711")) << "passwords stay out of the log";
    EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, nullptr, 0, 1));
}

// A long login refused, and a password too long for any login: neither is logged.
TEST_F(NvrSessionTest, RefusedLongLoginsLogNoPassword)
{
    struct Case {
        std::string pwd, shown;
    } cases[] = {
        {"L0ng-Refused-Password-99", "NVR login failed. ip:127.0.0.1, user:admin, pwd:****** pot:"},
        {"T00-long-for-any-login-0123456789abcdef", "NVR login user or password too long. ip:127.0.0.1, user:admin"},
    };
    LogCatcher log("nvr-dev-test");
    for (const auto& c : cases) {
        start_fake();
        snprintf(dev_->pwd, sizeof(dev_->pwd), "%s", c.pwd.c_str());
        EXPECT_EQ(-1, open_session()) << c.pwd;
        EXPECT_TRUE(log.wait_contains(c.shown)) << c.shown;
        drop();
    }
    for (const auto& c : cases)
        EXPECT_FALSE(log.any_contains(c.pwd)) << c.pwd;
}

// The login answer counts only when it is a whole header with the flag set and the login's
// reply command; a split answer is still read whole.
TEST_F(NvrSessionTest, LoginAnswerMustBeWholeAndRight)
{
    struct Case {
        Reply how;
        int want;
    } cases[] = {
        {Reply::Split, 56}, {Reply::Truncated, -1}, {Reply::WrongCmd, -1},
        {Reply::BadFlag, -1}, {Reply::Silent, -1},  {Reply::Close, -1},
    };
    for (const auto& c : cases) {
        start_fake();
        fake_->set_reply(3, c.how, 1, 30);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(c.want, open_session()) << static_cast<int>(c.how);
        EXPECT_LT(ms_since(t0), intervals_.login_reply_timeout_ms + kSchedulingSlackMs);
        EXPECT_EQ(c.want > 0 ? 1 : -1, nvr_dev_session_get_state(s_));
        if (c.want > 0) {
            // The login body was read off: the stream is in step for the first command.
            uint8_t out[136];
            EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out, sizeof(out), 1));
        }
        drop();
    }
}

TEST_F(NvrSessionTest, NoListenerFailsWithinTheConnectTime)
{
    start_fake();
    dev_->port = 1;  // nothing listens on loopback port 1
    EXPECT_EQ(-1, open_session());
    EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
}

TEST_F(NvrSessionTest, CommandCarriesItsBodyAndGetsItsReply)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(24, nvr_dev_session_send_cmd(s_, 203, one, 4, nullptr, 0, 1));
    auto reboot = fake_->requests_of(203);
    ASSERT_EQ(1u, reboot.size());
    EXPECT_EQ(4u, reboot[0].datalen);
    EXPECT_EQ(std::vector<uint8_t>(one, one + 4), reboot[0].body);

    uint8_t out[136] = {};
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out, sizeof(out), 1));
    EXPECT_EQ(sent_reply(97), std::vector<uint8_t>(out, out + 136));
    EXPECT_EQ(1u, out[4]);
    EXPECT_EQ(0, fake_->malformed());
}

TEST_F(NvrSessionTest, BadInputIsRefusedWithoutSending)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    std::vector<uint8_t> big(32768);
    // Requests other than the timer's heartbeats.
    auto commands = [this] { return fake_->request_count() - fake_->requests_of(1).size(); };
    size_t before = commands();
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 109, big.data(), 32768, nullptr, 0, 1));
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 203, nullptr, 4, nullptr, 0, 1));
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 203, big.data(), -1, nullptr, 0, 1));
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(nullptr, 203, big.data(), 4, nullptr, 0, 1));
    // The largest body a request may have still goes.
    EXPECT_EQ(20 + 32767, nvr_dev_session_send_cmd(s_, 109, big.data(), 32767, nullptr, 0, 1));
    EXPECT_TRUE(fake_->wait_requests_of(109, 1));
    EXPECT_EQ(before + 1, commands());
}

TEST_F(NvrSessionTest, ReplyIsCopiedOnlyUpToTheCallersCapacity)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_reply_size(97, 4000);
    std::vector<uint8_t> out(136 + 64, 0xCC);
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1));
    auto full = sent_reply(97);
    ASSERT_EQ(4000u, full.size());
    EXPECT_EQ(std::vector<uint8_t>(full.begin(), full.begin() + 136), std::vector<uint8_t>(out.begin(), out.begin() + 136));
    EXPECT_EQ(std::vector<uint8_t>(64, 0xCC), std::vector<uint8_t>(out.begin() + 136, out.end()));
    // The stream stays in step after the cut reply.
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1));
}

// The caller learns the whole length of every reply body, so it can tell a short reply
// from a whole one and a cut one from one that fitted.
TEST_F(NvrSessionTest, ReplyLengthIsTheWholeBody)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    for (int size : {0, 100, 136, 4000}) {
        fake_->set_reply_size(97, size);
        std::vector<uint8_t> out(136, 0xCC);
        uint32_t len = 0xFFFFFFFF;
        EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1, &len)) << size;
        EXPECT_EQ(static_cast<uint32_t>(size), len);
    }
}

TEST_F(NvrSessionTest, NonZeroResultFailsAndCopiesNothing)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_result(97, 3);
    std::vector<uint8_t> out(136, 0xCC);
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1));
    EXPECT_EQ(std::vector<uint8_t>(136, 0xCC), out);
    EXPECT_EQ(1, nvr_dev_session_get_state(s_)) << "a refused command is no broken session";
}

TEST_F(NvrSessionTest, TimingDefaultsToTheProtocolsValues)
{
    tNvrSessionIntervals d = nvr_dev_session_default_intervals();
    EXPECT_EQ(500, d.first_delay_ms);
    EXPECT_EQ(30000, d.heartbeat_ms);
    EXPECT_EQ(1000, d.trans_check_ms);
    EXPECT_EQ(2000, d.trans_timeout_ms);
    EXPECT_EQ(3000, d.wait_limit_ms);
    EXPECT_EQ(1000, d.connect_timeout_ms);
    EXPECT_EQ(3000, d.login_reply_timeout_ms);
}

// An NVR that never answers fails the command once the time-out check finds it too old
// (its log line, not the caller's wait limit): with shortened timing, and with the
// protocol's own (between two and three seconds after sending). Past the wait limit only
// by what a loaded machine takes to run the caller again.
TEST_F(NvrSessionTest, UnansweredCommandTimesOutBetweenCheckAndLimit)
{
    struct Case {
        bool defaults;
        long long at_least, below;
    } cases[] = {{false, 150, 400 + kSchedulingSlackMs}, {true, 2000, 3000 + kSchedulingSlackMs}};
    for (const auto& c : cases) {
        if (c.defaults) {
            nvr_dev_session_set_intervals(nullptr);
        } else {
            use_timeouts(150, 400);
        }
        LogCatcher log("nvr-dev-test");
        start_fake();
        ASSERT_EQ(56, open_session());
        fake_->set_reply(97, Reply::Silent);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, nullptr, 0, 1));
        long long took = ms_since(t0);
        EXPECT_GE(took, c.at_least) << c.defaults;
        EXPECT_LT(took, c.below) << c.defaults;
        EXPECT_TRUE(log.wait_contains("trans overtime, cmd:97")) << "a time-out, not a broken connection";
        EXPECT_EQ(1, nvr_dev_session_get_state(s_));
        drop();
    }
}

// A reply that comes after its request gave up is dropped and logged: it is not taken for
// the reply of the next request of the same command, which is pending when it arrives.
TEST_F(NvrSessionTest, LateReplyIsDroppedNotHandedToTheNextRequest)
{
    use_timeouts(1000, 1500);
    LogCatcher log("nvr-dev-test");
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_reply(97, Reply::Held);
    std::vector<uint8_t> out(136, 0);
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1));
    int second = 0;
    std::thread caller([&] { second = nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out.data(), 136, 1); });
    ASSERT_TRUE(fake_->wait_requests_of(97, 2));
    // Both replies go out now, the late one first.
    fake_->release_held();
    caller.join();
    EXPECT_EQ(20, second);
    EXPECT_EQ(sent_reply(97, 1), out);
    auto first = fake_->requests_of(97)[0];
    EXPECT_TRUE(log.wait_contains("reply to no pending request dropped. msgcmd:98, sequence:" +
                                  std::to_string(first.sequence)));
}

// Replies that come in another order than their requests each reach their own caller:
// by the echoed sequence, or, from an NVR that answers with sequence 0, by command.
TEST_F(NvrSessionTest, RepliesOutOfOrderReachTheirOwnCallers)
{
    struct Case {
        bool echo_sequence;
        int first, second;  // first is answered after second
    } cases[] = {{true, 7, 7}, {true, 97, 5}, {false, 97, 5}};
    for (const auto& c : cases) {
        FakeNvrProtocol::Options opt;
        opt.echo_sequence = c.echo_sequence;
        start_fake(opt);
        ASSERT_EQ(56, open_session());
        fake_->set_reply(c.first, Reply::Held, 1);
        auto size = [](int cmd) -> std::pair<int, int> {
            for (const auto& e : FakeNvrProtocol::table()) {
                if (e.cmd == cmd) {
                    return {e.request, e.reply};
                }
            }
            return {0, 0};
        };
        auto [req_a, cap_a] = size(c.first);
        auto [req_b, cap_b] = size(c.second);
        std::vector<uint8_t> body_a(static_cast<size_t>(req_a), 0xA1), body_b(static_cast<size_t>(req_b), 0xB2);
        std::vector<uint8_t> a(static_cast<size_t>(cap_a)), b(static_cast<size_t>(cap_b));
        int ra = 0;
        // Structured bindings are captured by name only from C++20 on.
        std::thread caller([&, req = req_a, cap = cap_a] {
            ra = nvr_dev_session_send_cmd(s_, c.first, req ? body_a.data() : nullptr, req, a.data(), cap, 1);
        });
        ASSERT_TRUE(fake_->wait_requests_of(c.first, 1));
        EXPECT_EQ(20 + req_b,
                  nvr_dev_session_send_cmd(s_, c.second, req_b ? body_b.data() : nullptr, req_b, b.data(), cap_b, 1));
        fake_->release_held();
        caller.join();
        EXPECT_EQ(20 + req_a, ra) << c.echo_sequence << " " << c.first;
        auto qa = fake_->requests_of(c.first)[0];
        auto qb = fake_->requests_of(c.second).back();
        EXPECT_EQ(fake_->reply_body(c.first, qa.sequence, qa.body), a) << c.echo_sequence << " " << c.first;
        EXPECT_EQ(fake_->reply_body(c.second, qb.sequence, qb.body), b) << c.echo_sequence << " " << c.second;
        drop();
    }
}

TEST_F(NvrSessionTest, SplitReplyIsTakenWhenItsLastByteArrives)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_reply(5, Reply::Split, 1, 40);
    std::vector<uint8_t> out(132, 0);
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 5, nullptr, 0, out.data(), 132, 1));
    EXPECT_EQ(sent_reply(5), out);
}

TEST_F(NvrSessionTest, CoalescedRepliesAreBothTaken)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_coalesce(2);
    std::vector<uint8_t> a(136), b(132);
    int ra = 0;
    int rb = 0;
    std::thread t1([&] { ra = nvr_dev_session_send_cmd(s_, 97, nullptr, 0, a.data(), 136, 1); });
    std::thread t2([&] { rb = nvr_dev_session_send_cmd(s_, 5, nullptr, 0, b.data(), 132, 1); });
    t1.join();
    t2.join();
    EXPECT_EQ(20, ra);
    EXPECT_EQ(20, rb);
    EXPECT_EQ(sent_reply(97), a);
    EXPECT_EQ(sent_reply(5), b);
}

// A reply the stream cannot be read past fails the session at once: every waiting caller
// returns, and later commands are refused, without waiting for a time-out (long here, so
// that a loaded machine has room below it).
TEST_F(NvrSessionTest, UnreadableReplyFailsTheSessionAtOnce)
{
    struct Case {
        Reply how;
        uint32_t datalen;
    } cases[] = {
        {Reply::BadFlag, 0}, {Reply::HugeLen, 0xFFFFFFF0u}, {Reply::HugeLen, 70000}, {Reply::HugeLen, 65517},
        {Reply::Close, 0},
    };
    use_timeouts(5000, 6000);
    for (const auto& c : cases) {
        start_fake();
        ASSERT_EQ(56, open_session());
        fake_->set_huge_datalen(c.datalen);
        fake_->set_reply(97, c.how);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, nullptr, 0, 1));
        EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms) << static_cast<int>(c.how) << " " << c.datalen;
        EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
        t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 5, nullptr, 0, nullptr, 0, 1));
        EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms);
        drop();
    }
}

TEST_F(NvrSessionTest, ClosedConnectionIsNotReadAgainAndAgain)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->close_connections();
    ASSERT_TRUE(fake_->wait_disconnected());
    auto t0 = std::chrono::steady_clock::now();
    while (nvr_dev_session_get_state(s_) != -1 && ms_since(t0) < kEventLimitMs) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
    // A session thread that kept reading the closed socket would burn a core.
    long long c0 = cpu_ms();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(cpu_ms() - c0, 100);
    // A heartbeat does not bring a session with a dead connection back.
    EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
}

TEST_F(NvrSessionTest, HeartbeatKeepsGoingAndIsAnEmptyCommandOne)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    ASSERT_TRUE(fake_->wait_requests_of(1, 3));
    auto hb = fake_->requests_of(1);
    for (size_t i = 0; i < hb.size(); ++i) {
        EXPECT_EQ(0u, hb[i].datalen);
        if (i > 0) {
            EXPECT_EQ(static_cast<uint16_t>(hb[i - 1].sequence + 1), hb[i].sequence);
        }
    }
    EXPECT_EQ(1, nvr_dev_session_get_state(s_));
    EXPECT_EQ(0, fake_->malformed());
}

// A heartbeat sent as a command is answered like any other command (the reply of the
// timer's own heartbeats is not taken for it).
TEST_F(NvrSessionTest, HeartbeatAsACommandIsAnswered)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 1, nullptr, 0, nullptr, 0, 1));
    EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms);
}

// A command nobody waits for returns once sent; its reply or its time-out frees it (the
// leak and address checks of the sanitizer build watch that).
TEST_F(NvrSessionTest, CommandWithoutWaitingReturnsOnceSent)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    uint8_t out[136];
    memset(out, 0xCC, sizeof(out));
    fake_->set_reply(5, Reply::Silent);
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, out, sizeof(out), 0));
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 5, nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(fake_->wait_requests_of(5, 1));
    // A waiting command behind them still gets its own reply.
    uint8_t info[132];
    fake_->set_reply(5, Reply::Normal);
    EXPECT_EQ(20, nvr_dev_session_send_cmd(s_, 5, nullptr, 0, info, sizeof(info), 1));
    EXPECT_EQ(sent_reply(5, 1), std::vector<uint8_t>(info, info + 132));
    // The reply to 97 came before the one just taken.
    EXPECT_EQ(0xCC, out[0]) << "the caller's buffer is not written after it returned";
}

TEST_F(NvrSessionTest, CloseWakesAWaitingCaller)
{
    use_timeouts(5000, 6000);
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_reply(97, Reply::Silent);
    int r = 0;
    std::thread caller([&] { r = nvr_dev_session_send_cmd(s_, 97, nullptr, 0, nullptr, 0, 1); });
    ASSERT_TRUE(fake_->wait_requests_of(97, 1));
    auto t0 = std::chrono::steady_clock::now();
    nvr_dev_session_close(s_);
    caller.join();
    EXPECT_EQ(-1, r);
    EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms) << "woken, not timed out";
    EXPECT_EQ(-1, nvr_dev_session_get_state(s_));
}

// The owner's layer closes, lets go and frees its record while a command still holds the
// session: the command's final release must not write into the freed record.
TEST_F(NvrSessionTest, FinalReleaseLeavesAFreedOwnerAlone)
{
    use_timeouts(300, 600);
    start_fake();
    ASSERT_EQ(56, open_session());
    fake_->set_reply(97, Reply::Silent);
    tNVRDevSession* s = s_;
    std::atomic<bool> sent{false};
    std::thread caller([&] {
        sent = true;
        nvr_dev_session_send_cmd(s, 97, nullptr, 0, nullptr, 0, 1);
    });
    ASSERT_TRUE(fake_->wait_requests_of(97, 1));
    // Logout as the layer does it, then the record is gone.
    dev_->session = nullptr;
    nvr_dev_session_close(s);
    nvr_dev_session_release(s);
    s_ = nullptr;
    dev_.reset();
    caller.join();
    EXPECT_TRUE(sent);
}

TEST_F(NvrSessionTest, ReleaseWithoutCloseClearsTheOwnersPointer)
{
    start_fake();
    ASSERT_EQ(56, open_session());
    nvr_dev_session_release(s_);
    s_ = nullptr;
    EXPECT_EQ(nullptr, dev_->session);
}

TEST_F(NvrSessionTest, CommandsBeforeOpenFailAtOnce)
{
    use_timeouts(5000, 6000);
    start_fake();
    s_ = nvr_dev_session_create(dev_.get());
    ASSERT_NE(nullptr, s_);
    EXPECT_EQ(0, nvr_dev_session_get_state(s_));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, nvr_dev_session_send_cmd(s_, 97, nullptr, 0, nullptr, 0, 1));
    EXPECT_LT(ms_since(t0), intervals_.trans_timeout_ms) << "refused, not timed out";
    EXPECT_EQ(0, nvr_dev_session_get_state(nullptr));
    EXPECT_EQ(-1, nvr_dev_session_open(nullptr));
    EXPECT_EQ(-1, nvr_dev_session_close(nullptr));
    EXPECT_EQ(-1, nvr_dev_session_release(nullptr));
}

// Eight callers at once with the heartbeat firing every few milliseconds: every message
// reaches the NVR whole, every caller gets the reply to its own request and none is
// timed out early. An NVR that answers with sequence 0 answers in the order it was
// asked, so taking the oldest pending request of the command gives every caller its own
// reply just the same.
class NvrConcurrentCallersTest : public NvrSessionTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(EchoedAndZeroSequence, NvrConcurrentCallersTest, ::testing::Bool());

TEST_P(NvrConcurrentCallersTest, NeverMixMessagesOrReplies)
{
    intervals_.first_delay_ms = 1;
    intervals_.heartbeat_ms = 2;
    // The time-out check runs all the time too: a transaction it could see before its
    // send time is set would fail at once.
    intervals_.trans_check_ms = 1;
    use_timeouts(5000, 6000);
    FakeNvrProtocol::Options opt;
    opt.echo_sequence = GetParam();
    start_fake(opt);
    ASSERT_EQ(56, open_session());
    const int kThreads = 8;
    const int kEach = 200;
    std::vector<std::vector<std::vector<uint8_t>>> replies(kThreads, std::vector<std::vector<uint8_t>>(kEach));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> text(32767);
            // One failure is enough: the rest would only wait out their time-outs.
            for (int i = 0; i < kEach && failures.load() == 0; ++i) {
                uint32_t v = static_cast<uint32_t>(t << 16 | i);
                uint8_t req[4];
                memcpy(req, &v, 4);
                if (i % 8 == 0) {
                    // Requests of the largest size too: another message must not get
                    // between the pieces a large send may be cut into.
                    for (size_t k = 0; k < text.size(); k += 4) {
                        memcpy(&text[k], &v, std::min<size_t>(4, text.size() - k));
                    }
                    if (nvr_dev_session_send_cmd(s_, 109, text.data(), 32767, nullptr, 0, 1) != 20 + 32767) {
                        failures.fetch_add(1);
                    }
                }
                replies[t][i].assign(44, 0);
                if (nvr_dev_session_send_cmd(s_, 7, req, 4, replies[t][i].data(), 44, 1) != 24) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, fake_->malformed());
    EXPECT_EQ(1, fake_->connections());
    auto sent = fake_->requests_of(7);
    ASSERT_EQ(static_cast<size_t>(kThreads * kEach), sent.size());
    std::vector<int> seen(kThreads * kEach, 0);
    for (const auto& r : sent) {
        ASSERT_EQ(4u, r.body.size());
        uint32_t v;
        memcpy(&v, r.body.data(), 4);
        int t = static_cast<int>(v >> 16);
        int i = static_cast<int>(v & 0xFFFF);
        ASSERT_LT(t, kThreads);
        ASSERT_LT(i, kEach);
        ++seen[t * kEach + i];
        EXPECT_EQ(fake_->reply_body(7, r.sequence, r.body), replies[t][i]) << t << "/" << i;
    }
    for (int n : seen) {
        EXPECT_EQ(1, n);
    }
    auto texts = fake_->requests_of(109);
    EXPECT_EQ(static_cast<size_t>(kThreads * kEach / 8), texts.size());
    for (const auto& r : texts) {
        ASSERT_EQ(32767u, r.body.size());
        for (size_t k = 4; k < r.body.size(); ++k) {
            ASSERT_EQ(r.body[k % 4], r.body[k]) << "a text request arrived mixed with another message";
        }
    }
    EXPECT_GT(fake_->requests_of(1).size(), 5u) << "the heartbeat ran alongside";
}

}  // namespace
}  // namespace vs::test
