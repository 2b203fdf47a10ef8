#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The emulated database: a SQLite file with the schema's tables, the emulator's accounts, and the Oracle
// behaviour that the web services show (SQL forms, functions, date texts, error numbers).
// Every call may come from any thread; each runs on a connection of its own and in its own transaction.
namespace orawsv {

struct DatabaseSettings {
  std::string path;
  std::string schema = "KVADU";
  std::string language = "AMERICAN_AMERICA.AL32UTF8";  // answered for SYS_CONTEXT('userenv','language')
  std::chrono::milliseconds statementTimeout{10000};   // a statement running longer is cancelled (ORA-01013)
  std::chrono::milliseconds busyTimeout{5000};         // waiting longer for another writer gives ORA-00054
  std::size_t maxAnswerBytes = 16u << 20;              // a larger query answer is refused (ORA-04030)
  std::size_t answerBudgetBytes = 128u << 20;          // all query answers held at once; more is refused (ORA-04030)
  std::function<void()> afterBlockCommit;              // tests: runs after each COMMIT inside a statement block
};

// Rows as the query service writes them: column names upper case, values as the server's texts
// (dates in the session's format, BLOBs as hexadecimal), null as no value.
// The answer holds its share of the answer budget until its last holder lets `memory` go.
struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::shared_ptr<const void> memory;
};

struct BlobUpdate {
  std::string table;
  std::string idColumn;
  std::string recordId;
  std::string blobColumn;
  std::string hex;  // the parts joined
};

class Database {
 public:
  // Opens the file, creating it with the schema when it holds none. Throws std::runtime_error.
  explicit Database(DatabaseSettings settings);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // True when this open made the schema: a new database.
  bool IsNew() const;
  void FillDemoData();

  // The query service. Throws OraError.
  QueryResult Query(std::string_view oracleSql, std::string_view user);
  // EXECUTE_IMMEDIATE: answers the value the statement returned into :1, if any. Throws OraError.
  std::optional<std::string> ExecuteImmediate(std::string_view request, bool withReturning, std::string_view user);
  // UPDATE_BLOB: 0 when the picture was written, 1 when there is no such row. Throws OraError.
  int UpdateBlob(const BlobUpdate& update);

  // Accounts: the stored salted hash of an account (names compare without regard to case).
  std::optional<std::string> PasswordHash(std::string_view account);
  // Adds the account or replaces its password hash; answers true for a new account.
  bool StorePasswordHash(std::string_view account, std::string_view hash);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orawsv
