/*
 * Walks the process's own descriptor list in /proc, flags what an exec would pass on, then has Qt
 * launch the program detached.
 */
#include "vs_restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <cstdlib>

int MarkDescriptorsCloseOnExec() {
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    const int own = dirfd(dir);
    int marked = 0;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long fd = strtol(entry->d_name, &end, 10);
        // Passes over "." and "..", which are not numbers, the standard streams 0 to 2, and the
        // descriptor this listing itself reads from.
        if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == own)
            continue;
        int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC) && fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC) == 0)
            ++marked;
    }
    closedir(dir);
    return marked;
}

bool StartFreshCopy(const QString &program) {
    MarkDescriptorsCloseOnExec();
    return QProcess::startDetached(program, QStringList());
}
