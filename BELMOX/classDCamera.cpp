/*
 * Drives a camera through the PR SDK and hands what it sends to the host's callbacks.
 * CollectCameras fills the list that Connect picks from, Connect leaves the handle in
 * gCameraHandle, and StartRC opens release control and applies the settings. Viewfinder frames
 * pass through one shared stream and an event to a notification thread; a photograph is announced
 * by an event, downloaded on a worker thread and passed on by TakePhoto. Where both locks are
 * taken here, CallbackLock comes before gFrameLock. A guarded call that runs out of time sets
 * sdkAbandoned_, after which new SDK calls are refused.
 */
#include "classDCamera.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <QString>

#include "BelmoxLog.h"
#include "Dialogs.h"
#include "IniFiles.h"
#include "Streams.h"
#include "SyncEvents.h"
#include "SysUtils.h"
#include "classConcatenator.h"
#include "classPrThread.h"

// Zero means that there is no camera object; Disconnect then has nothing to release.
std::atomic<prHandle> gCameraHandle{0};
std::atomic<prObjectHandle> gObjectHandle{0};

namespace {

// Process-wide, not the camera object's: a thread left behind after a time-out may still
// touch them.
std::mutex gFrameLock;
TMemoryStream gFrameStreamObject;
TMemoryStream* const gFrameStream = &gFrameStreamObject;
// Set for a new frame and also by StopViewFinder to wake the notification thread; run->on tells
// the two apart.
TManualEvent gFrameReady;
TManualEvent gReleasedPicture; // the release's own picture handle arrived
CDCamera* gLiveCamera = nullptr; // under CallbackLock and gFrameLock

// An SDK whose release brought no picture, or whose download came back incomplete.
constexpr prResponse prNO_PICTURE = prERROR_INTERNAL;
// A device list larger than this is taken for a broken answer.
constexpr prUInt32 MaxDeviceListSize = 4 + 1024 * prDEVICE_RECORD_SIZE;
constexpr int MaxDeviceListTries = 4;
// A two-byte count and up to 65535 two-byte codes: 2 + 131070 = 131072 bytes.
constexpr prUInt32 MaxChangedListSize = 2 + 2 * 0xFFFF;

const char* const TextGetReleasedData =
    "err = PR_RC_GetReleasedData( gCameraHandle, gObjectHandle, prPTP_FULL_VIEW_RELEASED, "
    "1024L*1024L, (prContext)pContext, (prGetFileDataCB*)&GetPartPhoto )";

// Copied byte by byte because a field inside an SDK record need not be aligned; the value is taken
// in the machine's own byte order.
uint16_t Get16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

uint32_t Get32(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

} // namespace

// One run of the viewfinder, shared by its thread and the camera object. Each start makes a new
// one, so a thread that outlasts the bounded wait of StopViewFinder still finds its own on at
// false, not the next run's true.
struct CDCamera::TViewFinderRun {
    std::atomic<bool> on{true};
    TManualEvent notificationDone;
};

// One download, shared with its thread so that the buffer outlives a time-out. photoDone means
// that the last message or a failure came from GetPartPhoto; downloadDone means that the thread
// has its answer.
struct CDCamera::TDownloadJob {
    CConcatenator buffer;
    TManualEvent photoDone;
    TManualEvent downloadDone;
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    prResponse answer = 0;
    prHandle camera = 0;
    prObjectHandle object = 0;
    std::thread thread;
};

// --- the SDK's callbacks ---------------------------------------------------------------

prResponse PerviewCB(prHandle, prContext, prUInt32 size, prVoid* data)
{
    // The SDK must never wait for the display: a busy lock drops the frame.
    if (!gFrameLock.try_lock())
        return prOK;
    gFrameStream->Clear();
    if (data && size)
        gFrameStream->Write(data, size);
    // Rewound for the reader, as writing leaves the position behind the last byte.
    gFrameStream->Seek(0, soBeginning);
    // Frames that come before the notification thread wakes merge into one signal, and the stream
    // then holds the newest.
    gFrameReady.SetEvent();
    gFrameLock.unlock();
    return prOK;
}

namespace {

void ViewFinderNotifyProc(std::shared_ptr<CDCamera::TViewFinderRun> run,
                          std::shared_ptr<TLibraryThread> running);

// Builds the picture from the SDK's progress messages: a header empties the buffer, data is
// appended, termination marks it complete. An exception becomes a failing answer here instead of
// unwinding into the SDK.
prResponse GetPartPhoto(prHandle, prObjectHandle, prContext context, prProgress* progress)
{
    auto* job = reinterpret_cast<CDCamera::TDownloadJob*>(context);
    try {
        if (!job || !progress)
            throw Exception("no progress record");
        switch (progress->lMessage) {
        case prMSG_DATA_HEADER:
            job->buffer.Reset();
            break;
        case prMSG_DATA:
            if (!job->buffer.Append(progress->pbData, progress->lLength))
                throw Exception("the picture does not fit the photo buffer");
            break;
        case prMSG_TERMINATION:
            job->complete = true;
            job->photoDone.SetEvent();
            break;
        default:
            break;
        }
        return prOK;
    } catch (...) {
        // photoDone is signalled on failure too, so that nobody waits out the full limit; failed
        // makes TakePhoto refuse the picture even if a termination message still follows.
        if (job) {
            job->buffer.Reset();
            job->failed = true;
            job->photoDone.SetEvent();
        }
        return 5;
    }
}

// Runs the blocking download on its own thread so that TakePhoto can bound its wait. The SDK gets
// a bare pointer to the job; the shared pointer held here keeps it valid until the call returns.
void DownloadThreadProc(std::shared_ptr<CDCamera::TDownloadJob> job,
                        std::shared_ptr<TLibraryThread> running)
{
    // A log line that cannot be written here costs the line, not the process.
    try {
        LogStart(241, TextGetReleasedData);
    } catch (...) {
    }
    const prResponse answer =
        PR_RC_GetReleasedData(job->camera, job->object, prPTP_FULL_VIEW_RELEASED, 1024 * 1024,
                              reinterpret_cast<prContext>(job.get()), &GetPartPhoto);
    try {
        LogStop(241, answer);
    } catch (...) {
    }
    // An answer of prOK does not show that the termination message has come, so it is waited for,
    // with a bound; after an error there is nothing to wait for.
    if (answer == prOK)
        job->photoDone.WaitFor(GuardLimits().photoDone);
    job->answer = answer;
    job->downloadDone.SetEvent();
}

} // namespace

// Runs under CallbackLock, which the destructor also takes, so the camera object cannot vanish in
// the middle of an event. The context is compared with gLiveCamera before it is used as an object.
prResponse GeneralEventCallBack(prHandle, prContext context, prVoid* event)
{
    std::lock_guard lock(CDCamera::CallbackLock());
    auto* camera = reinterpret_cast<CDCamera*>(context);
    const auto* record = static_cast<const uint8_t*>(event);
    // An event for a camera object that is gone, or too short to hold its parameter.
    if (!camera || camera != gLiveCamera || !record || Get32(record) < 16)
        return prOK;
    // The record holds its length at byte 0, the code at 6 and the parameter at 12, which is why
    // 16 bytes are the least accepted.
    const uint16_t code = Get16(record + 6);
    const uint32_t parameter = Get32(record + 12);
    switch (code) {
    case prPTP_EVENT_RELEASED_OBJECT:
        // Stored before the event is set, because TakePhoto reads the handle once it wakes.
        gObjectHandle = parameter;
        gReleasedPicture.SetEvent();
        break;
    case prPTP_EVENT_BATTERY:
        // The state is the byte at offset 16, so the record needs at least 17.
        if (Get32(record) > 16 && camera->BatteryCallback)
            camera->BatteryCallback(record[16], camera->UserData);
        break;
    case prPTP_EVENT_ROTATION:
        if (camera->RotationCallback)
            camera->RotationCallback(parameter, camera->UserData);
        break;
    case prPTP_EVENT_RELEASE_PARAMS: {
        if (camera->sdkAbandoned_)
            break;
        prUInt32 size = 0;
        // Asked without a buffer first: the expected answer is prINSUFFICIENT_BUFFER, with the
        // needed length left in size.
        prResponse answer = PR_RC_GetChangedReleaseParamesList(gCameraHandle, &size, nullptr);
        if ((answer & prERROR_ERRORID_MASK) != prINSUFFICIENT_BUFFER)
            return answer;
        if (size < 2 || size > MaxChangedListSize)
            return prERROR_INVALID_PARAMETER;
        std::vector<uint8_t> list(size);
        // A copy goes to the SDK, so size still tells how large the list really is when the count
        // is checked.
        prUInt32 asked = size;
        answer = PR_RC_GetChangedReleaseParamesList(gCameraHandle, &asked, list.data());
        if (answer != prOK)
            return answer;
        // The count is held to what the buffer can contain: with 8 bytes and a claimed count of 5,
        // (8 - 2) / 2 = 3 codes are read.
        const size_t count = std::min<size_t>(Get16(list.data()), (size - 2) / 2);
        if (camera->FlashListCallback) {
            // An empty list does not name what changed, so it is treated as a possible flash
            // change.
            if (count == 0)
                camera->FlashListCallback(camera->UserData);
            for (size_t i = 0; i < count; ++i)
                if (Get16(list.data() + 2 + 2 * i) == prPTP_DEV_PROP_STROBE_SETTING)
                    camera->FlashListCallback(camera->UserData);
        }
        break;
    }
    case prPTP_EVENT_CAMERA_LOST:
        camera->remoteControlStarted_ = false;
        // Set before the host hears of it: Disconnect then skips the disconnect and destroy calls
        // for this camera.
        camera->cameraLost_ = true;
        if (camera->CameraLostCallback)
            camera->CameraLostCallback(camera->UserData);
        break;
    default:
        break;
    }
    return prOK;
}

namespace {

void ViewFinderNotifyProc(std::shared_ptr<CDCamera::TViewFinderRun> run,
                          std::shared_ptr<TLibraryThread> running)
{
    for (;;) {
        gFrameReady.WaitFor();
        // Reset before run->on is read. A stop clears on before it signals, so if this line wipes
        // that signal the check below still sees the stop; a signal that comes later ends the next
        // wait.
        gFrameReady.ResetEvent();
        if (!run->on) {
            run->notificationDone.SetEvent();
            return;
        }
        // Held through the host's callback, so the stream and the callback pointers cannot change
        // under it; PerviewCB drops the frames that arrive meanwhile.
        std::lock_guard lock(gFrameLock);
        if (gLiveCamera && gLiveCamera->FrameCallback)
            gLiveCamera->FrameCallback(gFrameStream, gLiveCamera->UserData);
    }
}

} // namespace

// --- construction ----------------------------------------------------------------------

std::recursive_mutex& CDCamera::CallbackLock()
{
    // Recursive because host callbacks run with it held, and one of them may take it again on the
    // same thread through DetachCallbacks.
    static std::recursive_mutex lock;
    return lock;
}

CDCamera::CDCamera(const char* settingsFile) : settingsFile_(settingsFile ? settingsFile : "")
{
    {
        // The stream, events and handles belong to the process, so a new camera object first
        // clears what an earlier one left.
        std::lock_guard frame(gFrameLock);
        gFrameStream->Clear();
    }
    gFrameReady.ResetEvent();
    gCameraHandle = 0;
    gObjectHandle = 0;
    LogStart(357, "m_SDKstarted = PR_StartSDK() == prOK");
    m_SDKstarted = PR_StartSDK() == prOK;
    LogStop(357, m_SDKstarted ? 1 : 0);
    std::lock_guard callbacks(CallbackLock());
    std::lock_guard frame(gFrameLock);
    // Published last; until then the event callback and the notification thread find no live
    // camera and pass nothing on.
    gLiveCamera = this;
}

CDCamera::~CDCamera()
{
    // Each step goes on when one before it failed; the settings come first.
    try {
        // Disconnect clears section_ and settingsLoaded_, so the save has to come before it.
        SaveSettings();
    } catch (...) {
    }
    try {
        StopRC();
    } catch (...) {
    }
    try {
        Disconnect();
    } catch (...) {
    }
    try {
        if (!sdkAbandoned_) {
            prResponse answer = 0;
            TPrThread finish(gcFinishSDK, &answer, 0);
            prErr = answer;
        }
    } catch (...) {
    }
    // Destroying a std::thread that is still joinable ends the process.
    if (download_ && download_->thread.joinable())
        download_->thread.detach();
    // Taking both locks waits out a callback in progress; later ones find gLiveCamera null and
    // leave the object alone.
    std::lock_guard callbacks(CallbackLock());
    std::lock_guard frame(gFrameLock);
    gLiveCamera = nullptr;
}

CDCamera::TCallbackGuard::TCallbackGuard()
{
    CallbackLock().lock();
    gFrameLock.lock();
}

CDCamera::TCallbackGuard::~TCallbackGuard()
{
    gFrameLock.unlock();
    CallbackLock().unlock();
}

// With both locks held no event or frame callback is running, so after the return the old UserData
// is out of use there. Not to be called from inside FrameCallback, whose thread already holds the
// non-recursive gFrameLock.
void CDCamera::DetachCallbacks()
{
    TCallbackGuard guard;
    UserData = nullptr;
    PhotoCallback = nullptr;
    FrameCallback = nullptr;
    CameraLostCallback = nullptr;
    RotationCallback = nullptr;
    BatteryCallback = nullptr;
    FlashListCallback = nullptr;
}

// Runs one SDK call on a TPrThread with a time limit. After a time-out each further call through
// here answers prGUARD_TIMEOUT without reaching the SDK.
prResponse CDCamera::Guarded(uint8_t type)
{
    if (sdkAbandoned_)
        return prErr = prGUARD_TIMEOUT;
    prResponse answer = 0;
    TPrThread call(type, &answer, gCameraHandle);
    if (call.TimedOut())
        sdkAbandoned_ = true;
    return prErr = answer;
}

// --- devices ---------------------------------------------------------------------------

bool CDCamera::CollectCameras()
{
    if (sdkAbandoned_) {
        devices_.clear();
        prErr = prGUARD_TIMEOUT;
        return false;
    }
    prUInt32 size = 11084; // room for 10 records
    std::vector<uint8_t> buffer;
    for (int tries = 0; tries < MaxDeviceListTries; ++tries) {
        buffer.assign(size, 0);
        LogStart(693, "prErr = (PR_GetDeviceList( &length, (prDeviceList*)pDList ) & "
                      "prERROR_ERRORID_MASK)");
        prErr = PR_GetDeviceList(&size, buffer.data()) & prERROR_ERRORID_MASK;
        LogStop(693, prErr);
        // After prINSUFFICIENT_BUFFER the next try allocates the length the SDK left in size; the
        // tries are bounded in case that answer keeps coming.
        if (prErr != prINSUFFICIENT_BUFFER || size > MaxDeviceListSize)
            break;
    }
    devices_.clear();
    if (prErr != prOK || buffer.size() < 4)
        return false;
    // The claimed count is cut to the records the buffer has room for: 12 claimed with room for 10
    // gives 10.
    const size_t count =
        std::min<size_t>(Get32(buffer.data()), (buffer.size() - 4) / prDEVICE_RECORD_SIZE);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = buffer.data() + 4 + i * prDEVICE_RECORD_SIZE;
        devices_.emplace_back(record, record + prDEVICE_RECORD_SIZE);
    }
    return true;
}

