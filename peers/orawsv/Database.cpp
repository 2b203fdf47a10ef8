/*
 * Keeps the emulator's data in one SQLite file and runs both the SQL of requests and the
 * emulator's own SQL against it. A call leases a pooled connection, whose session tells the
 * authorizer, the deadline check and the SQL functions on whose behalf SQLite is working. Request
 * text is translated first, then prepared and stepped while a scope object lowers the session's
 * rights. Refusals and SQLite failures come back as Oracle-style errors. Blocks of statements,
 * picture updates and password changes take a process-wide turn before they open a write
 * transaction, and query answers draw on a memory budget shared by all requests.
 */
#include "Database.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>

#include <sqlite3.h>

#include "DemoSchema.h"
#include "OraDate.h"
#include "OraError.h"
#include "OracleSql.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

using Clock = std::chrono::steady_clock;

// With sqlite3_close_v2 a statement that is still open delays the real close instead of making it
// fail.
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;
// The message that sqlite3_exec hands out comes from SQLite's allocator, so it has to go back
// through sqlite3_free and not through delete.
struct SqliteTextFree {
  void operator()(char* text) const { sqlite3_free(text); }
};

// What the SQL of a request may do; the emulator's own SQL runs trusted.
enum class Mode { Trusted, Query, Statement };
// Why the authorizer refused: the object is none of the schema's, the function is none the server knows,
// or the request may not do that.
enum class Denial { None, Missing, Function, Privilege };

// State of one connection that SQLite's callbacks reach through a raw pointer. RequestScope sets
// mode, user and deadline, Authorize leaves the reason of a refusal in denial and deniedFunction,
// and ErrorOf collects it. Language, schema and dates are filled in once by Open.
struct Session {
  Mode mode = Mode::Trusted;
  Denial denial = Denial::None;
  std::string deniedFunction;
  std::string user;
  Clock::time_point deadline;
  std::string language;
  std::string schema;
  DateSettings dates;
};

// Lives on the heap behind a unique_ptr: SQLite keeps the address of session, so the pool may move
// the pointer around but must not move or copy the object itself.
struct Connection {
  std::unique_ptr<sqlite3, SqliteCloser> db;
  Session session;
};

// These prefixes mark the emulator's own tables and SQLite's catalogue. To a request they do not
// exist: reading emu_accounts gives ORA-00942, the same answer as a misspelt table.
bool IsInternalObject(const char* name)
{
  return name != nullptr && (StartsWithNoCase(name, "emu_") || StartsWithNoCase(name, "sqlite_"));
}

// The functions of the SQL that the workstation sends and of the emulator's own translation of it; the rest of
// SQLite's (printf, fts3_tokenizer, load_extension, randomblob, ...) is no function of the server.
bool IsServerFunction(const char* name)
{
  // A function that a translated statement uses must be in this list, or preparing it ends in
  // ORA-00904, even if RegisterFunctions has defined it. "like" is here because SQLite carries out
  // the LIKE operator as a call of that function.
  static const char* const kFunctions[] = {
      "to_date", "to_char", "sys_context", "upper", "lower", "orawsv_connect_loop", "char", "quote", "instr",
      "count",   "max",     "min",         "sum",   "avg",   "coalesce",            "nullif", "length", "substr",
      "trim",    "ltrim",   "rtrim",       "replace", "abs", "round",               "like"};
  if (name == nullptr) return false;
  for (const char* known : kFunctions)
    if (EqualsNoCase(name, known)) return true;
  return false;
}

// SQLite calls this while it compiles a statement, once for each kind of access the statement
// needs. SQLITE_DENY makes the compilation fail with a general message, so the precise reason is
// noted in the session for ErrorOf to turn into the matching Oracle error.
int Authorize(void* data, int action, const char* object, const char* detail, const char*, const char* innerView)
{
  Session& s = *static_cast<Session*>(data);
  if (s.mode == Mode::Trusted || innerView != nullptr) return SQLITE_OK;  // the schema's own views and triggers
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      // For a function call SQLite passes the name in the fourth argument, not in the third.
      if (IsServerFunction(detail)) return SQLITE_OK;
      s.denial = Denial::Function;
      s.deniedFunction = detail ? detail : "";
      return SQLITE_DENY;
    case SQLITE_READ:
      if (!IsInternalObject(object)) return SQLITE_OK;
      s.denial = Denial::Missing;
      return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      // The name is tested before the mode, so a DELETE on emu_meta sent as a query is reported as
      // a missing table (ORA-00942) and not as a missing privilege (ORA-01031).
      if (IsInternalObject(object)) {
        s.denial = Denial::Missing;
        return SQLITE_DENY;
      }
      if (s.mode == Mode::Statement) return SQLITE_OK;
      s.denial = Denial::Privilege;
      return SQLITE_DENY;
    default:  // schema changes, pragmas, attachments, transactions: never from a request
      s.denial = Denial::Privilege;
      return SQLITE_DENY;
  }
}

// A result other than 0 makes SQLite interrupt the running statement. The emulator's own work in
// trusted mode has no deadline.
int CheckDeadline(void* data)
{
  const Session& s = *static_cast<Session*>(data);
  return s.mode != Mode::Trusted && Clock::now() > s.deadline ? 1 : 0;
}

