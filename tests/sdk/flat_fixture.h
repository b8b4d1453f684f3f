// The flat device interface started inside a private network namespace for each test, so
// fixed device ports (talk 8004, firmware 8006) and every address of 127.0.0.0/8 belong to
// the test alone; login records made from short descriptions; waits on states.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Vex_Devcie.h"
#include "debug_log.h"
#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "log_catcher.h"
#include "netns.h"
#include "thread_names.h"

namespace vs::test {

inline tDevLoginInfo login_info(int linkMode, int devType, const std::string& devId, const std::string& ip = "",
                                int port = 0, int channel = -1, const std::string& user = "admin",
                                const std::string& password = "123456")
{
    tDevLoginInfo info{};
    info.linkMode = linkMode;
    info.devType = devType;
    info.port = port;
    info.channel = channel;
    snprintf(info.devId, sizeof(info.devId), "%s", devId.c_str());
    snprintf(info.ip, sizeof(info.ip), "%s", ip.c_str());
    snprintf(info.user, sizeof(info.user), "%s", user.c_str());
    snprintf(info.password, sizeof(info.password), "%s", password.c_str());
    return info;
}

// A loopback TCP port on which nothing listens (one that was just given back).
inline int closed_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

inline bool eventually(const std::function<bool()>& pred, int timeout_ms = kEventLimitMs)
{
    return vs_test::wait_until(pred, timeout_ms);
}

// True once no thread whose name begins with prefix is left. A thread's join returns a
// moment before the kernel drops it from the process's list of threads.
inline bool no_thread_named(const char* prefix)
{
    return eventually([&] { return threads_named(prefix) == 0; });
}

// Logs the device in and waits for its main stream: the handle, or nullptr when it did not
// come. Asks again when the stream failed, as GStreamer refuses a set-up while a shared
// pipeline shuts down after its last client (the previous round's shutdown), and a starved
// process may answer the first set-up (which starts the pipeline) or an ONVIF request after
// the SDK's time-out for it.
inline VexDevHandle connected(tDevLoginInfo info)
{
    VexDevHandle dev = Vex_Dev_Login(&info);
    for (int attempt = 0; attempt < 3; attempt++) {
        eventually([&] { return Vex_Dev_GetState(dev) != VEX_STATE_NOT_YET; });
        if (Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED)
            return dev;
        Vex_Dev_Reconnect(dev, 1);
    }
    Vex_Dev_Logout(dev);
    return nullptr;
}

// A camera under the given name, as connected() gives it.
inline VexDevHandle connected_camera(int port, const char* name, const char* address = "127.0.0.1")
{
    return connected(login_info(0, DEV_TYPE_IPC, name, address, port));
}

// A camera whose main stream has audio and starts a picture group every second, its
// pictures small enough to decode cheaply under the sanitizers (the decoder's frame threads
// hold pictures all the same).
inline vs_test::GstRtspServer::Options small_camera()
{
    vs_test::GstRtspServer::Options o;
    o.main_width = 320;
    o.main_height = 240;
    o.key_interval = 25;
    return o;
}

// The log of the test under way, for a watchdog that ends the program to show from.
inline const LogCatcher*& current_log()
{
    static const LogCatcher* log = nullptr;
    return log;
}

class FlatSdk : public ::testing::Test {
protected:
    void SetUp() override
    {
        VS_REQUIRE_NETNS();
        // Log lines travel over sockets of the namespace where the process's first line was
        // sent: the viewer and that first line stay outside the test's namespace.
        log_ = std::make_unique<LogCatcher>("flat-test");
        current_log() = log_.get();
        VS_LOG_UI_TRACE("flat interface test starts\n");
        ns_ = std::make_unique<NetNamespace>("flat");
        // Every thread the SDK starts from here on lives in the namespace.
        scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
        ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
        started_ = true;
    }
    void TearDown() override
    {
        if (started_)
            Vex_Device_UnInit();
        scope_.reset();
        ns_.reset();
        current_log() = nullptr;
        log_.reset();
    }

    LogCatcher& log() { return *log_; }

    std::unique_ptr<LogCatcher> log_;
    std::unique_ptr<NetNamespace> ns_;
    std::unique_ptr<NetNamespace::Scope> scope_;
    bool started_ = false;
};

}  // namespace vs::test
