#pragma once
// A folder of its own for a test's tables, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class TTableFolder {
public:
    TTableFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-dbf-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTableFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTableFolder(const TTableFolder&) = delete;
    TTableFolder& operator=(const TTableFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
