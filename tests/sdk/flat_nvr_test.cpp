// An NVR and its channels through the flat interface only, against the fake NVR's command
// face; and firmware pushed to a camera and an NVR, received whole by their port 8006.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Vex_HandleTable.h"
#include "firmware_face.h"
#include "flat_fixture.h"
#include "protocol_face.h"
#include "push_fixture.h"

namespace vs::test {
namespace {

class FlatNvr : public FlatSdk {
protected:
    VexDevHandle login_nvr(FakeNvrProtocol& nvr, const std::string& id = "NVR-FLAT", int channels = 0)
    {
        tDevLoginInfo info = login_info(0, DEV_TYPE_NVR, id, nvr.ip(), nvr.port(), channels);
        return Vex_Dev_Login(&info);
    }
};

uint32_t int_at(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST_F(FlatNvr, LogsInAndCarriesTheProgramsCommands)
{
    FakeNvrProtocol nvr;
    VexDevHandle dev = login_nvr(nvr);
    ASSERT_NE(nullptr, dev);
    EXPECT_EQ(0, Vex_Dev_GetState(dev));  // the NVR login is over when the call returns

    // 97: online flag and P2P identifier, 136 bytes.
    uint8_t out[136 + 8];
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(0, Vex_Dev_NvrConfigGet(dev, 97, nullptr, out));
    EXPECT_EQ(1u, int_at(out + 4));
    for (int i = 9; i < 136; i++)
        EXPECT_EQ(uint8_t(out[i - 1] + 1), out[i]) << "byte " << i;
    EXPECT_EQ(0xEE, out[136]);

    // Reboot (203, the int 1) and factory reset (201, the int 64) as the program sends them.
    const int32_t reboot = 1, reset = 64;
    EXPECT_EQ(0, Vex_Dev_NvrConfigSet(dev, 203, &reboot, nullptr));
    EXPECT_EQ(0, Vex_Dev_NvrConfigSet(dev, 201, &reset, nullptr));
    ASSERT_EQ(1u, nvr.requests_of(203).size());
    ASSERT_EQ(1u, nvr.requests_of(201).size());
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), nvr.requests_of(203)[0].body);
    EXPECT_EQ(std::vector<uint8_t>({64, 0, 0, 0}), nvr.requests_of(201)[0].body);
    // A refused command and one the table does not know.
    nvr.set_result(97, 1);
    EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(dev, 97, nullptr, out));
    EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(dev, 9999, nullptr, out));
    EXPECT_EQ(0, nvr.malformed());

    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    EXPECT_TRUE(nvr.wait_disconnected());
}

// The online query's answer is 136 bytes: a reply of any other length is a failed call
// that leaves the caller's answer as it was, never a success over part of it.
TEST_F(FlatNvr, AnOnlineAnswerOfAnotherLengthFailsAndLeavesTheCallersBytes)
{
    FakeNvrProtocol nvr;
    VexDevHandle dev = login_nvr(nvr, "NVR-LEN");
    ASSERT_EQ(0, Vex_Dev_GetState(dev));
    for (int size : {0, 100, 135, 137, 4000}) {
        nvr.set_reply_size(97, size);
        uint8_t out[136];
        memset(out, 0xEE, sizeof out);
        EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(dev, 97, nullptr, out)) << size;
        EXPECT_EQ(std::vector<uint8_t>(sizeof out, 0xEE), std::vector<uint8_t>(out, out + sizeof out)) << size;
    }
    nvr.set_reply_size(97, 136);
    uint8_t out[136] = {};
    EXPECT_EQ(0, Vex_Dev_NvrConfigGet(dev, 97, nullptr, out));
    EXPECT_EQ(1u, int_at(out + 4));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

TEST_F(FlatNvr, AReleaseWithoutLogoutStillEndsTheNvrsSession)
{
    FakeNvrProtocol nvr;
    VexDevHandle dev = login_nvr(nvr, "NVR-REL");
    ASSERT_EQ(0, Vex_Dev_GetState(dev));
    VexDevHandle chn = Vex_Dev_OpenNvrChannel(dev, 1);
    ASSERT_NE(nullptr, chn);
    // Both objects go by their last reference alone; their records are let go with them.
    Vex_Dev_Release(chn);
    Vex_Dev_Release(dev);
    EXPECT_EQ(0, vex::ListedHandles());
    EXPECT_TRUE(nvr.wait_disconnected());
}

