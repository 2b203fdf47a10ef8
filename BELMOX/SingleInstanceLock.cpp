/*
 * Holds an advisory flock for as long as fd_ is open, so descriptor and lock are one state; the
 * file itself stays on disk after Release.
 */
#include "SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "SysUtils.h"

std::string TSingleInstanceLock::DefaultPath()
{
    const std::string runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
    return (runtime.empty() ? TempFolder() : IncludeTrailingPathDelimiter(runtime)) + "BELMOX_MUTEX";
}

TSingleInstanceLock::TSingleInstanceLock(std::string path) : path_(std::move(path)) {}

TSingleInstanceLock::~TSingleInstanceLock() { Release(); }

bool TSingleInstanceLock::Acquire()
{
    if (fd_)
        return true;
    const std::string path = path_.empty() ? DefaultPath() : path_;
    TFileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // LOCK_NB turns a lock held elsewhere into an immediate false; fd_ is filled after flock
    // succeeds, so Held() does not count a file merely opened.
    if (!file || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    fd_ = std::move(file);
    return true;
}

void TSingleInstanceLock::Release()
{
    if (!fd_)
        return;
    ::flock(fd_.Get(), LOCK_UN);
    fd_.Reset();
}
