#include "getAppDataPath.h"

#include <sys/stat.h>

#include "Desktop.h"
#include "Dialogs.h"
#include "SysUtils.h"

namespace {

// Longer values of the variable count as unset, as a buffer of that size would.
constexpr size_t MaxAppDataLength = 260;

std::string BaseFolder()
{
    std::string base = GetEnvironmentVariable("APPDATA");
    if (base.size() > MaxAppDataLength)
        base.clear();
    // Without the variable, the temporary folder stands where the file system's root would.
    if (base.empty())
        base = TempFolder();
    base = IncludeTrailingPathDelimiter(base);

    std::string roaming;
    if (GetAppDataPath(roaming)) {
        // A fresh account may not have its configuration folder yet.
        if (!DirectoryExists(roaming))
            ::mkdir(roaming.c_str(), 0700);
        base = IncludeTrailingPathDelimiter(roaming);
    }
    return base;
}

} // namespace

bool GetAppDataPath(std::string& path)
{
    return GetRoamingAppDataFolder(path);
}

std::string GetIniFileName(const std::string& name)
{
    const std::string base = BaseFolder();
    const std::string fileName = name.empty() ? ExtractFileName(ExecutablePath()) : name;
    const std::string folder = base + ChangeFileExt(fileName, "") + PathDelim;
    if (!DirectoryExists(folder) && !CreateDir(folder))
        MessageBox(folder + " :ошибка создания папки.\nВозможно недостаточно прав.", "", MB_OK);
    return folder + ChangeFileExt(fileName, ".ini");
}
