#include "getAppDataPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Desktop.h"
#include "Dialogs.h"
#include "SysUtils.h"

namespace {

// Longer values of the variable count as unset, as a buffer of that size would.
constexpr size_t MaxAppDataLength = 260;

const char* const SNoUserFolder =
    "Не удалось определить папку пользователя: переменные HOME и XDG_CONFIG_HOME не заданы, "
    "а учётная запись не имеет домашней папки. Программа не может сохранить настройки.";

std::string BaseFolder()
{
    std::string base = GetEnvironmentVariable("APPDATA");
    if (base.size() > MaxAppDataLength)
        base.clear();

    std::string roaming;
    if (GetAppDataPath(roaming)) {
        // A fresh account may not have its configuration folder yet.
        if (!DirectoryExists(roaming))
            ::mkdir(roaming.c_str(), 0700);
        return IncludeTrailingPathDelimiter(roaming);
    }
    // A shared folder such as the temporary one would show the request copies to every user.
    if (base.empty())
        throw Exception(SNoUserFolder);
    return IncludeTrailingPathDelimiter(base);
}

// A folder left readable by others (an older start made it so) is closed to them.
void KeepToOwner(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077))
        ::chmod(folder.c_str(), st.st_mode & 07700);
}

} // namespace

bool GetAppDataPath(std::string& path)
{
    if (GetRoamingAppDataFolder(path))
        return true;
    const std::string home = AccountHomeFolder();
    if (home.empty())
        return false;
    path = IncludeTrailingPathDelimiter(home) + ".config";
    return true;
}

std::string GetIniFileName(const std::string& name)
{
    const std::string base = BaseFolder();
    const std::string fileName = name.empty() ? ExtractFileName(ExecutablePath()) : name;
    const std::string folder = base + ChangeFileExt(fileName, "") + PathDelim;
    if (DirectoryExists(folder))
        KeepToOwner(folder);
    else if (!CreateDir(folder))
        MessageBox(folder + " :ошибка создания папки.\nВозможно недостаточно прав.", "", MB_OK);
    return folder + ChangeFileExt(fileName, ".ini");
}