int CDCamera::CamerasCount() const { return int(devices_.size()); }

void CDCamera::GetCameraName(int index, std::string& name) const
{
    if (index < 0 || index >= CamerasCount())
        return;
    const uint8_t* text = devices_[index].data() + prDEVICE_NAME_OFFSET;
    std::u16string units;
    // A name that fills its field has no closing zero, so the field's length bounds the loop as
    // well.
    for (prUInt32 i = 0; i < prDEVICE_NAME_UNITS; ++i) {
        char16_t unit;
        std::memcpy(&unit, text + 2 * i, 2);
        if (!unit)
            break;
        units.push_back(unit);
    }
    name = QString::fromStdU16String(units).toStdString();
}

// --- connection ------------------------------------------------------------------------

int CDCamera::Connect(int index)
{
    // The former camera is let go first, so even a refused index leaves nothing connected.
    Disconnect();
    if (devices_.empty())
        return 1;
    if (index < 0 || index >= CamerasCount())
        return prERROR_INVALID_PARAMETER;
    if (sdkAbandoned_)
        return prErr = prGUARD_TIMEOUT;

    prHandle handle = 0;
    LogStart(766, "prErr = PR_CreateCameraObject( pDevTbl, &gCameraHandle )");
    prErr = PR_CreateCameraObject(devices_[index].data(), &handle);
    LogStop(766, prErr);
    if (prErr != prOK)
        return prErr;
    gCameraHandle = handle;
    cameraLost_ = false;
    GetCameraName(index, section_);

    LogStart(772, "prErr = PR_SetEventCallBack( gCameraHandle, (prContext)this, "
                  "(prSetEventCB*)&GeneralEventCallBack )");
    prErr = PR_SetEventCallBack(handle, reinterpret_cast<prContext>(this), &GeneralEventCallBack);
    LogStop(772, prErr);
    if (prErr != prOK && (prErr & prERROR_ERRORID_MASK) != prCALLBACK_ALREADY_SET) {
        // Kept aside because the guarded calls in Disconnect overwrite prErr.
        const prResponse failed = prErr;
        Disconnect();
        return prErr = failed;
    }

    LogStart(777, "prErr = PR_ConnectCamera( gCameraHandle )");
    const prResponse answer = PR_ConnectCamera(handle);
    LogStop(777, answer);
    prErr = answer;
    // With the whole WIA mask set, those bits are stripped and the rest decides: if it equals
    // prOK, the camera counts as connected and its settings are loaded.
    if ((answer & prWIA_ERROR_BITS) == prWIA_ERROR_BITS) {
        prErr = answer & ~prWIA_ERROR_BITS;
        if (prErr == prNO_DEVICES)
            MessageBox("ConnectCamera: There are no devices avaiable", "", MB_OK);
        else if (prErr != prOK)
            MessageBox(Format("ConnectCamera: %08X (WIA error) %08X", unsigned(prErr), 0x80210015u),
                       "", MB_OK);
    } else if (answer != prOK) {
        MessageBox(Format("ConnectCamera: %08X", unsigned(answer)), "", MB_OK);
    }
    if (prErr == prOK)
        LoadSettings();
    return prErr;
}

