/*
 * Runs shell commands and handles files for the tests. run_command is the base: have_tool asks the
 * shell through it, and ScratchDir uses it to delete its folder. The file functions and
 * split_annexb work on whole byte vectors in memory.
 */
#include "tools.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

namespace vs_test {

CommandResult run_command(const std::string& cmd) {
    CommandResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // A command ended by a signal gives -1, the same as one that never started.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool have_tool(const std::string& name) {
    return run_command("command -v " + name + " >/dev/null 2>&1").status == 0;
}

// mkdtemp rewrites the X characters in place, so it needs a writable, zero-terminated copy. If it
// fails, path_ stays empty and the destructor removes nothing.
ScratchDir::ScratchDir() {
    std::string tmpl = testing::TempDir() + "vs_rtp_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) run_command("rm -rf '" + path_ + "'");
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 00 00 00 01 67 00 00 01 68 gives {67} and {68}. Bytes before the first start code are dropped;
// input without a start code gives no units.
std::vector<std::vector<uint8_t>> split_annexb(const std::vector<uint8_t>& s) {
    std::vector<std::vector<uint8_t>> units;
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                while (end > start && s[end - 1] == 0) --end;  // 4-byte start code
                units.emplace_back(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(end));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < s.size())
        units.emplace_back(s.begin() + static_cast<long>(start), s.end());
    return units;
}

}  // namespace vs_test
