#pragma once
// "BELMOX_MUTEX": one process at a time holds a camera. A lock file held with flock, so a
// process that dies lets it go.

#include <string>

#include "FileDescriptor.h"

class TSingleInstanceLock {
public:
    // The file in $XDG_RUNTIME_DIR, else in the temporary folder.
    static std::string DefaultPath();

    // Without a path, the default one as it is when the lock is taken.
    explicit TSingleInstanceLock(std::string path = {});
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // False when another holder (another process, or another lock in this one) has it.
    bool Acquire();
    void Release();
    bool Held() const { return bool(fd_); }

private:
    std::string path_;
    TFileDescriptor fd_;
};
