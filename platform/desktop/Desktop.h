#pragma once
// Services of the user's desktop: opening an address, the user's folders and
// the version resource of an executable. Tests put in their own.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// --- opening an address in the user's program for it ----------------------------------
class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual bool OpenAddress(const std::string& address) = 0;
};
// Through the current desktop service; null puts the real one back.
bool ShellOpen(const std::string& address);
void SetDesktop(IDesktop* desktop);

class TRecordingDesktop : public IDesktop {
public:
    TRecordingDesktop() { SetDesktop(this); }
    ~TRecordingDesktop() override { SetDesktop(nullptr); }
    bool OpenAddress(const std::string& address) override
    {
        Opened.push_back(address);
        return true;
    }
    std::vector<std::string> Opened;
};

// --- folders ---------------------------------------------------------------------------
// The user's roaming application-data folder: $XDG_CONFIG_HOME, else ~/.config.
// False when neither can be told.
bool GetRoamingAppDataFolder(std::string& folder);

// --- keyboard layouts --------------------------------------------------------------------
// The layout the program asked for last, by its identifier ("00000419" Russian, "00000409"
// English); activating one switches the keyboard to it where the desktop can
// (KeyboardLayout.h). The request is kept so that the program's choice can be looked at.
void LoadKeyboardLayout(const std::string& layout, bool activate);
std::string ActiveKeyboardLayout();

// --- version resources -------------------------------------------------------------------
// String tables by block ("041904E3": language and code page), each value by name.
struct TVersionResource {
    std::map<std::string, std::map<std::string, std::string>> StringFileInfo;
};
// The version resource of an executable; none when it has none.
std::optional<TVersionResource> GetFileVersionInfo(const std::string& executable);
// Gives the running executable its compiled-in resource.
void SetOwnVersionResource(std::optional<TVersionResource> resource);
// Looks up "\StringFileInfo\<block>\<name>"; false when the path finds nothing.
bool VerQueryValue(const TVersionResource& resource, const std::string& subBlock, std::string& value);
