// The search and open dialog: searches of the demo search form against the web-service
// emulator, what the dialog allows while a search runs, and opening the chosen questionnaire
// from the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "../../data/tests/ServerFixture.h"
#include "CHILDWIN.h"
#include "DataSet.h"
#include "DataSource.h"
#include "FormOpenDialog.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "QuestionnaireFixture.h"
#include "ThreadHttp.h"
#include "WorkstationEnvironment.h"
#include "WorkstationGlobals.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// The initialiser runs together with the static registrations of the tests below, so the
// environment is in place before googletest starts the first of them.
TWorkstationEnvironment* const workstation = AddWorkstationEnvironment(true);

// Caption of the boxes in which the dialog itself turns a search down; the tests compare it
// together with the text.
const char* const SearchCaption = "Выбор анкет";

// The emulator is shared by the suite, while the folder, the guard and the recorded boxes are new
// for each test. fmOpenDialog, fmSettings and MainForm are globals that outlive a test, so SetUp
// and TearDown have to bring them back to a known state.
class OpenDialog : public ::testing::Test {
protected:
    // Tests that need a particular answer start a TCannedServer of their own and redirect the
    // settings to it; the emulator keeps running beside it.
    static void SetUpTestSuite() { emulator = new TEmulator; }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }
    void SetUp() override
    {
        // The configuration directory lies inside the test's own folder, so a test does not read
        // or change the settings of the user who runs it.
        xdg = std::make_unique<TEnvironmentGuard>("XDG_CONFIG_HOME", (root / "config").c_str());
        // The slash at the end matters: the file names below are appended to this string without a
        // separator.
        program = root / "program/";
        std::filesystem::create_directories(program);
        // The forms are copied because two tests replace or remove find.xml, and that must not
        // touch the files in the build directory. copy_file throws when the target exists, so the
        // folder has to be fresh.
        for (const char* form : {"anketa.xml", "find.xml"})
            std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/" + form, program + form);
        // No file of this name is created. The path tells the program in which folder its form
        // descriptions lie.
        SetExecutablePath(program + "pelorin");
        // The settings form lives through the whole run, so entries from an earlier test's form
        // are dropped before this test reads its own.
        fmSettings->cbAnketaForm->ClearItems();
        ResetAnketaColumns();
        FillDictionaries(*dmLorSQLite->Connection());
        // Both lookup sources are detached from the data set of the previous test, bound to the
        // freshly filled tables and then opened. DataSet() is asked again after the binding,
        // because the pointer from before it is no longer the right one.
        for (auto [source, table] : {std::pair{fmUserLogin->dsLookup, "tmp_dictionary"},
                                     std::pair{fmUserLogin->dsTreeLookup, "tmp_tdictionary"}}) {
            source->SetDataSet(nullptr);
            dmLorSQLite->BindDataSource(source, table);
            source->DataSet()->Open();
        }
        // Several tests leave the settings pointing at a canned server that ended with them, so
        // the emulator's port is put back here.
        UseServer(emulator->Port());
        fmSettings->UserName = "demo";
        fmSettings->Password = "demo";
    }
    void TearDown() override
    {
        // Tests that use Shown() end with the dialog still visible; it is hidden before its fields
        // are reset.
        if (fmOpenDialog->Visible())
            fmOpenDialog->Hide();
        ClearFields();
        // Deleting a window takes it out of the list, so index 0 is the next one until the count
        // reaches zero.
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
        SetExecutablePath("");
    }

    static void UseServer(int port)
    {
        // The schema set here is what replaces $schema in the statement sent, giving for example
        // "FROM kvadu.anketa_view". The port is a parameter so that a test can also name one where
        // no server answers.
        fmSettings->leIp->SetText("127.0.0.1");
        fmSettings->lePort->SetText(std::to_string(port));
        fmSettings->leSchema->SetText("kvadu");
    }
    // The dialog shown as the main window shows it, without waiting for its close.
    static TfmOpenDialog* Shown()
    {
        // SetUp binds a new dictionary data set for each test, and the global dialog must be
        // handed that one before it is shown, or its source would still refer to the earlier one.
        fmOpenDialog->Find->dsLookup->SetDataSet(fmUserLogin->dsLookup->DataSet());
        fmOpenDialog->Show();
        return fmOpenDialog;
    }
    // Gives nullptr both for an unknown name and for a control of another class.
    // EveryFieldOfTheDemoFormFindsItsQuestionnaire uses the second case to tell combo boxes from
    // edits.
    template <class T> static T* Field(const std::string& name)
    {
        return dynamic_cast<T*>(fmOpenDialog->Find->FindControl(name));
    }
    static void ClearFields()
    {
        // The dialog keeps its values between showings, so a case that skipped this would search
        // with the previous case's conditions too. Edits become empty and combo boxes go to index
        // -1, which means no choice.
        for (int i = 0; i < fmOpenDialog->Find->ComponentCount(); ++i) {
            TComponent* c = fmOpenDialog->Find->Components(i);
            if (auto* edit = dynamic_cast<TCustomEdit*>(c))
                edit->SetText("");
            else if (auto* box = dynamic_cast<TComboBox*>(c))
                box->SetItemIndex(-1);
        }
    }
    // Starts the search and waits for its completion.
    static bool Search()
    {
        fmOpenDialog->aRefresh->Execute();
        // SearchThread returns to nullptr when the search has ended, whether it succeeded or
        // failed. It is also nullptr when Execute refused to start one, so true means no more than
        // that no search is running; callers look at the boxes and at Result() for the outcome.
        return RunUntil([] { return fmOpenDialog->SearchThread == nullptr; });
    }
    static TDataSet* Result()
    {
        // A missing data set and a closed one both count as no result, so a search that found
        // nothing and one that failed look alike here.
        TDataSet* d = fmOpenDialog->dsTable->DataSet();
        return d && d->Active() ? d : nullptr;
    }
    static std::vector<std::string> ResultColumn(const std::string& field)
    {
        // Without a result the list stays empty, which lets a test compare its size with 0 rows
        // and needs no separate branch.
        std::vector<std::string> values;
        TDataSet* d = Result();
        if (!d)
            return values;
        TField* f = d->FieldByName(field);
        for (int row = 0; row < d->RecordCount(); ++row)
            values.push_back(d->ValueAt(row, f).AsString());
        return values;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    // Shows the dialog modally as "Открыть" does and runs inside while it is open; the dialog
    // is given up after a bound.
    static void WhileOpen(const std::function<void()>& inside)
    {
        // FileOpen1 does not return until the modal dialog closes, so the steps are queued first
        // and run from the dialog's own event loop. The dialog is made the active window because
        // key presses and focus checks depend on it. An ASSERT inside leaves just the lambda, and
        // the dialog then stays open until the bound ends it.
        QTimer::singleShot(0, [inside] {
            QApplication::setActiveWindow(fmOpenDialog->Widget());
            inside();
        });
        // Without this bound a dialog that fails to close would block the whole run. After 30
        // seconds it is closed with mrCancel.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { fmOpenDialog->SetModalResult(mrCancel); });
        bound.start(30000);
        // As the menu item, the tool button and the shortcut run it.
        CallSafely(MainForm, [] { MainForm->FileOpen1->Execute(); });
        // A single-shot timer is inactive once it has fired, so an active one proves that the
        // dialog was closed by the steps and not by the bound.
        ASSERT_TRUE(bound.isActive()) << "the dialog did not close by itself";
    }
    static QTableView* GridView() { return static_cast<QTableView*>(fmOpenDialog->dbTable->Widget()); }

    static TEmulator* emulator;
    // Members are destroyed in reverse order, so the folder outlives the environment guard whose
    // path lies inside it.
    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
};
TEmulator* OpenDialog::emulator = nullptr;

} // namespace

