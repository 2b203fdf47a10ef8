#pragma once
// The HTTP library, reached at run time: the program does not link it, so its start loads
// neither libcurl nor the dozen libraries that come with it. The first request loads it.
// Only the transport's own sources include this header.

#include <curl/curl.h>

#include <memory>

// The entry points of libcurl that the transport calls, bound from one loaded copy of it.
class TCurlLibrary {
public:
    // The process's copy, loaded by the first call; a load that failed is tried again by the next.
    static const TCurlLibrary& Get();

    // Loads the library (a name as dlopen takes it), binds its entry points and runs its global
    // start. Raises ESOAPHTTPException "The HTTP library could not be loaded (the loader's words)".
    explicit TCurlLibrary(const char* fileName);
    TCurlLibrary(const TCurlLibrary&) = delete;
    TCurlLibrary& operator=(const TCurlLibrary&) = delete;
    ~TCurlLibrary();

    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL* easy) = nullptr;
    void (*easy_reset)(CURL* easy) = nullptr;
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* easy) = nullptr;
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;

private:
    struct THandleCloser {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, THandleCloser> handle_;
};
