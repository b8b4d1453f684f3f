// Decoder output to a stream's callbacks: pictures as frames, texts as event codes, PCM
// as audio frames; a missing function is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_delivery.h"

namespace {

// The callbacks are static so they convert to plain function pointers, and the user pointer leads
// back to the object. Frames are copied as structs, so their data pointers still refer to the
// caller's buffers.
struct Seen {
    std::vector<tStreamVideoFrame> frames;
    std::vector<int> codes;
    std::vector<tStreamAudioFrame> audio;
    static void video(const tStreamVideoFrame *f, void *u) { static_cast<Seen *>(u)->frames.push_back(*f); }
    static void event(int code, void *u) { static_cast<Seen *>(u)->codes.push_back(code); }
    static void pcm(const tStreamAudioFrame *f, void *u) { static_cast<Seen *>(u)->audio.push_back(*f); }
};

TEST(StreamDelivery, TextsBecomeTheirEventCodes) {
    struct Case {
        const char *text;
        int code;
    };
    // The rows cover a text with further fields after the type, one with only a trailing
    // semicolon, and unknown, empty and null texts, which all share the unparsed code.
    const Case cases[] = {
        {"TYPE=KVT_PLAYING", STREAM_EVENT_PLAYING},
        {"TYPE=KVT_STREAMERR;DEV_ERR=2;STREAM_STATE=0;", STREAM_EVENT_ERROR},
        {"TYPE=MOTIONDETECT", 4},
        {"TYPE=HUMANDETECT;", 13},
        {"TYPE=SOMETHINGNEW", STREAM_EVENT_UNPARSED},
        {"", STREAM_EVENT_UNPARSED},
        {nullptr, STREAM_EVENT_UNPARSED},
    };
    for (const Case &c : cases) {
        Seen seen;
        tStreamCallback cb{Seen::video, Seen::pcm, Seen::event, &seen};
        // With 1 as the second argument the text is delivered and the planes may be null; with 0,
        // as in the next test, the planes are delivered. Comparing whole vectors also catches a
        // code sent twice.
        stream_deliver_picture(&cb, 1, c.text, nullptr, nullptr, 0, 0);
        EXPECT_EQ(seen.codes, std::vector<int>{c.code}) << (c.text ? c.text : "(null)");
        EXPECT_TRUE(seen.frames.empty());
    }
}

TEST(StreamDelivery, PicturesAndAudioCarryWhatTheDecoderGave) {
    Seen seen;
    tStreamCallback cb{Seen::video, Seen::pcm, Seen::event, &seen};
    // These arrays are far smaller than a 1280x720 picture and y, u and v are never filled: only
    // their addresses are compared, so delivery must not read pixels.
    uint8_t y[4], u[2], v[2];
    uint8_t *planes[4] = {y, u, v, nullptr};
    int lines[4] = {64, 32, 32, 0};
    stream_deliver_picture(&cb, 0, nullptr, planes, lines, 1280, 720);
    ASSERT_EQ(seen.frames.size(), 1u);
    const tStreamVideoFrame &f = seen.frames[0];
    EXPECT_EQ(f.width, 1280);
    EXPECT_EQ(f.height, 720);
    // The fourth, unused plane is checked too, and must arrive as null with line size 0.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(f.data[i], planes[i]);
        EXPECT_EQ(f.linesize[i], lines[i]);
    }
    EXPECT_EQ(f.text, nullptr);
    int16_t samples[160] = {};
    // The size is in bytes: 160 samples of 16 bits make 320.
    stream_deliver_pcm(&cb, samples, 320, 8000, 16);
    ASSERT_EQ(seen.audio.size(), 1u);
    EXPECT_EQ(seen.audio[0].pcm, samples);
    EXPECT_EQ(seen.audio[0].bytes, 320);
    EXPECT_EQ(seen.audio[0].sampleRate, 8000);
    EXPECT_EQ(seen.audio[0].bitsPerSample, 16);
    EXPECT_TRUE(seen.codes.empty());
}

TEST(StreamDelivery, MissingFunctionsAreSkipped) {
    // There is nothing to expect here; the test passes when the three calls return without calling
    // a null function.
    tStreamCallback none{nullptr, nullptr, nullptr, nullptr};
    uint8_t *planes[4] = {};
    int lines[4] = {};
    int16_t samples[2] = {};
    stream_deliver_picture(&none, 0, nullptr, planes, lines, 2, 2);
    stream_deliver_picture(&none, 1, "TYPE=KVT_PLAYING", nullptr, nullptr, 0, 0);
    stream_deliver_pcm(&none, samples, 4, 8000, 16);
}

}  // namespace
