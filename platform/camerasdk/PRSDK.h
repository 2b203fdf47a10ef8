#pragma once
// The camera SDK as the camera library calls it: its calls, data layouts and codes.
// The calls go to one backend per process: the one set, else the default the camera library
// chose at its start-up, else a simulated SDK that finds no camera (with
// PELORIN_CAMERA_SDK=simulated, the demo's simulated camera).

#include <cstdint>

using prResponse = uint32_t;
using prHandle = uintptr_t;
using prContext = uintptr_t;
using prObjectHandle = uint32_t;
using prVoid = void;
using prUInt8 = uint8_t;
using prUInt16 = uint16_t;
using prUInt32 = uint32_t;
using prDeviceList = prVoid; // a 32-bit count followed by the device records

// --- answers ---------------------------------------------------------------------------
constexpr prResponse prOK = 0;
constexpr prResponse prERROR_ERRORID_MASK = 0x0000FFFF;
constexpr prResponse prINSUFFICIENT_BUFFER = 99;   // low 16 bits; the needed size is written back
constexpr prResponse prCALLBACK_ALREADY_SET = 100; // low 16 bits; the callback is in place
constexpr prResponse prWIA_ERROR_BITS = 0x00300000; // bits 20 and 21: a further code in the rest
constexpr prResponse prNO_DEVICES = 21;             // the rest of such an answer: nothing attached
// Low words the camera answers with (the program's binding tells them apart).
constexpr prResponse prERROR_INVALID_PARAMETER = 0xA001;
constexpr prResponse prERROR_NOT_SUPPORTED = 0xA003;
constexpr prResponse prERROR_DEVICE_BUSY = 0xA005;
constexpr prResponse prERROR_COMM_LOST = 0xA007;
constexpr prResponse prERROR_LOW_BATTERY = 0xA009;
constexpr prResponse prERROR_INTERNAL = 0xA00A;

// --- device records --------------------------------------------------------------------
constexpr prUInt32 prDEVICE_RECORD_SIZE = 1108;
constexpr prUInt32 prDEVICE_NAME_OFFSET = 1024; // zero-terminated UTF-16 model name
constexpr prUInt32 prDEVICE_NAME_UNITS = (prDEVICE_RECORD_SIZE - prDEVICE_NAME_OFFSET) / 2;

// --- events: a PTP event container, code at byte 6, first parameter at byte 12 ----------
constexpr prUInt16 prPTP_EVENT_RELEASED_OBJECT = 0xC008; // parameter: the picture's handle
constexpr prUInt16 prPTP_EVENT_BATTERY = 0xC00A;         // state byte at offset 16
constexpr prUInt16 prPTP_EVENT_ROTATION = 0xC00D;        // parameter: rotation code
constexpr prUInt16 prPTP_EVENT_RELEASE_PARAMS = 0xC00E;  // changed release parameters
constexpr prUInt16 prPTP_EVENT_CAMERA_LOST = 0xD001;
constexpr prUInt32 prEVENT_RECORD_SIZE = 20;

constexpr prUInt16 prPTP_FULL_VIEW_RELEASED = 0xC008;
constexpr prUInt32 prAE_AF_AWB = 7;

// --- device properties -----------------------------------------------------------------
constexpr prUInt16 prPTP_DEV_PROP_COMP_QUALITY = 0xD006;
constexpr prUInt16 prPTP_DEV_PROP_IMAGE_SIZE = 0xD008;
constexpr prUInt16 prPTP_DEV_PROP_STROBE_SETTING = 0xD00A;
constexpr prUInt16 prPTP_DEV_PROP_WB_SETTING = 0xD013;
constexpr prUInt16 prPTP_DEV_PROP_EXPOSURE_COMP = 0xD01F;
constexpr prUInt16 prPTP_DEV_PROP_ZOOM_POS = 0xD02A;
constexpr prUInt16 prPTP_DEV_PROP_ROTATION_ANGLE = 0xD043;

// --- downloads -------------------------------------------------------------------------
enum : prUInt32 { prMSG_DATA_HEADER = 1, prMSG_DATA = 2, prMSG_TERMINATION = 4 };
// The progress record; on this platform the chunk pointer is a named 64-bit field.
struct prProgress {
    prUInt32 lMessage;
    prUInt32 lStatus;
    prUInt32 lPercentComplete;
    prUInt32 lOffset;
    prUInt32 lLength; // byte 16: the chunk's length
    prUInt32 lReserved;
    prUInt32 lResLength;
    prUInt8* pbData;
};

