// Saving a questionnaire from its window to the web-service emulator: a new one is inserted
// and gets its key, a loaded one sends only what changed, "Применить" opens it again under its
// new title, and every failure (a refused INSERT, an answer without a key, no server) keeps
// the window with all it holds, so that a later save can still succeed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <filesystem>

#include "../../data/tests/ServerFixture.h"
#include "CHILDWIN.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "QuestionnaireFixture.h"
#include "QuestionnaireWindows.h"
#include "ThreadHttp.h"
#include "WorkstationEnvironment.h"
#include "WorkstationGlobals.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// A variable at namespace scope is set before main() runs, so the environment exists before the
// first test starts. The pointer is kept because the tests look in its folder for the last
// request.
TWorkstationEnvironment* const workstation = AddWorkstationEnvironment();

// Both texts are compared whole with the output of Boxes(), so they contain the caption, the ": "
// and the message exactly as shown.
const char* const Saved = "Ответ базы данных: Данные успешно сохранены.";
const char* const Unexpected = "Ошибка сохранения: Неожиданныя ошибка. Повторите сохранение";

// A test starts its own emulator, writes the port into the settings, opens a window in MainForm
// and calls a button's handler directly; then it looks at the boxes, the window and the last
// request. UseServer has to come before the window is made, because a window goes on using the
// address its queries were prepared with. MainForm, fmSettings and dmOraSoap are shared by all the
// tests, so windows must not be left behind.
class SaveRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDemoProgram(root, program, xdg);
        UseDemoAccount();
    }
    void TearDown() override
    {
        // Takes the first window until none is left, because the list shrinks with each delete and
        // a counting index would skip every second one. A test that stopped at an ASSERT may still
        // have windows open, and they have to go while the fixture's members still exist.
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
        SetExecutablePath("");
    }

    // Changes the setting alone. A window that already exists also needs Reprepare before its save
    // goes to the new port.
    void UseServer(const TEmulator& server) { fmSettings->lePort->SetText(std::to_string(server.Port())); }
    // Reads through the designer and not through a control class, so one call serves edits, masked
    // edits, boxes and database texts alike.
    static std::string Shown(TMDIChild* child, const std::string& name)
    {
        std::string text;
        child->Anketa->Designer->AccessControlValue(child->Anketa->FindControl(name), text, vaRead);
        return text;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    // The file stays after a request has been handled. A test that wants to prove nothing was sent
    // therefore removes it first and then checks that it has not come back.
    std::string LastRequest() const { return workstation->folder->Read("sql_request.xml"); }
    // True means that the opening thread has ended, not that a window appeared: the callers check
    // the number of windows themselves.
    bool OpenAndWait(const std::string& title)
    {
        MainForm->OpenQuestionnaire(title);
        return RunUntil([] { return MainForm->OpenThread == nullptr; });
    }
    // A closed window is deleted later, through a DeferredDelete event that Qt holds back until
    // control returns to a suitable event loop. The test sends those events itself on each try,
    // otherwise the count might not fall while it waits.
    static bool FreedClosedWindows(int left)
    {
        return RunUntil([left] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return MainForm->MDIChildCount() == left;
        }, 5000);
    }

    // Messages raised while the form was being filled are dropped, so that the lists compared
    // later begin with the save. The result can be null, so callers check it before use.
    TMDIChild* NewQuestionnaire(const std::string& surname)
    {
        TMDIChild* child = NewFilledQuestionnaire(surname);
        boxes.Boxes.clear();
        return child;
    }
    // Points the window's save at the server the settings name now.
    static void Reprepare(TMDIChild* child)
    {
        TfrEditFormDesigner* f = child->Anketa;
        dmOraSoap->PrepareChildQueries(f->dsFrame, f->dsInsert, f->dsUpdate, f->dsUpdateBlob);
    }

    // Members are destroyed in reverse order, so the folder is declared first and goes last, after
    // the environment guard and the recorder that were made later.
    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
};

} // namespace

