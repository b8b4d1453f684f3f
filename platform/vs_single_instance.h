// One running copy of the program per user: a lock file in the user's runtime folder
// (UserRuntimeDir: XDG_RUNTIME_DIR when it is the user's alone, otherwise a folder of the
// program's under the user's cache folder), held for the whole run. No other user can
// make, hold or replace the lock: a folder another user made, or may change, is never
// used. A lock left behind by a copy that was killed is stale and taken over; a lock held
// by a running copy, however old, never is.
#pragma once

#include <QString>

#include "vs_private_dir.h"

class QLockFile;

class SingleInstance {
public:
    // key names the lock ("<key>.lock" in the runtime folder, which is made when missing).
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    enum Result {
        ACQUIRED,       // this copy holds the lock now
        HELD_ELSEWHERE, // another running copy holds it
        UNAVAILABLE,    // the lock cannot be made: no private folder, or no rights in it
    };
    // Takes the lock without waiting.
    Result Acquire();
    // Gives the lock up at once (before the process ends), so a new copy may start.
    void Release();
    bool Held() const;

    QString LockPath() const { return path_; }
    // The folder of the lock, and the runtime folder passed over for it. When the lock is
    // UNAVAILABLE, its fault says why; NONE then means the folder is sound but the lock
    // file could not be written in it.
    const PrivateDirChoice &Folder() const { return folder_; }

private:
    PrivateDirChoice folder_;
    QString path_;
    QLockFile *lock_;
};
