#include "vs_single_instance.h"

#include <QFile>
#include <QLockFile>

SingleInstance::SingleInstance(const QString &key)
    : folder_(UserRuntimeDir(true)),
      path_(QFile::decodeName(folder_.path.c_str()) + "/" + key + ".lock"),
      lock_(new QLockFile(path_)) {
    // QLockFile also calls a lock stale once it is older than its stale time (30 s by
    // default), which would let a second copy start beside a long-running first one.
    // Only a dead owner makes a lock stale here.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() { delete lock_; }

SingleInstance::Result SingleInstance::Acquire() {
    if (lock_->isLocked())
        return ACQUIRED;
    if (!folder_.ok())
        return UNAVAILABLE;
    if (lock_->tryLock(0))
        return ACQUIRED;
    return lock_->error() == QLockFile::LockFailedError ? HELD_ELSEWHERE : UNAVAILABLE;
}

void SingleInstance::Release() { lock_->unlock(); }

bool SingleInstance::Held() const { return lock_->isLocked(); }