// Goes round the whole way: the values typed are inserted, the server's key comes back into the
// window, and a second window opened by that key must show the same values.
TEST_F(SaveRoad, ANewQuestionnaireIsInsertedAndOpensAgainByItsKey)
{
    TEmulator server;
    UseServer(server);
    TMDIChild* child = NewQuestionnaire("О'Нил-Петрова");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->Anketa->NewRecord);
    // The handler is called directly with its own button as the sender; no event loop is needed
    // for the save to finish.
    child->bnOkClick(child->bnOk);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Saved});
    // Closing() tells that the window is on its way out, but the object still exists. Everything
    // read from child has to be read before FreedClosedWindows below, which lets it be deleted.
    EXPECT_TRUE(child->Closing());
    EXPECT_FALSE(child->Anketa->NewRecord);
    const std::string key = child->Anketa->GetFieldText("ANKETA_ID");
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(ControlOf<TDBText>(child, "ANKETA_ID")->Caption(), key) << "the key shows at once";
    const std::string request = LastRequest();
    EXPECT_NE(request.find("INSERT  INTO ANKETA_VIEW (LASTNAME"), std::string::npos) << request;
    // In the statement the apostrophe is doubled. The reopened window shows it single again, so
    // the doubling belongs to the SQL text and is not stored.
    EXPECT_NE(request.find("'О''Нил-Петрова'"), std::string::npos) << request;
    EXPECT_NE(request.find("TO_DATE('07.05.2004','DD.MM.YYYY')"), std::string::npos) << request;
    ASSERT_TRUE(FreedClosedWindows(0));

    boxes.Boxes.clear();
    // The title is put together from the three names and the key, as in 'Фамилия Имя Отчество
    // (ID:key)', and the window is opened by it.
    ASSERT_TRUE(OpenAndWait("О'Нил-Петрова Мария Олеговна (ID:" + key + ")"));
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    TMDIChild* again = Child();
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"LASTNAME", "О'Нил-Петрова"}, {"FIRSTNAME", "Мария"}, {"MIDNAME", "Олеговна"},
                 {"BIRTHDAY", "07.05.2004"},    {"DOC_NUM", "123456"}, {"DOC_WHEN", "02.04.2018"},
                 {"SEX", "Женский"}};
    for (const Case& c : cases)
        EXPECT_EQ(Shown(again, c.name), c.shown) << c.name;
    EXPECT_EQ(Shown(again, "ANKETA_ID"), key);
}

TEST_F(SaveRoad, ApplySendsOnlyTheChangedFieldAndReopensUnderTheNewTitle)
{
    TEmulator server;
    UseServer(server);
    // This questionnaire comes from the demo data, so the save has to be an UPDATE.
    ASSERT_TRUE(OpenAndWait("Кузнецов Дмитрий Александрович (ID:1003)"));
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    TMDIChild* child = Child();
    // The test's dictionaries have no country codes: the code the rule emptied is put back.
    ControlOf<TEdit>(child, "NATIONALITY_COD")->SetText(child->Anketa->GetFieldText("NATIONALITY_COD"));
    // A surname with a quote and a parameter sign is sent as typed and changes nothing else.
    const std::string surname = "Кузнецов-д'Артаньян:ANKETA_ID";
    ControlOf<TEdit>(child, "LASTNAME")->SetText(surname);
    boxes.Boxes.clear();
    child->bnTakeClick(child->bnTake);
    ASSERT_EQ(Boxes(), std::vector<std::string>{Saved});
    const std::string request = LastRequest();
    // LASTNAME is followed directly by WHERE, which shows that no other column was sent. The
    // ':ANKETA_ID' inside the quotes stays as typed, while the key in the condition has become
    // '1003'.
    EXPECT_NE(request.find("UPDATE ANKETA_VIEW SET LASTNAME= 'Кузнецов-д''Артаньян:ANKETA_ID' WHERE ANKETA_ID = '1003'"),
              std::string::npos)
        << request;
    EXPECT_EQ(child->Caption(), "Кузнецов Дмитрий Александрович (ID:1003)") << "the old window keeps its title";
    // The old window with the same key is still there while the save ends: a new one is made all the same.
    ASSERT_NE(MainForm->OpenThread, nullptr);
    // The thread is waited for first: a count of one could otherwise be met by the old window
    // alone, before the new one is there.
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    ASSERT_TRUE(FreedClosedWindows(1)) << ::testing::PrintToString(Boxes());
    TMDIChild* again = Child();
    // One window is left and it is not child, so child must not be dereferenced from here on.
    ASSERT_NE(again, child);
    EXPECT_EQ(again->Caption(), surname + " Дмитрий Александрович (ID:1003)");
    EXPECT_EQ(Shown(again, "LASTNAME"), surname);
    EXPECT_EQ(Shown(again, "FIRSTNAME"), "Дмитрий");

    // Saved again without a change, nothing is sent and the save still ends well.
    ControlOf<TEdit>(again, "NATIONALITY_COD")->SetText(again->Anketa->GetFieldText("NATIONALITY_COD"));
    boxes.Boxes.clear();
    // The UPDATE above left its request here, and it would be taken for a new one.
    std::filesystem::remove(workstation->folder->File("sql_request.xml"));
    again->bnOkClick(again->bnOk);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Saved});
    EXPECT_FALSE(workstation->folder->Exists("sql_request.xml"));
}

