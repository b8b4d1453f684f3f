// The threads of this process by name (as the scheduler and the libraries name them), for
// tests that show a component leaves no thread behind, and a thread's state, for tests that
// show a call waits.
#pragma once

#include <dirent.h>
#include <sys/types.h>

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

// Whether thread tid of this process sleeps (state S: it waits for a lock, a condition or
// input). A thread that stays blocked is seen asleep at once; false also when it is gone.
inline bool thread_asleep(pid_t tid)
{
    char line[512] = {};
    FILE *stat = fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
    if (!stat)
        return false;
    bool read = fgets(line, sizeof line, stat) != nullptr;
    fclose(stat);
    // "tid (name) S ...": the state follows the last parenthesis.
    const char *close = read ? strrchr(line, ')') : nullptr;
    return close && close[1] == ' ' && close[2] == 'S';
}
