#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "SQLiteTestSupport.h"
#include "SysUtils.h"

TEST_F(LocalDatabase, ExecuteDirectAnswersTheRowsItsLastStatementChanged)
{
    struct Case {
        const char* sql;
        int changed;       // when no error
        const char* error; // the message, or null
    } cases[] = {
        {"CREATE TABLE t (a UNIQUE)", 0, nullptr},
        {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (3)", 2, nullptr},
        {"UPDATE t SET a = a + 10", 3, nullptr},
        {"DROP TABLE IF EXISTS nothing_here", 0, nullptr},
        {"SELEC 1", 0, "(rv 1) near \"SELEC\": syntax error"},
        {"INSERT INTO t VALUES (11)", 0, "(rv 19) UNIQUE constraint failed: t.a"},
        // the statements before the failing one stay done
        {"INSERT INTO t VALUES (99); INSERT INTO missing VALUES (1)", 0, "(rv 1) no such table: missing"},
        {"DELETE FROM t WHERE a = 99", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.error)
            EXPECT_EQ(DatabaseErrorOf([&] { db.ExecuteDirect(c.sql); }), c.error);
        else
            EXPECT_EQ(db.ExecuteDirect(c.sql), c.changed);
        EXPECT_TRUE(db.Connected());
    }
    db.SetName("cnLocal");
    EXPECT_EQ(DatabaseErrorOf([&] { db.ExecuteDirect("SELEC 1"); }), "cnLocal: (rv 1) near \"SELEC\": syntax error");
}

TEST_F(LocalDatabase, AnEmptyFileNameOpensAFreshPrivateDatabaseEachTime)
{
    EXPECT_FALSE(db.Connected());
    db.ExecuteDirect("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "1");
    db.SetConnected(false);
    EXPECT_EQ(DatabaseErrorOf([&] { db.ExecuteDirect("SELECT * FROM t"); }), "(rv 1) no such table: t");
}

TEST_F(LocalDatabase, TheFileNameWaitsForADisconnectAndAFailedOpenStaysDisconnected)
{
    db.ExecuteDirect("SELECT 1");
    EXPECT_EQ(DatabaseErrorOf([&] { db.SetFileName("other.db"); }), "TSQLiteConnection - Database is already connected");
    EXPECT_EQ(db.FileName(), "");
    EXPECT_EQ(DatabaseErrorOf([&] { db.ValidateConnected(false); }), "TSQLiteConnection - Database is already connected");
    db.SetConnected(false);
    EXPECT_EQ(DatabaseErrorOf([&] { db.ValidateConnected(true); }), "TSQLiteConnection - Database is not connected");

    db.SetFileName("/nonexistent-folder/local.db");
    EXPECT_EQ(DatabaseErrorOf([&] { db.SetConnected(true); }),
              "TSQLiteConnection - Connect error: 14 - unable to open database file");
    EXPECT_FALSE(db.Connected());
    db.SetFileName("");
    EXPECT_EQ(db.ExecuteDirect("CREATE TABLE t (a)"), 0);
}

TEST_F(LocalDatabase, TheTransactionFlagFollowsOnlyStatementsThatSucceeded)
{
    db.ExecuteDirect("CREATE TABLE t (a)");
    EXPECT_FALSE(db.TransactionStarted());
    db.StartTransaction();
    EXPECT_TRUE(db.TransactionStarted());
    db.ExecuteDirect("INSERT INTO t VALUES (1)");
    EXPECT_EQ(db.Rollback(), 0);
    EXPECT_FALSE(db.TransactionStarted());
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "0");

    db.StartTransaction();
    EXPECT_NE(DatabaseErrorOf([&] { db.StartTransaction(); }), "no error"); // no nesting
    EXPECT_TRUE(db.TransactionStarted());
    db.ExecuteDirect("INSERT INTO t VALUES (1)");
    db.Commit();
    EXPECT_FALSE(db.TransactionStarted());
    EXPECT_EQ(DatabaseErrorOf([&] { db.Commit(); }), "(rv 1) cannot commit - no transaction is active");
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "1");

    db.StartTransaction();
    db.SetConnected(false);
    EXPECT_FALSE(db.TransactionStarted());
}

TEST_F(LocalDatabase, UpperAndLowerChangeEveryLetterThatHasACase)
{
    struct Case {
        const char* sql;
        const char* result;
    } cases[] = {
        {"SELECT upper('привет')", "ПРИВЕТ"},
        {"SELECT lower('ЁЖ')", "ёж"},
        {"SELECT upper('ёлка Ёж')", "ЁЛКА ЁЖ"},
        {"SELECT lower('ABC')", "abc"},
        {"SELECT upper('Mixed Текст 12-_!')", "MIXED ТЕКСТ 12-_!"},
        {"SELECT lower('ÀÉÎÕÜ')", "àéîõü"},
        {"SELECT upper(NULL)", "NULL"},
        {"SELECT lower(NULL)", "NULL"},
        {"SELECT upper(12)", "12"},
        {"SELECT typeof(upper(12))", "text"},
        {"SELECT upper(1.5)", "1.5"},
        {"SELECT hex(upper(x'41ff61'))", "41FF61"}, // not UTF-8: left as it is
        {"SELECT upper('')", ""},
    };
    for (int round = 0; round < 2; ++round) { // again after a reconnect
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(Scalar(c.sql), c.result);
        }
        db.SetConnected(false);
    }
    db.ExecuteDirect("CREATE TABLE people (name); INSERT INTO people VALUES ('Ёлкин'), ('ёлкин'), ('Ежов')");
    EXPECT_EQ(Scalar("SELECT count(*) FROM people WHERE upper(name) = 'ЁЛКИН'"), "2");
}

