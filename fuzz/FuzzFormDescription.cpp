// The XML form description: read for the main window's column lists, then built into a
// questionnaire frame (pages, controls, sizes, rules), offscreen. Any description either
// builds or raises the program's exception.
#include <QApplication>
#include <QEvent>

#include <cstdlib>
#include <memory>

#include "DataSource.h"
#include "Dialogs.h"
#include "Forms.h"
#include "FuzzSupport.h"
#include "SQLiteConnection.h"
#include "SQLiteQuery.h"
#include "SysUtils.h"
#include "XMLDoc.h"
#include "classXmlFormDesigner.h"
#include "frameEditFormDesigner.h"

namespace {

// Boxes are answered at once and forgotten: no window ever waits for a person.
class TSilentBoxes : public IMessageBoxes {
public:
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

struct TWorld {
    TSilentBoxes boxes;
    std::unique_ptr<TApplication> application;
    TSQLiteConnection db{nullptr};
    TSQLiteQuery dictionary{nullptr};
};
TWorld* world = nullptr;

int argc = 1;
char name[] = "pelorin-fuzz-form";
char* argv[] = {name, nullptr};

} // namespace

// The font configuration library keeps its caches until the process ends, which the leak
// check at exit would report as the target's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    world = new TWorld;
    SetMessageBoxes(&world->boxes);
    SetSleepHandler([](unsigned) {});
    // The program folder (the form files and their pictures) and the per-user folder are the fuzzer's own.
    const std::string folder = TFuzzFolder::Get().Path();
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    SetExecutablePath(folder + "/pelorin");
    // Texts ten pixels a character wide: sizes do not depend on the fonts at hand.
    TXmlFormDesigner::TextWidthForTests = [](const std::string& text) { return 10 * int(text.size()); };
    world->application = std::make_unique<TApplication>(argc, argv);
    world->application->Initialize();
    world->dictionary.SetConnection(&world->db);
    world->dictionary.SetCachedResultSet(true);
    return 0;
}

namespace {
// The dictionaries as the login dialog leaves them, made anew for every input: a rule
// statement of the last one may have changed them or the query's text.
void FreshDictionaries()
{
    world->dictionary.Close();
    world->db.ExecuteDirect(
        "DROP TABLE IF EXISTS tmp_dictionary; DROP TABLE IF EXISTS tmp_tdictionary; DROP TABLE IF EXISTS tmp_pdictionary;"
        "CREATE TABLE tmp_dictionary (DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT);"
        "INSERT INTO tmp_dictionary VALUES (1, 'SEX', 'Мужской', NULL), (2, 'SEX', 'Женский', NULL);"
        "CREATE TABLE tmp_tdictionary (LEVEL, TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME);"
        "INSERT INTO tmp_tdictionary VALUES (1, 20, NULL, 'КОНТИНГЕНТ', 'ST_GROUP', 'Математический факультет');"
        "CREATE TABLE tmp_pdictionary (PDICT_ID, PDICT_TYPE, FIELD_NAME, COMMENTT)");
    world->dictionary.SetCommandText("SELECT * FROM tmp_dictionary");
    world->dictionary.Open();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = TFuzzFolder::Get().Write("form.xml", AsText(data, size));
    try {
        // The main window's short-lived designer: the record's columns only.
        TForm owner(nullptr);
        TXmlFormDesigner columnsOnly(path, &owner);
        std::vector<std::string> columns, dateColumns;
        columnsOnly.ExtendColumnLists(columns, dateColumns);
        columnsOnly.GetDbMode();
        columnsOnly.IsRequiredSoft();
    } catch (const Exception&) {
        return 0; // no document: the frame would fail the same way
    }
    FreshDictionaries();
    {
        auto window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, 800, 600);
        auto* frame = new TfrEditFormDesigner(window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, 800, 600);
        frame->dsLookup->SetDataSet(&world->dictionary);
        frame->NewRecord = true;
        try {
            frame->LoadForm(path);
            window->SetBounds(0, 0, 500, 400);
            frame->SetBounds(0, 0, 500, 400);
            frame->Relayout();
        } catch (const Exception&) {
        }
    }
    // Widgets deleted later go now, so one input's windows never meet the next one's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
