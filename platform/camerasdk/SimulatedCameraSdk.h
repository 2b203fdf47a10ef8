#pragma once
// A camera SDK that tests drive: devices, answers and hangs per call, viewfinder frames,
// released pictures downloaded in chunks, and the camera's own events.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PRSDK.h"

enum class TSdkCall {
    StartSDK, FinishSDK, GetDeviceList, CreateCameraObject, DestroyCameraObject, ConnectCamera,
    DisconnectCamera, SetEventCallBack, ClearEventCallBack, InitiateReleaseControl,
    TerminateReleaseControl, StartViewFinder, TermViewFinder, DoAeAfAwb, Release, FocusLock,
    GetReleasedData, GetChangedReleaseParamesList, GetDevicePropDesc, GetDevicePropValue,
    SetDevicePropValue
};
// The call's name in the trace, as the SDK spells it ("PR_RC_Release").
const char* SdkCallName(TSdkCall call);

class TSimulatedCameraSdk : public ICameraSdk {
public:
    // When the picture's handle is announced, measured from the release.
    enum class TReleaseEvent { Early, Late, Never };
    struct TDownloadPlan {
        uint32_t failAfterChunks = UINT32_MAX; // then an error, without the end message
        bool sendEnd = true;
    };

    // A device property of the camera: a value of one or two bytes, settable or not, offered
    // as an enumeration or a range (or with no form at all).
    struct TProperty {
        uint8_t size = 1;
        bool settable = true;
        uint8_t form = 2; // 0 none, 1 range, 2 enumeration
        std::vector<uint16_t> values; // the enumeration
        uint16_t minimum = 0, maximum = 0, step = 1;
        uint16_t current = 0;
        int64_t claimedCount = -1; // the enumeration's count as written; -1 the true one
        bool ignoresSets = false;  // answers success and keeps its value
    };

    // A camera with zoom, image sizes, quality, flash, exposure, white balance and rotation.
    TSimulatedCameraSdk();
    // Lets every hung call go and waits until no call is inside.
    ~TSimulatedCameraSdk() override;

    // --- the scenario --------------------------------------------------------------
    void AddDevice(const std::string& model);
    // The count written into the device list, whatever the records are; -1: the true one.
    void ClaimDeviceCount(int64_t count);
    // Fills all 42 code units of the model name, leaving no terminator.
    void LeaveNamesUnterminated(bool on);
    // Every later call of that kind answers code without doing anything.
    void SetAnswer(TSdkCall call, prResponse code);
    // Calls of that kind block until ReleaseHangs (or the destructor).
    void Hang(TSdkCall call);
    void ReleaseHangs();
    // The next release produces this picture.
    void SetNextPhoto(std::string jpeg);
    void SetReleaseEvent(TReleaseEvent when, unsigned lateMs = 50);
    void SetDownloadPlan(TDownloadPlan plan);
    // Puts a property in place of the camera's own; RemoveProperty leaves the camera without it.
    void SetProperty(uint16_t code, TProperty property);
    void RemoveProperty(uint16_t code);
    TProperty Property(uint16_t code) const;
    // The count written into the changed-parameter list, whatever the codes are; -1: the true one.
    void ClaimChangedCount(int64_t count);

    // --- the camera's side, from the calling thread as the SDK's own ---------------
    bool PushFrame(const std::string& jpeg);
    void LoseCamera();
    void ReportBattery(uint8_t state);
    void Rotate(uint32_t code);
    void ChangeReleaseParams(const std::vector<uint16_t>& codes);

    // --- what happened -------------------------------------------------------------
    std::vector<std::string> Trace() const;
    void ClearTrace();
    int CallCount(TSdkCall call) const;
    // Waits (bounded) until a call of that kind has been entered.
    bool WaitForCall(TSdkCall call, unsigned timeoutMs);
    bool ViewFinderOn() const;
    int LiveCameraObjects() const;

    // --- ICameraSdk ----------------------------------------------------------------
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

private:
    struct TCamera {
        std::u16string model;
        prSetEventCB* eventCallBack = nullptr;
        prContext eventContext = 0;
        prViewFinderCB* viewFinder = nullptr;
        prContext viewFinderContext = 0;
    };
    class TInside;

    // Records the call, waits out a hang and answers the code set for it (0 when none).
    prResponse Enter(TSdkCall call, std::unique_lock<std::mutex>& lock);
    void RaiseEvent(uint16_t code, uint32_t parameter, uint32_t second = 0);

    mutable std::mutex m_;
    std::condition_variable cv_;
    bool closing_ = false;
    int inside_ = 0;
    std::vector<std::u16string> devices_;
    int64_t claimedDevices_ = -1;
    bool unterminated_ = false;
    std::map<TSdkCall, prResponse> answers_;
    std::set<TSdkCall> hung_;
    std::vector<std::string> trace_;
    std::map<prHandle, TCamera> cameras_;
    prHandle nextHandle_ = 0x100;
    prObjectHandle nextObject_ = 0x1000;
    std::string nextPhoto_;
    std::map<prObjectHandle, std::string> pictures_;
    TReleaseEvent releaseEvent_ = TReleaseEvent::Early;
    unsigned lateMs_ = 50;
    TDownloadPlan plan_;
    std::vector<uint16_t> changed_;
    int64_t claimedChanged_ = -1;
    std::vector<std::thread> late_;
    std::map<uint16_t, TProperty> properties_;
};
