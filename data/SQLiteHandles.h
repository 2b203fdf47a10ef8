#pragma once
// The owners of SQLite's handles: a database closes and a statement is finalized when its
// owner goes, also when an exception leaves the scope. SQLite's header stays out.

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct TSQLiteCloser {
    void operator()(sqlite3* db) const;
};
struct TSQLiteFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};

// A statement still prepared keeps its database until it is finalized, and then frees it.
using TSQLiteDatabase = std::unique_ptr<sqlite3, TSQLiteCloser>;
using TSQLiteStatement = std::unique_ptr<sqlite3_stmt, TSQLiteFinalizer>;
