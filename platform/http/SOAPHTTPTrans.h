#pragma once
// The SOAP transport over HTTP: one POST of a request text, the answer into a stream.
// It raises ESOAPHTTPException for a failed connection, a status of 300 or more (but
// 500, with which servers send their faults), an answer that is no XML and one over the
// size limit. A failure's message is a fixed English phrase (the reporter shows it in
// Russian), the library's own words in brackets and the address, for the log.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"

class TStream;

class THTTPReqResp : public TComponent {
    PLATFORM_CLASS(THTTPReqResp)
public:
    explicit THTTPReqResp(TComponent* owner);
    // Cancels a transfer that runs in another thread and waits for it to give up.
    ~THTTPReqResp() override;

    const std::string& URL() const { return url_; }
    void SetURL(const std::string& url) { url_ = url; }
    // Sent in double quotes; empty: the header is sent with no value.
    const std::string& SoapAction() const { return soapAction_; }
    void SetSoapAction(const std::string& action) { soapAction_ = action; }
    // Sent as Basic credentials with every request; empty: none.
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& name) { userName_ = name; }
    const std::string& Password() const { return password_; }
    // The old password is wiped.
    void SetPassword(const std::string& password);
    // "host:port"; empty: the system's proxy configuration (the proxy environment variables).
    const std::string& Proxy() const { return proxy_; }
    void SetProxy(const std::string& proxy) { proxy_ = proxy; }
    // Hosts reached without any proxy, separated by ";", "," or blanks; an entry may carry
    // a scheme and a port, only its host counts.
    const std::string& ProxyByPass() const { return proxyByPass_; }
    void SetProxyByPass(const std::string& list) { proxyByPass_ = list; }
    // A file of trusted certificates in place of the system's; empty: the system's.
    const std::string& CACertFile() const { return caCertFile_; }
    void SetCACertFile(const std::string& file) { caCertFile_ = file; }
    // Seconds to make a connection, and seconds of silence after which an answer is given up.
    int ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    // Also bounds the whole request: it ends after the connect time and the receive time.
    int ReceiveTimeout() const { return receiveTimeout_; }
    void SetReceiveTimeout(int seconds) { receiveTimeout_ = seconds; }
    // Bytes of an answer's body beyond which the answer is refused and no more is read.
    int64_t MaxAnswerSize() const { return maxAnswerSize_; }
    void SetMaxAnswerSize(int64_t bytes) { maxAnswerSize_ = bytes; }

    // Posts the request's bytes and writes the answer's body at the response's position, as
    // it comes; after a failure the response ends where the body would have begun.
    // Runs in the calling thread; one transfer at a time per transport.
    void Execute(const std::string& request, TStream& response);
    // From any thread: the running transfer and every later one fail at once.
    void Cancel();

    // In the transferring thread, once per block: the bytes so far and the whole (0: unknown).
    std::function<void(int64_t done, int64_t total)> OnPostingData;
    std::function<void(int64_t done, int64_t total)> OnReceivingData;

    struct TTransfer; // internal: one transfer's state

private:
    struct TCurl;
    std::unique_ptr<TCurl> curl_;
    std::string url_, soapAction_, userName_, password_, proxy_, proxyByPass_, caCertFile_;
    int connectTimeout_ = 30;
    int receiveTimeout_ = 120;
    int64_t maxAnswerSize_ = int64_t(64) << 20;
};

// Overwrites the text's bytes and empties it (for passwords).
void WipeText(std::string& text);

// Whether the URL's host is one of the bypass list's hosts.
bool BypassesProxy(const std::string& url, const std::string& byPassList);
