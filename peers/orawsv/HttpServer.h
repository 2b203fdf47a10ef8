#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small HTTP/1.1 server over sockets, with TLS when it is given a certificate: one thread per connection,
// bounded sizes, times and counts, so that no client can make it hang or grow without end, and clients that
// send nothing useful cannot keep the others out.
namespace orawsv {

struct HttpRequest {
  std::string method;
  std::string path;  // without the query string
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string peer;

  const std::string* Header(std::string_view lowerName) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=UTF-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string logNote;  // what the request was, for the log line
  std::shared_ptr<const void> hold;  // what the body's memory is counted under, let go once it is written
};

struct HttpLimits {
  std::size_t maxHeaderBytes = 16 * 1024;
  std::size_t maxBodyBytes = 1024 * 1024;                  // larger bodies are answered with 413
  std::chrono::milliseconds headTimeout{5000};            // to read a request's head, TLS handshake included (408)
  std::chrono::milliseconds requestTimeout{30000};        // to read its body, and to wait for a place to run it
  std::chrono::milliseconds idleTimeout{15000};           // between two requests of a kept connection
  std::chrono::milliseconds writeTimeout{30000};
  // Connections open at once. A new one takes the place of the longest idle kept connection, else of the
  // longest one still sending its head; only when every one is serving a request is it answered with 503.
  int maxConnections = 1024;
  int maxHeadlessPerAddress = 128;  // of one address slow to send a head; the longest waiting gives way
  std::chrono::milliseconds headGrace{1000};  // a head is slow once it takes longer; only slow ones give way
  int maxRequests = 64;             // run at once; the others wait for a place (503 after requestTimeout)
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  using LogSink = std::function<void(const std::string&)>;

  HttpServer(std::string host, std::uint16_t port, HttpLimits limits, Handler handler, LogSink log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serve HTTPS with this certificate chain and key (PEM files). Throws std::runtime_error.
  void EnableTls(const std::string& certificateFile, const std::string& keyFile);
  // Binds and starts accepting. Throws std::runtime_error.
  void Start();
  // The bound port (useful after port 0).
  std::uint16_t Port() const;
  // Stops accepting, ends every connection and waits for the threads. Safe to call twice.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses a request head (request line and headers, without the blank line after them) as the
// server does; answers 0 or the status the server refuses it with.
int ParseRequestHead(std::string_view head);

}  // namespace orawsv