// The text is fetched before its length, because fetching it may convert the value and change the
// byte count. SQL NULL becomes an empty string here, so callers that must tell the two apart test
// the type first.
std::string ValueText(sqlite3_value* v)
{
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; callers pass temporaries
// that are gone right after it.
void ResultText(sqlite3_context* ctx, const std::string& text)
{
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs the body of a SQL function; an error becomes the function's error, never an exception through SQLite.
template <typename Body>
void Guarded(sqlite3_context* ctx, Body body)
{
  // The message starts with the error number, as in "ORA-01722: invalid number". It reaches the
  // caller as the failure of the whole statement, whose text ErrorOf reads from the connection.
  try {
    body();
  } catch (const OraError& e) {
    const std::string message = e.Number() + ": " + e.Entries().front().message;
    sqlite3_result_error(ctx, message.c_str(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// Whole numbers below 1e15 are written without point or exponent, others with up to 15 significant
// digits. So 3.0 gives "3", 0.1 + 0.2 gives "0.3", and 1e15 itself already takes the second form,
// "1e+15".
std::string NumberText(double value)
{
  char buffer[64];
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// TO_DATE yields the text form in which dates are stored, not a type of its own, so its result can
// be compared with stored columns. A null text, a null format or an empty text gives NULL; without
// a format the session's default applies.
void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
  Guarded(ctx, [&] {
    const Session& s = *static_cast<Session*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
      sqlite3_result_null(ctx);
      return;
    }
    const std::string text = ValueText(argv[0]);
    if (text.empty()) {
      sqlite3_result_null(ctx);
      return;
    }
    const std::string format = argc > 1 ? ValueText(argv[1]) : s.dates.defaultFormat;
    ResultText(ctx, StoredDateText(ParseDate(text, format, s.dates.language)));
  });
}

// SQLite has no date type, so the value decides what happens. A number is written plainly and
// accepts no format. Text that reads as a stored date is formatted as one. Other text is returned
// unchanged, or refused with ORA-01722 when a format was given.
void ToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
  Guarded(ctx, [&] {
    const Session& s = *static_cast<Session*>(sqlite3_user_data(ctx));
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
      sqlite3_result_null(ctx);
      return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
      if (argc > 1) throw OraError("ORA-03001", "unimplemented feature");
      ResultText(ctx, type == SQLITE_INTEGER ? std::to_string(sqlite3_value_int64(argv[0])) : NumberText(sqlite3_value_double(argv[0])));
      return;
    }
    const std::string text = ValueText(argv[0]);
    const auto date = ParseStoredDate(text);
    if (!date) {
      if (argc > 1) throw OraError("ORA-01722", "invalid number");
      ResultText(ctx, text);
      return;
    }
    const std::string format = argc > 1 ? ValueText(argv[1]) : s.dates.defaultFormat;
    ResultText(ctx, FormatDate(*date, format, s.dates.language));
  });
}

// Both names are compared without regard to case, so sys_context('userenv', 'language') works. An
// unknown namespace gives NULL, while an unknown parameter of USERENV is an error.
void SysContext(sqlite3_context* ctx, int, sqlite3_value** argv)
{
  Guarded(ctx, [&] {
    const Session& s = *static_cast<Session*>(sqlite3_user_data(ctx));
    if (!EqualsNoCase(ValueText(argv[0]), "USERENV")) {
      sqlite3_result_null(ctx);  // an application context that nobody set
      return;
    }
    const std::string parameter = UpperAscii(ValueText(argv[1]));
    if (parameter == "LANGUAGE")
      ResultText(ctx, s.language);
    else if (parameter == "SESSION_USER" || parameter == "CURRENT_USER")
      ResultText(ctx, UpperAscii(s.user));
    else if (parameter == "CURRENT_SCHEMA")
      ResultText(ctx, s.schema);
    else
      throw OraError("ORA-02003", "invalid USERENV parameter");
  });
}

// Replaces SQLite's built-in upper, which by default changes ASCII letters only. NULL is handled
// first, since ValueText would turn it into an empty string.
void Upper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  ResultText(ctx, UpperUtf8(ValueText(argv[0])));
}

void Lower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  ResultText(ctx, LowerUtf8(ValueText(argv[0])));
}

// Lets a query stop itself: a non-zero argument fails the whole statement with ORA-01436, while
// zero is returned as 0 and so leaves the surrounding expression usable.
void ConnectLoop(sqlite3_context* ctx, int, sqlite3_value** argv)
{
  if (sqlite3_value_int(argv[0]) != 0) return sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
  sqlite3_result_int(ctx, 0);
}

// Functions belong to one connection, so Open repeats this for each. The session pointer comes
// back to the bodies through sqlite3_user_data. An entry is made per argument count, and a call
// with another count finds no such function unless SQLite has a built-in one that fits.
void RegisterFunctions(sqlite3* db, Session* session)
{
  struct Function {
    const char* name;
    int args;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  const Function functions[] = {{"to_date", 1, ToDate},      {"to_date", 2, ToDate},   {"to_char", 1, ToChar},
                                {"to_char", 2, ToChar},      {"sys_context", 2, SysContext}, {"upper", 1, Upper},
                                {"lower", 1, Lower},         {"orawsv_connect_loop", 1, ConnectLoop}};
  for (const Function& f : functions) {
    if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, session, f.body, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("cannot register the function ") + f.name);
  }
}

// For SQL without results or bound values. The raw message is owned by the smart pointer before
// anything can throw; if SQLite supplied none, the connection's last error stands in.
void ExecRaw(sqlite3* db, const std::string& sql)
{
  char* raw = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &raw);
  const std::unique_ptr<char, SqliteTextFree> error(raw);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error.get() : sqlite3_errmsg(db);
    throw OraErrorFromSqlite(message);
  }
}

