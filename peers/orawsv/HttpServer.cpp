#include "HttpServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "FileDescriptor.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

using Clock = std::chrono::steady_clock;

const char* ReasonOf(int status)
{
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string SslError()
{
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown TLS error";
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

std::string LocalTimestamp()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

std::string PeerName(const sockaddr_storage& address)
{
  char host[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof host);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host, sizeof host);
  return host;
}

// Places for requests that run at once; the others wait for one until their deadline.
class Gate {
 public:
  explicit Gate(int places) : free_(places) {}
  bool Enter(Clock::time_point deadline, const std::atomic<bool>& stopping)
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return free_ > 0 || stopping; }) || stopping) return false;
    --free_;
    return true;
  }
  void Leave()
  {
    {
      std::lock_guard lock(mutex_);
      ++free_;
    }
    changed_.notify_one();
  }
  void WakeAll()
  {
    { std::lock_guard lock(mutex_); }  // a waiter between its test and its wait is asleep once this is taken
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int free_;
};

class GatePass {
 public:
  explicit GatePass(Gate& gate) : gate_(gate) {}
  ~GatePass() { gate_.Leave(); }
  GatePass(const GatePass&) = delete;
  GatePass& operator=(const GatePass&) = delete;

 private:
  Gate& gate_;
};

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslContextFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

enum class Io { Ok, Closed, TimedOut };

// One accepted connection, plain or TLS, on a non-blocking socket: every read and write has a deadline.
class Channel {
 public:
  Channel(int fd, SSL_CTX* tls) : fd_(fd)
  {
    if (tls != nullptr) {
      ssl_.reset(SSL_new(tls));
      if (!ssl_ || SSL_set_fd(ssl_.get(), fd) != 1) throw std::runtime_error("cannot start TLS: " + SslError());
      SSL_set_accept_state(ssl_.get());
    }
  }

  bool Handshake(Clock::time_point deadline)
  {
    if (!ssl_) return true;
    for (;;) {
      ERR_clear_error();
      const int r = SSL_accept(ssl_.get());
      if (r == 1) return true;
      if (!WaitForSsl(r, deadline)) return false;
    }
  }

  Io Read(std::string& into, Clock::time_point deadline)
  {
    char buffer[16384];
    for (;;) {
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_read(ssl_.get(), buffer, sizeof buffer);
        if (r > 0) {
          into.append(buffer, static_cast<std::size_t>(r));
          return Io::Ok;
        }
        const int error = SSL_get_error(ssl_.get(), r);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return Io::Closed;
        if (!Wait(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) return Io::TimedOut;
      } else {
        const ssize_t r = recv(fd_, buffer, sizeof buffer, 0);
        if (r > 0) {
          into.append(buffer, static_cast<std::size_t>(r));
          return Io::Ok;
        }
        if (r == 0) return Io::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Io::Closed;
        if (!Wait(POLLIN, deadline)) return Io::TimedOut;
      }
    }
  }

  bool Write(std::string_view data, Clock::time_point deadline)
  {
    while (!data.empty()) {
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_write(ssl_.get(), data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (r > 0) {
          data.remove_prefix(static_cast<std::size_t>(r));
          continue;
        }
        if (!WaitForSsl(r, deadline)) return false;
      } else {
        const ssize_t r = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (r > 0) {
          data.remove_prefix(static_cast<std::size_t>(r));
          continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          if (!Wait(POLLOUT, deadline)) return false;
          continue;
        }
        return false;
      }
    }
    return true;
  }

  // Ends the connection so that the client still reads the answer: stop sending, then take in and drop
  // what it still sends, for a short while.
  void Close()
  {
    if (ssl_) {
      ERR_clear_error();
      SSL_shutdown(ssl_.get());
    }
    shutdown(fd_, SHUT_WR);
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    char buffer[4096];
    std::size_t drained = 0;
    while (drained < (256u << 10) && Wait(POLLIN, deadline)) {
      const ssize_t r = recv(fd_, buffer, sizeof buffer, 0);
      if (r <= 0 && !(r < 0 && errno == EINTR)) break;
      if (r > 0) drained += static_cast<std::size_t>(r);
    }
  }

