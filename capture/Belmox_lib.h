#pragma once
// The binding of the camera library libbelmox.so: loads it from the program's own folder,
// opens its photo dialog (connecting the camera first when the dialog cannot open), turns
// its answers into Russian messages and passes its events on to the questionnaire frame.

#include <functional>
#include <string>

#include "System.h"

class TJPEGImage;
class TObject;

// A camera that does not answer; every later camera action fails until the program restarts.
PLATFORM_EXCEPTION(ECameraException, Exception)
// Any other failure of the binding, as its message text; the frame raises it again as its own.
PLATFORM_EXCEPTION(ECameraLibraryText, Exception)

// The library's handler as it calls it: code(object, event, result).
struct TCameraEventHandler {
    void (*Code)(void* object, int event, int* result) = nullptr;
    void* Object = nullptr;
};

// The entry points the binding uses, C calling convention; null when the library lacks one.
struct TBelmoxEntryPoints {
    bool (*Create)(const char* settingsFile) = nullptr;
    void (*Close)() = nullptr;
    int (*StartRC)() = nullptr;
    bool (*CollectCameras)() = nullptr;
    int (*CamerasCount)() = nullptr;
    bool (*Connect)(int index) = nullptr;
    bool (*ShowDialog)(TCameraEventHandler handler, const char* name) = nullptr;
    void (*CloseDialog)() = nullptr;
    bool (*SetImageConteiner)(TJPEGImage* image) = nullptr;
    bool (*RestartVideo)() = nullptr;
};

// A handler without arguments and the object it belongs to, as a method pointer is.
struct TCameraNotify {
    TObject* Object = nullptr;
    std::function<void()> Code;
    explicit operator bool() const { return bool(Code); }
};

class TWrapperBelmox {
public:
    // Loads LibraryName from the program's folder and binds its entry points.
    TWrapperBelmox();
    // Over a table of entry points that stands for a loaded library (tests).
    explicit TWrapperBelmox(const TBelmoxEntryPoints& entryPoints);
    TWrapperBelmox(const TWrapperBelmox&) = delete;
    TWrapperBelmox& operator=(const TWrapperBelmox&) = delete;

    void SetEventHandlers(TCameraNotify saved, TCameraNotify closed, TCameraNotify cancelled);
    // Opens the library's photo dialog; raises ECameraLibraryText or ECameraException.
    void OpenDialog(const std::string& photoName);
    // Lends the image that the next saved photograph goes into, and restarts the viewfinder.
    void SetImageContainer(TJPEGImage* image);
    // The library's event callback; answers 0.
    int CameraEvent(void* object, int event, int* result);

    // An object that goes away: its handlers are forgotten, and the photo dialog that holds
    // its image is closed first, so that nothing of it is touched later.
    void Withdraw(TObject* object, const TJPEGImage* image);
    // At the program's end: the dialog and the camera object are closed, so the library
    // writes its settings.
    void CloseLibrary();

    // The message of a failed load, kept until a box can show; empty when none.
    std::string HeldMessage;
    // Shows the held message once, when there is one.
    void ShowHeldMessage();

    bool Loaded() const { return loaded_; }
    const TBelmoxEntryPoints& EntryPoints() const { return api_; }

    std::string LibraryName = "libbelmox.so";
    // Passed to _Create: the camera settings beside the program's own ini file.
    std::string SettingsFileName = "camera.ini";
    bool NotResponding = false;

private:
    void Load();
    void Connect();
    TCameraEventHandler Handler();
    // The library's camera object and dialog after events 4 and 6.
    void CloseAfterEvent(const std::string& waitText, const std::string& message);

    void* module_ = nullptr;
    bool loaded_ = false;
    std::string unusable_; // why a library that loaded cannot be used
    TBelmoxEntryPoints api_;
    TCameraNotify saved_, closed_, cancelled_;
    const TJPEGImage* lent_ = nullptr;
};

// The one binding of the process, made at start-up and never destroyed; null in tests
// that make none.
extern TWrapperBelmox* CameraLibrary;
void CreateCameraLibrary();

// Texts of the binding.
extern const char* const CameraNotRespondingText;
extern const char* const LibraryNotLoadedText;
// The text appended to "Не могу стартовать удаленное управление\n" for that answer of _StartRC.
std::string StartRCText(int answer);
