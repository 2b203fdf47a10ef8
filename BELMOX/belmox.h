#pragma once
// The camera library's exported C functions, with their names as the host binds them
// ("_Create" ...). They answer -1 or false without a camera object (34 for _StartRC and
// _StopRC) and 98 when a guarded SDK call ran out of time; no exception leaves them.

#include <cstdint>
#include <string>
#include <vector>

#include "FormPhoto.h"

class TJPEGImage;

#define BELMOX_API extern "C" __attribute__((visibility("default")))

BELMOX_API bool Belmox_Create(const char* settingsFile) __asm__("_Create");
BELMOX_API void Belmox_Close() __asm__("_Close");
BELMOX_API int Belmox_StartRC() __asm__("_StartRC");
BELMOX_API int Belmox_StopRC() __asm__("_StopRC");
BELMOX_API bool Belmox_CollectCameras() __asm__("_CollectCameras");
BELMOX_API int Belmox_CamerasCount() __asm__("_CamerasCount");
// The model name goes into the caller's text; untouched for an index outside the list.
BELMOX_API void Belmox_GetCameraName(int index, std::string* name) __asm__("_GetCameraName");
BELMOX_API bool Belmox_Connect(int index) __asm__("_Connect");
BELMOX_API bool Belmox_IsZoomAvailable() __asm__("_IsZoomAvailable");
BELMOX_API int Belmox_MaxZoom() __asm__("_MaxZoom");
BELMOX_API int Belmox_ZoomStep() __asm__("_ZoomStep");
BELMOX_API int Belmox_SetZoomPos(int pos) __asm__("_SetZoomPos");
// The image-size codes the camera offers, one a byte; the caller only reads them.
BELMOX_API const std::vector<uint8_t>* Belmox_PhotoSizePtr() __asm__("_PhotoSizePtr");
BELMOX_API bool Belmox_SetImageSize(int index) __asm__("_SetImageSize");
BELMOX_API int Belmox_GetMinFreeMB() __asm__("_GetMinFreeMB");
// The photo dialog: opened over the camera object, closed, back to the viewfinder, the
// next photo's name, and the host's image the next photo goes into.
BELMOX_API bool Belmox_ShowDialog(TCameraEventHandler handler, const char* name) __asm__("_ShowDialog");
BELMOX_API void Belmox_CloseDialog() __asm__("_CloseDialog");
BELMOX_API bool Belmox_RestartVideo() __asm__("_RestartVideo");
BELMOX_API bool Belmox_SetFileName(const char* name) __asm__("_SetFileName");
BELMOX_API bool Belmox_SetImageConteiner(TJPEGImage* image) __asm__("_SetImageConteiner");
// Data exports no host uses: the dialog unit's variable, which stays null (the exports keep
// their own reference), and the splash and wait-window variables of the shared units, which
// live in the common library and are exported as their addresses.
class TfmSplash;
class TfmWaitCameraAction;
BELMOX_API TPhotoForm* Belmox_PhotoForm __asm__("_PhotoForm");
BELMOX_API TfmSplash** const Belmox_fmSplash __asm__("_fmSplash");
BELMOX_API TfmWaitCameraAction** const Belmox_fmWaitCameraAction __asm__("_fmWaitCameraAction");
// The dialog the exports keep; null when there is none.
TPhotoForm* BelmoxDialog();

// The answer without a camera object of _StartRC and _StopRC.
constexpr int NoCameraObject = 34;

// Where a relative settings file name given to _Create lies; the library's own store and
// logger use the same folder. Empty: the current folder.
void SetBelmoxFolder(const std::string& folder);
const std::string& BelmoxFolder();
