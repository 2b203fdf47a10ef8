// orawsv-load: the emulator's own load and attack runs, over loopback only, each bounded in clients and time.
// It starts build/bin/orawsv-emulator on a fresh database per scenario and checks what the clients were told
// against what the database holds. "--full" runs the full sizes; without it a short run for CI.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "FileDescriptor.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kEnvelope = "http://www.w3.org/2002/06/soap-envelope";
const char* const kQueryNamespace = "http://xmlns.oracle.com/orawsv";
const char* const kExecuteNamespace = "http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE";
const char* const kMarker = "Нагрузка";

// ---- small helpers ----------------------------------------------------------------------------------------

std::string Base64(std::string_view in)
{
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) value |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) value |= static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(value >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kAlphabet[value & 63] : '=';
  }
  return out;
}

std::string QueryRequest(const std::string& sql)
{
  return std::string("<?xml version=\"1.0\" ?> <env:Envelope xmlns:env=\"") + kEnvelope + " \"> <env:Body>  <query xmlns=\"" +
         kQueryNamespace + "\"> <query_text type=\"SQL\"> <![CDATA[" + sql +
         " ]]> </query_text> <pretty_print>false</pretty_print> </query> </env:Body> </env:Envelope>";
}

std::string InsertRequest(const std::string& marker)
{
  return std::string("<?xml version=\"1.0\"?> \t  <env:Envelope xmlns:env=\"") + kEnvelope +
         " \"> \t\t  <env:Body> \t\t\t<SNUMBER-EXECUTE_IMMEDIATEInput xmlns=\"" + kExecuteNamespace +
         "\"> \t\t\t\t<P_REQUEST-VARCHAR2-IN>BEGIN INSERT INTO ANKETA_VIEW (LASTNAME,FIRSTNAME) values ('" + kMarker + "','" +
         marker + "')  RETURNING ANKETA_ID INTO :1; COMMIT; END;</P_REQUEST-VARCHAR2-IN> \t\t\t\t<WITH_RETURNING-NUMBER-IN>1"
         "</WITH_RETURNING-NUMBER-IN> \t\t\t</SNUMBER-EXECUTE_IMMEDIATEInput> \t\t  </env:Body> \t  </env:Envelope>";
}

std::optional<std::string> Between(const std::string& text, const std::string& open, const std::string& close, std::size_t from = 0)
{
  const std::size_t a = text.find(open, from);
  if (a == std::string::npos) return std::nullopt;
  const std::size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return std::nullopt;
  return text.substr(a + open.size(), b - a - open.size());
}

long VmHighWaterKb(pid_t pid)
{
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return -1;
  std::unique_ptr<FILE, decltype(&std::fclose)> file(f, std::fclose);
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) return std::atol(line + 6);
  return -1;
}

TFileDescriptor Connect(std::uint16_t port)
{
  TFileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{30, 0};
  setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const int one = 1;
  setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.Reset();
  return fd;
}

// ---- the emulator as a child process ------------------------------------------------------------------------