TEST_F(FlatNvr, AFailedLoginIsStateTwoAndCommandsFail)
{
    FakeNvrProtocol::Options o;
    o.password = "other";
    FakeNvrProtocol nvr(o);
    VexDevHandle dev = login_nvr(nvr);
    ASSERT_NE(nullptr, dev);
    EXPECT_EQ(2, Vex_Dev_GetState(dev));
    uint8_t out[136];
    EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(dev, 97, nullptr, out));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

TEST_F(FlatNvr, ChannelsOpenOnTheNvrsRecordAndItsCommands)
{
    FakeNvrProtocol nvr;  // 4 channels
    VexDevHandle dev = login_nvr(nvr, "NVR-CHN", 16);
    ASSERT_EQ(0, Vex_Dev_GetState(dev));
    // The count the NVR reports holds, not the login record's.
    EXPECT_EQ(nullptr, Vex_Dev_OpenNvrChannel(dev, 4));
    VexDevHandle chn = Vex_Dev_OpenNvrChannel(dev, 3);
    ASSERT_NE(nullptr, chn);
    tDevLoginInfo info{};
    ASSERT_EQ(1, Vex_Dev_GetLoginInfo(chn, &info));
    EXPECT_EQ(DEV_TYPE_NVR_IPC, info.devType);
    EXPECT_EQ(3, info.channel);
    EXPECT_STREQ("NVR-CHN", info.devId);

    // A channel logged in by its composed ID shares the NVR's record: still one login.
    tDevLoginInfo direct = login_info(0, DEV_TYPE_NVR_IPC, "NVR-CHN_NVRIPC_2", nvr.ip(), nvr.port(), 2);
    VexDevHandle chn2 = Vex_Dev_Login(&direct);
    ASSERT_NE(nullptr, chn2);
    EXPECT_EQ(1, nvr.logins_ok());
    EXPECT_EQ(1, nvr.connections());

    // NVR commands through a channel go to its NVR; no VXP text, firmware or talk on it.
    uint8_t out[136];
    EXPECT_EQ(0, Vex_Dev_NvrConfigGet(chn2, 97, nullptr, out));
    char reply[32];
    tUpdateCallback ucb{};
    EXPECT_EQ(nullptr, Vex_Dev_UpdateCreate(chn, "/tmp/fw.bin", &ucb));
    EXPECT_EQ(nullptr, Vex_Dev_TalkOpen(chn));
    EXPECT_EQ(1, Vex_Dev_ConfigGet(chn, 1, reply));
    // Nothing serves the NVR's RTSP port here: the channel's stream state says so.
    EXPECT_TRUE(eventually([&] { return Vex_Dev_GetState(chn) == VEX_STATE_CONNECT_FAILED; }));

    // The NVR goes first; its channels keep the NVR record until they go too.
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    EXPECT_EQ(0, Vex_Dev_NvrConfigGet(chn, 97, nullptr, out));
    EXPECT_EQ(0, Vex_Dev_Logout(chn));
    EXPECT_EQ(0, Vex_Dev_Logout(chn2));
    EXPECT_TRUE(nvr.wait_disconnected());
    EXPECT_EQ(0, vex::ListedHandles());
}

// ---- firmware push -------------------------------------------------------------------------

class FlatPush : public FlatNvr {
protected:
    FirmwareFace::Options face(const std::string& ip)
    {
        FirmwareFace::Options o;
        o.ip = ip;
        o.save_dir = dir_.path();
        return o;
    }
    TempFolder dir_;
};

