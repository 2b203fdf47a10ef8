#pragma once
// What the local-database tests share: a private database and a few helpers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "SQLiteConnection.h"
#include "SQLiteQuery.h"

// The message of the EDatabaseError that fn raises; "no error" when it raises none.
inline std::string DatabaseErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
    return "no error";
}

class LocalDatabase : public testing::Test {
protected:
    std::unique_ptr<TSQLiteQuery> Query(const std::string& sql, bool cached = true)
    {
        auto q = std::make_unique<TSQLiteQuery>(nullptr);
        q->SetConnection(&db);
        q->SetCachedResultSet(cached);
        q->SetCommandText(sql);
        return q;
    }
    // The first column of the first row, as text; "NULL" for null.
    std::string Scalar(const std::string& sql)
    {
        auto q = Query(sql);
        q->Open();
        return q->Fields()[0]->IsNull() ? "NULL" : q->Fields()[0]->AsString();
    }

    TSQLiteConnection db{nullptr};
};
