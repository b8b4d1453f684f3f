// One running copy of the program per user: a lock file in the user's runtime folder
// (XDG_RUNTIME_DIR), held for the whole run. A lock left behind by a copy that was killed
// is stale and taken over; a lock held by a running copy, however old, never is.
#pragma once

#include <QString>

class QLockFile;

class SingleInstance {
public:
    // key names the lock ("<key>.lock" in the runtime folder).
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    enum Result {
        ACQUIRED,       // this copy holds the lock now
        HELD_ELSEWHERE, // another running copy holds it
        UNAVAILABLE,    // the lock file cannot be made (no runtime folder, no rights)
    };
    // Takes the lock without waiting.
    Result Acquire();
    // Gives the lock up at once (before the process ends), so a new copy may start.
    void Release();
    bool Held() const;

    QString LockPath() const { return path_; }

private:
    QString path_;
    QLockFile *lock_;
};
