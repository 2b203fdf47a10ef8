// Building and laying out the demo questionnaire from its form description, beside making
// the same widgets (kind by kind, with their geometry, texts and list items) directly in Qt.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DataSource.h"
#include "Forms.h"
#include "SQLiteConnection.h"
#include "SQLiteQuery.h"
#include "SysUtils.h"
#include "frameEditFormDesigner.h"

namespace {

const std::string FormFile = std::string(PELORIN_FORMS_DIR) + "/anketa.xml";

// The dictionaries the form's lists read, as the login dialog leaves them.
struct Dictionaries {
    TSQLiteConnection db{nullptr};
    TSQLiteQuery dictionary{nullptr};
    Dictionaries()
    {
        db.ExecuteDirect("CREATE TABLE tmp_dictionary (DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT);"
                         "CREATE TABLE tmp_tdictionary (LEVEL, TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME);"
                         "CREATE TABLE tmp_pdictionary (PDICT_ID, PDICT_TYPE, FIELD_NAME, COMMENTT)");
        const char* groups[] = {"SEX", "A_DOC_CODE", "FAMILY_STATUS", "A_STATUS_CODE", "A_TYPE_CODE", "MOBILE_OPERATOR",
                                "NATIONALITY", "A_STUDY_FORM", "A_SPECIALITY_TYPE", "A_TYPE_CARD"};
        int id = 1;
        for (const char* group : groups)
            for (int i = 0; i < 5; ++i, ++id)
                db.ExecuteDirect("INSERT INTO tmp_dictionary VALUES (" + IntToStr(id) + ", '" + group +
                                 "', 'Значение " + IntToStr(id) + "', NULL)");
        for (int i = 1; i <= 20; ++i)
            db.ExecuteDirect("INSERT INTO tmp_tdictionary VALUES (1, " + IntToStr(i) + ", NULL, 'П', '" +
                             (i % 2 ? "ST_GROUP" : "HR_DIVISION") + "', 'Узел " + IntToStr(i) + "')");
        db.ExecuteDirect("INSERT INTO tmp_pdictionary VALUES (1, 'ISIC_PRODUCT_CODE', 'ISIC', 'Удостоверение')");
        dictionary.SetConnection(&db);
        dictionary.SetCachedResultSet(true);
        dictionary.SetCommandText("SELECT * FROM tmp_dictionary");
        dictionary.Open();
    }
};

Dictionaries& Shared()
{
    static Dictionaries d;
    return d;
}

std::unique_ptr<TForm> BuildQuestionnaire()
{
    auto window = std::make_unique<TForm>(Application);
    window->SetBounds(0, 0, 900, 700);
    auto* frame = new TfrEditFormDesigner(window.get());
    frame->SetName("Anketa");
    frame->SetParent(window.get());
    frame->SetAlign(alClient);
    frame->dsLookup->SetDataSet(&Shared().dictionary);
    frame->LoadForm(FormFile);
    return window;
}

// What the questionnaire is made of, kind by kind, to make the same in Qt.
struct Part {
    std::string kind;
    int left, top, width, height;
    std::string text;
    int items;
};

std::vector<Part> PartsOfTheQuestionnaire(int& pages)
{
    auto window = BuildQuestionnaire();
    auto* frame = dynamic_cast<TfrEditFormDesigner*>(window->FindComponent("Anketa"));
    std::vector<Part> parts;
    pages = frame->pcPages->PageCount();
    for (int i = 0; i < frame->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(frame->Components(i));
        if (!c)
            continue;
        Part p{c->ClassName(), c->Left(), c->Top(), c->Width(), c->Height(), c->Caption(), 0};
        if (auto* box = dynamic_cast<TComboBox*>(c))
            p.items = box->ItemCount();
        else if (auto* list = dynamic_cast<TCheckListBox*>(c))
            p.items = list->ItemCount();
        else if (auto* lookup = dynamic_cast<TDBLookupComboBox*>(c))
            p.items = lookup->ItemCount();
        else if (auto* group = dynamic_cast<TRadioGroup*>(c))
            p.items = group->ItemCount();
        parts.push_back(p);
    }
    return parts;
}

void BM_QuestionnaireFromItsForm(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        auto window = BuildQuestionnaire();
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_QuestionnaireFromItsForm)->Unit(benchmark::kMillisecond);

void BM_SameWidgetsDirectlyInQt(benchmark::State& state)
{
    int pages = 0;
    const std::vector<Part> parts = PartsOfTheQuestionnaire(pages);
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 900, 700);
        auto* tabs = new QTabWidget(window.get());
        tabs->setGeometry(0, 0, 900, 700);
        std::vector<QWidget*> sheets;
        for (int i = 0; i < pages; ++i) {
            sheets.push_back(new QWidget);
            tabs->addTab(sheets.back(), QString("Страница %1").arg(i + 1));
        }
        size_t n = 0;
        for (const Part& p : parts) {
            QWidget* parent = sheets.empty() ? window.get() : sheets[n++ % sheets.size()];
            QWidget* w = nullptr;
            const QString text = QString::fromStdString(p.text);
            if (p.kind == "TLabel" || p.kind == "TDBText" || p.kind == "TImage") {
                w = new QLabel(text, parent);
            } else if (p.kind == "TEdit" || p.kind == "TMaskEdit" || p.kind == "TDBEdit") {
                auto* e = new QLineEdit(parent);
                if (p.kind == "TMaskEdit")
                    e->setInputMask("00.00.0000;#");
                w = e;
            } else if (p.kind == "TComboBox" || p.kind == "TDBLookupComboBox") {
                auto* b = new QComboBox(parent);
                for (int i = 0; i < p.items; ++i)
                    b->addItem(QString("Значение %1").arg(i));
                w = b;
            } else if (p.kind == "TCheckListBox") {
                auto* l = new QListWidget(parent);
                for (int i = 0; i < p.items; ++i)
                    l->addItem(QString("Значение %1").arg(i));
                w = l;
            } else if (p.kind == "TRadioGroup") {
                auto* g = new QGroupBox(text, parent);
                for (int i = 0; i < p.items; ++i)
                    new QRadioButton(QString("Значение %1").arg(i), g);
                w = g;
            } else if (p.kind == "TGroupBox") {
                w = new QGroupBox(parent);
            } else if (p.kind == "TButton") {
                w = new QPushButton(text, parent);
            } else if (p.kind == "TCheckBox") {
                w = new QCheckBox(text, parent);
            } else if (p.kind == "TDBMemo") {
                w = new QPlainTextEdit(parent);
            }
            if (w)
                w->setGeometry(p.left, p.top, p.width, p.height);
        }
        benchmark::DoNotOptimize(window.get());
    }
    state.counters["widgets"] = double(parts.size());
}
BENCHMARK(BM_SameWidgetsDirectlyInQt)->Unit(benchmark::kMillisecond);

