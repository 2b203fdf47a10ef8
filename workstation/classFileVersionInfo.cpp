#include "classFileVersionInfo.h"

#include "Forms.h"

TFileVersionInfo::TFileVersionInfo(TApplication* application)
    : versionData_(GetFileVersionInfo(application->ExeName()))
{
}

std::string TFileVersionInfo::GetValue(const std::string& name) const
{
    std::string value;
    if (!versionData_ || !VerQueryValue(*versionData_, "\\StringFileInfo\\041904E3\\" + name, value))
        return {};
    return value;
}
