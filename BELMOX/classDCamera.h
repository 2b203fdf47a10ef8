#pragma once
// The library's one camera object: it starts and finishes the camera SDK, keeps the device
// list, connects one camera, runs remote release and the viewfinder, releases the shutter,
// downloads the picture and receives the camera's events. The dialog binds itself through
// the user data and the six callbacks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CameraParam.h"
#include "PRSDK.h"
#include "System.h"

class TMemoryStream;
class TMemIniFile;

PLATFORM_EXCEPTION(EInvalidPointer, Exception)

using TPhotoCallback = void (*)(const void* data, size_t count, void* userData);
using TFrameCallback = void (*)(TMemoryStream* frame, void* userData);
using TCameraLostCallback = void (*)(void* userData);
using TRotationCallback = void (*)(uint32_t rotation, void* userData);
using TBatteryCallback = void (*)(uint8_t state, void* userData);
using TFlashListCallback = void (*)(void* userData);

class CDCamera {
public:
    explicit CDCamera(const char* settingsFile);
    ~CDCamera();
    CDCamera(const CDCamera&) = delete;
    CDCamera& operator=(const CDCamera&) = delete;

    // False when the device list could not be read; the kept list is then empty.
    bool CollectCameras();
    int CamerasCount() const;
    // Leaves name untouched for an index outside the list.
    void GetCameraName(int index, std::string& name) const;
    int Connect(int index);
    void Disconnect();
    int StartRC();
    int StopRC();
    int StartViewFinder();
    int StopViewFinder();
    int TakePhoto();

    bool SDKStarted() const { return m_SDKstarted; }
    uint32_t LastError() const { return prErr; }
    bool RemoteControlStarted() const { return remoteControlStarted_; }
    // A guarded call ran out of time: the SDK is not called again for this camera.
    bool SdkAbandoned() const { return sdkAbandoned_; }
    const std::string& Section() const { return section_; }

    // The settings file: read after each successful connect, written when the object goes.
    bool OpenSettings();
    void LoadSettings();
    void SaveSettings();
    void StoreDialogState(const TFrameRect& frame, int left, int top, bool doubleZoom);
    CAMERA_PARAM Settings;
    // Whether the current section was read; only such a section is ever written.
    bool SettingsLoaded() const { return settingsLoaded_; }

    // Device properties. The lists are the texts offered for flash, exposure compensation
    // and white balance; index is the current value's position, -1 when it is not offered.
    void ReadZoomRange();
    int GetZoomPos();
    int SetZoomPos(int pos);
    bool ReadImageSizes();
    bool SetImageSize(int index);
    int SetQuality();
    // The SDK's answer; leaves the last SDK result as it was.
    uint32_t GetRotation(int& rotation);
    void FillFlashList(std::vector<std::string>& list, int& index);
    void FillExposureList(std::vector<std::string>& list, int& index);
    void FillWhiteBalanceList(std::vector<std::string>& list, int& index);
    int SetFlashMode(const std::string& text);
    int SetExposureComp(const std::string& text);
    int SetWhiteBalance(const std::string& text);
    bool ZoomAvailable() const { return zoomAvailable_; }
    int ZoomMax() const { return zoomMax_; }
    int ZoomStep() const { return zoomStep_; }
    const std::vector<uint8_t>& ImageSizes() const { return imageSizes_; }

    // The dialog's side. The callbacks and the user data are set and cleared under a
    // TCallbackGuard; every dispatch from the SDK's and the library's threads takes its locks.
    static std::recursive_mutex& CallbackLock();
    class TCallbackGuard {
    public:
        TCallbackGuard();
        ~TCallbackGuard();
        TCallbackGuard(const TCallbackGuard&) = delete;
        TCallbackGuard& operator=(const TCallbackGuard&) = delete;
    };
    void DetachCallbacks();
    void* UserData = nullptr;
    TPhotoCallback PhotoCallback = nullptr;
    TFrameCallback FrameCallback = nullptr;
    TCameraLostCallback CameraLostCallback = nullptr;
    TRotationCallback RotationCallback = nullptr;
    TBatteryCallback BatteryCallback = nullptr;
    TFlashListCallback FlashListCallback = nullptr;

    // internal: what a download thread shares with the capture, a notification thread
    // with its viewfinder start
    struct TDownloadJob;
    struct TViewFinderRun;
    struct TListKind; // one of the three lists with its property, table and log sites

private:
    friend prResponse GeneralEventCallBack(prHandle, prContext, prVoid*);
    friend prResponse PerviewCB(prHandle, prContext, prUInt32, prVoid*);

    // A guarded call into prErr; after a time-out the SDK is left alone.
    prResponse Guarded(uint8_t type);
    void HandleEvent(const uint8_t* record);

    void FillList(const TListKind& kind, std::vector<std::string>& list, int& index);
    int SetByText(const TListKind& kind, const std::string& text);

    std::vector<uint8_t> imageSizes_;
    std::vector<std::vector<uint8_t>> devices_;
    std::atomic<bool> viewFinderOn_{false};
    std::shared_ptr<TDownloadJob> download_;
    std::atomic<uint32_t> prErr{0};
    std::atomic<bool> remoteControlStarted_{false};
    std::atomic<bool> cameraLost_{false};
    std::atomic<bool> sdkAbandoned_{false};
    std::string settingsFile_;
    std::string section_;
    std::unique_ptr<TMemIniFile> ini_;
    bool settingsLoaded_ = false;
    bool zoomAvailable_ = false;
    int zoomMax_ = 0;
    int zoomStep_ = 0;
    bool m_SDKstarted = false;

    std::shared_ptr<TViewFinderRun> viewFinderRun_;
};

// The SDK's handle of the camera object (0 when there is none) and of the last released picture.
extern std::atomic<prHandle> gCameraHandle;
extern std::atomic<prObjectHandle> gObjectHandle;
