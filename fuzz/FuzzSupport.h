#pragma once
// What the fuzz targets share: a private folder for the files a parser must read from disk,
// made once per process and removed when it ends.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

class TFuzzFolder {
public:
    static TFuzzFolder& Get()
    {
        static TFuzzFolder folder;
        return folder;
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes to the named file in the folder and answers its path.
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        const std::string path = *this / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

private:
    TFuzzFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~TFuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path_;
};

inline std::string_view AsText(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A fault the target itself proves (a round trip that does not come back): abort, so the
// fuzzer keeps the input.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
