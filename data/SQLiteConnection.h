#pragma once
// The connection to the program's local SQLite database; it also hands out reusable queries.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Connection.h"
#include "SQLiteHandles.h"

class TSQLiteQuery;
class TSQLiteQueryCache;

// A pool of queries ready for a new statement.
class ISQLiteQueryCache {
public:
    virtual TSQLiteQuery* GetFreeQuery() = 0;
    virtual void ReleaseQuery(TSQLiteQuery* query) = 0;

protected:
    ~ISQLiteQueryCache() = default;
};

class TSQLiteConnection : public TCustomConnection, public ISQLiteQueryCache {
    PLATFORM_CLASS(TSQLiteConnection)
public:
    explicit TSQLiteConnection(TComponent* owner);
    ~TSQLiteConnection() override;

    // The empty name opens a private temporary database, gone when it closes.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName); // refused while connected
    bool TransactionStarted() const { return transactionStarted_; }

    // Connects when needed and runs the text, which may hold several statements;
    // answers the rows changed by the last one.
    int ExecuteDirect(const std::string& sql);
    int StartTransaction();
    int Commit();
    int Rollback();
    // Raises unless the connected state is the expected one.
    void ValidateConnected(bool expected) const;

    // Makes the pool on first use.
    TSQLiteQuery* GetFreeQuery() override;
    // Back to the pool; without a pool the query is destroyed.
    void ReleaseQuery(TSQLiteQuery* query) override;

    // The open database, or none; for the queries that run on it.
    sqlite3* Handle() const { return db_.get(); }

    // Statements kept by their text once a query is done with them, so that the next query of
    // the same text (the next window's lists) prepares none. Only the reading statements of a
    // private database are kept, and none across a change of its tables: Take answers none
    // then. Keep resets the statement and forgets its values.
    // schema: SchemaChanges() before the statement was prepared, or what Take gave with it.
    TSQLiteStatement TakeStatement(const std::string& sql, uint64_t& schema);
    void KeepStatement(const std::string& sql, TSQLiteStatement statement, uint64_t schema);
    uint64_t SchemaChanges() const { return schemaChanges_; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() const override { return db_ != nullptr; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::string fileName_;
    TSQLiteDatabase db_;
    TSQLiteQueryCache* pool_ = nullptr; // owned as a component
    TComponent* poolComponent_ = nullptr;
    bool transactionStarted_ = false;
    struct TKept {
        TSQLiteStatement statement;
        uint64_t schema; // schemaChanges_ before it was prepared
    };
    std::mutex keptLock_; // queries of other threads give back theirs too
    std::unordered_map<std::string, TKept> kept_;
    std::atomic<uint64_t> schemaChanges_{0}; // statements that change tables or views, as prepared
    static int CountSchemaChanges(void* connection, int action, const char*, const char*, const char*, const char*);
};