// In each row the first save fails and the second, from the same window, must succeed. Between the
// two the window has to stay new, without a key and with the typed values.
TEST_F(SaveRoad, EachFailedSaveKeepsTheWindowAndALaterSaveSucceeds)
{
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        bool serverDown;
        std::string firstBox; // the start of the first message
        size_t boxCount;
    } cases[] = {
        {"a refused INSERT", {"--refuse-insert"}, false, "Ошибка сохранения: Cервер ORACLE сообщил об ошибке:\r\n[ORA-20001]", 1},
        {"an answer without a key", {"--insert-without-key"}, false, "Ошибка сохранения: Сервер не вернул результат", 1},
        {"no server", {}, true, "", 2},
    };
    // Lives through all the rows as the server that works, while each row starts its own failing
    // one and stops it at the end of its turn.
    TEmulator good;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switches decide how this emulator fails. In the last row it runs as well, but the
        // settings point to port 1 and not to it.
        TEmulator failing(TEmulator::TOptions{"", false, c.switches});
        if (c.serverDown)
            fmSettings->lePort->SetText("1");
        else
            UseServer(failing);
        TMDIChild* child = NewQuestionnaire("Сидорова");
        ASSERT_NE(child, nullptr);
        child->bnOkClick(child->bnOk);
        const std::vector<std::string> seen = Boxes();
        // An ASSERT, because the first and the last entry are read below and an empty list has
        // neither. Without a server two boxes are expected, the second being the general message.
        ASSERT_EQ(seen.size(), c.boxCount) << ::testing::PrintToString(seen);
        // rfind with position 0 looks at the start of the text alone: it gives 0 when the message
        // begins with firstBox and npos otherwise. The endings are left open, as the server's own
        // text follows there.
        EXPECT_EQ(seen[0].rfind(c.firstBox, 0), 0u) << seen[0];
        if (c.serverDown)
            EXPECT_EQ(seen.back(), Unexpected);
        EXPECT_EQ(seen[0].find("ORA-06512"), std::string::npos) << "call-stack entries are left out";
        EXPECT_FALSE(child->Closing());
        EXPECT_TRUE(child->Anketa->NewRecord) << "the next save inserts again";
        // A key taken over from a failed answer would make the next save look like that of an
        // existing questionnaire.
        EXPECT_EQ(child->Anketa->GetFieldText("ANKETA_ID"), "");
        EXPECT_EQ(ControlOf<TEdit>(child, "LASTNAME")->Text(), "Сидорова");
        EXPECT_EQ(ControlOf<TMaskEdit>(child, "BIRTHDAY")->Text(), "07.05.2004");

        // With the server back, the same window saves.
        UseServer(good);
        // The port in the settings is not enough: the window's four data sets were prepared for
        // the failing address and would go there again.
        Reprepare(child);
        boxes.Boxes.clear();
        child->bnOkClick(child->bnOk);
        EXPECT_EQ(Boxes(), std::vector<std::string>{Saved});
        EXPECT_TRUE(child->Closing());
        EXPECT_FALSE(child->Anketa->GetFieldText("ANKETA_ID").empty());
        // The next row fills a new window and must not find this one still in the list.
        ASSERT_TRUE(FreedClosedWindows(0));
    }
}

TEST_F(SaveRoad, AnEmptyRequiredFieldStopsTheSaveBeforeAnythingIsSent)
{
    TEmulator server;
    UseServer(server);
    TMDIChild* child = NewQuestionnaire("Орлова");
    // One required field on a later page is emptied; the rest stays filled, so a single message is
    // expected.
    ControlOf<TEdit>(child, "DOC_NUM")->SetText("");
    // Starts on the first page, so that 'Документ' in front afterwards shows that the check
    // changed the page.
    child->Anketa->pcPages->SetActivePageIndex(0);
    std::filesystem::remove(workstation->folder->File("sql_request.xml"));
    child->bnOkClick(child->bnOk);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(boxes.Boxes[0].caption, "Проверка наличия данных");
    EXPECT_NE(boxes.Boxes[0].text.find("[DOC_NUM] должно быть заполнено"), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_EQ(child->Anketa->pcPages->ActivePage()->Caption(), "Документ") << "the field's page is shown";
    EXPECT_FALSE(workstation->folder->Exists("sql_request.xml"));
    EXPECT_FALSE(child->Closing());
    EXPECT_TRUE(child->Anketa->NewRecord);
}

// The date's own check belongs to the field and runs when the field is to lose the keyboard. If it
// refuses, the save has to stop there, with one message and the focus still in the field.
TEST_F(SaveRoad, AFieldCheckThatKeepsTheKeyboardStopsTheSave)
{
    TEmulator server;
    UseServer(server);
    TMDIChild* child = NewQuestionnaire("Орлова");
    // Qt gives a widget the focus only in the active window, so without this Focused() would be
    // false and the test would prove nothing.
    QApplication::setActiveWindow(MainForm->Widget());
    auto* birthday = ControlOf<TMaskEdit>(child, "BIRTHDAY");
    child->Anketa->pcPages->SetActivePageIndex(0);
    birthday->SetFocus();
    ASSERT_TRUE(birthday->Focused()) << "the test needs the window active";
    // February has no 31st day, but every place of the mask is filled: the date is complete and
    // still wrong, which is another matter than a date typed in part.
    birthday->SetText("31.02.2004");
    std::filesystem::remove(workstation->folder->File("sql_request.xml"));
    boxes.Boxes.clear();
    child->bnOkClick(child->bnOk);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ошибка: Неверно введена дата."});
    EXPECT_TRUE(birthday->Focused());
    EXPECT_FALSE(workstation->folder->Exists("sql_request.xml")) << "nothing is sent";
    EXPECT_FALSE(child->Closing());
}