TEST_F(OpenDialog, TheSelectListIsTheGridsColumns)
{
    // A dialog that was never shown has the four built-in columns; those of the search form join
    // them when it is shown.
    TfmOpenDialog fresh(nullptr);
    EXPECT_EQ(fresh.SearchSelectList(), "anketa_id, lastname, firstname, midname");
    Shown();
    // Four plain columns are followed by the four from find.xml. A computed column is written as
    // ((expression)) ALIAS, and the alias is the field name the result is read by. $schema is
    // still unreplaced at this stage.
    EXPECT_EQ(fmOpenDialog->SearchSelectList(),
              "anketa_id, lastname, firstname, midname, ((TO_CHAR(birthday,'DD.MM.YYYY'))) BIRTHDAY, DOC_NUM, A_STATUS_CODE, "
              "((SELECT g.field_name FROM $schema.tdictionary_view g WHERE g.tdictionary_id = anketa_view.st_group_id)) "
              "ST_GROUP");
    // Four built-in columns and four of the form make eight.
    const int columns = fmOpenDialog->dbTable->ColumnCount();
    EXPECT_EQ(columns, 8);
    // Shown again: no column twice.
    fmOpenDialog->Hide();
    Shown();
    EXPECT_EQ(fmOpenDialog->dbTable->ColumnCount(), columns);
    EXPECT_EQ(fmOpenDialog->dbTable->Column(7).Title, "Группа");
}

