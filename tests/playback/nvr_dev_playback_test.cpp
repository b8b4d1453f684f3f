// Playback of an NVR channel and the NVR's record search, against the fake NVR (its command
// port on a loopback address of the test's own) with GStreamer's RTSP server or the
// scripted one on port 554 of the same address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "media_tools.h"
#include "media_util.h"
#include "nvr_dev_playback.h"
#include "nvr_dev_sdk.h"
#include "protocol_face.h"
#include "stream_log.h"

namespace {

using media_test::StreamLog;
using media_test::TempDir;
using vs::test::FakeNvrProtocol;

// Channels play through the camera layer, which starts the RTSP library and the ring pool.
::testing::Environment *const kLayers = ::testing::AddGlobalTestEnvironment(
    new vs::test::LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}, {nvr_dev_sdk_init, nvr_dev_sdk_uninit}}));

// A logged-in fake NVR of 4 channels on the test's own loopback address.
class NvrPlayback : public ::testing::Test {
protected:
    // Each test gets a fake and a login of its own. The login fills nvr_, and the 4 channels it
    // reports are the bound the channel checks further down rely on.
    void SetUp() override {
        FakeNvrProtocol::Options opt;
        opt.listen_ip = vs_test::private_loopback_address();
        fake_ = std::make_unique<FakeNvrProtocol>(opt);
        tDevLoginParam p = vs::test::login_record("NVR-PLAYBACK", fake_->ip(), fake_->port(), "admin", "123456");
        ASSERT_EQ(0, nvr_dev_login(&p, &nvr_));
        ASSERT_EQ(4, nvr_->max_chn.load());
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when nvr_ may still be null. The
        // logout comes while the fake is still up, since fake_ goes only with the fixture.
        if (nvr_) nvr_dev_logout(nvr_);
    }
    std::unique_ptr<FakeNvrProtocol> fake_;
    tNVRDev *nvr_ = nullptr;
};

// An answer with count items as the fake makes them.
std::vector<uint8_t> fake_items(int count) {
    // Items 0 to count - 1 laid end to end; a count of 0 gives an empty vector, which equals an
    // empty hand-out.
    std::vector<uint8_t> all;
    for (int i = 0; i < count; i++) {
        std::vector<uint8_t> item = FakeNvrProtocol::record_item(i);
        all.insert(all.end(), item.begin(), item.end());
    }
    return all;
}

