#pragma once
// The thread of one query transfer: it holds the process-wide transfer lock while it sends
// the request on the query transport, and hands the answer to the caller's stream.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "Thread.h"

class TCriticalSection;
class THTTPReqResp;
class TMemoryStream;
struct TStatusBarRef;

// What a query's transport gets; read in the user-interface thread when the query starts.
// The password is wiped with each copy.
struct TTransportSettings {
    std::string URL, SoapAction, UserName, Password, Proxy, ProxyByPass;
    bool ServerUsesOem = false; // the answer comes in CP866
    ~TTransportSettings();
};

// Between a data module and the work that runs on its members in other threads. The module
// closes it when it goes: new work is refused, and running work is waited for.
class TTransferGate {
public:
    // False once closed; otherwise the work counts until Leave.
    bool Enter();
    void Leave();
    bool IsOpen() const;
    bool Idle() const;
    // Refuses new work and waits up to timeoutMs for the running work; in the user-interface
    // thread it serves synchronized calls meanwhile, which that work may wait for.
    void Close(int timeoutMs);

    // Enters for a scope; raises Exception when the gate is closed.
    class TEntry {
    public:
        explicit TEntry(TTransferGate& gate);
        ~TEntry() { gate_.Leave(); }
        TEntry(const TEntry&) = delete;
        TEntry& operator=(const TEntry&) = delete;

    private:
        TTransferGate& gate_;
    };

private:
    mutable std::mutex lock_;
    std::condition_variable left_;
    bool open_ = true;
    int running_ = 0;
};

class THttpThread : public TThread {
    PLATFORM_CLASS(THttpThread)
public:
    // Made suspended; the creator attaches OnTerminate and starts it.
    THttpThread(const std::string& request, bool freeOnTerminate, std::shared_ptr<TMemoryStream> answer,
                std::shared_ptr<TStatusBarRef> statusBar, THTTPReqResp* transport,
                const TTransportSettings& settings, std::shared_ptr<TTransferGate> gate);
    ~THttpThread() override;

protected:
    void Execute() override;

private:
    void ProgressStep();

    std::string request_;
    std::shared_ptr<TMemoryStream> answer_;
    std::shared_ptr<TStatusBarRef> statusBar_;
    THTTPReqResp* transport_;
    TTransportSettings settings_;
    std::shared_ptr<TTransferGate> gate_;
    std::string copyFolder_;
};

// The lock that every transfer holds; made once at start and never freed.
void CreateHttpThreadLock();
TCriticalSection& HttpThreadLock();
