// Runs a shell command and returns what it wrote to its standard output (tests that
// check their results with an outside tool).
#pragma once

#include <stdio.h>

#include <string>

inline std::string run_command(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}
