// A query answer of 10 000 and of 100 000 rows of ten columns, from its bytes to a filled
// temporary table, as the local-database module does it (XPath walk and inserts), beside
// the yardstick, a plain libxml2 walk that keeps the same values as strings, and a baseline
// that parses the same bytes with libxml2 and inserts with one prepared statement in one
// transaction.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DataLorSQLite.h"
#include "OraSoapProtocol.h"
#include "SQLiteConnection.h"
#include "SQLiteHandles.h"
#include "Streams.h"
#include "XmlHandles.h"
#include "streamUtils.h"

namespace {
constexpr int Columns = 10;

std::string ColumnList()
{
    std::string columns;
    for (int c = 0; c < Columns; ++c)
        columns += (c ? " ,C" : " C") + std::to_string(c);
    return columns;
}

const std::string& Answer(int rows)
{
    static std::string answers[2];
    std::string& answer = answers[rows > 10000];
    if (!answer.empty())
        return answer;
    answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
             "xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\"><env:Body><queryOut "
             "xmlns=\"http://xmlns.oracle.com/orawsv\"><ROWSET>";
    for (int r = 0; r < rows; ++r) {
        answer += "<ROW>";
        for (int c = 0; c < Columns; ++c)
            answer += "<C" + std::to_string(c) + ">значение " + std::to_string(c) + " строки " + std::to_string(r) +
                      "</C" + std::to_string(c) + ">";
        answer += "</ROW>";
    }
    answer += "</ROWSET></queryOut></env:Body></env:Envelope>";
    return answer;
}

void Recreate(TSQLiteConnection& db)
{
    db.ExecuteDirect("DROP TABLE IF EXISTS tmp_bench");
    db.ExecuteDirect("CREATE TEMP TABLE tmp_bench (" + ColumnList() + ")");
}

void ModuleFill(benchmark::State& state)
{
    TdmLorSQLite module(nullptr);
    TMemoryStream answer;
    answer.WriteString(Answer(int(state.range(0))));
    for (auto _ : state) {
        Recreate(*module.Connection());
        module.FillTable("tmp_bench", answer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BaselineFill(benchmark::State& state)
{
    TSQLiteConnection db(nullptr);
    const std::string& answer = Answer(int(state.range(0)));
    std::string insert = "INSERT INTO tmp_bench (" + ColumnList() + ") VALUES (";
    for (int c = 0; c < Columns; ++c)
        insert += c ? ",?" : "?";
    insert += ")";
    for (auto _ : state) {
        Recreate(db);
        TXmlDocHandle doc(
            xmlReadMemory(answer.data(), int(answer.size()), nullptr, nullptr, XML_PARSE_NONET));
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(db.Handle(), insert.c_str(), -1, &prepared, nullptr);
        TSQLiteStatement st(prepared);
        db.ExecuteDirect("BEGIN");
        // Envelope / Body / queryOut / ROWSET / ROW / columns
        xmlNode* rowset = xmlDocGetRootElement(doc.get())->children->children->children;
        for (xmlNode* row = rowset->children; row; row = row->next) {
            int i = 0;
            for (xmlNode* column = row->children; column; column = column->next, ++i)
                sqlite3_bind_text(st.get(), i + 1, reinterpret_cast<const char*>(column->children->content), -1,
                                  SQLITE_STATIC);
            sqlite3_step(st.get());
            sqlite3_reset(st.get());
        }
        db.ExecuteDirect("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick: a plain libxml2 parse and walk that keeps every value of every row as a string.
void PlainWalkIntoStrings(benchmark::State& state)
{
    const std::string& answer = Answer(int(state.range(0)));
    std::vector<std::string> values;
    for (auto _ : state) {
        values.clear();
        TXmlDocHandle doc(
            xmlReadMemory(answer.data(), int(answer.size()), nullptr, nullptr, XML_PARSE_NONET));
        // Envelope / Body / queryOut / ROWSET / ROW / columns
        xmlNode* rowset = xmlDocGetRootElement(doc.get())->children->children->children;
        for (xmlNode* row = rowset->children; row; row = row->next)
            for (xmlNode* column = row->children; column; column = column->next)
                values.emplace_back(reinterpret_cast<const char*>(column->children->content));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The module's reading without the database: the fault walk and the row walk of streamUtils,
// keeping the same values as strings.
void AnswerWalkIntoStrings(benchmark::State& state)
{
    const std::string& answer = Answer(int(state.range(0)));
    std::vector<std::string> values;
    for (auto _ : state) {
        values.clear();
        const TAnswerDocument document(answer.data(), int64_t(answer.size()));
        document.Walk(FaultPath.xpath, FaultPath.namespaces, [&](const char*, const char*) {});
        document.Walk(QueryResultPath.xpath, QueryResultPath.namespaces, [&](const char*, const char* text) {
            if (text)
                values.emplace_back(text);
        });
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// On a machine shared with other work the quickest run says most.
double Quickest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

} // namespace

BENCHMARK(PlainWalkIntoStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Quickest);
BENCHMARK(AnswerWalkIntoStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Quickest);
BENCHMARK(ModuleFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Quickest);
BENCHMARK(BaselineFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Quickest);
