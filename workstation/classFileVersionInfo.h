#pragma once
// Reads string values, such as the file version, from the running executable's version resource.

#include <optional>
#include <string>

#include "Desktop.h"

class TApplication;

class TFileVersionInfo {
public:
    explicit TFileVersionInfo(TApplication* application);
    // The value as stored in the Russian table (language 0419, code page 04E3); empty when none.
    std::string GetValue(const std::string& name) const;

private:
    std::optional<TVersionResource> versionData_;
};
