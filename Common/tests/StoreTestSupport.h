#pragma once
// Small fixtures of the store and logger tests: a folder of their own, environment
// variables put back after a test, and whole-file reading.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// A new folder under the system's temporary folder, removed with everything in it.
class TTestFolder {
public:
    TTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-store-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTestFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or with a null value, unsets) a variable for the guard's lifetime.
class TEnvironmentGuard {
public:
    TEnvironmentGuard(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~TEnvironmentGuard() { Set(old_ ? old_->c_str() : nullptr); }
    TEnvironmentGuard(const TEnvironmentGuard&) = delete;
    TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

private:
    void Set(const char* value)
    {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs its action when the scope ends, also when an assertion leaves the test early.
class TScopeExit {
public:
    explicit TScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    ~TScopeExit() { action_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    std::function<void()> action_;
};

// For the length of a scope the calling thread obeys file permissions, the superuser too:
// the capabilities that override them leave the thread's effective set and come back after.
class TFilePermissionsObeyed {
public:
    TFilePermissionsObeyed()
    {
        if (::syscall(SYS_capget, &header_, old_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {old_[0], old_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~TFilePermissionsObeyed()
    {
        if (lowered_)
            ::syscall(SYS_capset, &header_, old_);
    }
    TFilePermissionsObeyed(const TFilePermissionsObeyed&) = delete;
    TFilePermissionsObeyed& operator=(const TFilePermissionsObeyed&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct old_[2] = {};
    bool lowered_ = false;
};
