// What the firmware push tests share: a private network namespace where fake devices
// listen on port 8006 at 127.0.0.N, firmware files of chosen sizes, their SHA-256 by
// sha256sum, and a recorder of a push's callbacks.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "firmware_face.h"
#include "firmware_push.h"
#include "netns.h"
#include "run_command.h"

namespace vs::test {

// The callbacks of one push, in the order they came.
class PushRecorder {
public:
    struct Call {
        bool error;  // false: progress
        int value;
        void* handle;
    };

    tUpdateCallback callback()
    {
        return {[](void* user, void* handle, int percent) { static_cast<PushRecorder*>(user)->add({false, percent, handle}); },
                [](void* user, void* handle, int code) { static_cast<PushRecorder*>(user)->add({true, code, handle}); },
                this};
    }

    // Waits until the push has ended: an error, or progress 100.
    bool wait_end(std::chrono::milliseconds timeout = kEventLimit)
    {
        std::unique_lock<std::mutex> lk(mu_);
        return cv_.wait_for(lk, timeout, [this] { return ended_; });
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lk(mu_);
        return calls_;
    }

    std::vector<int> progress() const
    {
        std::vector<int> p;
        for (const auto& c : calls()) {
            if (!c.error) {
                p.push_back(c.value);
            }
        }
        return p;
    }

    std::vector<int> errors() const
    {
        std::vector<int> e;
        for (const auto& c : calls()) {
            if (c.error) {
                e.push_back(c.value);
            }
        }
        return e;
    }

private:
    void add(const Call& c)
    {
        std::lock_guard<std::mutex> lk(mu_);
        calls_.push_back(c);
        ended_ = ended_ || c.error || c.value == 100;
        cv_.notify_all();
    }

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
    bool ended_ = false;
};

class TempFolder {
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/vs-push-XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempFolder()
    {
        if (!path_.empty()) {
            run_command("rm -rf '" + path_ + "'");
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

    // A file of size bytes whose content depends on seed.
    std::string make_file(const std::string& name, size_t size, uint32_t seed = 1) const
    {
        std::string file = path_ + "/" + name;
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 16);
        uint32_t x = seed * 2654435761u + 1;
        for (size_t left = size; left > 0;) {
            size_t n = std::min(left, block.size());
            for (size_t i = 0; i < n; ++i) {
                x = x * 1103515245u + 12345u;
                block[i] = static_cast<char>(x >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        return file;
    }

private:
    std::string path_;
};

inline std::string sha256_of(const std::string& file)
{
    std::string out = run_command("sha256sum '" + file + "'");
    return out.size() >= 64 ? out.substr(0, 64) : "(no hash: " + out + ")";
}

// "127.0.0.<n>": every device of a test lives at its own loopback address, since they
// all listen on port 8006.
inline std::string device_ip(int n)
{
    return "127.0.0." + std::to_string(n);
}

// Runs each test in a namespace of its own (so port 8006 is free and private), with the
// push limits short enough that a stalled device fails within a second.
class PushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VS_REQUIRE_NETNS();
        ns_ = std::make_unique<NetNamespace>("push");
        scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
        tFirmwarePushLimits limits = {2000, 1000, 1000};
        firmware_push_set_limits(&limits);
    }

    void TearDown() override
    {
        firmware_push_set_limits(nullptr);
        scope_.reset();
        ns_.reset();
    }

    FirmwareFace::Options device(int n, bool refuse = false) const
    {
        FirmwareFace::Options o;
        o.ip = device_ip(n);
        o.refuse = refuse;
        o.save_dir = dir_.path();
        return o;
    }

    TempFolder dir_;
    std::unique_ptr<NetNamespace> ns_;
    std::unique_ptr<NetNamespace::Scope> scope_;
};

}  // namespace vs::test
