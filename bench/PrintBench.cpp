// Filling and printing the demo application into a PDF file with LibreOffice already
// running, beside LibreOffice's own conversion of the same document to PDF; and the whole
// print with a cold start of the office.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "Forms.h"
#include "LibreOffice.h"
#include "SysUtils.h"
#include "classOpenOfficeTemplate.h"
#include "classMsOfficeTemplate.h"

namespace {
const std::map<std::string, std::string> Controls = {
    {"LASTNAME", "Иванова"}, {"FIRSTNAME", "Мария"}, {"MIDNAME", "Петровна"}, {"LATINNAME", "IVANOVA MARIIA"},
    {"BIRTHDAY", "01.02.2003"}, {"SEX", "Женский"}, {"BIRTHPLACE", "г. Томск"}, {"DOC_SERIYA", "6904"},
    {"DOC_NUM", "123456"}, {"DOC_WHO", "ОВД Кировского района"}, {"DOC_WHEN", "15.03.2017"},
    {"ADDR_IND_REG", "634050"}, {"ADDR_TOWN_REG", "Томск"}, {"ADDR_STREET_REG", "пр. Ленина"},
    {"ADDR_HOUSE_REG", "30"}, {"ADDR_FLAT_REG", "12"}, {"ANKETA_ID", "4711"}};
QTemporaryDir* folder;
} // namespace

std::string QuestionnaireFieldValue(const std::string& name)
{
    auto it = Controls.find(name);
    return it == Controls.end() ? name : it->second;
}
std::string IndirectFieldValue(const std::string& name) { return name; }

namespace {

std::string Pdf() { return (folder->path() + "/out.pdf").toStdString(); }

void PrintOnce()
{
    TOpenOfficeTemplate printer;
    printer.PdfFile = Pdf();
    printer.PrintTemplate("Заявление.odt");
}

void ConvertOnce()
{
    const std::string url = office::FileUrl(folder->filePath("Заявление.odt").toStdString());
    auto doc = office::SharedOffice()->LoadComponentFromURL(url, {{"Hidden", true}});
    doc->StorePdf(office::FileUrl(Pdf()));
    doc->Close();
}

// The office's first document pays for loading Writer, its filters and fonts; neither
// measure below should carry that.
void WarmUp()
{
    office::SharedOffice();
    ConvertOnce();
    PrintOnce();
}

void BM_OfficeConvertsToPdf(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state)
        ConvertOnce();
}
BENCHMARK(BM_OfficeConvertsToPdf)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FillAndPrintToPdf(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state)
        PrintOnce();
}
BENCHMARK(BM_FillAndPrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(20);

// The passes alone, over a document that is open already.
void BM_FillOnly(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        state.PauseTiming();
        TOpenOfficeTemplate printer;
        printer.Open("Заявление.odt", false);
        state.ResumeTiming();
        printer.FillTemplate();
        state.PauseTiming();
        printer.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same passes of the Word printer over the .doc template.
void BM_FillOnlyWord(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        state.PauseTiming();
        TMsOfficeTemplate printer;
        printer.Open("Заявление.doc", false);
        state.ResumeTiming();
        printer.FillTemplate();
        state.PauseTiming();
        printer.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillOnlyWord)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PrintWithAColdOffice(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        office::ShutdownSharedOffice();
        state.ResumeTiming();
        PrintOnce();
    }
}
BENCHMARK(BM_PrintWithAColdOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    app.Initialize();
    QTemporaryDir dir;
    folder = &dir;
    QFile::copy(QString(PELORIN_TEMPLATE), dir.filePath("Заявление.odt"));
    QFile::copy(QString(PELORIN_TEMPLATE).replace(".odt", ".doc"), dir.filePath("Заявление.doc"));
    SetExecutablePath(dir.filePath("pelorin").toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    office::ShutdownSharedOffice();
    return 0;
}
