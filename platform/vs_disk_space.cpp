/*
 * Asks statvfs for the free space, unless a stored override, shared by the whole process, answers
 * first, before the path is even looked at.
 */
#include "vs_disk_space.h"

#include <sys/statvfs.h>

#include <atomic>
#include <string>

namespace {
std::atomic<double> g_override{-1.0};
}

void vs_disk_free_set_override(double mb) { g_override.store(mb); }

double vs_disk_free_mb(const char *path) {
    double forced = g_override.load();
    if (forced >= 0) return forced;
    if (!path || !*path) return 0;
    struct statvfs st;
    if (statvfs(path, &st) != 0) {
        std::string folder(path);
        size_t slash = folder.find_last_of('/');
        // "a/b" is retried as "a", "/b" as "/", and a bare "b" as ".".
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        if (statvfs(folder.c_str(), &st) != 0) return 0;
    }
    return (double)st.f_bavail * (double)st.f_frsize / 1048576.0;
}
