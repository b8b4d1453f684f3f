// Helpers for tests that check our output against real tools (ffmpeg,
// ffprobe, GStreamer, tshark): run a command, read and write files, and make a
// private scratch folder so parallel tests never share files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vs_test {

struct CommandResult {
    int status = -1;  // exit status, -1 when the command could not run
    std::string out;  // standard output (standard error too when asked)
};

CommandResult run_command(const std::string& cmd);
bool have_tool(const std::string& name);
// A new empty folder below the test temp folder; removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Splits an Annex-B byte stream into NAL units (start codes removed).
std::vector<std::vector<uint8_t>> split_annexb(const std::vector<uint8_t>& stream);

}  // namespace vs_test