// The same controls made one by one through the stand-in layer, without a form description:
// what of the difference the layer itself costs.
void BM_SameControlsThroughTheLayer(benchmark::State& state)
{
    int pages = 0;
    const std::vector<Part> parts = PartsOfTheQuestionnaire(pages);
    for (auto _ : state) {
        auto window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, 900, 700);
        auto* tabs = new TPageControl(window.get());
        tabs->SetParent(window.get());
        tabs->SetAlign(alClient);
        std::vector<TTabSheet*> sheets;
        for (int i = 0; i < pages; ++i) {
            sheets.push_back(new TTabSheet(window.get()));
            sheets.back()->SetPageControl(tabs);
            sheets.back()->SetCaption("Страница");
        }
        size_t n = 0;
        for (const Part& p : parts) {
            TControl* c = nullptr;
            if (p.kind == "TLabel" || p.kind == "TDBText" || p.kind == "TImage") {
                auto* l = new TLabel(window.get());
                l->SetCaption(p.text);
                c = l;
            } else if (p.kind == "TEdit" || p.kind == "TDBEdit") {
                c = new TEdit(window.get());
            } else if (p.kind == "TMaskEdit") {
                auto* m = new TMaskEdit(window.get());
                m->SetEditMask("99/99/9999;1;#");
                c = m;
            } else if (p.kind == "TComboBox" || p.kind == "TDBLookupComboBox") {
                auto* b = new TComboBox(window.get(), csDropDownList);
                std::vector<std::string> items(size_t(p.items), "Значение");
                b->SetItems(items);
                c = b;
            } else if (p.kind == "TCheckListBox") {
                auto* l = new TCheckListBox(window.get());
                for (int i = 0; i < p.items; ++i)
                    l->AddItem("Значение");
                c = l;
            } else if (p.kind == "TRadioGroup") {
                auto* g = new TRadioGroup(window.get());
                g->SetItems(std::vector<std::string>(size_t(p.items), "Значение"));
                c = g;
            } else if (p.kind == "TGroupBox") {
                c = new TGroupBox(window.get());
            } else if (p.kind == "TButton") {
                c = new TButton(window.get());
            } else if (p.kind == "TCheckBox") {
                c = new TCheckBox(window.get());
            } else if (p.kind == "TDBMemo") {
                c = new TDBMemo(window.get());
            }
            if (c) {
                c->SetParent(sheets.empty() ? static_cast<TWinControl*>(window.get()) : sheets[n++ % sheets.size()]);
                c->SetBounds(p.left, p.top, p.width, p.height);
            }
        }
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_SameControlsThroughTheLayer)->Unit(benchmark::kMillisecond);

// A form of nothing but labels, ten to a row: what finding controls by name costs as a
// form grows (10,000 labels should take about ten times what 1,000 take).
std::string LabelForm(int count)
{
    const std::string path = TempFolder() + "pelorin-bench-labels-" + IntToStr(count) + ".xml";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<f TopField=\"4\" LeftField=\"4\">";
    for (int i = 0; i < count; ++i) {
        out << "<label Name=\"lb" << i << "\" Caption=\"Метка " << i << "\"/>";
        if (i % 10 == 9)
            out << "<cr/>";
    }
    out << "</f>\n";
    return path;
}

void BM_FormOfLabels(benchmark::State& state)
{
    const std::string file = LabelForm(int(state.range(0)));
    for (auto _ : state) {
        auto window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, 900, 700);
        auto* frame = new TfrEditFormDesigner(window.get());
        frame->SetParent(window.get());
        frame->SetAlign(alClient);
        frame->LoadForm(file);
        benchmark::DoNotOptimize(window.get());
        // Freeing is measured apart: Qt looks through its queue of posted events for every
        // widget it deletes, which the program's event loop empties between windows.
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["labels"] = double(state.range(0));
}
BENCHMARK(BM_FormOfLabels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Building and freeing together.
void BM_FormOfLabelsBuiltAndFreed(benchmark::State& state)
{
    const std::string file = LabelForm(int(state.range(0)));
    for (auto _ : state) {
        auto window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, 900, 700);
        auto* frame = new TfrEditFormDesigner(window.get());
        frame->SetParent(window.get());
        frame->SetAlign(alClient);
        frame->LoadForm(file);
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FormOfLabelsBuiltAndFreed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