// One to 30 characters, a letter first, then letters, digits, "_", "$" or "#". "APP_1" passes;
// "1APP", "MY APP" and an empty name do not.
bool IsValidSchemaName(std::string_view name)
{
  if (name.empty() || name.size() > 30 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
  return true;
}

// An optional sign, digits and at most one point, with at least one digit somewhere. "-12.5", ".5"
// and "5." pass; "", "+", "." and "1e3" do not.
bool IsDecimalNumber(std::string_view text)
{
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  bool digits = false;
  bool point = false;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])))
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
}

// Doubling a quote keeps it inside the quoted name: a"b becomes "a""b".
std::string QuoteName(std::string_view name)
{
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Bytes of query answers held at once, over all requests. The oldest answer under way may always grow (up to
// the cap of one answer), so that answers started together do not all fail for each other's sake.
class AnswerBudget {
 public:
  explicit AnswerBudget(std::size_t total) : total_(total) {}
  // Numbers only grow, so the smallest one in live_ belongs to the oldest answer under way. Take
  // relies on that order.
  std::uint64_t Open()
  {
    std::lock_guard lock(mutex_);
    live_.insert(next_);
    return next_++;
  }
  // The held bytes must be exactly what Take granted to this answer, or used_ drifts for the life
  // of the budget. Once the oldest answer leaves, the next one inherits the right to grow past the
  // total.
  void Close(std::uint64_t answer, std::size_t held)
  {
    std::lock_guard lock(mutex_);
    live_.erase(answer);
    used_ -= held;
  }
  bool Take(std::uint64_t answer, std::size_t bytes)
  {
    std::lock_guard lock(mutex_);
    // used_ can exceed total_ because the oldest answer is let through, and the min keeps the
    // unsigned subtraction from wrapping. With a total of 100 and 120 used, 0 is left: a request
    // for 10 fails unless it comes from the oldest answer. The caller must have called Open, so
    // live_ is not empty here.
    if (bytes > total_ - std::min(used_, total_) && answer != *live_.begin()) return false;
    used_ += bytes;
    return true;
  }

 private:
  std::mutex mutex_;
  const std::size_t total_;
  std::size_t used_ = 0;
  std::uint64_t next_ = 0;
  std::set<std::uint64_t> live_;
};

// One answer's share of the budget, given back when the answer is gone.
class AnswerMemory {
 public:
  // Shares ownership of the budget, so an answer that outlives the Database can still give its
  // bytes back. Copying is disabled because a second destructor would return them twice.
  explicit AnswerMemory(std::shared_ptr<AnswerBudget> budget) : budget_(std::move(budget)), answer_(budget_->Open()) {}
  ~AnswerMemory() { budget_->Close(answer_, held_); }
  AnswerMemory(const AnswerMemory&) = delete;
  AnswerMemory& operator=(const AnswerMemory&) = delete;

  // Makes sure the share covers this many bytes; false when the budget has no more.
  bool Cover(std::size_t bytes)
  {
    if (bytes <= held_) return true;
    // Grows by at least 256 KiB, so that small rows do not each take the budget's lock. From 0,
    // Cover(1000) takes 262144; Cover(300000) then lacks 37856 and takes another 262144.
    const std::size_t more = std::max<std::size_t>(bytes - held_, 256u << 10);
    if (!budget_->Take(answer_, more)) return false;
    held_ += more;
    return true;
  }

 private:
  std::shared_ptr<AnswerBudget> budget_;
  const std::uint64_t answer_;
  std::size_t held_ = 0;
};

// What a value costs in the answer's XML: the escaped text between its start and end tags.
std::size_t XmlBytes(const std::string& value, const std::string& column)
{
  // The 5 are the characters of "<", ">", "</" and ">" around the two column names. An escape is
  // counted at its longest, "&amp;", which is 4 more than the character itself. For "a&b" in
  // column ID this gives 3 + 4 + 5 + 4 = 16, the length of <ID>a&amp;b</ID>.
  std::size_t bytes = value.size() + column.size() * 2 + 5;
  for (char ch : value)
    if (ch == '&' || ch == '<' || ch == '>') bytes += 4;
  return bytes;
}

// What a value costs while it waits in the rows: its slot, and its text when that is too long to sit in it.
std::size_t RowBytes(const std::optional<std::string>& value)
{
  return sizeof value + (value && value->size() >= sizeof(std::string) ? value->size() + 1 + 16 : 0);
}

OraError AnswerTooLarge(std::size_t bytes)
{
  return OraError("ORA-04030", "out of process memory when trying to allocate " + std::to_string(bytes) +
                                   " bytes (query answer,rowset)");
}

}  // namespace

// State shared by the calls of all threads. poolMutex guards idle alone and writeTurn is a
// separate lock; settings, budget and created are set in the Database constructor and only read
// afterwards.
struct Database::Impl {
  DatabaseSettings settings;
  std::shared_ptr<AnswerBudget> budget;
  bool created = false;
  std::mutex poolMutex;
  std::vector<std::unique_ptr<Connection>> idle;
  // The writers of this process wait here, woken one after the other, instead of each polling SQLite's lock:
  // with many at once the polling lets some wait out the busy time and fail.
  std::timed_mutex writeTurn;

  class WriteTurn {
   public:
    explicit WriteTurn(Impl& impl) : lock_(impl.writeTurn, std::defer_lock)
    {
      // Waits as long as SQLite's own busy timeout would, then gives up with ORA-00054. The turn
      // ends with the object's scope, also when an exception passes through.
      if (!lock_.try_lock_for(impl.settings.busyTimeout))
        throw OraError("ORA-00054", "resource busy and acquire with NOWAIT specified or timeout expired");
    }

   private:
    std::unique_lock<std::timed_mutex> lock_;
  };

  std::unique_ptr<Connection> Open()
  {
    auto c = std::make_unique<Connection>();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(settings.path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually returns a handle even when opening fails. It is handed to its owner before
    // the check, so that it is closed on the error path and its message can still be read.
    c->db.reset(raw);
    if (rc != SQLITE_OK)
      throw std::runtime_error("cannot open the database " + settings.path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"));
    sqlite3* db = c->db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(settings.busyTimeout.count()));
    // With these two off, a double-quoted name that matches no column is an error. SQLite would
    // otherwise quietly take it for a string literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // No row of this schema comes near it (a picture has at most 100000 bytes); a request that makes a longer
    // value fails. It also bounds what one call of instr, replace or trim, which the deadline cannot stop,
    // compares: their cost grows with the product of their arguments' lengths.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 2 << 20);
    c->session.language = settings.language;
    c->session.schema = UpperAscii(settings.schema);
    c->session.dates = DateSettingsOfLanguage(settings.language);
    try {
      // Oracle's LIKE tells upper from lower case.
      ExecRaw(db, "PRAGMA case_sensitive_like = ON");
    } catch (const OraError& e) {
      throw std::runtime_error(std::string("cannot set up the database: ") + e.what());
    }
    // The functions, the authorizer and the progress handler all get the same session, so a change
    // of mode takes effect in all three at once. The progress handler looks at the deadline about
    // once per 1000 steps of SQLite's virtual machine.
    RegisterFunctions(db, &c->session);
    sqlite3_set_authorizer(db, Authorize, &c->session);
    sqlite3_progress_handler(db, 1000, CheckDeadline, &c->session);
    return c;
  }

  // Borrows a connection for one scope, so a connection serves one call at a time. Declare a Lease
  // before the statements made from it: they are then finalized before the connection returns to
  // the pool.
  class Lease {
   public:
    explicit Lease(Impl& impl) : impl_(impl)
    {
      {
        std::lock_guard lock(impl.poolMutex);
        if (!impl.idle.empty()) {
          connection_ = std::move(impl.idle.back());
          impl.idle.pop_back();
        }
      }
      // Runs after the pool's lock is released, so that opening the file does not hold up other
      // requests.
      if (!connection_) connection_ = impl.Open();
    }
    ~Lease()
    {
      // The rights and the user of the last request must not reach the next borrower, which may
      // start with the emulator's own SQL.
      connection_->session.mode = Mode::Trusted;
      connection_->session.user.clear();
      std::lock_guard lock(impl_.poolMutex);
      // At most 16 connections stay idle. One more is not stored, and is closed when the member is
      // destroyed.
      if (impl_.idle.size() < 16) impl_.idle.push_back(std::move(connection_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }
    sqlite3* db() { return connection_->db.get(); }

   private:
    Impl& impl_;
    std::unique_ptr<Connection> connection_;
  };

  // The request's SQL runs with the request's rights until the end of the scope.
  class RequestScope {
   public:
    RequestScope(Impl& impl, Connection& c, Mode mode, std::string_view user) : c_(c)
    {
      c.session.mode = mode;
      c.session.user = std::string(user);
      // Set once per request: a block of several statements shares one allowance, and time spent
      // waiting for the write turn after this point counts too.
      c.session.deadline = Clock::now() + impl.settings.statementTimeout;
    }
    ~RequestScope() { c_.session.mode = Mode::Trusted; }

   private:
    Connection& c_;
  };

  // A noted refusal takes precedence, because SQLite's own message would not say which rule
  // applied. The note is cleared as it is read, so a later failure on this connection is not
  // mistaken for it. Must be called before another SQLite call replaces the connection's error
  // text.
  static OraError ErrorOf(Connection& c)
  {
    const Denial denial = c.session.denial;
    c.session.denial = Denial::None;
    if (denial == Denial::Missing) return OraError("ORA-00942", "table or view does not exist");
    if (denial == Denial::Privilege) return OraError("ORA-01031", "insufficient privileges");
    if (denial == Denial::Function) return OraError("ORA-00904", "\"" + UpperAscii(c.session.deniedFunction) + "\": invalid identifier");
    return OraErrorFromSqlite(sqlite3_errmsg(c.db.get()));
  }

  // Compiles the SQL of a request and admits exactly one complete statement. The authorizer runs
  // inside sqlite3_prepare_v2, so the mode has to be set beforehand.
  static Statement Prepare(Connection& c, const std::string& sql)
  {
    c.session.denial = Denial::None;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(c.db.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    Statement statement(raw);
    if (rc != SQLITE_OK) throw ErrorOf(c);
    // SQLite reports success but returns no statement for text that is empty or holds nothing but
    // comments.
    if (!statement) throw OraError("ORA-00900", "invalid SQL statement");
    // SQLite compiles the first statement only and points tail at the rest. "SELECT 1; " passes
    // since only a blank remains; "SELECT 1; SELECT 2" is refused instead of losing its second
    // half.
    if (tail != nullptr && !Trim(tail).empty()) throw OraError("ORA-00911", "invalid character");
    // SQLite would treat an unbound parameter as NULL and run the statement anyway.
    if (sqlite3_bind_parameter_count(statement.get()) > 0) throw OraError("ORA-01008", "not all variables bound");
    return statement;
  }

  // The emulator's own SQL: no checks of the request's text, values bound by the caller.
  static Statement PrepareOwn(Connection& c, const std::string& sql)
  {
    // The mode is not changed here. Inside a RequestScope this SQL also goes through Authorize, so
    // statements on emu_ tables or the catalogue have to be prepared outside such a scope.
    c.session.denial = Denial::None;
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(c.db.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK || !statement) throw ErrorOf(c);
    return statement;
  }

  // Transaction control of the emulator itself, outside the request's rights.
  static void Control(Connection& c, const char* sql)
  {
    // Authorize refuses transaction statements in the request modes, hence the switch to Trusted.
    // It also lifts the deadline, so a COMMIT is not interrupted by it. The old mode returns on
    // both ways out.
    const Mode mode = c.session.mode;
    c.session.mode = Mode::Trusted;
    try {
      ExecRaw(c.db.get(), sql);
    } catch (...) {
      c.session.mode = mode;
      throw;
    }
    c.session.mode = mode;
  }

  static void RollBack(Connection& c) noexcept
  {
    try {
      // Some errors make SQLite roll back by itself, and a second ROLLBACK would then fail;
      // autocommit being on shows that no transaction is open. Exceptions are swallowed because
      // callers are usually about to rethrow the error that matters.
      if (!sqlite3_get_autocommit(c.db.get())) Control(c, "ROLLBACK");
    } catch (...) {
    }
  }

  // Turns one column of the current row into answer text, with nullopt for NULL. Empty blobs count
  // as null like empty texts, and other blobs become upper-case hex, twice their size.
  std::optional<std::string> ValueOf(Connection& c, sqlite3_stmt* st, int column)
  {
    switch (sqlite3_column_type(st, column)) {
      case SQLITE_NULL: return std::nullopt;
      case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, column));
      case SQLITE_FLOAT: return NumberText(sqlite3_column_double(st, column));
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
        if (size == 0) return std::nullopt;
        return HexUpper(bytes, size);
      }
      default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        std::string value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
        if (value.empty()) return std::nullopt;  // Oracle keeps no empty strings
        const char* declared = sqlite3_column_decltype(st, column);
        // Only a result column that comes straight from a table column has a declared type. A date
        // computed by an expression has none and stays in its stored form unless the query applies
        // TO_CHAR.
        if (declared != nullptr && EqualsNoCase(declared, "DATE")) {
          if (const auto date = ParseStoredDate(value))
            return FormatDate(*date, c.session.dates.defaultFormat, c.session.dates.language);
        }
        return value;
      }
    }
  }

  // Tables and views of the schema, as the SQL of a request may name them.
  std::vector<std::string> SchemaObjects(Connection& c)
  {
    // Reads SQLite's catalogue, which Authorize hides in the request modes, so this has to run
    // before a RequestScope is opened. UpdateBlob keeps to that order.
    Statement st = PrepareOwn(c, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')");
    std::vector<std::string> names;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      if (name != nullptr && !IsInternalObject(name)) names.emplace_back(name);
    }
    return names;
  }

  std::vector<std::pair<std::string, std::string>> ColumnsOf(Connection& c, const std::string& table)
  {
    Statement st = PrepareOwn(c, "SELECT name, type FROM pragma_table_info(?1)");
    // SQLITE_STATIC makes no copy: table must stay unchanged until the statement is finalized,
    // which happens at the end of this function.
    sqlite3_bind_text(st.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    std::vector<std::pair<std::string, std::string>> columns;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
      columns.emplace_back(name ? name : "", type ? type : "");
    }
    return columns;
  }
};

// Opens the file and either creates the schema in an empty one or checks that an existing one is
// the emulator's and of a known format. Failures leave as runtime_error, after a rollback.
Database::Database(DatabaseSettings settings) : impl_(std::make_unique<Impl>())
{
  if (!IsValidSchemaName(settings.schema)) throw std::runtime_error("invalid schema name: " + settings.schema);
  impl_->settings = std::move(settings);
  impl_->budget = std::make_shared<AnswerBudget>(impl_->settings.answerBudgetBytes);
  Impl::Lease c(*impl_);
  try {
    // Has to come before BEGIN, since SQLite cannot switch to WAL inside a transaction. In WAL
    // mode readers carry on while one connection writes.
    ExecRaw(c.db(), "PRAGMA journal_mode = WAL");
    // Takes the write lock before looking at the file. Two processes that start on the same new
    // file therefore do not both find it empty and create the schema twice.
    Impl::Control(*c, "BEGIN IMMEDIATE");
    // In an empty catalogue the sum is NULL, which sqlite3_column_int reads as 0, so both results
    // are usable without a null check.
    Statement st = Impl::PrepareOwn(*c, "SELECT count(*), sum(name = 'emu_meta') FROM sqlite_schema");
    sqlite3_step(st.get());
    const int objects = sqlite3_column_int(st.get(), 0);
    const bool ours = sqlite3_column_int(st.get(), 1) > 0;
    // This reset is the smart pointer's: it finalizes the statement, so no read is left open while
    // the schema is created and the transaction ends.
    st.reset();
    if (objects == 0) {
      CreateSchema(c.db(), impl_->settings.schema);
      impl_->created = true;
    } else if (!ours) {
      throw std::runtime_error("the file " + impl_->settings.path + " is a database of another program");
    } else {
      Statement format = Impl::PrepareOwn(*c, "SELECT value FROM emu_meta WHERE key = 'format'");
      const bool known = sqlite3_step(format.get()) == SQLITE_ROW && sqlite3_column_text(format.get(), 0) != nullptr &&
                         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(format.get(), 0))) == "1";
      if (!known) throw std::runtime_error("the database " + impl_->settings.path + " has an unknown format");
    }
    Impl::Control(*c, "COMMIT");
  } catch (const OraError& e) {
    Impl::RollBack(*c);
    throw std::runtime_error("cannot open the database " + impl_->settings.path + ": " + e.what());
  } catch (...) {
    Impl::RollBack(*c);
    throw;
  }
}