TEST_F(LocalDatabase, EachThreadSeesTheResultOfItsOwnCalls)
{
    db.ExecuteDirect("CREATE TABLE a (x); CREATE TABLE b (x); INSERT INTO b VALUES (1), (2), (3), (4), (5)");
    constexpr int rounds = 300;
    std::atomic<int> wrongInserts{0}, wrongUpdates{0}, wrongErrors{0};
    auto failing = Query("SELECT abs(-9223372036854775807 - x) FROM b", false);
    std::thread inserts([&] {
        for (int i = 0; i < rounds; ++i)
            wrongInserts += db.ExecuteDirect("INSERT INTO a VALUES (1)") != 1;
    });
    std::thread updates([&] {
        for (int i = 0; i < rounds; ++i)
            wrongUpdates += db.ExecuteDirect("UPDATE b SET x = x") != 5;
    });
    std::thread errors([&] {
        for (int i = 0; i < rounds; ++i) {
            const std::string m = DatabaseErrorOf([&] {
                failing->Open();
                failing->Next();
            });
            wrongErrors += m != "(errcode 1) integer overflow";
        }
    });
    inserts.join();
    updates.join();
    errors.join();
    EXPECT_EQ(wrongInserts, 0);
    EXPECT_EQ(wrongUpdates, 0);
    EXPECT_EQ(wrongErrors, 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM a"), IntToStr(rounds));
}

namespace {
class TProbeConnection : public TSQLiteConnection {
public:
    TProbeConnection() : TSQLiteConnection(nullptr) {}
    using TSQLiteConnection::DoDisconnect;
};
}

TEST(SQLiteConnection, ClosingWithAStatementStillPreparedFreesTheDatabaseWhenTheStatementEnds)
{
    {
        TSQLiteConnection warmUp(nullptr);
        warmUp.ExecuteDirect("SELECT 1");
    }
    const auto before = sqlite3_memory_used();
    {
        TProbeConnection db;
        TSQLiteQuery q(nullptr);
        q.SetConnection(&db);
        q.SetCommandText("SELECT 1 UNION ALL SELECT 2"); // uni-directional: the statement stays prepared
        q.Open();
        db.DoDisconnect(); // not through the datasets, as a second thread's statement would be
        EXPECT_FALSE(db.Connected());
        EXPECT_GT(sqlite3_memory_used(), before);
        q.Close();
        EXPECT_EQ(sqlite3_memory_used(), before);
    }
    EXPECT_EQ(sqlite3_memory_used(), before);
}

TEST_F(LocalDatabase, DisconnectingClosesTheQueriesAndAGoneConnectionIsForgotten)
{
    db.ExecuteDirect("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    auto cached = Query("SELECT * FROM t");
    auto cursor = Query("SELECT * FROM t", false);
    cached->Open();
    cursor->Open();
    EXPECT_EQ(db.DataSetCount(), 2);
    db.SetConnected(false);
    EXPECT_FALSE(cached->Active());
    EXPECT_FALSE(cursor->Active());

    auto other = std::make_unique<TSQLiteConnection>(nullptr);
    auto q = std::make_unique<TSQLiteQuery>(nullptr);
    q->SetConnection(other.get());
    q->SetCommandText("SELECT 1");
    q->Open();
    other.reset();
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->Connection(), nullptr);
    EXPECT_EQ(DatabaseErrorOf([&] { q->Open(); }), "No SQLiteConnection assigned");
}

TEST(SQLiteConnection, FailuresAndEarlyEndsLeaveNoHandleBehind)
{
    {
        TSQLiteConnection warmUp(nullptr);
        warmUp.ExecuteDirect("SELECT 1");
    }
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"an open that fails",
         [] {
             TSQLiteConnection db(nullptr);
             db.SetFileName("/nonexistent-folder/local.db");
             EXPECT_THROW(db.SetConnected(true), EDatabaseError);
             EXPECT_FALSE(db.Connected());
         }},
        {"a statement that does not prepare",
         [] {
             TSQLiteConnection db(nullptr);
             TSQLiteQuery q(nullptr);
             q.SetConnection(&db);
             q.SetCommandText("SELEC 1");
             EXPECT_THROW(q.Open(), EDatabaseError);
         }},
        {"an exception while a statement is open",
         [] {
             TSQLiteConnection db(nullptr);
             TSQLiteQuery q(nullptr);
             q.SetConnection(&db);
             q.SetCommandText("SELECT 1 UNION ALL SELECT 2");
             try {
                 q.Open();
                 throw std::runtime_error("the caller gave up");
             } catch (const std::runtime_error&) {
             }
         }},
        {"a statement owned alone",
         [] {
             TSQLiteConnection db(nullptr);
             db.SetConnected(true);
             sqlite3_stmt* prepared = nullptr;
             ASSERT_EQ(sqlite3_prepare_v2(db.Handle(), "SELECT 1", -1, &prepared, nullptr), SQLITE_OK);
             TSQLiteStatement statement(prepared);
             EXPECT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
         }},
        {"a database owned alone, closed with its statement still prepared",
         [] {
             sqlite3* opened = nullptr;
             ASSERT_EQ(sqlite3_open("", &opened), SQLITE_OK);
             TSQLiteDatabase db(opened);
             sqlite3_stmt* prepared = nullptr;
             ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT 1", -1, &prepared, nullptr), SQLITE_OK);
             TSQLiteStatement statement(prepared);
             db.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = sqlite3_memory_used();
        c.run();
        EXPECT_EQ(sqlite3_memory_used(), before);
    }
}
