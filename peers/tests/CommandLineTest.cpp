// The program as the README starts it: its command line, its accounts and a database that outlives it.

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EmulatorFixture.h"

extern char** environ;

namespace orawsv::test {
namespace {

using namespace std::chrono_literals;

std::string ProgramPath() { return ORAWSV_EMULATOR_PATH; }

// The emulator as a child process, its output in files, always ended by the destructor.
class Program {
 public:
  Program(const TempDir& dir, std::vector<std::string> args, const std::string& input = "")
      : out_(dir.File("out" + std::to_string(++count_) + ".txt")), err_(dir.File("err" + std::to_string(count_) + ".txt"))
  {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    [[maybe_unused]] const ssize_t written = write(fds[1], input.data(), input.size());
    close(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), ProgramPath());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) throw std::runtime_error("cannot start the emulator");
  }

  ~Program()
  {
    if (pid_ > 0) Stop();
  }

  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

  // The port from the line the program prints once it serves; 0 when it never does.
  int ServingPort()
  {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string out = Out();
      const auto at = out.find("serving http://127.0.0.1:");
      if (at != std::string::npos && out.find('\n', at) != std::string::npos) return std::stoi(out.substr(at + 25));
      if (Exited(0ms)) return 0;
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }

  // Waits for the exit and answers the exit code; -1 when the time ran out.
  int Wait(std::chrono::milliseconds timeout = 30s)
  {
    return Exited(timeout) ? code_ : -1;
  }

  int Stop()
  {
    if (pid_ <= 0) return code_;
    kill(pid_, SIGTERM);
    if (!Exited(30s)) {
      kill(pid_, SIGKILL);
      Exited(30s);
    }
    return code_;
  }

 private:
  bool Exited(std::chrono::milliseconds timeout)
  {
    if (pid_ <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
  }

  static inline int count_ = 0;
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int code_ = -1;
};

class CommandLineTest : public ::testing::Test {
 protected:
  static Reply Ask(int port, const std::string& sql, const std::string& user, const std::string& password)
  {
    Post post;
    post.url = "http://127.0.0.1:" + std::to_string(port) + "/orawsv";
    post.body = QueryRequest(sql);
    post.user = user;
    post.password = password;
    return Send(post);
  }

