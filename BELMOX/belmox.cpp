#include "belmox.h"

#include <memory>

#include <QCoreApplication>

#include "Dialogs.h"
#include "FormSplash.h"
#include "FormWaitCameraAction.h"
#include "PRSDK.h"
#include "SingleInstanceLock.h"
#include "SysUtils.h"
#include "classDCamera.h"

namespace {

std::unique_ptr<CDCamera> camera;
// The dialog the exports keep. One left at the end of the process goes with it: its
// windows cannot be taken apart after the host's application object.
struct TDialogHolder {
    std::unique_ptr<TPhotoForm> form;
    ~TDialogHolder()
    {
        if (!QCoreApplication::instance())
            (void)form.release();
    }
};
TDialogHolder holder;
std::unique_ptr<TPhotoForm>& dialog = holder.form;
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
        // The dialog stays, without a camera object to touch.
        if (dialog)
            dialog->ForgetCamera();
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

TPhotoForm* BelmoxDialog() { return dialog.get(); }

TPhotoForm* Belmox_PhotoForm = nullptr;
TfmSplash** const Belmox_fmSplash = &fmSplash;
TfmWaitCameraAction** const Belmox_fmWaitCameraAction = &fmWaitCameraAction;

namespace {

// Lets the dialog go: no camera callback reaches it any more, and it is freed now, or
// when the action it is in the middle of (a capture, a call of the host's handler) ends.
void Dispose(std::unique_ptr<TPhotoForm> form)
{
    if (!form)
        return;
    form->ForgetCamera();
    form.release()->FreeWhenIdle();
}

} // namespace

void Belmox_CloseDialog()
{
    try {
        if (!dialog)
            return;
        dialog->CloseDialog();
        Dispose(std::move(dialog));
    } catch (...) {
        dialog.reset();
    }
}

bool Belmox_ShowDialog(TCameraEventHandler handler, const char* name)
{
    return Guard(false, [&] {
        if (!camera || !name)
            return false;
        // A dialog still open is closed as _CloseDialog does; a closed one is not closed again.
        if (dialog && !dialog->Closed())
            Belmox_CloseDialog();
        Dispose(std::move(dialog));
        dialog = std::make_unique<TPhotoForm>(nullptr, handler);
        dialog->BindCamera(camera.get(), name);
        if (dialog->ViewFinderAnswer() != 0)
            return false;
        dialog->Show();
        dialog->SetActiveControl(dialog->CaptureButton);
        return true;
    });
}

bool Belmox_RestartVideo()
{
    return Guard(false, [] {
        if (!dialog || !dialog->Bound())
            return false;
        if (dialog->Visible())
            dialog->SetFocus();
        dialog->RestartVideo();
        return true;
    });
}

bool Belmox_SetFileName(const char* name)
{
    return Guard(false, [&] {
        if (!dialog)
            return false;
        dialog->SetFileName(name ? name : "");
        return true;
    });
}

bool Belmox_SetImageConteiner(TJPEGImage* image)
{
    return Guard(false, [&] {
        if (!dialog)
            return false;
        dialog->SetImageContainer(image);
        return true;
    });
}