class EmulatorProcess {
 public:
  EmulatorProcess(const std::string& program, const std::string& database, const std::string& logFile)
  {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    TFileDescriptor readEnd(out[0]);
    TFileDescriptor writeEnd(out[1]);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the run
      if (getppid() != parent) _exit(127);
      dup2(writeEnd.Get(), STDOUT_FILENO);
      const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (log >= 0) dup2(log, STDERR_FILENO);
      execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--db", database.c_str(), "--demo",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    writeEnd.Reset();
    std::string text;
    const auto deadline = Clock::now() + 30s;
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{readEnd.Get(), POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      char buffer[512];
      const ssize_t r = read(readEnd.Get(), buffer, sizeof buffer);
      if (r <= 0) break;
      text.append(buffer, static_cast<std::size_t>(r));
    }
    const auto at = text.find("http://127.0.0.1:");
    if (at == std::string::npos) {
      Kill();
      throw std::runtime_error("the emulator did not start: " + text);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + 17)));
  }
  ~EmulatorProcess()
  {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && !Reaped(); ++i) std::this_thread::sleep_for(50ms);
      if (pid_ > 0) Kill();
    }
  }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  std::uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  void Kill()
  {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  bool Reaped()
  {
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// ---- a kept-alive HTTP client ---------------------------------------------------------------------------------

struct Answer {
  int status = 0;  // 0: no answer at all (transport failure)
  std::string body;
};

class KeptClient {
 public:
  KeptClient(std::uint16_t port, std::string credentials) : port_(port), credentials_(Base64(credentials)) {}

  // One POST. A kept connection that the server let go while idle is opened again and the request sent once
  // more, as HTTP clients do: the server runs no request of a connection it let go.
  Answer Post(const std::string& path, const std::string& body)
  {
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nAuthorization: Basic " +
                                credentials_ + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool reused = static_cast<bool>(fd_);
      if (!fd_) fd_ = Connect(port_);
      if (!fd_) return {};
      bool anyByte = false;
      Answer answer = Exchange(request, anyByte);
      if (answer.status != 0) return answer;
      fd_.Reset();
      if (!reused || anyByte) return answer;
      ++reconnects;
    }
    return {};
  }

  int reconnects = 0;

 private:
  Answer Exchange(const std::string& request, bool& anyByte)
  {
    std::size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t r = send(fd_.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (r <= 0) return {};
      sent += static_cast<std::size_t>(r);
    }
    std::string buffer;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    for (;;) {
      if (headEnd == std::string::npos && (headEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
        const auto value = Between(buffer.substr(0, headEnd + 2), "Content-Length: ", "\r\n");
        length = value ? std::stoul(*value) : 0;
      }
      if (headEnd != std::string::npos && buffer.size() >= headEnd + 4 + length) break;
      char chunk[65536];
      const ssize_t r = recv(fd_.Get(), chunk, sizeof chunk, 0);
      if (r <= 0) return {};
      anyByte = true;
      buffer.append(chunk, static_cast<std::size_t>(r));
    }
    Answer answer;
    answer.status = buffer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(buffer.c_str() + 9) : 0;
    answer.body = buffer.substr(headEnd + 4, length);
    if (buffer.substr(0, headEnd).find("Connection: close") != std::string::npos) fd_.Reset();
    return answer;
  }

  std::uint16_t port_;
  std::string credentials_;
  TFileDescriptor fd_;
};

// ---- what the clients were told, checked against the database -------------------------------------------

struct Tally {
  std::mutex mutex;
  std::map<std::string, std::string> saved;  // marker -> key the server answered
  std::set<std::string> refused;             // markers whose insert was answered with a fault
  std::map<std::string, int> faults;         // error number -> count
  std::atomic<long> requests{0};
  std::atomic<long> errors{0};  // anything but a clean answer (transport failures, 503, other statuses)
  std::atomic<long> busy503{0};
  std::atomic<long> reconnects{0};

  // Sends one insert and records the answer.
  void Insert(KeptClient& client, const std::string& marker, bool faultIsError = true)
  {
    const Answer answer = client.Post("/orawsv/KVADU/EXECUTE_IMMEDIATE", InsertRequest(marker));
    ++requests;
    std::lock_guard lock(mutex);
    if (answer.status == 200) {
      if (const auto key = Between(answer.body, "<RETURN>", "</RETURN>")) {
        saved[marker] = *key;
        return;
      }
    }
    if (answer.status == 500) {
      if (const auto number = Between(answer.body, "<ErrorNumber>", "</ErrorNumber>")) {
        refused.insert(marker);
        ++faults[*number];
        if (faultIsError) ++errors;
        return;
      }
    }
    if (answer.status == 503) ++busy503;
    ++errors;
  }

  void Query(KeptClient& client)
  {
    const Answer answer = client.Post("/orawsv", QueryRequest("SELECT field_name FROM kvadu.dictionary_view WHERE group_name = 'SEX'"));
    ++requests;
    if (answer.status == 503) ++busy503;
    if (answer.status != 200 || answer.body.find("<ROW>") == std::string::npos) ++errors;
  }
};

struct Check {
  std::string name;
  bool passed;
  std::string detail;
};

// Every answered insert is in the database with its marker; no insert answered with a fault is.
std::vector<Check> CheckTally(Tally& tally, std::uint16_t port)
{
  KeptClient reader(port, "demo:demo");
  const Answer answer =
      reader.Post("/orawsv", QueryRequest(std::string("SELECT anketa_id, firstname FROM kvadu.anketa_view WHERE lastname = '") + kMarker + "'"));
  std::map<std::string, std::string> stored;  // marker -> key
  for (std::size_t at = answer.body.find("<ROW>"); at != std::string::npos; at = answer.body.find("<ROW>", at + 5)) {
    const auto key = Between(answer.body, "<ANKETA_ID>", "</ANKETA_ID>", at);
    const auto marker = Between(answer.body, "<FIRSTNAME>", "</FIRSTNAME>", at);
    if (key && marker) stored[*marker] = *key;
  }
  long missing = 0;
  long refusedButSaved = 0;
  for (const auto& [marker, key] : tally.saved) {
    const auto it = stored.find(marker);
    if (it == stored.end() || it->second != key) ++missing;
  }
  for (const std::string& marker : tally.refused) refusedButSaved += stored.count(marker);
  return {{"answered inserts kept", answer.status == 200 && missing == 0,
           std::to_string(tally.saved.size() - static_cast<std::size_t>(missing)) + " of " + std::to_string(tally.saved.size())},
          {"inserts answered as failed and not saved", answer.status == 200 && refusedButSaved == 0,
           std::to_string(refusedButSaved) + " of " + std::to_string(tally.refused.size()) + " saved after all"}};
}

std::string FaultText(const Tally& tally)
{
  std::string text;
  for (const auto& [number, count] : tally.faults) text += " " + number + "x" + std::to_string(count);
  return text.empty() ? " none" : text;
}

// ---- the scenarios ----------------------------------------------------------------------------------------

struct Sizes {
  bool full = false;
  int keptClients = 100, keptRequests = 6;
  int killClients = 20, killRounds = 1;
  std::chrono::milliseconds killAfter{1500};
  int trickleSockets = 64, trickleHonest = 30;
  std::chrono::milliseconds trickleFor{6500};
  int guessThreads = 8;
  std::chrono::milliseconds guessFor{2000};
  int commitClients = 50, commitHolds = 1;
  int bigParallel = 10;
};

struct Context {
  std::string program;
  std::filesystem::path folder;
  Sizes sizes;
  std::vector<Check> checks;
  std::vector<std::string> figures;
  int run = 0;

  std::string NewDatabase() { return (folder / ("load" + std::to_string(++run) + ".db")).string(); }
  std::string Log() const { return (folder / "emulator.log").string(); }
  void Figure(const std::string& text)
  {
    figures.push_back(text);
    std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
  }
  void Add(std::vector<Check> more)
  {
    for (auto& c : more) {
      std::printf("  [%s] %s: %s\n", c.passed ? "ok" : "FAILED", c.name.c_str(), c.detail.c_str());
      checks.push_back(std::move(c));
    }
    std::fflush(stdout);
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void RunClients(int count, const std::function<void(int)>& body)
{
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (auto& t : threads) t.join();
}

// Many clients at once, each on its own kept connection, inserting and querying.
void KeptClients(Context& ctx)
{
  std::printf("kept-alive clients: %d clients, %d requests each\n", ctx.sizes.keptClients, ctx.sizes.keptRequests);
  EmulatorProcess emulator(ctx.program, ctx.NewDatabase(), ctx.Log());
  Tally tally;
  const auto started = Clock::now();
  RunClients(ctx.sizes.keptClients, [&](int c) {
    KeptClient client(emulator.Port(), "demo:demo");
    for (int i = 0; i < ctx.sizes.keptRequests; ++i) {
      if (i % 2 == 0)
        tally.Insert(client, "k" + std::to_string(c) + "-" + std::to_string(i));
      else
        tally.Query(client);
    }
    tally.reconnects += client.reconnects;
  });
  const double took = Seconds(Clock::now() - started);
  ctx.Figure(std::to_string(tally.requests.load()) + " requests in " + std::to_string(took).substr(0, 5) + " s (" +
             std::to_string(static_cast<long>(tally.requests / took)) + "/s), errors " + std::to_string(tally.errors.load()) +
             ", 503 " + std::to_string(tally.busy503.load()) + ", reconnects " + std::to_string(tally.reconnects.load()) +
             ", emulator peak memory " + std::to_string(VmHighWaterKb(emulator.Pid()) / 1024) + " MB");
  ctx.Add({{"kept-alive clients served without error", tally.errors == 0, std::to_string(tally.errors.load()) + " errors"}});
  ctx.Add(CheckTally(tally, emulator.Port()));
}

// kill -9 in the middle of inserts: what was answered stays, the file stays whole.
void KillDuringInserts(Context& ctx)
{
  std::printf("kill -9 during inserts: %d clients, %d rounds\n", ctx.sizes.killClients, ctx.sizes.killRounds);
  const std::string database = ctx.NewDatabase();
  Tally tally;
  for (int round = 0; round < ctx.sizes.killRounds; ++round) {
    EmulatorProcess emulator(ctx.program, database, ctx.Log());
    std::atomic<bool> killed{false};
    std::thread killer([&] {
      std::this_thread::sleep_for(ctx.sizes.killAfter);
      killed = true;
      emulator.Kill();
    });
    RunClients(ctx.sizes.killClients, [&](int c) {
      KeptClient client(emulator.Port(), "demo:demo");
      for (int i = 0; !killed && i < 100000; ++i)
        tally.Insert(client, "r" + std::to_string(round) + "c" + std::to_string(c) + "-" + std::to_string(i), false);
    });
    killer.join();
    sqlite3* raw = nullptr;
    std::string integrity = "cannot open";
    if (sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close_v2(raw);
    ctx.Add({{"database whole after kill -9 (round " + std::to_string(round + 1) + ")", integrity == "ok", integrity}});
  }
  EmulatorProcess again(ctx.program, database, ctx.Log());
  ctx.Figure(std::to_string(tally.saved.size()) + " inserts answered before the kills, faults" + FaultText(tally) +
             ", unanswered at the kill " + std::to_string(tally.errors.load()));
  ctx.Add(CheckTally(tally, again.Port()));
}

// Sockets that send their head a byte at a time, while honest clients work.
void TricklingSockets(Context& ctx)
{
  std::printf("trickling sockets: %d sockets, %d honest clients, %.1f s\n", ctx.sizes.trickleSockets, ctx.sizes.trickleHonest,
              Seconds(ctx.sizes.trickleFor));
  EmulatorProcess emulator(ctx.program, ctx.NewDatabase(), ctx.Log());
  std::atomic<bool> done{false};
  std::atomic<long> cut{0};
  std::thread trickler([&] {
    const std::string head = "POST /orawsv HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    std::vector<std::pair<TFileDescriptor, std::size_t>> sockets;
    for (int i = 0; i < ctx.sizes.trickleSockets; ++i) sockets.emplace_back(Connect(emulator.Port()), 0);
    while (!done) {
      for (auto& [fd, sent] : sockets) {
        char answer[512];
        const ssize_t r = fd ? recv(fd.Get(), answer, sizeof answer, MSG_DONTWAIT) : 0;
        const bool open = r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);  // nothing came back: still waiting
        if (open && send(fd.Get(), head.data() + sent % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
          ++sent;
          continue;
        }
        ++cut;  // the server let it go: come back at once, as an attacker would
        fd = Connect(emulator.Port());
        sent = 0;
      }
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);  // a byte a second each
    }
  });
  std::this_thread::sleep_for(300ms);
  Tally tally;
  const auto until = Clock::now() + ctx.sizes.trickleFor;
  RunClients(ctx.sizes.trickleHonest, [&](int c) {
    KeptClient client(emulator.Port(), "demo:demo");
    for (int i = 0; Clock::now() < until && i < 100000; ++i) {
      if (i % 2 == 0)
        tally.Insert(client, "t" + std::to_string(c) + "-" + std::to_string(i));
      else
        tally.Query(client);
      std::this_thread::sleep_for(20ms);
    }
    tally.reconnects += client.reconnects;
  });
  done = true;
  trickler.join();
  ctx.Figure(std::to_string(tally.requests.load()) + " honest requests, errors " + std::to_string(tally.errors.load()) + ", 503 " +
             std::to_string(tally.busy503.load()) + ", trickling sockets let go " + std::to_string(cut.load()));
  ctx.Add({{"honest clients served beside trickling sockets", tally.errors == 0, std::to_string(tally.errors.load()) + " errors"},
           {"trickling sockets let go at the head deadline", cut > 0, std::to_string(cut.load()) + " let go"}});
  ctx.Add(CheckTally(tally, emulator.Port()));
}

// Wrong passwords as fast as they are answered: few are tried, the rest refused at once; an honest client
// goes on, and the right password is taken once the window is over.
void PasswordGuessing(Context& ctx)
{
  std::printf("password guessing: %d threads, %.1f s\n", ctx.sizes.guessThreads, Seconds(ctx.sizes.guessFor));
  const std::string database = ctx.NewDatabase();
  {
    // An account that has never logged in, so that its right password must be checked after the guessing.
    EmulatorProcess create(ctx.program, database, ctx.Log());
  }
  {
    const std::string command = "printf 'clerk-password\\n' | '" + ctx.program + "' --db '" + database + "' --add-account clerk >/dev/null";
    if (std::system(command.c_str()) != 0) ctx.Add({{"add the account clerk", false, "failed"}});
  }
  EmulatorProcess emulator(ctx.program, database, ctx.Log());
  KeptClient honest(emulator.Port(), "demo:demo");
  Tally tally;
  tally.Query(honest);
  std::atomic<long> tried{0}, locked{0}, other{0};
  std::atomic<bool> done{false};
  const auto started = Clock::now();
  std::thread honestThread([&] {
    while (!done) {
      tally.Query(honest);
      std::this_thread::sleep_for(50ms);
    }
  });
  RunClients(ctx.sizes.guessThreads, [&](int t) {
    for (int i = 0; Clock::now() - started < ctx.sizes.guessFor && i < 100000; ++i) {
      KeptClient guesser(emulator.Port(), "clerk:guess" + std::to_string(t) + "-" + std::to_string(i));
      const Answer answer = guesser.Post("/orawsv", QueryRequest("SELECT dummy FROM dual"));
      if (answer.status == 401 && answer.body.find("ORA-28000") != std::string::npos)
        ++locked;
      else if (answer.status == 401 && answer.body.find("ORA-01017") != std::string::npos)
        ++tried;
      else
        ++other;
    }
  });
  const double took = Seconds(Clock::now() - started);
  done = true;
  honestThread.join();
  // The last window is at most half a minute; wait for it, then the right password is taken.
  int rightStatus = 0;
  const auto waitUntil = Clock::now() + 35s;
  while (Clock::now() < waitUntil) {
    KeptClient clerk(emulator.Port(), "clerk:clerk-password");
    const Answer answer = clerk.Post("/orawsv", QueryRequest("SELECT dummy FROM dual"));
    rightStatus = answer.status;
    if (rightStatus != 401 || answer.body.find("ORA-28000") == std::string::npos) break;
    std::this_thread::sleep_for(250ms);
  }
  const double afterGuessing = Seconds(Clock::now() - started) - took;
  ctx.Figure(std::to_string(tried + locked + other) + " wrong passwords in " + std::to_string(took).substr(0, 4) + " s: " +
             std::to_string(tried.load()) + " tried, " + std::to_string(locked.load()) + " refused at once (ORA-28000), other " +
             std::to_string(other.load()) + "; honest requests " + std::to_string(tally.requests.load()) + " with " +
             std::to_string(tally.errors.load()) + " errors; right password taken " + std::to_string(afterGuessing).substr(0, 4) +
             " s after the guessing");
  ctx.Add({{"guesses refused at once after a few tries", locked > 0 && tried < 60, std::to_string(tried.load()) + " tried"},
           {"honest client served during the guessing", tally.errors == 0, std::to_string(tally.errors.load()) + " errors"},
           {"right password taken once the window is over", rightStatus == 200, "status " + std::to_string(rightStatus)}});
}

// Another writer holds the database's write lock longer than the emulator waits, now and then, while clients
// insert: some inserts fail, and none that fails is saved; none that is saved is answered as a failure.
void CommittedInserts(Context& ctx)
{
  std::printf("inserts against a writer that holds the lock: %d clients, %d holds\n", ctx.sizes.commitClients, ctx.sizes.commitHolds);
  const std::string database = ctx.NewDatabase();
  EmulatorProcess emulator(ctx.program, database, ctx.Log());
  std::atomic<bool> done{false};
  std::thread holder([&] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
    sqlite3_busy_timeout(db.get(), 20000);
    for (int hold = 0; hold < ctx.sizes.commitHolds; ++hold) {
      std::this_thread::sleep_for(1s);
      if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
      std::this_thread::sleep_for(5500ms);  // longer than the emulator's 5 s
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    std::this_thread::sleep_for(1s);
    done = true;
  });
  Tally tally;
  RunClients(ctx.sizes.commitClients, [&](int c) {
    KeptClient client(emulator.Port(), "demo:demo");
    for (int i = 0; !done && i < 100000; ++i) tally.Insert(client, "w" + std::to_string(c) + "-" + std::to_string(i), false);
    tally.reconnects += client.reconnects;
  });
  holder.join();
  ctx.Figure(std::to_string(tally.saved.size()) + " inserts saved, faults" + FaultText(tally) + ", other errors " +
             std::to_string(tally.errors.load()));
  ctx.Add({{"inserts answered (saved or a fault)", tally.errors == 0, std::to_string(tally.errors.load()) + " errors"}});
  ctx.Add(CheckTally(tally, emulator.Port()));
}

// Large answers at once: the emulator's memory stays within its answer budget.
void LargeAnswers(Context& ctx)
{
  std::printf("large answers: %d at once\n", ctx.sizes.bigParallel);
  EmulatorProcess emulator(ctx.program, ctx.NewDatabase(), ctx.Log());
  std::atomic<long> answered{0}, tooLarge{0}, other{0};
  const std::string padding(100, 'p');
  RunClients(ctx.sizes.bigParallel, [&](int c) {
    KeptClient client(emulator.Port(), "demo:demo");
    // Every other one is over the 16 MB cap of one answer, the others below it.
    const int rows = c % 2 == 0 ? 200000 : 100000;
    const Answer answer = client.Post(
        "/orawsv", QueryRequest("WITH c(x) AS (SELECT 1 FROM dual UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows) +
                                ") SELECT x, '" + padding + "' AS p FROM c"));
    if (answer.status == 200 && answer.body.find("</ROWSET>") != std::string::npos)
      ++answered;
    else if (answer.status == 500 && answer.body.find("ORA-04030") != std::string::npos)
      ++tooLarge;
    else
      ++other;
  });
  const long peak = VmHighWaterKb(emulator.Pid()) / 1024;
  ctx.Figure(std::to_string(answered.load()) + " answered whole, " + std::to_string(tooLarge.load()) + " refused with ORA-04030, other " +
             std::to_string(other.load()) + "; emulator peak memory " + std::to_string(peak) + " MB");
#ifdef ORAWSV_LOAD_SANITIZED
  const bool bounded = true;
#else
  const bool bounded = peak > 0 && peak < 600;
#endif
  ctx.Add({{"large answers answered or refused", other == 0, std::to_string(other.load()) + " other"},
           {"emulator memory bounded", bounded, std::to_string(peak) + " MB"}});
}

}  // namespace

int main(int argc, char** argv)
{
  Context ctx;
  ctx.program = ORAWSV_EMULATOR_PATH;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--full") {
      ctx.sizes.full = true;
    } else if (arg == "--emulator" && i + 1 < argc) {
      ctx.program = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "Usage: orawsv-load [--full] [--only kept|kill|trickle|guess|commit|large] [--emulator PROGRAM]\n");
      return 2;
    }
  }
  if (ctx.sizes.full) {
    Sizes& s = ctx.sizes;
    s.keptClients = 500;
    s.keptRequests = 20;
    s.killClients = 100;
    s.killRounds = 3;
    s.killAfter = 3s;
    s.trickleSockets = 200;
    s.trickleHonest = 100;
    s.trickleFor = 12s;
    s.guessThreads = 16;
    s.guessFor = 20s;
    s.commitClients = 200;
    s.commitHolds = 2;
    s.bigParallel = 30;
  }
  // Each client holds a socket; the default of about a thousand is too few for the full run.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  signal(SIGPIPE, SIG_IGN);
  alarm(ctx.sizes.full ? 600 : 150);  // whatever happens, the run ends

  std::string pattern = (std::filesystem::temp_directory_path() / "orawsv-load-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "orawsv-load: cannot make a temporary folder\n");
    return 2;
  }
  ctx.folder = pattern;
  const std::pair<const char*, void (*)(Context&)> scenarios[] = {
      {"kept", KeptClients},   {"kill", KillDuringInserts}, {"trickle", TricklingSockets},
      {"guess", PasswordGuessing}, {"commit", CommittedInserts}, {"large", LargeAnswers}};
  const auto started = Clock::now();
  for (const auto& [name, scenario] : scenarios) {
    if (!only.empty() && only != name) continue;
    try {
      scenario(ctx);
    } catch (const std::exception& e) {
      ctx.Add({{name, false, e.what()}});
    }
  }
  const long failed = std::count_if(ctx.checks.begin(), ctx.checks.end(), [](const Check& c) { return !c.passed; });
  std::printf("%zu checks, %ld failed, %.1f s (log of the emulator: %s)\n", ctx.checks.size(), failed, Seconds(Clock::now() - started),
              ctx.Log().c_str());
  if (failed == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(ctx.folder, ignored);
  }
  return failed == 0 ? 0 : 1;
}
