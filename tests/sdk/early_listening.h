// Listening asked for right after a stream is opened, before the stream's description has
// come. The server stands still while a new device logs in and three of its streams open,
// each with listening asked for at once; then it goes on, and the descriptions arrive on the
// SDK's own threads. The main stream's description has G.711 audio, the sub stream's none.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "stream_sink.h"

namespace vs::test {

// What listening logs when the stream has no audio ring (yet).
constexpr char kNoAudioRingLine[] = "ashmbuf is NULL, maybe this dev has not audio.";
// What a camera session logs when it ends for want of pictures.
constexpr char kNoPictureEndLine[] = "not inc frames";

// rounds rounds against server (frozen while the streams open), each with a device from
// login(round), logged in while the server stands still:
// - "heard" (main stream, listening on): its first audio block is the event awaited; asked
//   again once it plays, as the program's stream window does, it plays on;
// - "withdrawn" (main stream, listening on and off again at once): hears nothing;
// - "silent" (sub stream, no audio in its description, listening on): hears nothing, and
//   every request for it logs the line above.
inline void listen_before_the_description(vs_test::GstRtspServer& server, LogCatcher& log, int rounds,
                                          const std::function<VexDevHandle(int round)>& login)
{
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        StreamSink heard, withdrawn, silent;
        tStreamCallback heardCb = heard.callbacks(), withdrawnCb = withdrawn.callbacks(),
                        silentCb = silent.callbacks();
        server.freeze();
        VexDevHandle dev = login(round);
        VexStreamHandle heardStream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &heardCb);
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(heardStream, 1));
        VexStreamHandle withdrawnStream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &withdrawnCb);
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(withdrawnStream, 1));
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(withdrawnStream, 0));
        VexStreamHandle silentStream = Vex_DevStream_Open(dev, STREAM_TYPE_SUB, &silentCb);
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(silentStream, 1));
        server.thaw();

        ASSERT_TRUE(eventually([&] { return heard.audioBlocks() > 0; })) << "no audio";
        // "Playing" comes once a stream's video decoder has taken its ring, which is when
        // the audio ring of the stream's description reaches its audio side.
        ASSERT_TRUE(eventually(
            [&] { return withdrawn.has_event(STREAM_EVENT_PLAYING) && silent.has_event(STREAM_EVENT_PLAYING); }))
            << "audio is heard, but \"playing\" came " << (withdrawn.has_event(STREAM_EVENT_PLAYING) ? "" : "not ")
            << "to the withdrawn stream and " << (silent.has_event(STREAM_EVENT_PLAYING) ? "" : "not ")
            << "to the silent one";
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(heardStream, 1));  // asked again
        // Five more audio periods: a decoder listening by mistake would have heard as well.
        const int heardBefore = heard.audioBlocks();
        const int picturesBefore = heard.pictures();
        ASSERT_TRUE(eventually([&] { return heard.audioBlocks() >= heardBefore + 5; }))
            << "the audio stopped at block " << heard.audioBlocks() << ", " << heardBefore + 5 << " awaited; "
            << "the stream's pictures went from " << picturesBefore << " to " << heard.pictures() << ", its events "
            << testing::PrintToString(heard.events()) << ", and " << log.count_containing(kNoPictureEndLine)
            << " sessions ended without pictures";
        EXPECT_EQ(0, withdrawn.audioBlocks());
        EXPECT_EQ(0, silent.audioBlocks());

        // Asked for again now that the description is known, the silent stream still has no
        // audio, and says so. Every request made while the server stood still (three) and
        // this one logged the line.
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(silentStream, 1));
        const size_t lines = 4u * static_cast<size_t>(round + 1);
        EXPECT_TRUE(eventually([&] { return log.count_containing(kNoAudioRingLine) == lines; }))
            << log.count_containing(kNoAudioRingLine) << " lines, " << lines << " expected";

        for (VexStreamHandle s : {heardStream, withdrawnStream, silentStream})
            EXPECT_EQ(1, Vex_DevStream_Close(s));
        EXPECT_EQ(0, Vex_Dev_Logout(dev));
    }
}

}  // namespace vs::test