Database::~Database() = default;

bool Database::IsNew() const { return impl_->created; }

// The data and the marker in emu_meta are written in one transaction, so the marker is present
// only if the data is.
void Database::FillDemoData()
{
  Impl::Lease c(*impl_);
  try {
    Impl::Control(*c, "BEGIN IMMEDIATE");
    // The qualification is needed: inside this member the plain name would find the member itself.
    orawsv::FillDemoData(c.db());
    ExecRaw(c.db(), "INSERT OR REPLACE INTO emu_meta (key, value) VALUES ('demo', datetime('now'))");
    Impl::Control(*c, "COMMIT");
  } catch (const OraError& e) {
    Impl::RollBack(*c);
    throw std::runtime_error(std::string("cannot store the demo data: ") + e.what());
  } catch (...) {
    Impl::RollBack(*c);
    throw;
  }
}

// Translation comes before the lease, so text that cannot be translated costs no connection. The
// result is built completely in memory, and an error in the middle discards the rows read so far.
QueryResult Database::Query(std::string_view oracleSql, std::string_view user)
{
  const std::string sql = TranslateQuery(oracleSql, impl_->settings.schema);
  Impl::Lease c(*impl_);
  Impl::RequestScope scope(*impl_, *c, Mode::Query, user);
  Statement st = Impl::Prepare(*c, sql);
  // A second check beside the authorizer: the compiled statement as a whole must not write to the
  // database.
  if (!sqlite3_stmt_readonly(st.get())) throw OraError("ORA-01031", "insufficient privileges");

  QueryResult result;
  const int count = sqlite3_column_count(st.get());
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(st.get(), i);
    result.columns.push_back(UpperAscii(name ? name : ""));
  }
  // The rows and the answer's text exist together for a while: the share covers both.
  auto memory = std::make_shared<AnswerMemory>(impl_->budget);
  std::size_t answerBytes = 0;
  std::size_t rowBytes = 0;
  for (;;) {
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw Impl::ErrorOf(*c);
    auto& row = result.rows.emplace_back();
    row.reserve(static_cast<std::size_t>(count));
    answerBytes += 11;  // <ROW></ROW>
    // Counts the row's own vector object along with its values, so that an answer of many rows
    // with few or null columns is charged for them as well.
    rowBytes += sizeof row + 16;
    for (int i = 0; i < count; ++i) {
      row.push_back(impl_->ValueOf(*c, st.get(), i));
      rowBytes += RowBytes(row.back());
      // A null is charged no element in the answer text, but its slot in the row was counted
      // above.
      if (row.back()) answerBytes += XmlBytes(*row.back(), result.columns[static_cast<std::size_t>(i)]);
    }
    // Checked after each row, so the limit can be passed by one row at most. The cap applies to
    // the answer text alone, the shared budget to text and rows together.
    if (answerBytes > impl_->settings.maxAnswerBytes || !memory->Cover(answerBytes + rowBytes)) throw AnswerTooLarge(answerBytes);
  }
  // The result now carries the share, so the bytes stay reserved until the result is gone and not
  // just until this call returns.
  result.memory = std::move(memory);
  return result;
}

