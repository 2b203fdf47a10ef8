// A stand-in for the camera library with its exported names, for the loading tests: built
// whole, without the optional entry points, and without a required one.
#include <cstdint>

#define FAKE_API extern "C" __attribute__((visibility("default")))

struct TFakeHandler {
    void (*Code)(void*, int, int*);
    void* Object;
};
class TJPEGImage;

FAKE_API bool FakeCreate(const char*) __asm__("_Create");
FAKE_API void FakeClose() __asm__("_Close");
FAKE_API int FakeStartRC() __asm__("_StartRC");
FAKE_API bool FakeCollectCameras() __asm__("_CollectCameras");
FAKE_API int FakeCamerasCount() __asm__("_CamerasCount");
FAKE_API bool FakeConnect(int) __asm__("_Connect");

bool FakeCreate(const char*) { return false; }
void FakeClose() {}
int FakeStartRC() { return 34; }
bool FakeCollectCameras() { return false; }
int FakeCamerasCount() { return -1; }
bool FakeConnect(int) { return false; }

#ifndef FAKE_WITHOUT_SHOWDIALOG
FAKE_API bool FakeShowDialog(TFakeHandler, const char*) __asm__("_ShowDialog");
bool FakeShowDialog(TFakeHandler, const char*) { return false; }
#endif

#ifndef FAKE_WITHOUT_OPTIONAL
FAKE_API void FakeCloseDialog() __asm__("_CloseDialog");
FAKE_API bool FakeSetImageConteiner(TJPEGImage*) __asm__("_SetImageConteiner");
FAKE_API bool FakeRestartVideo() __asm__("_RestartVideo");
void FakeCloseDialog() {}
bool FakeSetImageConteiner(TJPEGImage*) { return false; }
bool FakeRestartVideo() { return false; }
#endif