TEST_F(OpenDialog, ASearchBySurnameFillsTheGridInSurnameOrder)
{
    Shown();
    // The text is in lower case while the stored surnames begin with a capital; the condition
    // compares both sides in upper case and matches from the beginning of the surname.
    Field<TEdit>("LASTNAME")->SetText("петров");
    ASSERT_TRUE(Search());
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    ASSERT_NE(Result(), nullptr);
    const std::vector<std::string> surnames = ResultColumn("LASTNAME");
    // The number comes from the emulator's demo data and changes with it.
    EXPECT_EQ(surnames.size(), 72u);
    // Strings are compared by bytes, and UTF-8 bytes sort as the code points do, which is
    // alphabetical order for these Cyrillic letters.
    EXPECT_TRUE(std::is_sorted(surnames.begin(), surnames.end()));
    for (const std::string& s : surnames)
        EXPECT_EQ(s.rfind("Петров", 0), 0u) << s;
    for (const std::string& group : ResultColumn("ST_GROUP"))
        EXPECT_FALSE(group.empty()) << "the pick-list column is read by the server";
    for (const std::string& day : ResultColumn("BIRTHDAY"))
        EXPECT_EQ(day.size(), 10u) << day << ": as the form's column text asks, DD.MM.YYYY";
    // The grid shows them with its first row current and has the keyboard.
    RunUntil([] { return GridView()->model()->rowCount() == 72; }, 5000);
    // The wait before this line does not report a timeout itself; this comparison does, and shows
    // how many rows had arrived.
    EXPECT_EQ(GridView()->model()->rowCount(), 72);
    EXPECT_EQ(fmOpenDialog->dbTable->CurrentRow(), 0);
    EXPECT_EQ(fmOpenDialog->dbTable->CellText(0, 1), surnames[0]);
    EXPECT_TRUE(fmOpenDialog->dbTable->Focused());
    // Enabled() shows the state of the last update, so the actions are updated before they are
    // asked.
    UpdateAllActions();
    EXPECT_TRUE(fmOpenDialog->aOpen->Enabled());
    // The title starts with the surname and a space, the form in which the main window names a
    // questionnaire.
    EXPECT_EQ(fmOpenDialog->SelectedTitle().rfind(surnames[0] + " ", 0), 0u);
    EXPECT_EQ(fmOpenDialog->StatusBar->PanelText(0), "");
}