TEST_F(NvrPlayback, RecordSearchHandsOutWhatTheNvrFoundAndNoMore) {
    struct Case {
        const char *name;
        int found, claimed, handedOut;
    };
    // Rows with claimed -1 expect the number found, capped at 512: 300 gives 300, 600 gives 512.
    // Other claims differ from what was found, and a negative one must give an empty list, not an
    // error.
    const Case cases[] = {
        {"nothing found", 0, -1, 0},
        {"one recording", 1, -1, 1},
        {"several hundred", 300, -1, 300},
        {"a full list", 512, -1, 512},
        {"more than the list holds", 600, -1, 512},
        {"a count beyond every list", 512, 100000, 512},
        {"a negative count", 3, -5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_->set_record_search(c.found, c.claimed);
        auto out = std::make_unique<tNvrRecordList>();
        // Filled with 0xEE so that a count or an item the search leaves unwritten cannot pass for
        // a zero it wrote.
        memset(out.get(), 0xEE, sizeof *out);
        ASSERT_EQ(nvr_search_playback(nvr_, 11, 22, 33, 0, out.get()), c.handedOut);
        EXPECT_EQ(out->count, c.handedOut);
        // Items are 12 bytes each and lie without gaps, so the two-dimensional array is read as
        // one run: 300 items are 3600 bytes, and none give an empty range.
        std::vector<uint8_t> items(&out->items[0][0], &out->items[0][0] + (size_t)c.handedOut * 12);
        EXPECT_EQ(items, fake_items(c.handedOut));
    }
}

// An answer that lacks items its count names, or its head, hands out nothing: the items it
// did not send are not the NVR's recordings.
TEST_F(NvrPlayback, RecordSearchRefusesAnAnswerShortOfItsCount) {
    struct Case {
        const char *name;
        int found, claimed, size;
    };
    // A size of -1 leaves the answer uncut, so in the first row only the claim of 10 against 2
    // items is wrong. The others cut the body to 0 or 6 bytes.
    const Case cases[] = {
        {"fewer items than counted", 2, 10, -1},
        {"no answer body", 3, -1, 0},
        {"the head cut", 3, -1, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_->set_record_search(c.found, c.claimed);
        // Set in every round, so that no row inherits the cut of the row before. 225 is the
        // command the search goes out under.
        fake_->set_reply_size(225, c.size);
        auto out = std::make_unique<tNvrRecordList>();
        memset(out.get(), 0xEE, sizeof *out);
        EXPECT_EQ(nvr_search_playback(nvr_, 11, 22, 33, 0, out.get()), -1);
        // The failed call must still write the count: without that the 0xEE fill would show here,
        // and a caller that ignores the -1 would read items that never came.
        EXPECT_EQ(out->count, 0);
    }
}

TEST_F(NvrPlayback, RecordSearchSendsTheCallersValuesAndTheTypeMask) {
    fake_->set_record_search(1);
    // Code 0 asks for all types: its mask is the masks of codes 1 to 4 together, 0x2 | 0x1 |
    // 0x1E00 | 0xC = 0x1E0F. A code outside these, such as 7, is still sent, with mask 0.
    const std::pair<int, uint32_t> masks[] = {{0, 0x1E0F}, {1, 0x2}, {2, 0x1}, {3, 0x1E00}, {4, 0xC}, {7, 0}};
    for (auto [code, mask] : masks) {
        tNvrRecordList out;
        ASSERT_EQ(nvr_search_playback(nvr_, 5, 1700000000, 1700003600, code, &out), 1);
        // The fake keeps the requests of earlier rounds too, so the last one is this round's.
        std::vector<uint8_t> body = fake_->requests_of(225).back().body;
        ASSERT_EQ(body.size(), 24u);
        std::vector<uint32_t> v(6);
        // Six little-endian 32-bit words: 0x1E0F arrives as 0F 1E 00 00. The top byte is widened
        // to unsigned first, as shifting a byte of 128 or more by 24 would overflow an int.
        for (int i = 0; i < 6; i++) v[i] = body[4 * i] | body[4 * i + 1] << 8 | body[4 * i + 2] << 16 | (uint32_t)body[4 * i + 3] << 24;
        EXPECT_EQ(v, (std::vector<uint32_t>{5, mask, 1700000000, 1700003600, 1, 1})) << "type code " << code;
    }
    tNvrRecordList out;
    EXPECT_EQ(nvr_search_playback(nullptr, 0, 0, 0, 0, &out), -1);
    EXPECT_EQ(nvr_search_playback(nvr_, 0, 0, 0, 0, nullptr), -1);
}

TEST_F(NvrPlayback, ChannelRecordingPicturesEqualFfmpegsDecode) {
    TempDir dir;
    std::string clip = dir.file("chn.mp4");
    // Without B-frames (-bf 0) the pictures are decoded in the order they are shown, so both lists
    // of sums can be compared place by place.
    media_test::run(vs::test::ffmpeg_command("-f lavfi -i testsrc2=size=352x288:rate=25",
                                             "-frames:v 40 -c:v libx264 -bf 0 -g 20 -pix_fmt yuv420p '" + clip + "'"));
    std::vector<std::string> expect = media_test::ffmpeg_md5s("", clip);
    ASSERT_EQ(expect.size(), 40u);
    vs_test::GstRtspServer::Options o;
    o.address = vs_test::private_loopback_address();
    o.port = 554;
    o.clips = {{"/media=0/channel=2&level=1", clip}};
    vs_test::GstRtspServer server(o);
    REQUIRE_GST_SERVER(server);
    StreamLog sink(true);
    tStreamCallback cb = sink.callbacks(false, false);
    // The channel and the last argument end up in the address asked for, channel=2 and media=0,
    // which must match the clip's path above.
    tNVRPlaybackMng *pb = nvr_dev_playback_open(nvr_, 2, &cb, 0);
    ASSERT_NE(pb, nullptr);
    // Made after the description: the decoder still gets the ring.
    ASSERT_TRUE(vs_test::wait_until([&] { return nvr_dev_playback_get_shmbuf(pb, 0) != nullptr; }));
    ASSERT_EQ(nvr_dev_playback_play_video(pb, 1), 0);
    const size_t heldBack = 3;  // the decoder's frame threads keep the last ones at the end
    // With 40 pictures expected, 37 are enough to end the wait.
    EXPECT_TRUE(sink.wait([&] { return sink.md5s.size() + heldBack >= expect.size(); }));
    // Deleted before the sums are read outside the sink's wait, and while the sink its callbacks
    // use still exists.
    nvr_dev_playback_delete(pb);
    // Must hold before the comparison below, which would otherwise step past the end of expect.
    ASSERT_LE(sink.md5s.size(), expect.size());
    EXPECT_GE(sink.md5s.size() + heldBack, expect.size());
    // Compared as a prefix: only pictures at the end may be missing, while one lost or altered
    // earlier shifts or changes a sum.
    EXPECT_EQ(sink.md5s, std::vector<std::string>(expect.begin(), expect.begin() + (long)sink.md5s.size()));
}

TEST_F(NvrPlayback, PositionSeekSpeedAndResumeOnTheWire) {
    vs_test::FakeRtspServer rtsp(
        [](vs_test::FakeRtspServer &s, const vs_test::RtspRequest &r) {
            if (r.method == "GET_PARAMETER")
                s.reply(r, 200, "", "frametime:1700000123\r\n");
            else
                vs_test::fake_camera_reply(s, r);
        },
        vs_test::private_loopback_address(), 554);
    ASSERT_GT(rtsp.port(), 0);
    EXPECT_EQ(nvr_dev_playback_open(nvr_, 4, nullptr, 0), nullptr) << "channels 0 to 3";
    EXPECT_EQ(nvr_dev_playback_open(nvr_, -1, nullptr, 0), nullptr);
    tNVRPlaybackMng *pb = nvr_dev_playback_open(nvr_, 2, nullptr, 1);
    ASSERT_NE(pb, nullptr);
    // The requests below need a session that is already playing, so the first PLAY is awaited.
    ASSERT_TRUE(vs_test::wait_until([&] { return rtsp.count("PLAY") == 1; }));
    EXPECT_EQ(nvr_dev_playback_get_pos(pb), 1700000123);
    EXPECT_EQ(nvr_dev_playback_seek(pb, 1700000500), 0);
    EXPECT_EQ(nvr_dev_playback_set_speed(pb, -2), 0);
    EXPECT_EQ(nvr_dev_playback_pause(pb, 1), 0);
    EXPECT_EQ(nvr_dev_playback_pause(pb, 0), 0);
    // The resume is seen as a second PLAY; deleting the playback before it arrives could lose it.
    ASSERT_TRUE(vs_test::wait_until([&] { return rtsp.count("PLAY") == 2; }));
    nvr_dev_playback_delete(pb);

    // The first DESCRIBE is already channel 2's, so the two refused opens sent none before it.
    EXPECT_EQ(rtsp.requests("DESCRIBE").at(0).uri,
              "rtsp://" + vs_test::private_loopback_address() + ":554/media=1/channel=2&level=1");
    std::vector<std::string> sets;
    for (const auto &r : rtsp.requests("SET_PARAMETER")) sets.push_back(r.body);
    // The whole list is compared, so pausing and resuming must add no SET_PARAMETER of their own,
    // and the negative speed goes out with its sign.
    EXPECT_EQ(sets, (std::vector<std::string>{"seektime:1700000500\r\n", "speed:-2\r\n"}));
    EXPECT_EQ(rtsp.requests("GET_PARAMETER").at(0).body, "frametime\r\n");
    std::vector<vs_test::RtspRequest> plays = rtsp.requests("PLAY");
    EXPECT_EQ(plays[0].header("Range"), "npt=0.000-");
    EXPECT_EQ(plays[1].header("Range"), "") << "a resume goes on where the pause left it";

    // Calls on a null playback fail with -1, the position too, while an open without an NVR gives
    // a null pointer.
    EXPECT_EQ(nvr_dev_playback_play_video(nullptr, 1), -1);
    EXPECT_EQ(nvr_dev_playback_play_audio(nullptr, 1), -1);
    EXPECT_EQ(nvr_dev_playback_pause(nullptr, 1), -1);
    EXPECT_EQ(nvr_dev_playback_get_pos(nullptr), -1);
    EXPECT_EQ(nvr_dev_playback_close(nullptr), -1);
    EXPECT_EQ(nvr_dev_playback_open(nullptr, 0, nullptr, 0), nullptr);
}

}  // namespace