void CDCamera::Disconnect()
{
    section_.clear();
    settingsLoaded_ = false;
    if (gCameraHandle == 0)
        return;
    // Every camera object made is disconnected and destroyed, unless the camera is gone;
    // after a time-out the SDK is left alone and the handle only forgotten.
    Guarded(gcClearEventCallBack);
    if (!cameraLost_) {
        Guarded(gcDisconnectCamera);
        Guarded(gcDestroyCameraObject);
    }
    remoteControlStarted_ = false;
    cameraLost_ = false;
    gCameraHandle = 0;
}

// --- remote release --------------------------------------------------------------------

int CDCamera::StartRC()
{
    Guarded(gcInitiateReleaseControl);
    remoteControlStarted_ = prErr == prOK;
    if (!remoteControlStarted_)
        return prErr;
    // The settings are applied; the first step the SDK refused is the answer. A camera
    // without zoom has no zoom descriptor and is not asked to move it.
    prResponse first = prOK;
    // Later steps still run after a refusal, but their answers no longer count: if SetImageSize is
    // refused and SetQuality succeeds, first keeps the refusal.
    auto step = [&](auto run) {
        run();
        if (first == prOK)
            first = prErr;
    };
    ReadZoomRange();
    step([&] { ReadImageSizes(); });
    step([&] { SetImageSize(Settings.photosizendx); });
    step([&] { SetQuality(); });
    if (zoomAvailable_)
        step([&] { SetZoomPos(Settings.zoompozition); });
    // An error from a step leaves remoteControlStarted_ true, so release control is still open and
    // StopRC has to end it.
    return prErr = first;
}

