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
    if (fd_ >= 0)
        return true;
    const std::string path = path_.empty() ? DefaultPath() : path_;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TSingleInstanceLock::Release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}