  TempDir dir_;
};

TEST_F(CommandLineTest, AccountsAreAddedWithThePasswordFromStandardInput)
{
  const std::string db = dir_.File("accounts.db");
  Program add(dir_, {"--db", db, "--add-account", "clerk"}, "Correct-Horse-7\n");
  ASSERT_EQ(add.Wait(), 0) << add.Err();
  EXPECT_NE(add.Out().find("added the account clerk"), std::string::npos) << add.Out();
  for (const char* file : {"", "-wal"}) EXPECT_EQ(ReadFile(db + file).find("Correct-Horse-7"), std::string::npos);

  Program server(dir_, {"--listen", "127.0.0.1:0", "--db", db});
  const int port = server.ServingPort();
  ASSERT_GT(port, 0) << server.Err();
  EXPECT_EQ(Ask(port, "SELECT dummy FROM dual", "clerk", "Correct-Horse-7").status, 200);
  EXPECT_EQ(Ask(port, "SELECT dummy FROM dual", "clerk", "correct-horse-7").status, 401);
  EXPECT_EQ(Ask(port, "SELECT dummy FROM dual", "demo", "demo").status, 401) << "no demo account without --demo";
  EXPECT_EQ(Ask(port, "SELECT count(*) AS n FROM kvadu.dictionary", "clerk", "Correct-Horse-7").status, 200);

  Program change(dir_, {"--db", db, "--add-account", "clerk"}, "Battery-Staple-8\n");
  ASSERT_EQ(change.Wait(), 0) << change.Err();
  EXPECT_NE(change.Out().find("changed the password"), std::string::npos);
  EXPECT_EQ(Ask(port, "SELECT dummy FROM dual", "clerk", "Correct-Horse-7").status, 401) << "the old password is gone at once";
  EXPECT_EQ(Ask(port, "SELECT dummy FROM dual", "clerk", "Battery-Staple-8").status, 200);

  EXPECT_EQ(server.Stop(), 0);
  const std::string log = server.Err();
  EXPECT_NE(log.find("user=CLERK"), std::string::npos) << log;
  for (const char* secret : {"Correct-Horse-7", "Battery-Staple-8", "Y2xlcms6"}) EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(CommandLineTest, DemoDatabaseServesAndOutlivesTheProgram)
{
  const std::string db = dir_.File("demo.db");
  std::string key;
  {
    Program server(dir_, {"--listen", "127.0.0.1:0", "--db", db, "--demo"});
    const int port = server.ServingPort();
    ASSERT_GT(port, 0) << server.Err();
    const Reply dictionary = Ask(port, "SELECT DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT FROM kvadu.dictionary_view "
                                       "ORDER BY field_name", "demo", "demo");
    ASSERT_EQ(dictionary.status, 200) << dictionary.body;
    EXPECT_EQ(Rows(dictionary.body).size(), 41u);

    Post insert;
    insert.url = "http://127.0.0.1:" + std::to_string(port) + "/orawsv/KVADU/EXECUTE_IMMEDIATE";
    insert.body = StatementRequest({"INSERT ", "INTO ANKETA_VIEW", "(LASTNAME) values ('Сидорова')"});
    const Reply inserted = Send(insert);
    ASSERT_EQ(inserted.status, 200) << inserted.body;
    key = Returned(inserted.body, "EXECUTE_IMMEDIATEOutput", kExecuteNamespace).value_or("");
    EXPECT_EQ(server.Stop(), 0) << server.Err();
  }
  Program again(dir_, {"--listen", "127.0.0.1:0", "--db", db, "--demo"});
  const int port = again.ServingPort();
  ASSERT_GT(port, 0) << again.Err();
  const auto rows = Rows(Ask(port, "SELECT lastname FROM kvadu.anketa_view WHERE anketa_id = '" + key + "'", "demo", "demo").body);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("LASTNAME"), "Сидорова");
  EXPECT_EQ(Rows(Ask(port, "SELECT count(*) AS n FROM kvadu.dictionary", "demo", "demo").body).at(0).at("N"), "41")
      << "the demo data is added to a new database only";
  EXPECT_NE(again.Err().find("no demo data added"), std::string::npos);
}

TEST_F(CommandLineTest, BadCommandLinesAreRefused)
{
  const std::string db = dir_.File("x.db");
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* message;
  } cases[] = {
      {{"--listen", "127.0.0.1:0"}, "", "--db FILE is required"},
      {{"--listen", "localhost", "--db", db}, "", "--listen wants HOST:PORT"},
      {{"--listen", "127.0.0.1:70000", "--db", db}, "", "--listen wants HOST:PORT"},
      {{"--db", db, "--language", "KLINGON"}, "", "unknown server language"},
      {{"--db", db, "--tls-cert", dir_.File("cert.pem")}, "", "both a certificate and a key"},
      {{"--db", db, "--schema", "x;drop"}, "", "invalid schema name"},
      {{"--db", db, "--frobnicate"}, "", "unknown argument"},
      {{"--db", db, "--add-account", "clerk"}, "", "no password"},
      {{"--db", db, "--add-account", "bad name"}, "secret\n", "an account name holds only"},
      {{"--db", db, "--fail-blob", "0"}, "", "--fail-blob wants a count from 1"},
      {{"--db", db, "--fail-blob", "2x"}, "", "--fail-blob wants a count from 1"},
      {{"--db", db, "--fail-blob"}, "", "--fail-blob needs a value"},
  };
  for (const auto& c : cases) {
    Program program(dir_, c.args, c.input);
    EXPECT_EQ(program.Wait(), 2) << c.message;
    EXPECT_NE(program.Err().find(c.message), std::string::npos) << program.Err();
  }
  Program help(dir_, {"--help"});
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_NE(help.Out().find("--add-account NAME"), std::string::npos);
}

}  // namespace
}  // namespace orawsv::test
