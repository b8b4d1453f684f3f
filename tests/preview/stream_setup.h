// How a preview set up the camera's main stream on GStreamer's RTSP server: a client that
// sat out a request's time-out and tried again shows that request, or the whole set-up,
// twice.
#pragma once

#include <QStringList>

#include "gst_rtsp_server.h"

namespace vs::test {

// One try: the description, the video and the sound track, then PLAY.
const QStringList kMainStreamSetUp = {"DESCRIBE /stream1", "SETUP /stream1/stream=0", "SETUP /stream1/stream=1",
                                      "PLAY /stream1"};

// The DESCRIBE, SETUP and PLAY requests of the main stream so far, in the order they came.
inline QStringList MainStreamSetUp(const vs_test::GstRtspServer &server) {
    QStringList setUp;
    for (const std::string &request : server.requests("/stream1")) {
        const QString text = QString::fromStdString(request);
        if (text.startsWith("DESCRIBE ") || text.startsWith("SETUP ") || text.startsWith("PLAY "))
            setUp << text;
    }
    return setUp;
}

}  // namespace vs::test