TEST_F(OpenDialog, SearchesThatFindNothingShowAnEmptyGrid)
{
    Shown();
    struct Case {
        const char* field;
        const char* text;
    } cases[] = {{"LASTNAME", "Никоготакого"}, {"DOC_NUM", "нет-такого"}, {"BIRTHDAY", "01.01.1900"},
                 {"ANKETA_ID", "99999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ClearFields();
        // The cast is unchecked, which holds because the four fields listed are edits; a combo box
        // must not be added to these cases.
        static_cast<TCustomEdit*>(fmOpenDialog->Find->FindControl(c.field))->SetText(c.text);
        ASSERT_TRUE(Search());
        // Finding nothing leaves no open data set behind, not an open one with zero rows.
        EXPECT_EQ(Result(), nullptr);
        UpdateAllActions();
        EXPECT_FALSE(fmOpenDialog->aOpen->Enabled());
        EXPECT_TRUE(fmOpenDialog->aRefresh->Enabled());
        EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    }
}

TEST_F(OpenDialog, EveryFieldOfTheDemoFormFindsItsQuestionnaire)
{
    Shown();
    // The first and the last case fill several fields at once, and texts may be the beginning of a
    // value, as "серг" is for a patronymic. A search may find more than one row, so the key has to
    // be among them, not alone.
    struct Case {
        std::vector<std::pair<const char*, const char*>> values;
        const char* key; // among the found
    } cases[] = {
        {{{"LASTNAME", "иванов"}, {"FIRSTNAME", "пёт"}, {"MIDNAME", "серг"}}, "1001"},
        {{{"BIRTHDAY", "14.03.2004"}}, "1001"},
        {{{"DOC_NUM", "ea4419"}}, "1004"},
        {{{"ANKETA_ID", "1003"}}, "1003"},
        {{{"A_STATUS_CODE", "Передана в банк"}, {"LASTNAME", "Смирнова"}}, "1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ClearFields();
        for (const auto& [name, text] : c.values) {
            if (auto* box = Field<TComboBox>(name)) {
                // The choice is made by its visible text. A text that is not in the list gives -1,
                // and the check below stops the case before it searches without that condition.
                box->SetItemIndex(box->IndexOf(text));
                ASSERT_GE(box->ItemIndex(), 0) << text;
            } else {
                static_cast<TCustomEdit*>(fmOpenDialog->Find->FindControl(name))->SetText(text);
            }
        }
        ASSERT_TRUE(Search());
        EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
        const auto keys = ResultColumn("ANKETA_ID");
        EXPECT_NE(std::find(keys.begin(), keys.end(), c.key), keys.end()) << ::testing::PrintToString(keys);
    }
}

TEST_F(OpenDialog, NoFilledFieldAsksForOneAndSendsNothing)
{
    // The server would answer if asked, so its empty request list at the end proves that nothing
    // was sent.
    TCannedServer server;
    server.SetReplies({{200, RowsAnswer("")}});
    UseServer(server.Port());
    Shown();
    // An unfinished date such as "14.03" and a mask holding just its dots count as not filled. The
    // first case fills nothing. A_STATUS_CODE is a combo box, so the cast to TMaskEdit below gives
    // nullptr and it keeps the -1 from ClearFields.
    struct Case {
        const char* field;
        const char* text;
    } cases[] = {{"", ""}, {"BIRTHDAY", "14.03"}, {"BIRTHDAY", "  .  .    "}, {"A_STATUS_CODE", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearFields();
        if (*c.field)
            if (auto* edit = Field<TMaskEdit>(c.field))
                edit->SetText(c.text);
        boxes.Boxes.clear();
        fmOpenDialog->aRefresh->Execute();
        // The refusal happens within Execute, so there is no thread to wait for.
        EXPECT_EQ(fmOpenDialog->SearchThread, nullptr);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].caption, SearchCaption);
        EXPECT_EQ(boxes.Boxes[0].text, "Нужно указать параметры отбора.");
        // The flags may hold other bits as well, so the icon's bits are masked out before the
        // comparison.
        EXPECT_EQ(boxes.Boxes[0].flags & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OpenDialog, TypedTextsReachTheServerAsTextToLookFor)
{
    Shown();
    // Quotes, a parameter-like name, $schema and the double brackets of column expressions must be
    // searched for literally and find no surname. The LIKE signs keep their meaning: "%" and "_"
    // match the 364 rows of the demo data, and "петров%а" narrows the 72 rows of "петров" to 36.
    struct Case {
        std::string text;
        size_t rows; // found
    } cases[] = {
        {"О'Нил", 0}, {"\"", 0}, {"'; DROP TABLE anketa_view; --", 0}, {":NAME", 0}, {"$schema", 0},
        {"((x)) y", 0}, {std::string(2000, 'Я'), 0}, {"Ёлкин", 0}, {"%", 364}, {"_", 364}, {"петров%а", 36},
    };
    for (const Case& c : cases) {
        // Shortens the name of the case with 2000 letters. The cut counts bytes, so 40 of them are
        // 20 Cyrillic letters.
        SCOPED_TRACE(c.text.substr(0, 40));
        ClearFields();
        Field<TEdit>("LASTNAME")->SetText(c.text);
        ASSERT_TRUE(Search());
        EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(ResultColumn("ANKETA_ID").size(), c.rows);
    }
}

TEST_F(OpenDialog, AFaultOfTheServerIsShownAndLeavesTheGridEmpty)
{
    Shown();
    // A successful search comes first, so that there are rows which the failed one has to remove.
    Field<TEdit>("LASTNAME")->SetText("петров");
    ASSERT_TRUE(Search());
    ASSERT_NE(Result(), nullptr);
    TCannedServer server;
    // The HTTP status is 200 and the fault is in the body, so it has to be recognised from the
    // answer's content.
    server.SetReplies({{200, FaultAnswer({{"ORA-00904", "\"LASTNAME\": invalid identifier"}})}});
    // The dialog is already open, yet its next search goes here, because the address is taken from
    // the settings when a search starts.
    UseServer(server.Port());
    ASSERT_TRUE(Search());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("ORA-00904"), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_EQ(Result(), nullptr);
    UpdateAllActions();
    EXPECT_TRUE(fmOpenDialog->aRefresh->Enabled());
    EXPECT_TRUE(fmOpenDialog->aClose->Enabled());
    EXPECT_FALSE(fmOpenDialog->aOpen->Enabled());

    // A server that cannot be reached: reported too, and the dialog stays usable.
    boxes.Boxes.clear();
    UseServer(1);
    ASSERT_TRUE(Search());
    EXPECT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    UpdateAllActions();
    EXPECT_TRUE(fmOpenDialog->aRefresh->Enabled());
}

TEST_F(OpenDialog, AnAnswerOfThousandsOfRowsFillsTheGrid)
{
    // The rows leave out several of the eight columns, among them BIRTHDAY and DOC_NUM, and must
    // be shown nevertheless.
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows += "<ROW><ANKETA_ID>" + std::to_string(i + 1) + "</ANKETA_ID><LASTNAME>Фамилия" + std::to_string(i) +
                "</LASTNAME><FIRSTNAME>Имя</FIRSTNAME><ST_GROUP>МТ-101</ST_GROUP></ROW>";
    TCannedServer server;
    server.SetReplies({{200, RowsAnswer(rows)}});
    UseServer(server.Port());
    Shown();
    Field<TEdit>("LASTNAME")->SetText("Ф");
    ASSERT_TRUE(Search());
    EXPECT_EQ(ResultColumn("ANKETA_ID").size(), 3000u);
    RunUntil([] { return GridView()->model()->rowCount() == 3000; }, 5000);
    // Row 2999, column 7 is the last cell of the grid, so the whole answer has arrived, with
    // ST_GROUP under its own column.
    EXPECT_EQ(fmOpenDialog->dbTable->CellText(2999, 7), "МТ-101");
    // The statement as sent: the schema put in by the dialog, the operator's text as typed.
    const std::string body = server.Requests().at(0).body;
    EXPECT_NE(body.find("FROM kvadu.tdictionary_view g WHERE"), std::string::npos);
    // The typed "Ф" arrives as the pattern 'Ф%', the condition stands in brackets, and the order
    // is by surname.
    EXPECT_NE(body.find(" FROM kvadu.anketa_view WHERE (upper(lastname) LIKE upper('Ф%')) ORDER BY lastname"),
              std::string::npos) << body;
}

TEST_F(OpenDialog, WhileASearchRunsTheDialogWaitsForIt)
{
    TCannedServer server;
    server.SetReplies({{200, RowsAnswer("<ROW><ANKETA_ID>7</ANKETA_ID><LASTNAME>Петров</LASTNAME></ROW>")}});
    UseServer(server.Port());
    int result = -1;
    // The states are noted as text while the dialog is open and compared in one go afterwards, so
    // a failure shows the whole sequence.
    std::vector<std::string> seen;
    WhileOpen([&] {
        Field<TEdit>("LASTNAME")->SetText("петров");
        // The answer has to be held back before the search starts; otherwise it could arrive
        // before the checks of the waiting state.
        server.Hold();
        fmOpenDialog->aRefresh->Execute();
        ASSERT_NE(fmOpenDialog->SearchThread, nullptr);
        UpdateAllActions();
        seen.push_back(std::string(fmOpenDialog->aRefresh->Enabled() ? "refresh " : "") +
                       (fmOpenDialog->aOpen->Enabled() ? "open " : "") + (fmOpenDialog->aClose->Enabled() ? "close" : ""));
        // Escape, a double click and Enter in the grid, the title bar's close: nothing closes it.
        QTest::keyClick(fmOpenDialog->Widget(), Qt::Key_Escape);
        // A modal result of 0 means that the dialog is still open.
        seen.push_back("escape " + std::to_string(fmOpenDialog->ModalResult()));
        QTest::mouseDClick(GridView()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        seen.push_back("double click " + std::to_string(fmOpenDialog->ModalResult()));
        fmOpenDialog->dbTable->SetFocus();
        QTest::keyClick(GridView(), Qt::Key_Return);
        seen.push_back("enter " + std::to_string(fmOpenDialog->ModalResult()));
        // Starts as true, so "stays" can come only from the handler's own refusal.
        bool mayClose = true;
        fmOpenDialog->OnCloseQuery(fmOpenDialog, mayClose);
        seen.push_back(mayClose ? "may close" : "stays");
        server.Release();
        ASSERT_TRUE(RunUntil([] { return fmOpenDialog->SearchThread == nullptr; }));
        UpdateAllActions();
        seen.push_back(std::string(fmOpenDialog->aRefresh->Enabled() ? "refresh " : "") +
                       (fmOpenDialog->aOpen->Enabled() ? "open " : "") + (fmOpenDialog->aClose->Enabled() ? "close" : ""));
        // Now Escape closes it with Cancel.
        QTest::keyClick(fmOpenDialog->Widget(), Qt::Key_Escape);
        result = fmOpenDialog->ModalResult();
    });
    // The empty first entry means that refresh, open and close were all disabled during the
    // search; the sixth shows all three enabled again.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "escape 0", "double click 0", "enter 0", "stays", "refresh open close"}));
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    EXPECT_EQ(MainForm->OpenThread, nullptr);
}

TEST_F(OpenDialog, ADoubleClickOnAnEmptyGridOpensNothing)
{
    WhileOpen([] {
        ClearFields();
        Field<TEdit>("LASTNAME")->SetText("Никоготакого");
        ASSERT_TRUE(Search());
        ASSERT_EQ(Result(), nullptr);
        QTest::mouseDClick(GridView()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    });
    // The double click closes the dialog with mrOk even without a row; the message that no record
    // is chosen follows, and no opening is started.
    EXPECT_EQ(fmOpenDialog->ModalResult(), mrOk);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(boxes.Boxes[0].text, "Запись не выбрана!");
    EXPECT_EQ(MainForm->OpenThread, nullptr);
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

TEST_F(OpenDialog, EnterOnARowOpensThatQuestionnaireWithItsValues)
{
    WhileOpen([] {
        ClearFields();
        Field<TEdit>("LASTNAME")->SetText("смирнова");
        ASSERT_TRUE(Search());
        ASSERT_NE(Result(), nullptr);
        // The search itself moves the focus to the grid, so Enter works without a click on a row
        // first.
        ASSERT_TRUE(fmOpenDialog->dbTable->Focused());
        QTest::keyClick(GridView(), Qt::Key_Return);
    });
    EXPECT_EQ(fmOpenDialog->ModalResult(), mrOk);
    // The questionnaire is loaded by a thread that starts after the dialog has closed, so its
    // window can be checked only when OpenThread is nullptr again.
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    auto* child = dynamic_cast<TMDIChild*>(MainForm->MDIChildren(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Caption(), "Смирнова Анна Викторовна (ID:1002)");
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"LASTNAME", "Смирнова"}, {"FIRSTNAME", "Анна"}, {"BIRTHDAY", "02.11.2003"}, {"ANKETA_ID", "1002"}};
    for (const Case& c : cases) {
        std::string text;
        // Reads the value through the designer, which spares the loop from knowing the class of
        // each control.
        child->Anketa->Designer->AccessControlValue(child->Anketa->FindControl(c.name), text, vaRead);
        EXPECT_EQ(text, c.shown) << c.name;
    }
}

TEST_F(OpenDialog, DeleteInASearchBoxClearsItsChoice)
{
    Shown();
    QApplication::setActiveWindow(fmOpenDialog->Widget());
    auto* box = Field<TComboBox>("A_STATUS_CODE");
    ASSERT_NE(box, nullptr);
    box->SetItemIndex(box->IndexOf("Проверена"));
    ASSERT_GE(box->ItemIndex(), 0);
    int changes = 0;
    // The form's own handler is still called from the counting one, so the box behaves as it does
    // in the program.
    const TNotifyEvent old = box->OnChange;
    box->OnChange = [&](TObject* s) {
        ++changes;
        if (old)
            old(s);
    };
    EXPECT_NE(fmOpenDialog->Find->BuildWhereClause().find("Проверена"), std::string::npos);
    box->SetFocus();
    // The key is sent to the widget that has the focus, which need not be the box's outer widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // The counting handler refers to local variables and the box belongs to the global dialog, so
    // the old handler must be back before the test returns.
    box->OnChange = old;
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(changes, 1);
    // With the choice gone and the other fields empty there is no condition left.
    EXPECT_EQ(fmOpenDialog->Find->BuildWhereClause(), "");
    // Delete in an edit stays the edit's own key.
    auto* edit = Field<TEdit>("LASTNAME");
    edit->SetText("АБ");
    edit->SetFocus();
    // Delete removes the letter after the cursor, so from position 0 "АБ" becomes "Б".
    static_cast<QLineEdit*>(edit->Widget())->setCursorPosition(0);
    QTest::keyClick(edit->Widget(), Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "Б");
}

TEST_F(OpenDialog, ThePlacementIsKeptBetweenShowings)
{
    // The values are stored before the dialog is opened through the menu action, since the
    // placement is read on showing and written on closing.
    ApplicationStore->WriteInteger("fmOpenDialog_Left", 40);
    ApplicationStore->WriteInteger("fmOpenDialog_Top", 30);
    ApplicationStore->WriteInteger("fmOpenDialog_Width", 700);
    ApplicationStore->WriteInteger("fmOpenDialog_Height", 600);
    WhileOpen([] {
        EXPECT_EQ(fmOpenDialog->Width(), 700);
        EXPECT_EQ(fmOpenDialog->Height(), 600);
        // Only the width changes, so the store must afterwards hold the new 720 beside the
        // unchanged 600.
        fmOpenDialog->SetWidth(720);
        fmOpenDialog->aClose->Execute();
    });
    EXPECT_EQ(fmOpenDialog->ModalResult(), mrCancel);
    EXPECT_EQ(ApplicationStore->ReadInteger("fmOpenDialog_Width"), 720);
    EXPECT_EQ(ApplicationStore->ReadInteger("fmOpenDialog_Height"), 600);
    // Nothing stored: the smallest size.
    for (const char* key : {"fmOpenDialog_Width", "fmOpenDialog_Height"})
        ApplicationStore->WriteInteger(key, 0);
    Shown();
    EXPECT_EQ(fmOpenDialog->Width(), 470);
    EXPECT_EQ(fmOpenDialog->Height(), 535);
}

TEST_F(OpenDialog, APlaceholderWithoutQuotesTakesDigitsOnly)
{
    // A dialog of its own, with a search form whose key is written without quotes.
    WriteWholeFile(program + "find.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<find Find=\"\">"
                                         "<edit Name=\"ANKETA_ID\" Hint=\"Номер анкеты\" Where=\"anketa_id = $ANKETA_ID\"/>"
                                         "</find>");
    TCannedServer server;
    server.SetReplies({{200, RowsAnswer("<ROW><ANKETA_ID>12</ANKETA_ID></ROW>")}});
    UseServer(server.Port());
    // Created after find.xml was replaced, so it reads the new form; Search() cannot be used below
    // because it works on fmOpenDialog.
    TfmOpenDialog own(nullptr);
    own.Show();
    auto* key = dynamic_cast<TEdit*>(own.Find->FindControl("ANKETA_ID"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(own.ActiveControl(), key) << "without a result the search form's first field has the keyboard";
    // The value goes into the statement without quotes, where this text would turn one key into a
    // condition that is true for all rows. It is refused before a search starts.
    key->SetText("12 OR 1=1");
    own.aRefresh->Execute();
    EXPECT_EQ(own.SearchThread, nullptr);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, SearchCaption);
    EXPECT_NE(boxes.Boxes[0].text.find("только цифры"), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_TRUE(server.Requests().empty());
    key->SetText("12");
    own.aRefresh->Execute();
    ASSERT_TRUE(RunUntil([&] { return own.SearchThread == nullptr; }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The digits stand in the statement as typed, without quotes.
    EXPECT_NE(server.Requests()[0].body.find("WHERE (anketa_id = 12) ORDER BY"), std::string::npos);
    own.Hide();
}

TEST_F(OpenDialog, WithoutASearchFormTheDialogSaysSoAndSendsNothing)
{
    std::filesystem::remove(program + "find.xml");
    TCannedServer server;
    server.SetReplies({{200, RowsAnswer("")}});
    UseServer(server.Port());
    TfmOpenDialog own(nullptr);
    own.Show();
    EXPECT_TRUE(own.Visible());
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_NE(boxes.Boxes[0].text.find("Не найден файл описания формы"), std::string::npos) << boxes.Boxes[0].text;
    // The four built-in columns do not depend on the search form.
    EXPECT_EQ(own.dbTable->ColumnCount(), 4);
    boxes.Boxes.clear();
    // Without a form there is no field to fill, so the request ends in the same message as an
    // empty one.
    own.aRefresh->Execute();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Нужно указать параметры отбора.");
    EXPECT_TRUE(server.Requests().empty());
    own.Hide();
}
