// A LAN camera that streams and answers: GStreamer's RTSP server sends its streams (its
// main stream with G.711 audio, its sub stream), and its port in front of the server answers
// its commands from the camera's settings, as a camera does inside its stream sessions. Any
// number of logins may use it at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command_relay.h"
#include "gst_rtsp_server.h"
#include "settings_store.h"

namespace vs::test {

class StreamingCamera {
public:
    explicit StreamingCamera(const vs_test::GstRtspServer::Options& streams)
        : settings_(std::make_shared<SettingsStore>()), server_(streams), relay_(settings_, to(server_.port()))
    {
    }

    // The camera's RTSP port; 0 when the camera could not start.
    int port() const { return server_.port() && relay_.port() ? relay_.port() : 0; }
    // The port of the server behind it, which serves whatever else its options name.
    int server_port() const { return server_.port(); }
    SettingsStore& settings() { return *settings_; }
    // The command texts received so far, oldest first.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const CommandRelay::Answered& a : relay_.answered())
            out.push_back(a.body);
        return out;
    }
    // Every session to the camera ends, as when the camera fails.
    void fail_sessions() { relay_.cut(); }

private:
    static CommandRelay::Options to(int upstream)
    {
        CommandRelay::Options o;
        o.upstreamPort = upstream;
        return o;
    }

    std::shared_ptr<SettingsStore> settings_;
    vs_test::GstRtspServer server_;
    CommandRelay relay_;
};

}  // namespace vs::test
