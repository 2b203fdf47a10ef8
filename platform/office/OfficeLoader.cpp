// The office's own libraries are loaded with the program's library of it, on the first print:
// at every start they would be loaded, and searched for symbols, for nothing.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "LibreOffice.h"

#if defined(__SANITIZE_ADDRESS__)
// The office's runtime keeps its type descriptions and bridge caches for the process.
// Weak, so that a program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libuno_sal.so\nleak:libuno_cppu.so\nleak:libuno_cppuhelpergcc3.so\nleak:libuno_salhelpergcc3.so\n"
           "leak:libreglo.so\nleak:libstorelo.so\nleak:libunoidllo.so\nleak:libgcc3_uno.so\nleak:libbinaryurplo.so\n"
           "leak:libbootstraplo.so\nleak:libintrospectionlo.so\nleak:libreflectionlo.so\nleak:libuuresolverlo.so\n"
           "leak:libstocserviceslo.so\nleak:libconnectorlo.so\nleak:libacceptorlo.so\n";
}
#endif
namespace office {
namespace {

using TShared = void (*)(const LibreOfficeOptions&, std::shared_ptr<IOffice>&);
using TShutdown = void (*)();

std::mutex loadLock;
void* library = nullptr;

// The library, loaded on the first call; raises OfficeError when it cannot be loaded.
void* Library()
{
    std::lock_guard<std::mutex> lock(loadLock);
    if (library)
        return library;
    // Beside the program's other libraries; where the build put it, else.
    for (const char* name : {"libplatform_office_uno.so", PELORIN_OFFICE_LIBRARY}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library)
            return library;
    }
    const char* words = dlerror();
    throw OfficeError(std::string("Не удалось загрузить библиотеку офиса: ") + (words ? words : PELORIN_OFFICE_LIBRARY));
}

void* LoadedLibrary()
{
    std::lock_guard<std::mutex> lock(loadLock);
    return library;
}

template <class Entry> Entry Bound(void* from, const char* name)
{
    void* entry = dlsym(from, name);
    if (!entry)
        throw OfficeError(std::string("В библиотеке офиса нет функции ") + name);
    return reinterpret_cast<Entry>(entry);
}

} // namespace

std::shared_ptr<IOffice> SharedOffice(const LibreOfficeOptions& options)
{
    std::shared_ptr<IOffice> office;
    Bound<TShared>(Library(), "pelorin_office_shared")(options, office);
    return office;
}

void ShutdownSharedOffice()
{
    // An office never started has nothing to end, and its library need not come for that.
    if (void* loaded = LoadedLibrary())
        Bound<TShutdown>(loaded, "pelorin_office_shutdown")();
}

} // namespace office