// Runs a translated block step by step. Without a returning clause the result is the row count of
// the last SQL step as text, such as "3"; with one it is the returned value, where nullopt stands
// for null.
std::optional<std::string> Database::ExecuteImmediate(std::string_view request, bool withReturning, std::string_view user)
{
  const StatementPlan plan = TranslateStatement(request, impl_->settings.schema);
  std::size_t returningSteps = 0;
  for (const StatementStep& step : plan.steps) returningSteps += step.returnsValue ? 1 : 0;
  // The stored function binds :1 exactly when it is asked to return a value.
  if (returningSteps != (withReturning ? 1u : 0u)) throw OraError("ORA-01006", "bind variable does not exist");

  Impl::Lease c(*impl_);
  Impl::RequestScope scope(*impl_, *c, Mode::Statement, user);
  std::optional<std::string> returned;
  long long changes = 0;
  // Held for the whole block, across its inner commits, and declared after the lease so that it is
  // released before the connection goes back.
  Impl::WriteTurn turn(*impl_);
  try {
    // A transaction opens only for a statement that follows: once the last COMMIT has succeeded the block
    // has succeeded, and waiting for another writer after it could only turn a saved row into a failure.
    bool open = false;
    // For the steps UPDATE, COMMIT, UPDATE this issues BEGIN, UPDATE, COMMIT, BEGIN, UPDATE, and
    // the final COMMIT comes after the loop. If the second UPDATE fails, only its own transaction
    // is rolled back; the first one stays saved.
    for (const StatementStep& step : plan.steps) {
      if (step.commit) {
        // SQLite reports an error for a COMMIT without a transaction, so repeated or leading
        // commits are passed over.
        if (!open) continue;
        Impl::Control(*c, "COMMIT");
        open = false;
        // open is already false here and the write turn is still held. If the callback throws, the
        // rollback finds no transaction and the committed rows remain.
        if (impl_->settings.afterBlockCommit) impl_->settings.afterBlockCommit();
        continue;
      }
      if (!open) {
        Impl::Control(*c, "BEGIN IMMEDIATE");
        open = true;
      }
      Statement st = Impl::Prepare(*c, step.sql);
      std::size_t rows = 0;
      for (;;) {
        // Stepped to the end even after the value is in hand: only then is the statement complete,
        // its change count final, and a second returned row noticed.
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw Impl::ErrorOf(*c);
        if (step.returnsValue && rows++ == 0) returned = impl_->ValueOf(*c, st.get(), 0);
      }
      // The two checks demand exactly one row. Since they throw before the COMMIT of this step,
      // its changes are undone with the rollback.
      if (step.returnsValue && rows == 0) throw OraError("ORA-01403", "no data found");
      if (step.returnsValue && rows > 1)
        throw OraError("ORA-01422", "exact fetch returns more than requested number of rows");
      changes = sqlite3_changes64(c.db());
    }
    if (open) Impl::Control(*c, "COMMIT");
  } catch (...) {
    Impl::RollBack(*c);
    throw;
  }
  if (!withReturning) return std::to_string(changes);
  return returned;
}

