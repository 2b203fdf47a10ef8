#include "SQLiteConnection.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "DBTypes.h"
#include "SQLiteQuery.h"
#include "SQLiteQueryCache.h"
#include "SQLiteSupport.h"
#include "SysUtils.h"

void TSQLiteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void TSQLiteFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {
struct TSQLiteFree {
    void operator()(char* p) const { sqlite3_free(p); }
};

bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t more;
        uint32_t cp;
        if (c < 0x80)
            more = 0, cp = c;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, cp = c & 0x07;
        else
            return false;
        if (s.size() - i <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// upper(X) and lower(X): every letter that has a case, not ASCII alone; NULL stays NULL.
// A text that is not UTF-8 is answered as it is.
void ChangeCase(sqlite3_context* context, sqlite3_value* argument, std::string (*change)(std::string_view))
{
    if (sqlite3_value_type(argument) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    if (!text)
        return sqlite3_result_error_nomem(context);
    const std::string_view in(text, size_t(sqlite3_value_bytes(argument)));
    try {
        const std::string out = IsValidUtf8(in) ? change(in) : std::string(in);
        sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void Upper(sqlite3_context* context, int, sqlite3_value** argv) { ChangeCase(context, argv[0], AnsiUpperCase); }
void Lower(sqlite3_context* context, int, sqlite3_value** argv) { ChangeCase(context, argv[0], AnsiLowerCase); }

const char* const SAlreadyConnected = "TSQLiteConnection - Database is already connected";
const char* const SNotConnected = "TSQLiteConnection - Database is not connected";
}

int ChangesSince(sqlite3* db, int64_t totalBefore)
{
    // SQLite keeps the count of the last INSERT, UPDATE or DELETE across other statements.
    return sqlite3_total_changes64(db) == totalBefore ? 0 : sqlite3_changes(db);
}

std::string SQLiteErrorText(sqlite3* db)
{
    return "(errcode " + IntToStr(sqlite3_errcode(db)) + ") " + sqlite3_errmsg(db);
}

void RegisterCaseFunctions(sqlite3* db)
{
    for (auto [name, fn] : {std::pair{"upper", &Upper}, {"lower", &Lower}}) {
        const int rc = sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw EDatabaseError("TSQLiteConnection - Connect error: " + IntToStr(rc) + " - " + sqlite3_errmsg(db));
    }
}

TSQLiteConnection::TSQLiteConnection(TComponent* owner) : TCustomConnection(owner) {}

TSQLiteConnection::~TSQLiteConnection()
{
    try {
        SetConnected(false);
    } catch (...) {
        // a destructor cannot report; the handle is closed all the same
    }
    if (db_)
        DoDisconnect();
    delete pool_; // its queries still find this connection
}

void TSQLiteConnection::SetFileName(const std::string& fileName)
{
    ValidateConnected(false);
    fileName_ = fileName;
}

void TSQLiteConnection::ValidateConnected(bool expected) const
{
    if (Connected() != expected)
        throw EDatabaseError(Connected() ? SAlreadyConnected : SNotConnected);
}

namespace {

// A private database lives only for the run: its pages, and those of its temporary tables, stay
// in memory up to this many KiB before they go to its file. SQLite's default of 2 MiB would send
// a large answer's table to the disk page by page as it is filled.
constexpr int PrivateCacheKiB = 256 * 1024;

void KeepInMemory(sqlite3* db)
{
    const std::string size = IntToStr(-PrivateCacheKiB);
    // Without a larger cache the database still works, only slower: a refusal is not an error.
    sqlite3_exec(db, ("PRAGMA main.cache_size = " + size + "; PRAGMA temp.cache_size = " + size).c_str(), nullptr,
                 nullptr, nullptr);
}

} // namespace

void TSQLiteConnection::DoConnect()
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open(fileName_.c_str(), &opened);
    TSQLiteDatabase db(opened);
    if (rc != SQLITE_OK)
        throw EDatabaseError("TSQLiteConnection - Connect error: " + IntToStr(rc) + " - " +
                             (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    RegisterCaseFunctions(db.get());
    if (fileName_.empty())
        KeepInMemory(db.get());
    sqlite3_set_authorizer(db.get(), CountSchemaChanges, this);
    db_ = std::move(db);
    transactionStarted_ = false;
}

void TSQLiteConnection::DoDisconnect()
{
    {
        std::lock_guard<std::mutex> lock(keptLock_);
        kept_.clear();
    }
    // A statement still prepared keeps the database until it is finalized, and then frees it.
    db_.reset();
    transactionStarted_ = false;
}

namespace {
// Enough for the lists of a questionnaire and the statements of its rules.
constexpr size_t KeptStatements = 64;
} // namespace

int TSQLiteConnection::CountSchemaChanges(void* connection, int action, const char*, const char*, const char*,
                                          const char*)
{
    switch (action) {
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE: case SQLITE_READ: case SQLITE_SELECT:
    case SQLITE_TRANSACTION: case SQLITE_FUNCTION: case SQLITE_SAVEPOINT: case SQLITE_RECURSIVE:
        break;
    default: // a table, index, view or trigger made or dropped, a database attached, a pragma
        ++static_cast<TSQLiteConnection*>(connection)->schemaChanges_;
        break;
    }
    return SQLITE_OK;
}

TSQLiteStatement TSQLiteConnection::TakeStatement(const std::string& sql, uint64_t& schema)
{
    std::lock_guard<std::mutex> lock(keptLock_);
    const auto at = kept_.find(sql);
    if (at == kept_.end())
        return nullptr;
    TKept kept = std::move(at->second);
    kept_.erase(at);
    // The statement's columns are those of the tables as they were when it was prepared.
    if (kept.schema != schemaChanges_)
        return nullptr;
    schema = kept.schema;
    return std::move(kept.statement);
}

void TSQLiteConnection::KeepStatement(const std::string& sql, TSQLiteStatement statement, uint64_t schema)
{
    // Another connection may change the tables of a database file unseen; a writing statement
    // changes what the next one would find.
    if (!statement || !fileName_.empty() || sqlite3_db_handle(statement.get()) != db_.get() ||
        !sqlite3_stmt_readonly(statement.get()) || schema != schemaChanges_)
        return;
    {
        TSQLiteLock lock(db_.get());
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
    }
    std::lock_guard<std::mutex> lock(keptLock_);
    if (kept_.size() >= KeptStatements)
        kept_.clear();
    kept_.try_emplace(sql, TKept{std::move(statement), schema});
}

int TSQLiteConnection::ExecuteDirect(const std::string& sql)
{
    SetConnected(true);
    sqlite3* db = db_.get();
    TSQLiteLock lock(db);
    const int64_t before = sqlite3_total_changes64(db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::unique_ptr<char, TSQLiteFree> errorText(error);
    if (rc != SQLITE_OK)
        DatabaseError("(rv " + IntToStr(rc) + ") " + (error ? error : sqlite3_errmsg(db)), this);
    return ChangesSince(db, before);
}

int TSQLiteConnection::StartTransaction()
{
    const int changed = ExecuteDirect("BEGIN TRANSACTION");
    transactionStarted_ = true;
    return changed;
}

int TSQLiteConnection::Commit()
{
    const int changed = ExecuteDirect("COMMIT TRANSACTION");
    transactionStarted_ = false;
    return changed;
}

int TSQLiteConnection::Rollback()
{
    const int changed = ExecuteDirect("ROLLBACK TRANSACTION");
    transactionStarted_ = false;
    return changed;
}

void TSQLiteConnection::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove && component == poolComponent_)
        pool_ = nullptr, poolComponent_ = nullptr;
    TCustomConnection::Notification(component, operation);
}

TSQLiteQuery* TSQLiteConnection::GetFreeQuery()
{
    if (!pool_) {
        pool_ = new TSQLiteQueryCache(this);
        poolComponent_ = pool_;
        pool_->SetConnection(this);
    }
    return pool_->GetFreeQuery();
}

void TSQLiteConnection::ReleaseQuery(TSQLiteQuery* query)
{
    if (pool_)
        pool_->ReleaseQuery(query);
    else
        delete query;
}
