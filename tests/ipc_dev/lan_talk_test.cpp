// Talk-back against the fake camera's talk face, a local TCP listener.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "lan_talk.h"
#include "talk_face.h"

namespace {

using vs::test::TalkFace;

// Samples whose two bytes belong together: the high byte is the low byte xor 0x5A, so a
// stream read out of step (half a sample lost) shows at once.
std::vector<uint8_t> samples(size_t count, uint8_t first)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; i++) {
        uint8_t lo = static_cast<uint8_t>(first + i);
        out.push_back(lo);
        out.push_back(static_cast<uint8_t>(lo ^ 0x5A));
    }
    return out;
}

TEST(LanTalk, BlockOnIdleConnectionArrivesWhole)
{
    TalkFace camera;
    tLanTalk *talk = lan_talk_open(camera.ip(), camera.port());
    ASSERT_NE(nullptr, talk);
    std::vector<uint8_t> sent;
    for (int i = 0; i < 4; i++) {
        std::vector<uint8_t> block = samples(4096, static_cast<uint8_t>(i));  // 8192 bytes
        ASSERT_EQ(0, lan_talk_send(talk, block.data(), static_cast<int>(block.size())));
        sent.insert(sent.end(), block.begin(), block.end());
    }
    EXPECT_EQ(0, lan_talk_send(talk, sent.data(), 0));
    lan_talk_close(talk);
    EXPECT_EQ(sent, camera.wait_closed());
}

TEST(LanTalk, NothingListeningGivesNull)
{
    int port = 0;
    {
        TalkFace gone;  // a port that was free a moment ago and is closed again
        port = gone.port();
    }
    EXPECT_EQ(nullptr, lan_talk_open("127.0.0.1", port));
    EXPECT_EQ(nullptr, lan_talk_open("not-an-address", 8004));
    EXPECT_EQ(nullptr, lan_talk_open("127.000000000000000000000000000.1", 8004));
    EXPECT_EQ(nullptr, lan_talk_open(nullptr, 8004));
}

TEST(LanTalk, UnansweredConnectEndsWithinTheTimeOut)
{
    // A listener whose accept queue is full drops further SYNs: the connect gets no answer,
    // like a camera that is switched off.
    int lsock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(0, ::bind(lsock, reinterpret_cast<sockaddr *>(&sa), sizeof sa));
    ASSERT_EQ(0, ::listen(lsock, 0));
    ASSERT_EQ(0, ::getsockname(lsock, reinterpret_cast<sockaddr *>(&sa), &len));
    std::vector<int> fillers;
    for (int i = 0; i < 3; i++) {
        int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers.push_back(c);
    }
    usleep(100000);
    auto t0 = std::chrono::steady_clock::now();
    tLanTalk *talk = lan_talk_open("127.0.0.1", ntohs(sa.sin_port));
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(nullptr, talk);
    lan_talk_close(talk);
    // Bounded by the connect time-out, not by the system's minutes of SYN retries.
    EXPECT_LT(took, std::chrono::seconds(LAN_TALK_CONNECT_TIMEOUT_MS / 1000 + 5));
    for (int c : fillers)
        ::close(c);
    ::close(lsock);
}

TEST(LanTalk, CameraThatHungUpGivesResetCode)
{
    TalkFace camera;
    tLanTalk *talk = lan_talk_open(camera.ip(), camera.port());
    ASSERT_NE(nullptr, talk);
    camera.drop_connection();
    camera.wait_closed();
    std::vector<uint8_t> block = samples(512, 0);
    int code = 0;
    for (int i = 0; i < 20 && code == 0; i++) {
        code = lan_talk_send(talk, block.data(), static_cast<int>(block.size()));
        usleep(10000);
    }
    EXPECT_EQ(32, code);
    lan_talk_close(talk);
}

TEST(LanTalk, BadHandleAndArgumentsAreErrors)
{
    uint8_t b[2] = {0, 0};
    EXPECT_EQ(-1, lan_talk_send(nullptr, b, 2));
    tLanTalk noSocket{};
    noSocket.socket = -1;
    EXPECT_EQ(-1, lan_talk_send(&noSocket, b, 2));
    TalkFace camera;
    tLanTalk *talk = lan_talk_open(camera.ip(), camera.port());
    ASSERT_NE(nullptr, talk);
    EXPECT_EQ(-1, lan_talk_send(talk, nullptr, 2));
    EXPECT_EQ(-1, lan_talk_send(talk, b, -1));
    EXPECT_EQ(0, lan_talk_close(talk));
    EXPECT_EQ(0, lan_talk_close(nullptr));
}

TEST(LanTalk, StalledCameraDropsWholeSamplesOnly)
{
    TalkFace camera(false);  // reads nothing until told
    tLanTalk *talk = lan_talk_open(camera.ip(), camera.port());
    ASSERT_NE(nullptr, talk);
    // Blocks of an odd number of samples move the cut points around the sample bounds.
    int refused = 0, accepted = 0;
    uint8_t next = 0;
    // Loopback buffers take megabytes: send until the socket has refused a good many blocks.
    for (int i = 0; i < 20000 && refused < 50; i++) {
        std::vector<uint8_t> block = samples(1001, next);
        next = static_cast<uint8_t>(next + 1001);
        int code = lan_talk_send(talk, block.data(), static_cast<int>(block.size()));
        ASSERT_TRUE(code == 0 || code == 11) << code;
        (code == 0 ? accepted : refused)++;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0) << "the send buffer never filled";
    camera.resume_reading();
    // Once the camera reads again, blocks go through again.
    int code = 11;
    const auto end = std::chrono::steady_clock::now() + vs::test::kEventLimit;
    while (code != 0 && std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> block = samples(1001, next);
        code = lan_talk_send(talk, block.data(), static_cast<int>(block.size()));
        usleep(2000);
    }
    EXPECT_EQ(0, code);
    lan_talk_close(talk);
    std::vector<uint8_t> got = camera.wait_closed();
    ASSERT_EQ(0u, got.size() % 2);
    for (size_t i = 0; i < got.size(); i += 2)
        ASSERT_EQ(got[i] ^ 0x5A, got[i + 1]) << "sample split at byte " << i;
}

}  // namespace
