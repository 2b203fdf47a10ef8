#pragma once
// SANE for a test program: it reads its configuration once, when the first control starts
// it, so each program gives it a folder of its own that offers only the backends it names.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class TSaneConfig {
public:
    // dllConf: the text of dll.conf, one backend a line.
    explicit TSaneConfig(const std::string& dllConf)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-sane-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp: " + pattern);
        dir_ = pattern;
        std::ofstream(dir_ / "dll.conf") << dllConf;
        ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    }
    ~TSaneConfig() { std::filesystem::remove_all(dir_); }
    TSaneConfig(const TSaneConfig&) = delete;
    TSaneConfig& operator=(const TSaneConfig&) = delete;

private:
    std::filesystem::path dir_;
};
