// CPU time of this process (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN),
// user and system together, in seconds: what the benchmarks set side by side.
#pragma once

#include <sys/resource.h>

inline double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
