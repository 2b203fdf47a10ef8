/*
 * A small HTTP/1.1 server for tests, listening on a loopback port the system picks. The
 * constructor opens the listener and starts a thread in Serve, which gives each accepted
 * connection a thread running ServeConnection; that parses requests, records them under lock_ and
 * lets the handler answer. A pipe stops it all: the threads wait on it together with their own
 * socket, and the destructor writes one byte to it and joins. A handler runs in a connection's
 * thread, so what it shares with the test needs its own protection.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Returns a listening socket that the caller must close, and puts its port into the argument.
int ListenOnLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so tests running side by side do not collide;
    // getsockname below tells which it was.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

std::string LowerCase(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Waits for fd or the stop pipe; false when the server stops.
bool WaitReadable(int fd, int stopFd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        // After a second with no event poll gives 0, both revents stay 0 and the loop waits again.
        int n = ::poll(fds, 2, 1000);
        if (n < 0)
            return false;
        // Tested before fd, so a stop wins even when data is waiting too.
        if (fds[1].revents)
            return false;
        if (fds[0].revents)
            return true;
    }
}

} // namespace

std::string TLoopbackServer::TRequest::Header(const std::string& name) const
{
    // ServeConnection stores the names in lower case and this lookup does not convert its
    // argument, so callers must pass the name in lower case.
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

TLoopbackServer::TLoopbackServer(THandler handler) : handler_(std::move(handler))
{
    // The socket listens before the thread exists, so a client may connect as soon as the
    // constructor returns; the system queues it until Serve accepts.
    listener_ = ListenOnLoopback(port_);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Serve(); });
}

// Leaves handler_ empty. ServeConnection tests streamHandler_ first and so knows which kind of
// server it is.
TLoopbackServer::TLoopbackServer(TStreamHandler handler) : streamHandler_(std::move(handler))
{
    listener_ = ListenOnLoopback(port_);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer()
{
    // No thread reads this byte, so the pipe stays readable and a single write wakes every waiting
    // thread, not just the first.
    char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    // Serve joins the connection threads before it ends, so after this nobody uses the descriptors
    // closed below.
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string TLoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TLoopbackServer::TRequest> TLoopbackServer::Requests() const
{
    // Connection threads may be adding requests meanwhile, so the caller gets a copy made under
    // the lock.
    std::lock_guard g(lock_);
    return requests_;
}

std::string TLoopbackServer::Answer(int status, const std::string& reason, const std::string& contentType,
                                    const std::string& body, const std::string& extraHeaders)
{
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (!contentType.empty())
        answer += "Content-Type: " + contentType + "\r\n";
    // Inserted as it stands: each extra line must bring its own line end, or it would run into
    // Content-Length.
    answer += extraHeaders;
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return answer;
}

void TLoopbackServer::Serve()
{
    // Each connection in a thread of its own: a client may keep one open while it opens another.
    std::vector<std::thread> connections;
    while (WaitReadable(listener_, stopPipe_[0])) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The descriptor is captured by value, since the local variable is gone by the next round
        // of the loop.
        connections.emplace_back([this, fd] {
            ServeConnection(fd);
            ::close(fd);
        });
    }
    for (auto& connection : connections)
        connection.join();
}

void TLoopbackServer::ServeConnection(int fd)
{
    // Kept across requests: one recv may bring a head with part of its body, or the start of the
    // next request.
    std::string buffer;
    char chunk[65536];
    auto fill = [&]() {
        if (!WaitReadable(fd, stopPipe_[0]))
            return false;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
        return true;
    };
    while (true) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill())
                return;
        TRequest request;
        std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // For "POST /orawsv HTTP/1.1" the blanks are at 4 and 12, so the target is the 7
        // characters from 5.
        size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size()) {
            size_t next = head.find("\r\n", at);
            // The head was cut before its closing blank line, so its last header has no line end
            // of its own.
            if (next == std::string::npos)
                next = head.size();
            std::string line = head.substr(at, next - at);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                // For a header without a value the search gives npos, and erasing that many
                // characters leaves an empty text.
                value.erase(0, value.find_first_not_of(' '));
                request.headers[LowerCase(line.substr(0, colon))] = value;
            }
            at = next + 2;
        }
        // A request without Content-Length counts as having no body.
        size_t length = std::stoul(request.Header("content-length").empty() ? "0" : request.Header("content-length"));
        while (buffer.size() < length)
            if (!fill())
                return;
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
        {
            // Recorded before the answer goes out, so a client that has its answer will find the
            // request in Requests().
            std::lock_guard g(lock_);
            requests_.push_back(request);
        }
        auto send = [&](const std::string& bytes) {
            size_t sent = 0;
            while (sent < bytes.size()) {
                // May take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
                // connection an error here instead of a SIGPIPE that would end the test program.
                ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent += size_t(n);
            }
            return true;
        };
        if (streamHandler_) {
            // True only when the whole time passed quietly; a stop of the server also gives false.
            auto wait = [&](int milliseconds) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
                // Readable: the client sent more or closed; either way this answer is over for it.
                return ::poll(fds, 2, milliseconds) == 0;
            };
            streamHandler_(request, TPeer{send, wait});
            // Returning closes the connection, which is what marks the end of an answer sent
            // without Content-Length.
            return;
        }
        std::optional<std::string> answer = handler_(request);
        if (!answer) {
            // Hold the connection, silent, until the client gives up or the server stops.
            while (fill()) {
            }
            return;
        }
        if (!send(*answer))
            return;
    }
}

int UnusedLoopbackPort()
{
    // Opens a listener only to learn a free port and closes it again, so a connection to that port
    // finds nobody.
    int port = 0;
    int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}
