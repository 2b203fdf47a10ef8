// orawsv-emulator: the central database's web services on this machine, for the workstation and its tests.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include <pthread.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include "Emulator.h"

namespace {

// Goes to standard output for --help, and to standard error after the message when an argument is
// missing or unknown.
const char* const kUsage =
    "Usage:\n"
    "  orawsv-emulator --listen HOST:PORT --db FILE [--demo] [--language NAME] [--schema NAME]\n"
    "                  [--refuse-insert | --insert-without-key] [--fail-blob N]\n"
    "                  [--tls-cert FILE --tls-key FILE]\n"
    "  orawsv-emulator --db FILE --add-account NAME      (the password is read from standard input)\n"
    "\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:4000; port 0 picks a free port)\n"
    "  --db FILE           SQLite file of the database, created with the schema when missing\n"
    "  --demo              fill a new database with demo data and the demo account \"demo\" (demo use only)\n"
    "  --language NAME     server language, AMERICAN_AMERICA.AL32UTF8 (default) or RUSSIAN_RUSSIA.RU8PC866\n"
    "  --schema NAME       schema name that prefixes tables in SQL (default KVADU)\n"
    "  --tls-cert FILE     serve HTTPS with this PEM certificate chain ...\n"
    "  --tls-key FILE      ... and this PEM private key\n"
    "  --add-account NAME  add an account, or give an existing one a new password, and exit\n"
    "\n"
    "Failures on demand, for tests (nothing is written):\n"
    "  --refuse-insert       every INSERT statement is refused with a server error\n"
    "  --insert-without-key  every INSERT statement is answered with a fault of only ORA-06512 entries\n"
    "  --fail-blob N         the N-th picture request (UPDATE_BLOB, counted from 1) is refused with a server error\n";

std::mutex logMutex;

// Given to the emulator as its log function. The lock keeps writing and flushing a line together
// when several threads log; standard output stays free for the start-up line.
void LogLine(const std::string& line)
{
  std::lock_guard lock(logMutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Accepts a port from 0 to 65535. On false, host may already have been changed, so the caller must
// not go on with it.
bool ParseListen(const std::string& text, std::string& host, std::uint16_t& port)
{
  std::string portText;
  // Brackets separate an IPv6 address from the port: [::1]:4000 gives host ::1 and port 4000.
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find("]:");
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // More than one colon without brackets is refused, because ::1:4000 does not show where the
    // address ends.
    if (colon == std::string::npos || text.find(':') != colon) return false;
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  // At most five digits reach std::stoul, so it can neither throw nor overflow; 99999 gets through
  // here and fails the range check below.
  if (host.empty() || portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long value = std::stoul(portText);
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Compares the text only, without resolving names. The result decides nothing but the warning
// about plain HTTP.
bool IsLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

// The password of a new account: from a terminal without echo and twice, otherwise the first line of the input.
std::optional<std::string> ReadPassword(const std::string& account)
{
  const bool terminal = isatty(STDIN_FILENO) != 0;
  auto readLine = [&](const char* prompt) -> std::optional<std::string> {
    termios saved{};
    if (terminal) {
      std::fprintf(stderr, "%s", prompt);
      tcgetattr(STDIN_FILENO, &saved);
      termios quiet = saved;
      // Only echo is switched off; line editing still works while the password is typed.
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
      // Restored before the result is looked at, so that end of input does not leave the terminal
      // without echo.
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      std::fprintf(stderr, "\n");
    }
    if (!got) return std::nullopt;
    // Input with CR LF line ends would otherwise make the carriage return part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  auto first = readLine(("Password for " + account + ": ").c_str());
  // Piped input is taken as it is, without a second reading; an empty line comes back as an empty
  // string, which main refuses.
  if (!first || !terminal) return first;
  auto second = readLine("Once more: ");
  // End of input at the second prompt counts as a difference.
  const bool same = second && *second == *first;
  // OPENSSL_cleanse is used because a plain memset before the string dies could be optimized away.
  if (second) OPENSSL_cleanse(second->data(), second->size());
  if (!same) {
    OPENSSL_cleanse(first->data(), first->size());
    std::fprintf(stderr, "orawsv-emulator: the passwords differ\n");
    return std::nullopt;
  }
  return first;
}

// Returns the exit status 2, so that main can report and leave in one statement.
int Fail(const std::string& message)
{
  std::fprintf(stderr, "orawsv-emulator: %s\n", message.c_str());
  return 2;
}

}  // namespace

// Reads the arguments, then either stores an account and exits or serves until a stop signal
// arrives. Bad arguments and exceptions derived from std::exception end with status 2.
int main(int argc, char** argv)
{
  orawsv::EmulatorOptions options;
  std::string addAccount;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i past the value it takes, so the loop does not read it as an option. A value that
    // begins with dashes is accepted too.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--refuse-insert") {
      options.faults.refuseInsert = true;
    } else if (arg == "--insert-without-key") {
      options.faults.insertWithoutKey = true;
    } else if (arg == "--listen" || arg == "--db" || arg == "--language" || arg == "--schema" || arg == "--tls-cert" ||
               arg == "--tls-key" || arg == "--add-account" || arg == "--fail-blob") {
      // When an option is repeated, the last value stands.
      if (!(v = value())) return Fail(arg + " needs a value\n" + kUsage);
      if (arg == "--listen" && !ParseListen(*v, options.host, options.port)) return Fail("--listen wants HOST:PORT, not " + *v);
      if (arg == "--db") options.databasePath = *v;
      if (arg == "--language") options.language = *v;
      if (arg == "--schema") options.schema = *v;
      if (arg == "--tls-cert") options.tlsCertificate = *v;
      if (arg == "--tls-key") options.tlsKey = *v;
      if (arg == "--add-account") addAccount = *v;
      if (arg == "--fail-blob") {
        char* end = nullptr;
        const long n = std::strtol(v->c_str(), &end, 10);
        // The end check refuses 3x, and an empty value needs its own test because strtol would
        // stop at the terminator. Numbers too large for long come back as the limit and fail the
        // upper bound.
        if (v->empty() || *end != '\0' || n < 1 || n > 1000000) return Fail("--fail-blob wants a count from 1, not " + *v);
        options.faults.failBlob = static_cast<int>(n);
      }
    } else {
      return Fail("unknown argument " + arg + "\n" + kUsage);
    }
  }
  if (options.databasePath.empty()) return Fail(std::string("--db FILE is required\n") + kUsage);

  // This run never starts the server; --listen and the failure options are parsed but have no
  // effect on it.
  if (!addAccount.empty()) {
    std::optional<std::string> password = ReadPassword(addAccount);
    if (!password || password->empty()) return Fail("no password given on standard input");
    try {
      const bool added = orawsv::AddAccount(options.databasePath, addAccount, *password);
      // The password is wiped on success and on failure alike, before anything is printed.
      OPENSSL_cleanse(password->data(), password->size());
      std::printf("%s %s\n", added ? "added the account" : "changed the password of the account", addAccount.c_str());
      return 0;
    } catch (const std::exception& e) {
      OPENSSL_cleanse(password->data(), password->size());
      return Fail(e.what());
    }
  }

  // Signals go to the main thread only, which waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // Must come before the emulator is built: new threads inherit the mask. With the signals
  // unblocked, their default action would end the process before Stop could run.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Every connection holds a descriptor: take all the system allows, not the first thousand.
  rlimit files{};
  // Raises the soft limit to the hard one, which needs no privilege. If either call fails, the
  // server runs with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  options.log = LogLine;
  try {
    orawsv::Emulator emulator(options);
    emulator.Start();
    if (options.tlsCertificate.empty() && !IsLoopback(options.host))
      LogLine("warning: passwords travel in the clear over plain HTTP; use --tls-cert and --tls-key");
    std::printf("orawsv-emulator serving %s (database %s, language %s)\n", emulator.ServiceAddress().c_str(),
                options.databasePath.c_str(), options.language.c_str());
    // Standard output into a pipe is buffered, so without this the line would stay unseen while
    // sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    // Takes one of the blocked signals as a return value instead of through a handler, so logging
    // and Stop run as ordinary code on the main thread.
    sigwait(&stopSignals, &received);
    LogLine(std::string("stopping on signal ") + strsignal(received));
    emulator.Stop();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
