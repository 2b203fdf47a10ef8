#pragma once
// What the local-database units share inside: the lock that keeps a call sequence on
// one connection together, and the error text of a connection.

#include <sqlite3.h>

#include <cstdint>
#include <string>

// Holds the connection's mutex, so that another thread's call cannot come between a
// call and the reading of its result (changes, error code and message).
class TSQLiteLock {
public:
    explicit TSQLiteLock(sqlite3* db) : mutex_(db ? sqlite3_db_mutex(db) : nullptr) { sqlite3_mutex_enter(mutex_); }
    ~TSQLiteLock() { sqlite3_mutex_leave(mutex_); }
    TSQLiteLock(const TSQLiteLock&) = delete;
    TSQLiteLock& operator=(const TSQLiteLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

// The rows changed by what ran since sqlite3_total_changes64 answered totalBefore: those
// of its last INSERT, UPDATE or DELETE, 0 when it changed none. Call it under the lock.
int ChangesSince(sqlite3* db, int64_t totalBefore);

// "(errcode <code>) <message>" of the connection's last error; call it under the lock.
std::string SQLiteErrorText(sqlite3* db);

// Replaces SQLite's upper() and lower() on the connection by the program's own.
void RegisterCaseFunctions(sqlite3* db);
