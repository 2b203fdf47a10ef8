// The library's own start-up when it is loaded: its settings store and logger over
// "camera.ini" in the host's per-user folder, where _Create's relative name lies too, and
// the camera SDK its setting "CameraSdk" names.
#include <memory>

#include "BelmoxLog.h"
#include "GPhotoCameraSdk.h"
#include "PRSDK.h"
#include "SysUtils.h"
#include "belmox.h"
#include "classPrThread.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "getAppDataPath.h"

namespace {

struct TBelmoxLibrary {
    std::unique_ptr<TApplicationStore> store;
    std::unique_ptr<TLogger> logger;

    TBelmoxLibrary()
    {
        std::string folder;
        try {
            folder = ExtractFilePath(GetIniFileName(""));
        } catch (...) {
            folder = TempFolder(); // no folder of the user's own
        }
        SetBelmoxFolder(folder);
        std::string sdk;
        try {
            store = std::make_unique<TApplicationStore>(BelmoxFolder() + "camera.ini", "");
            logger = std::make_unique<TLogger>(store.get());
            BelmoxLogger = logger.get();
            sdk = store->ReadString(TIniIdent("CameraSdk"));
        } catch (...) {
        }
        // Real cameras through libgphoto2, unless the setting asks for the simulated SDK.
        SetDefaultCameraSdk(ChooseCameraSdk(sdk));
    }
    ~TBelmoxLibrary()
    {
        // Threads left behind by a camera that stopped answering get a moment to end.
        TLibraryThread::WaitForAll(3000);
        SetDefaultCameraSdk(nullptr);
        BelmoxLogger = nullptr;
    }
};

TBelmoxLibrary library;

} // namespace
