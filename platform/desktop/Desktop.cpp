/*
 * Answers the program's requests to the desktop: opening addresses, finding the configuration
 * folder, recording the keyboard layout asked for and looking up version strings. One mutex guards
 * the shared state: the replacement desktop, the last layout and the program's own version
 * resource. Calls to the desktop or the keyboard are made after it is released.
 */
#include "Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

#include "KeyboardLayout.h"
#include "SysUtils.h"

namespace {
std::mutex lock;
IDesktop* current = nullptr;
std::optional<TVersionResource> ownResource;
}

bool ShellOpen(const std::string& address)
{
    IDesktop* desktop;
    {
        // The pointer is copied under the lock and used after it, so an OpenAddress that calls
        // SetDesktop does not deadlock.
        std::lock_guard g(lock);
        desktop = current;
    }
    if (desktop)
        return desktop->OpenAddress(address);
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}

void SetDesktop(IDesktop* desktop)
{
    std::lock_guard g(lock);
    current = desktop;
}

bool GetRoamingAppDataFolder(std::string& folder)
{
    std::string xdg = GetEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG paths must be absolute, so a relative one falls through to HOME.
    if (!xdg.empty() && xdg.front() == '/') {
        folder = ExcludeTrailingPathDelimiter(xdg);
        return true;
    }
    std::string home = GetEnvironmentVariable("HOME");
    if (!home.empty() && home.front() == '/') {
        folder = IncludeTrailingPathDelimiter(home) + ".config";
        return true;
    }
    return false;
}

namespace {
std::string activeLayout;
}

void LoadKeyboardLayout(const std::string& layout, bool activate)
{
    // Nothing is recorded either, so ActiveKeyboardLayout keeps the earlier choice.
    if (!activate)
        return;
    {
        std::lock_guard g(lock);
        activeLayout = layout;
    }
    ActivateKeyboardLayout(layout);
}

std::string ActiveKeyboardLayout()
{
    std::lock_guard g(lock);
    return activeLayout;
}

std::optional<TVersionResource> GetFileVersionInfo(const std::string& executable)
{
    std::lock_guard g(lock);
    if (executable == ExecutablePath())
        return ownResource;
    return std::nullopt;
}

void SetOwnVersionResource(std::optional<TVersionResource> resource)
{
    std::lock_guard g(lock);
    ownResource = std::move(resource);
}

bool VerQueryValue(const TVersionResource& resource, const std::string& subBlock, std::string& value)
{
    const std::string prefix = "\\StringFileInfo\\";
    if (subBlock.rfind(prefix, 0) != 0)
        return false;
    // For "\StringFileInfo\041904e3\FileVersion" this leaves "041904e3\FileVersion". The block is
    // looked up in upper case, the name exactly as given.
    std::string rest = subBlock.substr(prefix.size());
    size_t slash = rest.find('\\');
    if (slash == std::string::npos)
        return false;
    auto block = resource.StringFileInfo.find(UpperCase(rest.substr(0, slash)));
    if (block == resource.StringFileInfo.end())
        return false;
    auto v = block->second.find(rest.substr(slash + 1));
    if (v == block->second.end())
        return false;
    value = v->second;
    return true;
}
