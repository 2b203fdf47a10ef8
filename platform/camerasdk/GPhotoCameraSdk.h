#pragma once
// The camera SDK over libgphoto2, for real PTP cameras: the device list from its autodetect,
// remote capture, preview frames as the viewfinder, the download of the released picture and
// the device properties through the camera's configuration widgets. The camera's loss and
// its battery are polled and reported as the SDK's events.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PRSDK.h"

typedef struct _CameraWidget CameraWidget;

class TGPhotoCameraSdk : public ICameraSdk {
public:
    TGPhotoCameraSdk();
    // Closes every camera and waits for its threads.
    ~TGPhotoCameraSdk() override;
    TGPhotoCameraSdk(const TGPhotoCameraSdk&) = delete;
    TGPhotoCameraSdk& operator=(const TGPhotoCameraSdk&) = delete;

    prResponse StartSDK() override;
    prResponse FinishSDK() override;
    prResponse GetDeviceList(prUInt32* bufferSize, prDeviceList* list) override;
    prResponse CreateCameraObject(const prVoid* deviceRecord, prHandle* camera) override;
    prResponse DestroyCameraObject(prHandle camera) override;
    prResponse ConnectCamera(prHandle camera) override;
    prResponse DisconnectCamera(prHandle camera) override;
    prResponse SetEventCallBack(prHandle camera, prContext context, prSetEventCB* callback) override;
    prResponse ClearEventCallBack(prHandle camera) override;
    prResponse InitiateReleaseControl(prHandle camera) override;
    prResponse TerminateReleaseControl(prHandle camera) override;
    prResponse StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback) override;
    prResponse TermViewFinder(prHandle camera) override;
    prResponse DoAeAfAwb(prHandle camera, prUInt32 flags) override;
    prResponse Release(prHandle camera) override;
    prResponse FocusLock(prHandle camera) override;
    prResponse GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode,
                               prUInt32 chunkSize, prContext context,
                               prGetFileDataCB* callback) override;
    prResponse GetChangedReleaseParamesList(prHandle camera, prUInt32* bufferSize,
                                            prVoid* buffer) override;
    prResponse GetDevicePropDesc(prHandle camera, prUInt16 code, prUInt32* bufferSize,
                                 prVoid* buffer) override;
    prResponse GetDevicePropValue(prHandle camera, prUInt16 code, prUInt32* bufferSize,
                                  prVoid* buffer) override;
    prResponse SetDevicePropValue(prHandle camera, prUInt16 code, prUInt32 bufferSize,
                                  const prVoid* buffer) override;

    struct TCamera;
    struct TLibrary;

private:
    std::shared_ptr<TCamera> Find(prHandle camera);

    std::mutex m_;
    std::unique_ptr<TLibrary> library_;
    std::map<prHandle, std::shared_ptr<TCamera>> cameras_;
    prHandle nextHandle_ = 1;
};

// The process's backend over libgphoto2; never destroyed, since a call abandoned by its
// caller may still be inside it at the end.
ICameraSdk* GPhotoCameraSdk();

// The backend the camera library's setting names: "simulated" the simulated SDK (null),
// anything else, the empty text too, libgphoto2 (the simulated SDK, with the demo's camera,
// when the demo asks for it and libgphoto2 finds no camera).
ICameraSdk* ChooseCameraSdk(const std::string& setting);

// How the camera's configuration reads as the SDK's codes; -1 for a text with no code.
prResponse GPhotoAnswer(int result);
int GPhotoFlashCode(const std::string& label);
int GPhotoWhiteBalanceCode(const std::string& label);
int GPhotoQualityCode(const std::string& label);
int GPhotoExposureCode(double ev);
int GPhotoExposureCode(const std::string& label);
// The battery state of a "batterylevel" text: 3 critical, 2 low, 1 else.
int GPhotoBatteryState(const std::string& level);
// A configuration widget as the SDK's property descriptor (null: the camera has no such
// control), and a value with the SDK's code put into it.
prResponse GPhotoDescribe(prUInt16 code, CameraWidget* widget, std::vector<uint8_t>& descriptor);
prResponse GPhotoPut(prUInt16 code, CameraWidget* widget, prUInt16 value);
// The message for a camera that could not be opened.
std::string GPhotoOpenFailureText(int result, const std::string& model);