 private:
  bool Wait(short events, Clock::time_point deadline)
  {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, events, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return true;  // let the next read or write report the error
    }
  }

  bool WaitForSsl(int result, Clock::time_point deadline)
  {
    const int error = SSL_get_error(ssl_.get(), result);
    if (error == SSL_ERROR_WANT_READ) return Wait(POLLIN, deadline);
    if (error == SSL_ERROR_WANT_WRITE) return Wait(POLLOUT, deadline);
    return false;
  }

  int fd_;
  std::unique_ptr<SSL, SslFree> ssl_;
};

struct Head {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  bool http11 = true;
  bool keepAlive = true;
  bool hasLength = false;
  std::size_t length = 0;
  bool expectContinue = false;
  bool chunked = false;
};

bool IsTokenChar(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsForbiddenInHead(char c)
{
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f;
}

// Parses the request line and headers; answers 0 or the status of the refusal.
int ParseHead(std::string_view text, Head& head)
{
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty() || lines.size() > 101) return lines.size() > 101 ? 431 : 400;
  // A carriage return inside a line, a NUL or another control character would mean one thing here and another
  // to the next program that reads the header.
  for (const std::string_view line : lines)
    if (std::any_of(line.begin(), line.end(), IsForbiddenInHead)) return 400;

  const std::string_view requestLine = lines[0];
  const std::size_t a = requestLine.find(' ');
  const std::size_t b = a == std::string_view::npos ? a : requestLine.find(' ', a + 1);
  if (b == std::string_view::npos || requestLine.find(' ', b + 1) != std::string_view::npos) return 400;
  head.method = std::string(requestLine.substr(0, a));
  std::string_view target = requestLine.substr(a + 1, b - a - 1);
  const std::string_view version = requestLine.substr(b + 1);
  if (head.method.empty() || !std::all_of(head.method.begin(), head.method.end(), IsTokenChar) || target.empty()) return 400;
  if (version == "HTTP/1.1")
    head.http11 = true;
  else if (version == "HTTP/1.0")
    head.http11 = false;
  else
    return version.substr(0, 5) == "HTTP/" ? 505 : 400;

  // A proxy's absolute form names the server first.
  if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) {
    const std::size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (target[0] != '/') return 400;
  head.path = std::string(target.substr(0, target.find_first_of("?#")));

  std::string connection;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    if (line[0] == ' ' || line[0] == '\t') return 400;  // folded lines are obsolete
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return 400;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return 400;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = Trim(line.substr(colon + 1));
    if (lower == "content-length") {
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return 400;
      if (value.size() > 15) return 413;
      const std::size_t length = std::stoull(value);
      if (head.hasLength && length != head.length) return 400;
      head.hasLength = true;
      head.length = length;
    } else if (lower == "transfer-encoding") {
      if (!EqualsNoCase(value, "identity")) head.chunked = true;
    } else if (lower == "expect") {
      if (!EqualsNoCase(value, "100-continue")) return 400;
      head.expectContinue = true;
    } else if (lower == "connection") {
      connection += "," + UpperAscii(value) + ",";
    }
    head.headers.emplace_back(std::move(lower), std::move(value));
  }
  std::string tokens = connection;
  tokens.erase(std::remove(tokens.begin(), tokens.end(), ' '), tokens.end());
  if (head.http11)
    head.keepAlive = tokens.find(",CLOSE,") == std::string::npos;
  else
    head.keepAlive = tokens.find(",KEEP-ALIVE,") != std::string::npos;
  return 0;
}

std::string ResponseHead(const HttpResponse& response, bool keepAlive)
{
  std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonOf(response.status) + "\r\n";
  text += "Server: orawsv-emulator\r\n";
  text += "Content-Type: " + response.contentType + "\r\n";
  text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  text += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  text += "\r\n";
  return text;
}

std::string ResponseText(const HttpResponse& response, bool keepAlive)
{
  return ResponseHead(response, keepAlive) + response.body;
}

HttpResponse Plain(int status, std::string text)
{
  HttpResponse response;
  response.status = status;
  response.body = std::move(text) + "\n";
  return response;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view lowerName) const
{
  for (const auto& [name, value] : headers)
    if (name == lowerName) return &value;
  return nullptr;
}

