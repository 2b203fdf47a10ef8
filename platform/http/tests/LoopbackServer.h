#pragma once
// A tiny HTTP server on a free loopback port for tests: each request gets the answer its
// handler writes, or none at all (the connection is held open until the server stops).
// Connections are served at once, each in a thread of its own; the handler may be called
// from several of them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TLoopbackServer {
public:
    struct TRequest {
        std::string method, target;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
        bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
        std::string Header(const std::string& name) const;
    };
    // The whole answer as sent (status line, headers, body); nullopt: never answer.
    using THandler = std::function<std::optional<std::string>(const TRequest&)>;

    // A handler that writes its answer itself, piece by piece; the connection closes when it
    // returns. Send and Wait answer false once the client has gone or the server stops.
    struct TPeer {
        std::function<bool(const std::string& bytes)> Send;
        std::function<bool(int milliseconds)> Wait;
    };
    using TStreamHandler = std::function<void(const TRequest&, const TPeer&)>;

    explicit TLoopbackServer(THandler handler);
    explicit TLoopbackServer(TStreamHandler handler);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/orawsv") const;
    std::vector<TRequest> Requests() const;

    // An answer with a status, a content type and a body.
    static std::string Answer(int status, const std::string& reason, const std::string& contentType,
                              const std::string& body, const std::string& extraHeaders = "");

private:
    void Serve();
    void ServeConnection(int fd);

    THandler handler_;
    TStreamHandler streamHandler_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex lock_;
    std::vector<TRequest> requests_;
    std::thread thread_;
};

// A loopback port on which nothing listens (bound a moment ago and closed).
int UnusedLoopbackPort();
