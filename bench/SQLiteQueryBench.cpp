// Opening a cached query over a temporary table of 100 000 rows of ten text columns and
// walking it to its end, beside the same walk with bare sqlite3_step calls.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include "SQLiteConnection.h"
#include "SQLiteQuery.h"

namespace {
constexpr int Rows = 100000;
constexpr int Columns = 10;

TSQLiteConnection& Database()
{
    static TSQLiteConnection* db = [] {
        auto* c = new TSQLiteConnection(nullptr);
        std::string columns, values;
        for (int i = 0; i < Columns; ++i) {
            columns += (i ? ", c" : "c") + std::to_string(i);
            values += (i ? ", " : "") + std::string("'value ") + std::to_string(i) + " of row ' || n";
        }
        c->ExecuteDirect("CREATE TEMP TABLE big (" + columns + ");"
                         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < " +
                         std::to_string(Rows) + ") INSERT INTO big SELECT " + values + " FROM r");
        return c;
    }();
    return *db;
}

void CachedQueryWalk(benchmark::State& state)
{
    TSQLiteQuery q(nullptr);
    q.SetConnection(&Database());
    q.SetCachedResultSet(true);
    q.SetCommandText("SELECT * FROM big");
    for (auto _ : state) {
        q.Open();
        int rows = 0;
        for (; !q.Eof(); q.Next())
            ++rows;
        benchmark::DoNotOptimize(rows);
        q.Close();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BareStepWalk(benchmark::State& state)
{
    sqlite3* db = Database().Handle();
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM big", -1, &s, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < Columns; ++i) {
                benchmark::DoNotOptimize(sqlite3_column_text(s, i));
                bytes += size_t(sqlite3_column_bytes(s, i));
            }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(s);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
}

BENCHMARK(BareStepWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedQueryWalk)->Unit(benchmark::kMillisecond);