struct HttpServer::Impl {
  // Waiting for a complete head; kept and quiet between two requests; reading, running or answering a request.
  enum class Phase { Head, Idle, Busy };

  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
    // Guarded by the connections' mutex. The worker owns the descriptor; this copy only wakes it.
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Head;
    Clock::time_point since;
    // When its last request came in: idle connections give way least recently used first,
    // whatever order their workers happened to finish their answers in.
    Clock::time_point used;
    bool evicted = false;  // made to give way: its request, if one comes in now, is not run
  };

  std::string host;
  std::uint16_t port;
  HttpLimits limits;
  Handler handler;
  LogSink log;
  std::unique_ptr<SSL_CTX, SslContextFree> tls;

  TFileDescriptor listenFd;
  TFileDescriptor wakeRead;
  TFileDescriptor wakeWrite;
  std::uint16_t boundPort = 0;
  std::thread acceptThread;
  std::atomic<bool> stopping{false};
  bool running = false;
  std::unique_ptr<Gate> requests;
  std::mutex connectionsMutex;
  std::list<std::unique_ptr<Connection>> connections;

  void Log(const std::string& peer, const std::string& method, const std::string& path, int status,
           Clock::time_point started, const std::string& note)
  {
    if (!log) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    std::string line = LocalTimestamp() + " " + peer + " " + (method.empty() ? "-" : method) + " " +
                       (path.empty() ? "-" : path) + " " + std::to_string(status) + " " + std::to_string(ms) + "ms";
    if (!note.empty()) line += " " + note;
    log(line);
  }

  void AcceptLoop()
  {
    while (!stopping) {
      pollfd fds[2] = {{listenFd.Get(), POLLIN, 0}, {wakeRead.Get(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents != 0 || stopping) break;
      if ((fds[0].revents & POLLIN) == 0) continue;
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      TFileDescriptor fd(accept4(listenFd.Get(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!fd) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      const int one = 1;
      setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      StartWorker(std::move(fd), PeerName(address));
    }
  }

  // Makes a connection give way: its worker wakes, finds the socket shut and ends.
  static void Evict(Connection& c)
  {
    if (c.fd >= 0) shutdown(c.fd, SHUT_RDWR);
    c.evicted = true;
  }

  // Finds room for a connection from this address; false when every place serves a request.
  bool MakeRoom(const std::string& peer)
  {
    Connection* oldestHeadOfPeer = nullptr;
    Connection* oldestIdle = nullptr;
    Connection* oldestHead = nullptr;
    int headsOfPeer = 0;
    int open = 0;
    auto older = [](Connection* a, Connection& b) { return a == nullptr || b.since < a->since; };
    // A client that has only just connected is sending its head now; only the slow ones give way.
    const auto slowSince = Clock::now() - limits.headGrace;
    for (auto& c : connections) {
      if (c->evicted || c->done) continue;
      ++open;
      if (c->phase == Phase::Idle && (oldestIdle == nullptr || c->used < oldestIdle->used)) oldestIdle = c.get();
      if (c->phase != Phase::Head || c->since > slowSince) continue;
      if (older(oldestHead, *c)) oldestHead = c.get();
      if (c->peer != peer) continue;
      ++headsOfPeer;
      if (older(oldestHeadOfPeer, *c)) oldestHeadOfPeer = c.get();
    }
    if (headsOfPeer >= limits.maxHeadlessPerAddress && oldestHeadOfPeer != nullptr) {
      if (oldestHeadOfPeer == oldestHead) oldestHead = nullptr;
      Evict(*oldestHeadOfPeer);
      --open;
    }
    if (open < limits.maxConnections) return true;
    if (Connection* victim = oldestIdle != nullptr ? oldestIdle : oldestHead) {
      Evict(*victim);
      return true;
    }
    return false;
  }

  void StartWorker(TFileDescriptor fd, std::string peer)
  {
    std::lock_guard lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
    if (!MakeRoom(peer)) {
      const std::string busy = ResponseText(Plain(503, "too many connections"), false);
      [[maybe_unused]] const ssize_t sent = send(fd.Get(), busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      Log(peer, "", "", 503, Clock::now(), "too many connections");
      return;
    }
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->fd = fd.Get();
    c->peer = peer;
    c->since = c->used = Clock::now();
    connections.push_back(std::move(connection));
    c->thread = std::thread([this, c, fd = std::move(fd), peer = std::move(peer)]() mutable {
      try {
        Serve(*c, fd.Get(), peer);
      } catch (const std::exception& e) {
        Log(peer, "", "", 500, Clock::now(), std::string("connection failed: ") + e.what());
      }
      {
        std::lock_guard lock(connectionsMutex);
        c->fd = -1;
      }
      fd.Reset();
      c->done = true;
    });
  }

  // Moves the connection on; false when it was made to give way meanwhile.
  bool Enter(Connection& c, Phase phase)
  {
    std::lock_guard lock(connectionsMutex);
    if (c.evicted) return false;
    c.phase = phase;
    c.since = Clock::now();
    if (phase == Phase::Busy) c.used = c.since;
    return true;
  }

  void Serve(Connection& self, int fd, const std::string& peer)
  {
    Channel channel(fd, tls.get());
    auto headDeadline = Clock::now() + limits.headTimeout;
    if (!channel.Handshake(headDeadline)) return;
    std::string buffer;
    for (bool first = true;; first = false) {
      // Between requests a kept connection may stay quiet for a while; then it ends without an answer.
      const auto quietDeadline = first ? headDeadline : Clock::now() + limits.idleTimeout;
      while (buffer.empty() || buffer.find_first_not_of("\r\n") == std::string::npos) {
        buffer.clear();
        if (stopping || channel.Read(buffer, quietDeadline) != Io::Ok) return;
      }
      buffer.erase(0, buffer.find_first_not_of("\r\n"));
      if (!first) {
        if (!Enter(self, Phase::Head)) return;
        headDeadline = Clock::now() + limits.headTimeout;
      }

      const auto started = Clock::now();
      Head head;
      auto refuse = [&](int status, std::string text) {
        Log(peer, head.method, head.path, status, started, "");
        channel.Write(ResponseText(Plain(status, std::move(text)), false), Clock::now() + limits.writeTimeout);
        channel.Close();
      };

      std::size_t headEnd = std::string::npos;
      std::size_t separator = 0;
      for (;;) {
        const std::size_t crlf = buffer.find("\r\n\r\n");
        const std::size_t lf = buffer.find("\n\n");
        headEnd = std::min(crlf, lf);
        separator = headEnd == crlf ? 4 : 2;
        if (headEnd != std::string::npos || buffer.size() > limits.maxHeaderBytes) break;
        const Io io = channel.Read(buffer, headDeadline);
        if (io == Io::TimedOut) return refuse(408, "the request did not arrive in time");
        if (io == Io::Closed) return;
      }
      // A connection that gave way while its head came in is not served: the client may send it again.
      if (!Enter(self, Phase::Busy)) return;
      if (headEnd == std::string::npos || headEnd > limits.maxHeaderBytes)
        return refuse(431, "the request head is too large");

      if (const int status = ParseHead(std::string_view(buffer).substr(0, headEnd), head); status != 0)
        return refuse(status, "the request is not understood");
      buffer.erase(0, headEnd + separator);
      if (head.chunked) return refuse(501, "chunked request bodies are not accepted; send a Content-Length");
      if (!head.hasLength && head.method == "POST") return refuse(411, "a Content-Length is required");
      if (head.length > limits.maxBodyBytes)
        return refuse(413, "the request body is larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
      const auto deadline = Clock::now() + limits.requestTimeout;
      if (head.expectContinue && buffer.size() < head.length && head.http11 &&
          !channel.Write("HTTP/1.1 100 Continue\r\n\r\n", Clock::now() + limits.writeTimeout))
        return;
      while (buffer.size() < head.length) {
        const Io io = channel.Read(buffer, deadline);
        if (io == Io::TimedOut) return refuse(408, "the request body did not arrive in time");
        if (io == Io::Closed) return;
      }

      HttpRequest request;
      request.method = head.method;
      request.path = head.path;
      request.headers = std::move(head.headers);
      request.body = buffer.substr(0, head.length);
      request.peer = peer;
      buffer.erase(0, head.length);

      HttpResponse response;
      if (!requests->Enter(deadline, stopping)) {
        if (stopping) return;
        return refuse(503, "the server is busy; try again");
      }
      {
        GatePass pass(*requests);
        try {
          response = handler(request);
        } catch (const std::exception& e) {
          response = Plain(500, "internal error");
          response.logNote = std::string("internal error: ") + e.what();
        }
      }
      request.body.clear();
      const bool keepAlive = head.keepAlive && !stopping;
      // Logged before the answer goes out, so a client that has its answer finds its line.
      Log(peer, request.method, request.path, response.status, started, response.logNote);
      const auto writeDeadline = Clock::now() + limits.writeTimeout;
      // A large body goes out as it is, not copied behind its head.
      const bool written = response.body.size() < (64u << 10)
                               ? channel.Write(ResponseText(response, keepAlive), writeDeadline)
                               : channel.Write(ResponseHead(response, keepAlive), writeDeadline) &&
                                     channel.Write(response.body, writeDeadline);
      response = HttpResponse();
      if (!written) return;
      if (!keepAlive) return channel.Close();
      if (!Enter(self, Phase::Idle)) return;
    }
  }
};

HttpServer::HttpServer(std::string host, std::uint16_t port, HttpLimits limits, Handler handler, LogSink log)
    : impl_(std::make_unique<Impl>())
{
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->log = std::move(log);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::EnableTls(const std::string& certificateFile, const std::string& keyFile)
{
  std::unique_ptr<SSL_CTX, SslContextFree> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) throw std::runtime_error("cannot create the TLS context: " + SslError());
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx.get(), certificateFile.c_str()) != 1)
    throw std::runtime_error("cannot read the certificate " + certificateFile + ": " + SslError());
  if (SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("cannot read the key " + keyFile + ": " + SslError());
  if (SSL_CTX_check_private_key(ctx.get()) != 1)
    throw std::runtime_error("the key " + keyFile + " does not belong to the certificate " + certificateFile);
  impl_->tls = std::move(ctx);
}

void HttpServer::Start()
{
  if (impl_->running) return;
  // A client that goes away mid-answer must not end the process.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(impl_->port);
  if (const int rc = getaddrinfo(impl_->host.empty() ? nullptr : impl_->host.c_str(), service.c_str(), &hints, &found); rc != 0)
    throw std::runtime_error("cannot resolve " + impl_->host + ": " + gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  std::string error = "no address";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    TFileDescriptor fd(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (!fd) continue;
    const int one = 1;
    setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd.Get(), a->ai_addr, a->ai_addrlen) == 0 && listen(fd.Get(), 512) == 0) {
      impl_->listenFd = std::move(fd);
      break;
    }
    error = std::strerror(errno);
  }
  if (!impl_->listenFd) throw std::runtime_error("cannot listen on " + impl_->host + ":" + service + ": " + error);

  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(impl_->listenFd.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
  impl_->boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                       : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    impl_->listenFd.Reset();
    throw std::runtime_error("cannot create a pipe");
  }
  impl_->wakeRead = TFileDescriptor(pipeFds[0]);
  impl_->wakeWrite = TFileDescriptor(pipeFds[1]);
  impl_->requests = std::make_unique<Gate>(std::max(1, impl_->limits.maxRequests));
  // Each connection holds a descriptor, and each running request a database file or three besides.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long long room = static_cast<long long>(files.rlim_cur) - 3LL * (impl_->limits.maxRequests + 16) - 64;
    impl_->limits.maxConnections = static_cast<int>(std::clamp<long long>(room, 1, impl_->limits.maxConnections));
  }
  impl_->stopping = false;
  impl_->running = true;
  impl_->acceptThread = std::thread([this] { impl_->AcceptLoop(); });
}

std::uint16_t HttpServer::Port() const { return impl_->boundPort; }

void HttpServer::Stop()
{
  if (!impl_ || !impl_->running) return;
  impl_->stopping = true;
  [[maybe_unused]] const ssize_t woken = write(impl_->wakeWrite.Get(), "x", 1);
  impl_->acceptThread.join();
  impl_->listenFd.Reset();
  impl_->wakeRead.Reset();
  impl_->wakeWrite.Reset();
  std::list<std::unique_ptr<Impl::Connection>> connections;
  {
    std::lock_guard lock(impl_->connectionsMutex);
    for (auto& c : impl_->connections)
      if (c->fd >= 0) shutdown(c->fd, SHUT_RDWR);  // wakes a worker that waits for its client
    connections.swap(impl_->connections);
  }
  impl_->requests->WakeAll();
  for (auto& c : connections) c->thread.join();
  impl_->running = false;
}

int ParseRequestHead(std::string_view head)
{
  Head parsed;
  return ParseHead(head, parsed);
}

}  // namespace orawsv