int CDCamera::StopRC()
{
    StopViewFinder();
    if (remoteControlStarted_)
        Guarded(gcTerminateReleaseControl);
    return prErr;
}

int CDCamera::StartViewFinder()
{
    if (viewFinderOn_)
        return prOK;
    if (sdkAbandoned_)
        return prErr = prGUARD_TIMEOUT;
    LogStart(814, "prErr = PR_RC_StartViewFinder( gCameraHandle, (prContext)this, "
                  "(prViewFinderCB*)&PerviewCB )");
    prErr = PR_RC_StartViewFinder(gCameraHandle, reinterpret_cast<prContext>(this), &PerviewCB);
    LogStop(814, prErr);
    viewFinderOn_ = prErr == prOK;
    if (viewFinderOn_) {
        viewFinderRun_ = std::make_shared<TViewFinderRun>();
        // Detached, since StopViewFinder waits for notificationDone with a bound where a join
        // could block without end. A frame that comes before the thread runs leaves the
        // manual-reset event set for it.
        std::thread(ViewFinderNotifyProc, viewFinderRun_, std::make_shared<TLibraryThread>()).detach();
    }
    return prErr;
}

int CDCamera::StopViewFinder()
{
    prErr = prOK;
    if (viewFinderOn_) {
        Guarded(gcTermViewFinder);
        viewFinderOn_ = false;
        if (viewFinderRun_) {
            // Cleared before the event is set; otherwise the thread could wake, find the run still
            // on and go back to waiting.
            viewFinderRun_->on = false;
            gFrameReady.SetEvent();
            viewFinderRun_->notificationDone.WaitFor(GuardLimits().viewFinderStop);
            viewFinderRun_.reset();
        }
    }
    return prErr;
}