using prSetEventCB = prResponse(prHandle camera, prContext context, prVoid* eventData);
using prViewFinderCB = prResponse(prHandle camera, prContext context, prUInt32 size, prVoid* data);
using prGetFileDataCB = prResponse(prHandle camera, prObjectHandle object, prContext context,
                                   prProgress* progress);

// --- the 21 calls ----------------------------------------------------------------------
prResponse PR_StartSDK();
prResponse PR_FinishSDK();
prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list);
prResponse PR_CreateCameraObject(const prVoid* deviceRecord, prHandle* camera);
prResponse PR_DestroyCameraObject(prHandle camera);
prResponse PR_ConnectCamera(prHandle camera);
prResponse PR_DisconnectCamera(prHandle camera);
prResponse PR_SetEventCallBack(prHandle camera, prContext context, prSetEventCB* callback);
prResponse PR_ClearEventCallBack(prHandle camera);
prResponse PR_InitiateReleaseControl(prHandle camera);
prResponse PR_TerminateReleaseControl(prHandle camera);
prResponse PR_RC_StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback);
prResponse PR_RC_TermViewFinder(prHandle camera);
prResponse PR_RC_DoAeAfAwb(prHandle camera, prUInt32 flags);
prResponse PR_RC_Release(prHandle camera);
prResponse PR_RC_FocusLock(prHandle camera);
prResponse PR_RC_GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode,
                                 prUInt32 chunkSize, prContext context, prGetFileDataCB* callback);
prResponse PR_RC_GetChangedReleaseParamesList(prHandle camera, prUInt32* bufferSize, prVoid* buffer);
prResponse PR_GetDevicePropDesc(prHandle camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer);
prResponse PR_GetDevicePropValue(prHandle camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer);
prResponse PR_SetDevicePropValue(prHandle camera, prUInt16 code, prUInt32 bufferSize,
                                 const prVoid* buffer);

// --- the backend -----------------------------------------------------------------------
class ICameraSdk {
public:
    virtual ~ICameraSdk() = default;
    virtual prResponse StartSDK() = 0;
    virtual prResponse FinishSDK() = 0;
    virtual prResponse GetDeviceList(prUInt32* bufferSize, prDeviceList* list) = 0;
    virtual prResponse CreateCameraObject(const prVoid* deviceRecord, prHandle* camera) = 0;
    virtual prResponse DestroyCameraObject(prHandle camera) = 0;
    virtual prResponse ConnectCamera(prHandle camera) = 0;
    virtual prResponse DisconnectCamera(prHandle camera) = 0;
    virtual prResponse SetEventCallBack(prHandle camera, prContext context, prSetEventCB* callback) = 0;
    virtual prResponse ClearEventCallBack(prHandle camera) = 0;
    virtual prResponse InitiateReleaseControl(prHandle camera) = 0;
    virtual prResponse TerminateReleaseControl(prHandle camera) = 0;
    virtual prResponse StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback) = 0;
    virtual prResponse TermViewFinder(prHandle camera) = 0;
    virtual prResponse DoAeAfAwb(prHandle camera, prUInt32 flags) = 0;
    virtual prResponse Release(prHandle camera) = 0;
    virtual prResponse FocusLock(prHandle camera) = 0;
    virtual prResponse GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode,
                                       prUInt32 chunkSize, prContext context,
                                       prGetFileDataCB* callback) = 0;
    virtual prResponse GetChangedReleaseParamesList(prHandle camera, prUInt32* bufferSize,
                                                    prVoid* buffer) = 0;
    virtual prResponse GetDevicePropDesc(prHandle camera, prUInt16 code, prUInt32* bufferSize,
                                         prVoid* buffer) = 0;
    virtual prResponse GetDevicePropValue(prHandle camera, prUInt16 code, prUInt32* bufferSize,
                                          prVoid* buffer) = 0;
    virtual prResponse SetDevicePropValue(prHandle camera, prUInt16 code, prUInt32 bufferSize,
                                          const prVoid* buffer) = 0;
};

// Null puts the default back. The caller keeps the backend alive until it has put another
// one in place.
void SetCameraSdk(ICameraSdk* sdk);
// The backend used while none is set; null: the simulated SDK without devices.
void SetDefaultCameraSdk(ICameraSdk* sdk);
ICameraSdk* CameraSdk();
