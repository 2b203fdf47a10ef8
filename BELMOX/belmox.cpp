#include "belmox.h"

#include <memory>

#include "Dialogs.h"
#include "PRSDK.h"
#include "SingleInstanceLock.h"
#include "SysUtils.h"
#include "classDCamera.h"

namespace {

std::unique_ptr<CDCamera> camera;
TSingleInstanceLock& InstanceLock()
{
    static TSingleInstanceLock lock;
    return lock;
}
// Set by the library's start-up, which may run before this unit's own statics.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

// Runs an export's body; what it raises ends it with the export's failure answer.
template <class R, class F> R Guard(R failure, F body)
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace

void SetBelmoxFolder(const std::string& folder)
{
    Folder() = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}
const std::string& BelmoxFolder() { return Folder(); }

bool Belmox_Create(const char* settingsFile)
{
    return Guard(false, [&] {
        if (camera)
            return true;
        if (!InstanceLock().Acquire()) {
            MessageBox("Приложение связи с камерой уже запущено", "Digital camera", MB_OK | MB_ICONERROR);
            return false;
        }
        std::string name = settingsFile ? settingsFile : "";
        if (!name.empty() && name[0] != '/')
            name = Folder() + name;
        try {
            camera = std::make_unique<CDCamera>(name.c_str());
        } catch (...) {
            InstanceLock().Release();
            throw;
        }
        // A camera object over an SDK that did not start would answer true to the next
        // _Create over nothing.
        if (!camera->SDKStarted()) {
            camera.reset();
            InstanceLock().Release();
            return false;
        }
        return true;
    });
}

void Belmox_Close()
{
    try {
        InstanceLock().Release();
        std::unique_ptr<CDCamera> gone = std::move(camera);
        gone.reset();
    } catch (...) {
    }
}

int Belmox_StartRC()
{
    return Guard(int(prERROR_INTERNAL), [] { return camera ? camera->StartRC() : NoCameraObject; });
}

int Belmox_StopRC()
{
    return Guard(int(prERROR_INTERNAL), [] { return camera ? camera->StopRC() : NoCameraObject; });
}

bool Belmox_CollectCameras()
{
    return Guard(false, [] { return camera && camera->CollectCameras(); });
}

int Belmox_CamerasCount()
{
    return Guard(-1, [] { return camera ? camera->CamerasCount() : -1; });
}

void Belmox_GetCameraName(int index, std::string* name)
{
    try {
        if (camera && name)
            camera->GetCameraName(index, *name);
    } catch (...) {
    }
}

bool Belmox_Connect(int index)
{
    return Guard(false, [&] {
        return camera && index >= 0 && index < camera->CamerasCount() && camera->Connect(index) == 0;
    });
}

int Belmox_GetMinFreeMB()
{
    return Guard(-1, [] { return camera ? camera->Settings.minfreemb : -1; });
}

bool Belmox_IsZoomAvailable()
{
    return Guard(false, [] { return camera && camera->ZoomAvailable(); });
}

int Belmox_MaxZoom()
{
    return Guard(-1, [] { return camera ? camera->ZoomMax() : -1; });
}

int Belmox_ZoomStep()
{
    return Guard(-1, [] { return camera ? camera->ZoomStep() : -1; });
}

int Belmox_SetZoomPos(int pos)
{
    return Guard(-1, [&] { return camera ? camera->SetZoomPos(pos) : -1; });
}

const std::vector<uint8_t>* Belmox_PhotoSizePtr()
{
    return camera ? &camera->ImageSizes() : nullptr;
}

bool Belmox_SetImageSize(int index)
{
    return Guard(false, [&] { return camera && camera->SetImageSize(index); });
}