TEST_F(FlatPush, FirmwareReachesACameraAndAnNvrWhole)
{
    ns_->must("ip addr add 127.0.0.2/8 dev lo");
    FirmwareFace cameraFace(face("127.0.0.2"));
    FirmwareFace nvrFace(face("127.0.0.1"));
    FakeNvrProtocol nvrCommands;
    tDevLoginInfo camInfo = login_info(0, DEV_TYPE_IPC, "CAM-FW", "127.0.0.2", closed_port());
    VexDevHandle camera = Vex_Dev_Login(&camInfo);
    VexDevHandle nvr = login_nvr(nvrCommands);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(0, Vex_Dev_GetState(nvr));

    // A name with "%" reaches the push unchanged.
    const std::string camFile = dir_.make_file("ipc%d%s.bin", 3 * 1024 * 1024 + 17, 1);
    const std::string nvrFile = dir_.make_file("nvr.bin", 2 * 1024 * 1024 + 5, 2);
    PushRecorder camPush, nvrPush;
    tUpdateCallback camCb = camPush.callback(), nvrCb = nvrPush.callback();
    _tDevHandleInfo* camUpdate = Vex_Dev_UpdateCreate(camera, camFile.c_str(), &camCb);
    _tDevHandleInfo* nvrUpdate = Vex_Dev_UpdateCreate(nvr, nvrFile.c_str(), &nvrCb);
    ASSERT_NE(nullptr, camUpdate);
    ASSERT_NE(nullptr, nvrUpdate);
    EXPECT_NE(nullptr, camUpdate->subHandle);
    EXPECT_EQ(static_cast<void*>(camera), camUpdate->device);
    // The records keep their devices: the program may log out while the pushes run.
    EXPECT_EQ(0, Vex_Dev_Logout(camera));
    EXPECT_EQ(0, Vex_Dev_Logout(nvr));

    ASSERT_TRUE(camPush.wait_end());
    ASSERT_TRUE(nvrPush.wait_end());
    for (PushRecorder* push : {&camPush, &nvrPush}) {
        EXPECT_TRUE(push->errors().empty());
        std::vector<int> p = push->progress();
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(0, p.front());
        EXPECT_EQ(100, p.back());
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    }
    for (const auto& call : camPush.calls())
        EXPECT_EQ(static_cast<void*>(camUpdate), call.handle);
    ASSERT_TRUE(cameraFace.wait_ended(1));
    ASSERT_TRUE(nvrFace.wait_ended(1));
    EXPECT_EQ(sha256_of(camFile), sha256_of(cameraFace.transfers().at(0).path));
    EXPECT_EQ(sha256_of(nvrFile), sha256_of(nvrFace.transfers().at(0).path));

    EXPECT_EQ(4, vex::ListedHandles());  // the two push records and the devices they keep
    EXPECT_EQ(0, Vex_Dev_UpdateFree(camUpdate));
    EXPECT_EQ(0, Vex_Dev_UpdateFree(nvrUpdate));
    EXPECT_EQ(-1, Vex_Dev_UpdateFree(nvrUpdate));
    EXPECT_EQ(0, vex::ListedHandles());
    EXPECT_TRUE(nvrCommands.wait_disconnected());
}

TEST_F(FlatPush, AMissingFileIsReportedAndAPushCannotFreeItselfFromItsCallback)
{
    ns_->must("ip addr add 127.0.0.2/8 dev lo");
    tDevLoginInfo camInfo = login_info(0, DEV_TYPE_IPC_ZFR, "CAM-FW", "127.0.0.2", closed_port());
    VexDevHandle camera = Vex_Dev_Login(&camInfo);
    struct FreeFromCallback {
        std::atomic<int> result{1};
        std::atomic<int> error{0};
    } seen;
    tUpdateCallback cb{[](void* user, void* handle, int) {
                           auto* s = static_cast<FreeFromCallback*>(user);
                           s->result = Vex_Dev_UpdateFree(static_cast<_tDevHandleInfo*>(handle));
                       },
                       [](void* user, void*, int code) { static_cast<FreeFromCallback*>(user)->error = code; },
                       &seen};
    _tDevHandleInfo* update = Vex_Dev_UpdateCreate(camera, (dir_.path() + "/missing.bin").c_str(), &cb);
    ASSERT_NE(nullptr, update);
    ASSERT_TRUE(eventually([&] { return seen.error.load() != 0; }));
    EXPECT_EQ(UPDATE_ERROR_STAT, seen.error.load());
    EXPECT_EQ(-1, seen.result.load());  // refused: the push would wait for its own thread
    EXPECT_EQ(0, Vex_Dev_UpdateFree(update));
    // A path the camera push cannot carry (512 bytes and more) starts nothing.
    std::string tooLong(600, 'a');
    EXPECT_EQ(nullptr, Vex_Dev_UpdateCreate(camera, tooLong.c_str(), &cb));
    EXPECT_EQ(0, Vex_Dev_Logout(camera));
}

}  // namespace
}  // namespace vs::test
