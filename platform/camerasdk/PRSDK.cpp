/*
 * Forwards each flat PR_ function to the ICameraSdk backend that CameraSdk() returns at that
 * moment. Two process-wide pointers decide which one it is: the backend set explicitly comes
 * first, then the chosen default, then a simulated SDK built on first need. The backend is looked
 * up again for every call, so a camera handle only makes sense while the backend that issued it
 * stays selected.
 */
#include "PRSDK.h"

#include <atomic>

#include "DemoCameraSdk.h"
#include "SimulatedCameraSdk.h"

namespace {

// Neither pointer owns its backend, and nothing here deletes one. They are atomic, so a backend
// can be swapped while other threads make calls; a call already forwarded finishes in the old
// backend.
std::atomic<ICameraSdk*> current{nullptr};
std::atomic<ICameraSdk*> chosen{nullptr};

// The static is initialised once, even when several threads arrive together, so DemoCameraWanted()
// is asked only on the first fall-through and its answer then holds for the life of the process.
ICameraSdk* DefaultSdk()
{
    // Never destroyed: a call abandoned by its caller may still be inside at the end.
    static TSimulatedCameraSdk* sdk = DemoCameraWanted() ? new TDemoCameraSdk : new TSimulatedCameraSdk;
    return sdk;
}

} // namespace

void SetCameraSdk(ICameraSdk* sdk) { current = sdk; }
void SetDefaultCameraSdk(ICameraSdk* sdk) { chosen = sdk; }

ICameraSdk* CameraSdk()
{
    // The pointer is loaded once into a local, so the value tested is the value returned. Reading
    // it twice could return null if SetCameraSdk(nullptr) ran in between.
    if (ICameraSdk* sdk = current)
        return sdk;
    ICameraSdk* sdk = chosen;
    return sdk ? sdk : DefaultSdk();
}

prResponse PR_StartSDK() { return CameraSdk()->StartSDK(); }
prResponse PR_FinishSDK() { return CameraSdk()->FinishSDK(); }
prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list)
{
    return CameraSdk()->GetDeviceList(bufferSize, list);
}
prResponse PR_CreateCameraObject(const prVoid* deviceRecord, prHandle* camera)
{
    return CameraSdk()->CreateCameraObject(deviceRecord, camera);
}
prResponse PR_DestroyCameraObject(prHandle camera) { return CameraSdk()->DestroyCameraObject(camera); }
prResponse PR_ConnectCamera(prHandle camera) { return CameraSdk()->ConnectCamera(camera); }
prResponse PR_DisconnectCamera(prHandle camera) { return CameraSdk()->DisconnectCamera(camera); }
prResponse PR_SetEventCallBack(prHandle camera, prContext context, prSetEventCB* callback)
{
    return CameraSdk()->SetEventCallBack(camera, context, callback);
}
prResponse PR_ClearEventCallBack(prHandle camera) { return CameraSdk()->ClearEventCallBack(camera); }
prResponse PR_InitiateReleaseControl(prHandle camera)
{
    return CameraSdk()->InitiateReleaseControl(camera);
}
prResponse PR_TerminateReleaseControl(prHandle camera)
{
    return CameraSdk()->TerminateReleaseControl(camera);
}
prResponse PR_RC_StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback)
{
    return CameraSdk()->StartViewFinder(camera, context, callback);
}
prResponse PR_RC_TermViewFinder(prHandle camera) { return CameraSdk()->TermViewFinder(camera); }
prResponse PR_RC_DoAeAfAwb(prHandle camera, prUInt32 flags) { return CameraSdk()->DoAeAfAwb(camera, flags); }
prResponse PR_RC_Release(prHandle camera) { return CameraSdk()->Release(camera); }
prResponse PR_RC_FocusLock(prHandle camera) { return CameraSdk()->FocusLock(camera); }
prResponse PR_RC_GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode,
                                 prUInt32 chunkSize, prContext context, prGetFileDataCB* callback)
{
    return CameraSdk()->GetReleasedData(camera, object, eventCode, chunkSize, context, callback);
}
prResponse PR_RC_GetChangedReleaseParamesList(prHandle camera, prUInt32* bufferSize, prVoid* buffer)
{
    return CameraSdk()->GetChangedReleaseParamesList(camera, bufferSize, buffer);
}
prResponse PR_GetDevicePropDesc(prHandle camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer)
{
    return CameraSdk()->GetDevicePropDesc(camera, code, bufferSize, buffer);
}
prResponse PR_GetDevicePropValue(prHandle camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer)
{
    return CameraSdk()->GetDevicePropValue(camera, code, bufferSize, buffer);
}
prResponse PR_SetDevicePropValue(prHandle camera, prUInt16 code, prUInt32 bufferSize,
                                 const prVoid* buffer)
{
    return CameraSdk()->SetDevicePropValue(camera, code, bufferSize, buffer);
}
