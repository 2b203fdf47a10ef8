/*
 * Loads libcurl at run time, fills a table of function pointers from it and starts the library.
 * The constructor works in a fixed order: open, bind, then the global start, which is itself
 * called through a bound pointer. A failure at any step throws, and the handle already opened is
 * closed as the member is destroyed.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "System.h"

namespace {

const char* const LoadFailure = "The HTTP library could not be loaded";

std::string LoaderWords()
{
    // dlerror gives the latest message and clears it, so this must run right after the failed
    // call; a second call would find null.
    const char* words = dlerror();
    return words ? words : "unknown reason";
}

} // namespace

void TCurlLibrary::THandleCloser::operator()(void* handle) const { dlclose(handle); }

const TCurlLibrary& TCurlLibrary::Get()
{
    // SONAME of libcurl's ABI 4, the one the header describes.
    static const TCurlLibrary library("libcurl.so.4");
    return library;
}

TCurlLibrary::TCurlLibrary(const char* fileName)
{
    // The code stays mapped after the handle is closed: a transport freed while the process
    // ends may still clean up its connection.
    handle_.reset(dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!handle_)
        throw ESOAPHTTPException(std::string(LoadFailure) + " (" + LoaderWords() + ")");
    auto bind = [this](auto& entry, const char* name) {
        // Each entry is cast to the type of the pointer it fills, so the declaration in the class
        // alone decides the signature.
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle_.get(), name));
        if (!entry)
            throw ESOAPHTTPException(std::string(LoadFailure) + " (" + LoaderWords() + ")");
    };
    bind(global_init, "curl_global_init");
    bind(easy_init, "curl_easy_init");
    bind(easy_cleanup, "curl_easy_cleanup");
    bind(easy_reset, "curl_easy_reset");
    bind(easy_setopt, "curl_easy_setopt");
    bind(easy_perform, "curl_easy_perform");
    bind(easy_getinfo, "curl_easy_getinfo");
    bind(easy_strerror, "curl_easy_strerror");
    bind(slist_append, "curl_slist_append");
    bind(slist_free_all, "curl_slist_free_all");
    if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        throw ESOAPHTTPException(std::string(LoadFailure) + " (" + easy_strerror(code) + ")");
}

TCurlLibrary::~TCurlLibrary() = default;
