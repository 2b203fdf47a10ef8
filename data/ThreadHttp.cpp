#include "ThreadHttp.h"

#include <chrono>

#include "DataOraSoap.h"
#include "SOAPHTTPTrans.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"
#include "Streams.h"
#include "SyncObjs.h"
#include "ThreadCheckAuthWindow.h"
#include "streamUtils.h"

namespace {

TCriticalSection* transferLock = nullptr;
std::once_flag transferLockMade;

class TLockHolder {
public:
    explicit TLockHolder(TCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~TLockHolder() { lock_.Leave(); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    TCriticalSection& lock_;
};

} // namespace

void CreateHttpThreadLock()
{
    std::call_once(transferLockMade, [] { transferLock = new TCriticalSection; });
}

TCriticalSection& HttpThreadLock()
{
    CreateHttpThreadLock();
    return *transferLock;
}

TTransportSettings::~TTransportSettings() { WipeText(Password); }

// --- TTransferGate -------------------------------------------------------------

bool TTransferGate::Enter()
{
    std::lock_guard g(lock_);
    if (!open_)
        return false;
    ++running_;
    return true;
}

void TTransferGate::Leave()
{
    {
        std::lock_guard g(lock_);
        --running_;
    }
    left_.notify_all();
}

bool TTransferGate::IsOpen() const
{
    std::lock_guard g(lock_);
    return open_;
}

bool TTransferGate::Idle() const
{
    std::lock_guard g(lock_);
    return running_ == 0;
}

void TTransferGate::Close(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock g(lock_);
    open_ = false;
    while (running_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (TThread::InMainThread()) {
            g.unlock();
            TThread::CheckSynchronize();
            g.lock();
        }
        left_.wait_for(g, std::chrono::milliseconds(5));
    }
}

TTransferGate::TEntry::TEntry(TTransferGate& gate) : gate_(gate)
{
    if (!gate_.Enter())
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
}

// --- THttpThread ---------------------------------------------------------------

THttpThread::THttpThread(const std::string& request, bool freeOnTerminate, std::shared_ptr<TMemoryStream> answer,
                         std::shared_ptr<TStatusBarRef> statusBar, THTTPReqResp* transport,
                         const TTransportSettings& settings, std::shared_ptr<TTransferGate> gate)
    : TThread(true), request_(request), answer_(std::move(answer)), statusBar_(std::move(statusBar)),
      transport_(transport), settings_(settings), gate_(std::move(gate)), copyFolder_(RequestCopyFolder())
{
    FreeOnTerminate = freeOnTerminate;
}

THttpThread::~THttpThread() { WipeText(settings_.Password); }

void THttpThread::ProgressStep()
{
    Synchronize([bar = statusBar_] {
        if (dmOraSoap)
            dmOraSoap->StepProgress(bar.get());
    });
}

void THttpThread::Execute()
{
    TLockHolder hold(HttpThreadLock());
    // The program is ending, or the module that owns the transport has gone.
    if (Terminated())
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    TTransferGate::TEntry entry(*gate_);

    transport_->SetURL(settings_.URL);
    transport_->SetSoapAction(settings_.SoapAction);
    transport_->SetUserName(settings_.UserName);
    transport_->SetPassword(settings_.Password);
    transport_->SetProxy(settings_.Proxy);
    transport_->SetProxyByPass(settings_.ProxyByPass);
    transport_->OnPostingData = [this](int64_t, int64_t) { ProgressStep(); };
    transport_->OnReceivingData = [this](int64_t, int64_t) { ProgressStep(); };

    auto watcherStop = std::make_shared<std::atomic<bool>>(false);
    // The password stays only as long as the transfer needs it.
    TScopeGuard cleanUp([&] {
        *watcherStop = true;
        transport_->OnPostingData = nullptr;
        transport_->OnReceivingData = nullptr;
        transport_->SetPassword("");
        WipeText(settings_.Password);
    });

    try {
        {
            TFileStream copy(copyFolder_ + "find_request.xml", fmCreate);
            copy.WriteString(request_);
        }
        new TCheckAuthWindow(false, ThreadID(), watcherStop);
        answer_->Clear();
        if (settings_.ServerUsesOem) {
            TMemoryStream raw;
            transport_->Execute(request_, raw);
            RecodeStream(raw, *answer_, "CP866", "UTF-8");
        } else {
            // The answer goes straight into the caller's stream.
            transport_->Execute(request_, *answer_);
        }
    } catch (...) {
        answer_->Clear();
        throw;
    }
}
