// A search whose answer holds 10 000 rows of the search grid's columns: from the answer's
// bytes to a grid ready to show its first rows (the answer into its table, the result bound
// and opened, the grid caught up and its first rows read), beside the answer into its table
// alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "DBGrids.h"
#include "DataLorSQLite.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Forms.h"
#include "SQLiteConnection.h"
#include "Streams.h"

namespace {

const char* const Fields[] = {"ANKETA_ID", "LASTNAME", "FIRSTNAME", "MIDNAME", "BIRTHDAY", "DOC_NUM", "A_STATUS_CODE",
                              "ST_GROUP"};
constexpr int FirstRows = 30; // what a grid of the dialog's size shows

// The search as the dialog sends it: its table is made from this select list.
const std::string Select =
    "SELECT anketa_id, lastname, firstname, midname, BIRTHDAY, DOC_NUM, A_STATUS_CODE, ((SELECT g.field_name FROM "
    "kvadu.tdictionary_view g WHERE g.tdictionary_id = anketa_view.st_group_id)) ST_GROUP FROM kvadu.anketa_view "
    "WHERE (upper(lastname) LIKE upper('П%')) ORDER BY lastname";

const std::string& Answer(int rows)
{
    static std::string answer;
    if (!answer.empty())
        return answer;
    answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
             "xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\"><env:Body><queryOut "
             "xmlns=\"http://xmlns.oracle.com/orawsv\"><ROWSET>";
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r);
        answer += "<ROW><ANKETA_ID>" + std::to_string(1001 + r) + "</ANKETA_ID><LASTNAME>Петров" + n +
                  "</LASTNAME><FIRSTNAME>Алексей</FIRSTNAME><MIDNAME>Сергеевич</MIDNAME><BIRTHDAY>14.03.2004"
                  "</BIRTHDAY><DOC_NUM>" + std::to_string(100000 + r) + "</DOC_NUM><A_STATUS_CODE>Передана в банк"
                  "</A_STATUS_CODE><ST_GROUP>МТ-101</ST_GROUP></ROW>";
    }
    answer += "</ROWSET></queryOut></env:Body></env:Envelope>";
    return answer;
}

void Recreate(TdmLorSQLite& module)
{
    module.Connection()->ExecuteDirect("DROP TABLE IF EXISTS tmp_open_dialog");
    module.Connection()->ExecuteDirect("CREATE TEMP TABLE tmp_open_dialog (" + SelectColumnList(Select) + ")");
}

void FillTableAlone(benchmark::State& state)
{
    TdmLorSQLite module(nullptr);
    TMemoryStream answer;
    answer.WriteString(Answer(int(state.range(0))));
    for (auto _ : state) {
        Recreate(module);
        module.FillTable("tmp_open_dialog", answer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AnswerToGrid(benchmark::State& state)
{
    TdmLorSQLite module(nullptr);
    TMemoryStream answer;
    answer.WriteString(Answer(int(state.range(0))));
    auto window = std::make_unique<TForm>(Application);
    window->SetBounds(0, 0, 640, 600);
    TDataSource source(nullptr);
    auto* grid = new TDBGrid(window.get());
    grid->SetParent(window.get());
    grid->SetAlign(alClient);
    for (const char* field : Fields)
        grid->AddColumn({field, field, 90});
    grid->SetDataSource(&source);
    window->Show();
    QCoreApplication::processEvents();
    size_t shown = 0;
    for (auto _ : state) {
        Recreate(module);
        module.FillTable("tmp_open_dialog", answer);
        module.BindDataSource(&source, "tmp_open_dialog");
        source.DataSet()->Open();
        source.DataSet()->First();
        // The grid catches up once the program is idle.
        QCoreApplication::processEvents();
        for (int row = 0; row < FirstRows; ++row)
            for (int column = 0; column < grid->ColumnCount(); ++column)
                shown += grid->CellText(row, column).size();
    }
    benchmark::DoNotOptimize(shown);
    if (grid->CellText(0, 1) != "Петров0")
        state.SkipWithError("the grid does not show the first row");
    source.DataSet()->Close();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(FillTableAlone)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerToGrid)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