// --- the photograph --------------------------------------------------------------------

int CDCamera::TakePhoto()
{
    StopViewFinder();
    if (!UserData)
        throw EInvalidPointer("Указатель на пользовательский обьект не определен");
    if (sdkAbandoned_)
        return prErr = prGUARD_TIMEOUT;

    LogStart(961, "PR_RC_DoAeAfAwb(gCameraHandle, AeAfAwbFlag)");
    // The answer is only logged: a failed focus does not stop the release.
    const prResponse focused = PR_RC_DoAeAfAwb(gCameraHandle, prAE_AF_AWB);
    LogStop(961, focused);

    // The picture to download is the one this release announces, never an earlier one.
    gObjectHandle = 0;
    // Cleared before the release, because the picture's event may arrive while that call is still
    // running.
    gReleasedPicture.ResetEvent();
    if (Guarded(gcRelease) != prOK)
        return prErr;
    if (!gReleasedPicture.WaitFor(GuardLimits().releaseEvent))
        return prErr = prNO_PICTURE;

    // The buffer is reused unless a download left behind by a time-out still holds it.
    if (!download_ || download_.use_count() > 1)
        download_ = std::make_shared<TDownloadJob>();
    TDownloadJob& job = *download_;
    // The job may be the last photo's; a complete left at true would let an unfinished download
    // pass for a picture.
    job.photoDone.ResetEvent();
    job.downloadDone.ResetEvent();
    job.buffer.Reset();
    job.complete = false;
    job.failed = false;
    job.answer = prOK;
    job.camera = gCameraHandle;
    job.object = gObjectHandle;
    job.thread = std::thread(DownloadThreadProc, download_, std::make_shared<TLibraryThread>());
    if (!job.downloadDone.WaitFor(GuardLimits().download)) {
        // The thread may still write into the buffer: it keeps it, and the SDK is left alone.
        job.thread.detach();
        download_.reset();
        sdkAbandoned_ = true;
        return prErr = prGUARD_TIMEOUT;
    }
    job.thread.join();
    if (job.answer != prOK)
        return prErr = job.answer;
    // An answer of prOK is not enough: the termination message must have come, no chunk been
    // refused, and the buffer hold at least one byte.
    if (!job.complete || job.failed || job.buffer.Count() == 0)
        return prErr = prNO_PICTURE;

    // Keeps DetachCallbacks from clearing the pointers during the call. The data lies in the
    // reused buffer, so its bytes hold until the next photo at most.
    std::lock_guard lock(CallbackLock());
    if (PhotoCallback)
        PhotoCallback(job.buffer.Data(), job.buffer.Count(), UserData);
    return prErr;
}
