// The threads of this process by name (as the scheduler and the libraries name them), for
// tests that show a component leaves no thread behind.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

// Threads of this process whose name begins with prefix.
inline int threads_named(const char *prefix)
{
    int n = 0;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (const dirent *e = readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        char name[32] = {};
        FILE *comm = fopen((std::string("/proc/self/task/") + e->d_name + "/comm").c_str(), "r");
        if (!comm)
            continue;
        n += fgets(name, sizeof name, comm) && strncmp(name, prefix, strlen(prefix)) == 0;
        fclose(comm);
    }
    closedir(tasks);
    return n;
}
