#include "ServerSettings.h"

#include <mutex>

#include "SysUtils.h"

namespace {

TServerSettingsSource& SettingsSource()
{
    static TServerSettingsSource source;
    return source;
}

std::mutex folderLock;
std::function<std::string()>& FolderSource()
{
    static std::function<std::string()> source;
    return source;
}

} // namespace

void SetServerSettingsSource(TServerSettingsSource source) { SettingsSource() = std::move(source); }

TServerSettings ReadServerSettings() { return SettingsSource() ? SettingsSource()() : TServerSettings(); }

void SetRequestCopyFolderSource(std::function<std::string()> source)
{
    std::lock_guard g(folderLock);
    FolderSource() = std::move(source);
}

std::string RequestCopyFolder()
{
    std::function<std::string()> source;
    {
        std::lock_guard g(folderLock);
        source = FolderSource();
    }
    return IncludeTrailingPathDelimiter(source ? source() : TempFolder());
}