// Stores one picture, given as hex, in the row with the given key. Returns 0 when exactly one row
// was changed and 1 when the key is empty or matches no row; other problems are thrown as Oracle
// errors.
int Database::UpdateBlob(const BlobUpdate& update)
{
  Impl::Lease c(*impl_);

  // The names come from the request: each must be one of the schema's before it goes into SQL.
  std::string tableName = Trim(update.table);
  const std::string prefix = UpperAscii(impl_->settings.schema) + ".";
  // With the schema APP, "app.photos" is looked up as "photos". A name with another schema's
  // prefix keeps it and ends in ORA-00942 unless an object really has that name.
  if (StartsWithNoCase(tableName, prefix)) tableName = tableName.substr(prefix.size());
  std::string table;
  // What goes into the SQL later is the spelling found in the catalogue, not the one from the
  // request. The same holds for the columns below.
  for (const std::string& name : impl_->SchemaObjects(*c))
    if (EqualsNoCase(name, tableName)) table = name;
  if (table.empty()) throw OraError("ORA-00942", "table or view does not exist");

  const auto columns = impl_->ColumnsOf(*c, table);
  auto find = [&](const std::string& wanted) -> const std::pair<std::string, std::string>* {
    for (const auto& column : columns)
      if (EqualsNoCase(column.first, Trim(wanted))) return &column;
    return nullptr;
  };
  const auto* idColumn = find(update.idColumn);
  if (idColumn == nullptr) throw OraError("ORA-00904", "\"" + UpperAscii(Trim(update.idColumn)) + "\": invalid identifier");
  const auto* blobColumn = find(update.blobColumn);
  if (blobColumn == nullptr)
    throw OraError("ORA-00904", "\"" + UpperAscii(Trim(update.blobColumn)) + "\": invalid identifier");
  if (!EqualsNoCase(blobColumn->second, "BLOB"))
    throw OraError("ORA-00932", "inconsistent datatypes: expected BLOB got " + UpperAscii(blobColumn->second));

  const std::string recordId = Trim(update.recordId);
  // Returned before the key and the hex text are checked, so an empty key gives 1 even when the
  // picture data is malformed.
  if (recordId.empty()) return 1;  // a null key names no row
  if (!IsDecimalNumber(recordId)) throw OraError("ORA-01722", "invalid number");
  std::string bytes;
  if (!DecodeHex(update.hex, bytes)) throw OraError("ORA-01465", "invalid hex number");

  // Opened only after the catalogue has been read. From here on the UPDATE is subject to the
  // authorizer and the deadline.
  Impl::RequestScope scope(*impl_, *c, Mode::Statement, "");
  Impl::WriteTurn turn(*impl_);
  try {
    Impl::Control(*c, "BEGIN IMMEDIATE");
    Statement st = Impl::PrepareOwn(*c, "UPDATE " + QuoteName(table) + " SET " + QuoteName(blobColumn->first) +
                                            " = ?1 WHERE " + QuoteName(idColumn->first) + " = ?2");
    // An empty picture is stored as NULL, which matches ValueOf reading an empty blob as null. The
    // bound bytes and key are not copied; both variables outlive the statement.
    if (bytes.empty())
      sqlite3_bind_null(st.get(), 1);
    else
      sqlite3_bind_blob(st.get(), 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    // The key is bound as text. If the column has numeric affinity, SQLite converts it before
    // comparing, so "7" finds the row with 7.
    sqlite3_bind_text(st.get(), 2, recordId.data(), static_cast<int>(recordId.size()), SQLITE_STATIC);
    if (sqlite3_step(st.get()) != SQLITE_DONE) throw Impl::ErrorOf(*c);
    const long long changed = sqlite3_changes64(c.db());
    // Finalizes the statement before the transaction is ended either way.
    st.reset();
    if (changed == 0) {
      Impl::RollBack(*c);
      return 1;
    }
    // Thrown before the COMMIT, so a key that matches two rows changes neither.
    if (changed > 1) throw OraError("ORA-01422", "exact fetch returns more than requested number of rows");
    Impl::Control(*c, "COMMIT");
    return 0;
  } catch (...) {
    Impl::RollBack(*c);
    throw;
  }
}

// Runs without a RequestScope, because Authorize would hide emu_accounts from it. A database error
// becomes a runtime_error, so it is not taken for an Oracle error caused by the request's SQL.
std::optional<std::string> Database::PasswordHash(std::string_view account)
{
  Impl::Lease c(*impl_);
  try {
    Statement st = Impl::PrepareOwn(*c, "SELECT password_hash FROM emu_accounts WHERE name = ?1");
    sqlite3_bind_text(st.get(), 1, account.data(), static_cast<int>(account.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st.get());
    // No such account is nullopt, which Authenticator answers with a check against a dummy hash. A
    // row without a hash gives an empty string instead, and VerifyPassword rejects that.
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) throw Impl::ErrorOf(*c);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    return std::string(text ? text : "");
  } catch (const OraError& e) {
    throw std::runtime_error(std::string("cannot read the accounts: ") + e.what());
  }
}

// Adds the account or replaces its hash, and returns true when the account is new.
bool Database::StorePasswordHash(std::string_view account, std::string_view hash)
{
  Impl::Lease c(*impl_);
  try {
    Impl::WriteTurn turn(*impl_);
    // The lookup and the write share one immediate transaction. No other writer can add the
    // account between them, so the returned flag agrees with what the upsert did.
    Impl::Control(*c, "BEGIN IMMEDIATE");
    Statement exists = Impl::PrepareOwn(*c, "SELECT 1 FROM emu_accounts WHERE name = ?1");
    sqlite3_bind_text(exists.get(), 1, account.data(), static_cast<int>(account.size()), SQLITE_STATIC);
    const bool added = sqlite3_step(exists.get()) != SQLITE_ROW;
    exists.reset();
    Statement store = Impl::PrepareOwn(
        *c, "INSERT INTO emu_accounts (name, password_hash, changed_on) VALUES (?1, ?2, datetime('now')) "
            "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, changed_on = excluded.changed_on");
    sqlite3_bind_text(store.get(), 1, account.data(), static_cast<int>(account.size()), SQLITE_STATIC);
    sqlite3_bind_text(store.get(), 2, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    if (sqlite3_step(store.get()) != SQLITE_DONE) throw Impl::ErrorOf(*c);
    store.reset();
    Impl::Control(*c, "COMMIT");
    return added;
  } catch (const OraError& e) {
    Impl::RollBack(*c);
    throw std::runtime_error(std::string("cannot store the account: ") + e.what());
  }
}

}  // namespace orawsv
