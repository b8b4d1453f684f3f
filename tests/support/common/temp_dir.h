// A folder of the test's own under /tmp, removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <string>

#include "run_command.h"

class TempDir {
public:
    // prefix: the folder's name before its random part, e.g. "vs-layer-check".
    explicit TempDir(const std::string &prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty())
            run_command("rm -rf '" + path_ + "'");
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder; empty when it could not be made.
    const std::string &path() const { return path_; }

private:
    std::string path_;
};
