#pragma once
// An ini file kept in memory: read whole at construction, written whole by UpdateFile.

#include <memory>
#include <string>
#include <vector>

class TMemIniFile {
public:
    // A missing or unreadable file gives an empty ini.
    explicit TMemIniFile(const std::string& fileName);
    ~TMemIniFile();

    const std::string& FileName() const;

    // Section and key names are compared without regard to case.
    bool ValueExists(const std::string& section, const std::string& ident) const;
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& fallback) const;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Raises EConvertError when the stored text is no number.
    double ReadFloat(const std::string& section, const std::string& ident, double fallback) const;
    void WriteFloat(const std::string& section, const std::string& ident, double value);
    std::vector<std::string> ReadSection(const std::string& section) const;

    // Rewrites the whole file; raises EFCreateError when it cannot be written.
    void UpdateFile();

private:
    struct Data;
    std::unique_ptr<Data> d;
};
