// The entries of FreeImage that the program calls, each bound on its first call from the
// library, which is loaded then and stays loaded.
#include <FreeImage.h>

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "System.h"

namespace {

// SONAME of the library that the header describes.
const char* const LibraryName = "libfreeimage.so.3";

// Loads the library once for the process. The outcome is kept either way: after a failed load each
// later call throws again with the same words and does not try anew.
void* Library()
{
    static void* handle = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call,
        // and RTLD_LOCAL keeps the library's names out of the global scope, where the functions
        // below have the same ones.
        handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            const char* words = dlerror();
            failure = words ? words : LibraryName;
        }
    });
    // Thrown outside call_once on purpose: an exception from within would leave the flag unset,
    // and the next call would load again.
    if (!handle)
        throw Exception("Не удалось загрузить библиотеку FreeImage (" + failure + ")");
    return handle;
}

template <class Entry> Entry Bound(const char* name)
{
    // The lookup goes through the library's own handle. A global search could find the function of
    // the same name in this file, which would then call itself.
    void* entry = dlsym(Library(), name);
    if (!entry)
        throw Exception(std::string("В библиотеке FreeImage нет функции ") + name);
    return reinterpret_cast<Entry>(entry);
}

// The static makes the lookup happen once for each function, guarded by the language against
// concurrent first calls. If Bound throws, the static stays unset and the next call looks again.
// The type comes from the header's declaration.
#define PELORIN_FREEIMAGE_ENTRY(name) \
    static const auto entry = Bound<decltype(&::name)>(#name)

} // namespace

extern "C" {

void DLL_CALLCONV FreeImage_Initialise(BOOL load_local_plugins_only)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_Initialise);
    entry(load_local_plugins_only);
}

FREE_IMAGE_FORMAT DLL_CALLCONV FreeImage_GetFileTypeFromHandle(FreeImageIO* io, fi_handle handle, int size)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_GetFileTypeFromHandle);
    return entry(io, handle, size);
}

FIBITMAP* DLL_CALLCONV FreeImage_LoadFromHandle(FREE_IMAGE_FORMAT fif, FreeImageIO* io, fi_handle handle, int flags)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_LoadFromHandle);
    return entry(fif, io, handle, flags);
}

BOOL DLL_CALLCONV FreeImage_SaveToHandle(FREE_IMAGE_FORMAT fif, FIBITMAP* dib, FreeImageIO* io, fi_handle handle,
                                         int flags)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_SaveToHandle);
    return entry(fif, dib, io, handle, flags);
}

unsigned DLL_CALLCONV FreeImage_GetBPP(FIBITMAP* dib)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_GetBPP);
    return entry(dib);
}

FREE_IMAGE_TYPE DLL_CALLCONV FreeImage_GetImageType(FIBITMAP* dib)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_GetImageType);
    return entry(dib);
}

FIBITMAP* DLL_CALLCONV FreeImage_ConvertTo24Bits(FIBITMAP* dib)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_ConvertTo24Bits);
    return entry(dib);
}

FIBITMAP* DLL_CALLCONV FreeImage_ColorQuantize(FIBITMAP* dib, FREE_IMAGE_QUANTIZE quantize)
{
    PELORIN_FREEIMAGE_ENTRY(FreeImage_ColorQuantize);
    return entry(dib, quantize);
}

void DLL_CALLCONV FreeImage_Unload(FIBITMAP* dib)
{
    // Only a picture the library made is freed, so the library is there.
    PELORIN_FREEIMAGE_ENTRY(FreeImage_Unload);
    entry(dib);
}

} // extern "C"
