// The questionnaire window and the main window's questionnaires: the demo form built in a
// window, new and saved questionnaires opened from the main window (the saved ones from the
// web-service emulator), page stepping, and the main window's small services.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <filesystem>
#include <map>

#include "../../data/tests/ServerFixture.h"
#include "WorkstationEnvironment.h"
#include "WorkstationGlobals.h"
#include "CHILDWIN.h"
#include "FakeOffice.h"
#ifdef PELORIN_HAVE_LIBREOFFICE
#include "LibreOffice.h"
#endif
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "classOpenOfficeTemplate.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "QuestionnaireFixture.h"
#include "Streams.h"
#include "ThreadHttp.h"
#include "Widgets.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// Opens questionnaires in the real main window and checks what the operator would see: controls,
// captions, messages, keyboard focus, sizes and printouts. A new questionnaire is built at once,
// while a saved one is loaded on a thread from the emulator, so those tests run the event loop
// until MainForm->OpenThread is null again. Closed windows are freed later from the event loop,
// which tests have to wait for before they count windows. MainForm, fmSettings, ApplicationStore
// and the local database outlive a single test, and message boxes are recorded and answered from a
// list instead of being shown.
TWorkstationEnvironment* const workstation = AddWorkstationEnvironment();

// Gives each test the demo program folder and a recorder of message boxes, and leaves no
// questionnaire window behind.
class Questionnaires : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDemoProgram(root, program, xdg);
    }
    void TearDown() override
    {
        CloseAll();
        // CloseAll may have deleted the window this pointer names, so it must not survive into the
        // next test.
        PrintingChild = nullptr;
        SetExecutablePath("");
    }

    static void CloseAll()
    {
        // A deleted window leaves the list, so index 0 is the next one each time. The windows are
        // deleted and not closed, because a close could ask about unsaved text.
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
    }
    static TMDIChild* Child(int index = 0) { return dynamic_cast<TMDIChild*>(MainForm->MDIChildren(index)); }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    // Answers null when the form has no such control or when it is of another class than T.
    template <class T> static T* ControlOf(TMDIChild* child, const std::string& name)
    {
        return dynamic_cast<T*>(child->Anketa->FindControl(name));
    }
    // Chooses a form description of the program folder in the settings.
    void ChooseForm(const std::string& file, const std::string& caption)
    {
        // An entry of the list is the path and the caption joined by a semicolon, such as
        // ".../bad.xml;Плохая".
        const std::string item = program + file + ";" + caption;
        fmSettings->cbAnketaForm->AddItem(item);
        fmSettings->cbAnketaForm->SetItemIndex(fmSettings->cbAnketaForm->IndexOf(item));
    }

    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
};

// The opened questionnaires come from the emulator's demo data, after a real login.
class SavedQuestionnaires : public Questionnaires {
protected:
    // Points the settings at the emulator, which is a member and so already listens on its port
    // when this runs.
    void SetUp() override
    {
        Questionnaires::SetUp();
        fmSettings->leIp->SetText("127.0.0.1");
        fmSettings->lePort->SetText(std::to_string(emulator.Port()));
        fmSettings->leSchema->SetText("kvadu");
        fmSettings->UserName = "demo";
        fmSettings->Password = "demo";
    }
    // Opens by key and waits for the load to end.
    bool OpenAndWait(const std::string& title)
    {
        MainForm->OpenQuestionnaire(title);
        // True as soon as no load is running, which includes a title for which none was started;
        // false when the wait runs out. Success of the load itself has to be checked by the
        // caller.
        return RunUntil([] { return MainForm->OpenThread == nullptr; });
    }
    TEmulator emulator;
};

// Counts the frame's components by class name.
std::map<std::string, int> KindsOf(TComponent* frame)
{
    std::map<std::string, int> kinds;
    for (int i = 0; i < frame->ComponentCount(); ++i)
        ++kinds[frame->Components(i)->ClassName()];
    return kinds;
}

// Ctrl+Tab (with Shift backwards) where the keyboard is now.
void CtrlTab(bool back = false)
{
    // The key goes to whatever holds the focus, as a real key press does, so the window must be
    // active before this is called.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Tab, back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
}

// The name of the control that holds the keyboard; "" for none of the frame's named ones.
std::string FocusedName()
{
    // The focus may sit in a Qt widget inside the control, so the search climbs to the first
    // parent that belongs to a named control.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (TControl* c = ControlOf(w); c && !c->Name().empty())
            return c->Name();
    return "";
}

// Types a text as the keyboard does, letter by letter (Cyrillic as well).
void Type(TControl* control, const QString& text)
{
    // The letter travels as the event's text with an unknown key code, as Cyrillic letters have no
    // key code of their own in Qt.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, control->Widget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Frees the windows that closed themselves.
bool FreedClosedWindows(int left)
{
    // Ordinary event processing may leave deferred deletions waiting, so they are sent explicitly
    // on each turn until the wanted number of windows is left.
    return RunUntil([left] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return MainForm->MDIChildCount() == left;
    }, 5000);
}

} // namespace

TEST_F(Questionnaires, CreateShowsTheDemoQuestionnaireWithEveryKindOfControl)
{
    // An action's Enabled state is worked out in its update, which has to run before it is read.
    UpdateAllActions();
    EXPECT_TRUE(MainForm->FileNew1->Enabled());
    EXPECT_TRUE(MainForm->FileOpen1->Enabled());
    MainForm->FileNew1->Execute();
    // On a failure the recorded messages are printed, since they usually hold the reason why no
    // window appeared.
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    TMDIChild* child = Child();
    EXPECT_EQ(child->Caption(), "Новая анкета");
    TfrEditFormDesigner* frame = child->Anketa;
    // Marks the questionnaire as one that has no record yet; a saved one has false here.
    EXPECT_TRUE(frame->NewRecord);
    const auto kinds = KindsOf(frame);
    for (const char* kind : {"TLabel", "TEdit", "TDBEdit", "TDBMemo", "TDBText", "TMaskEdit", "TComboBox",
                             "TRadioGroup", "TImage", "TButton", "TCheckBox", "TDBLookupComboBox", "TCheckListBox",
                             "TTabSheet", "TGroupBox"})
        EXPECT_GT(kinds.count(kind) ? kinds.at(kind) : 0, 0) << kind;
    int controls = 0;
    for (const auto& [kind, count] : kinds)
        controls += count;
    // A lower bound, so controls may be added to the demo form without touching the test.
    EXPECT_GE(controls, 150);
    std::vector<std::string> pages;
    for (int i = 0; i < frame->pcPages->PageCount(); ++i)
        pages.push_back(frame->pcPages->Pages(i)->Caption());
    EXPECT_EQ(pages, (std::vector<std::string>{"Личные данные", "Документ", "Адреса", "Учёба и работа",
                                               "Контакты и карта", "Документы"}));
    // hidden controls, and a hidden page that makes nothing
    EXPECT_FALSE(ControlOf<TEdit>(child, "NOMER")->Visible());
    // A hidden control exists and is merely invisible, whereas the controls of a hidden page are
    // not created at all.
    EXPECT_EQ(frame->FindControl("DOC_WHO2"), nullptr);
    // The region cannot be typed: its edit is disabled, and the button whose name is EB_ plus the
    // field's name does the choosing.
    EXPECT_FALSE(ControlOf<TEdit>(child, "ADDR_REGION_REG")->Enabled());
    EXPECT_TRUE(ControlOf<TButton>(child, "EB_ADDR_REGION_REG")->Enabled());
    // lists from the dictionaries
    EXPECT_EQ(ControlOf<TComboBox>(child, "SEX")->Items(), (std::vector<std::string>{"Мужской", "Женский"}));
    // The list is filled but nothing is chosen, so an unanswered field is not mistaken for the
    // first item.
    EXPECT_EQ(ControlOf<TComboBox>(child, "SEX")->ItemIndex(), -1);
    EXPECT_EQ(ControlOf<TDBLookupComboBox>(child, "A_STATUS_CODE")->ItemCount(), 3);
    // the study group is chosen from the tree: its key stays hidden, its "..." picks
    EXPECT_FALSE(ControlOf<TEdit>(child, "ST_GROUP_ID")->Visible());
    EXPECT_EQ(ControlOf<TEdit>(child, "ST_GROUP")->Text(), "");
    EXPECT_TRUE(ControlOf<TButton>(child, "EB_ST_GROUP")->Enabled());
    EXPECT_EQ(ControlOf<TCheckListBox>(child, "clProducts")->ItemCount(), 2);
    // new edits are empty, and take the form's texts
    EXPECT_EQ(ControlOf<TEdit>(child, "LASTNAME")->Text(), "");
    // Unlike the surname, this edit has a starting text in the form, and it counts as untouched
    // until it is changed.
    EXPECT_EQ(ControlOf<TEdit>(child, "ADDR_COUNTRY_REG")->Text(), "Россия");
    EXPECT_EQ(ControlOf<TMaskEdit>(child, "BIRTHDAY")->Text(), "  .  .    ");
    // the new record's table has every column once, the date columns among them
    TSQLiteQuery columns(nullptr);
    columns.SetConnection(dmLorSQLite->Connection());
    columns.SetCommandText("SELECT * FROM tmp_new_record");
    columns.Open();
    // A column missing from the table or listed twice would change this count.
    EXPECT_EQ(columns.FieldCount(), 85);
    // Dates are converted in the query itself, so they arrive as text in the form the masked edits
    // show.
    EXPECT_NE(MainForm->QuestionnaireSelectList().find("TO_CHAR(CREATED_ON,'DD.MM.YYYY') AS CREATED_ON "),
              std::string::npos);

    // "Создать" again shows the same window
    MainForm->FileNew1->Execute();
    EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

TEST_F(Questionnaires, WithoutTheDictionariesNoWindowIsMade)
{
    // With the data set taken away the program sees no dictionaries and has to stop before it
    // creates a window.
    fmUserLogin->dsTreeLookup->SetDataSet(nullptr);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Ошибка обмена с базой данных: Отсутствует связь с базой данных."}));
}

TEST_F(Questionnaires, AWindowThatCannotBeBuiltIsFreedAndTheReasonShown)
{
    // The faults in turn: a width far too large, a top offset at the largest 32-bit int that has
    // no room for a second row, a radio group without its columns, and XML whose tags do not
    // match.
    struct Case {
        const char* form;
        const char* seen;
    } cases[] = {
        {"<f Name=\"Плохая\"><edit Name=\"a\"/><page Caption=\"p\"><box Name=\"b\" Width=\"50000000S\"/></page></f>", " Width "},
        {"<f Name=\"Плохая\" TopField=\"2147483647\"><edit Name=\"a\"/><cr/><edit Name=\"b\"/></f>", " TopField "},
        {"<f Name=\"Плохая\"><radio Name=\"r\" Caption=\"x\"/></f>", "Columns"},
        {"<f Name=\"Плохая\"><edit Name=\"a\"></f>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        boxes.Boxes.clear();
        WriteWholeFile(program + "bad.xml", c.form);
        ChooseForm("bad.xml", "Плохая");
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        // A half-built window must not stay in the list.
        EXPECT_EQ(MainForm->MDIChildCount(), 0);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].caption, "Открытие анкеты");
        // The message has to name the file by its full path, so the operator knows which
        // description is at fault.
        EXPECT_NE(boxes.Boxes[0].text.find(program + "bad.xml"), std::string::npos) << boxes.Boxes[0].text;
        EXPECT_NE(boxes.Boxes[0].text.find(c.seen), std::string::npos) << boxes.Boxes[0].text;
    }
}

TEST_F(Questionnaires, TheSelectListReadsEveryDateColumnAsText)
{
    // A column list holds each name followed by a blank, separated by commas. The first row leaves
    // A alone although the letter occurs in BIRTHDAY. The last row finds a date written in small
    // letters and keeps the order of the columns, not that of the dates.
    struct Case {
        const char* columns;
        const char* dates;
        const char* list;
    } cases[] = {
        {"A ,BIRTHDAY ,C ", "BIRTHDAY ", "A ,TO_CHAR(BIRTHDAY,'DD.MM.YYYY') AS BIRTHDAY ,C "},
        {"ACTIVE_DATE ,B ", "ACTIVE_DATE ", "TO_CHAR(ACTIVE_DATE,'DD.MM.YYYY') AS ACTIVE_DATE ,B "},
        {"A ,B ", "", "A ,B "},
        {"A ,BIRTHDAY ", "birthday ,A ", "TO_CHAR(A,'DD.MM.YYYY') AS A ,TO_CHAR(BIRTHDAY,'DD.MM.YYYY') AS BIRTHDAY "},
    };
    for (const Case& c : cases) {
        // These lists are globals, so the test's values are in force until they are reset.
        AnketaColumns = c.columns;
        AnketaDateColumns = c.dates;
        EXPECT_EQ(MainForm->QuestionnaireSelectList(), c.list) << c.columns;
    }
    // Puts the program's own lists back, both for the checks that follow and for later tests.
    ResetAnketaColumns();
    const std::string list = MainForm->QuestionnaireSelectList();
    EXPECT_EQ(list.rfind("ANKETA_ID ,A_STATUS_CODE ,LASTNAME ,", 0), 0u);
    // The last five characters are ",INN ", so the list ends without a trailing comma.
    EXPECT_EQ(list.substr(list.size() - 5), ",INN ");
    size_t conversions = 0;
    // Starting the next search one character further on counts each hit once.
    for (size_t at = list.find("TO_CHAR("); at != std::string::npos; at = list.find("TO_CHAR(", at + 1))
        ++conversions;
    EXPECT_EQ(conversions, 7u);
}

TEST_F(Questionnaires, TheKeyIsTheNumberAfterIdInTheTitle)
{
    // 9999999999 needs more than 32 bits. Of the eleven digits in 12345678901 just the first ten
    // are taken, giving 1234567890. "ab123" gives 123, so the "ID:" mark is not required.
    struct Case {
        const char* title;
        bool found;
        // Zero is a valid key, so whether one was found has to be told separately from the value.
        int64_t key;
    } cases[] = {
        {"Иванов Пётр Сергеевич (ID:57)", true, 57},
        {"Большой (ID:9999999999)", true, 9999999999LL},
        {"Длинный (ID:12345678901)", true, 1234567890LL},
        {"Ноль (ID:0)", true, 0},
        {"ab123", true, 123},
        {"Без ключа (ID:abc)", false, 0},
        {"Без ключа (ID:)", false, 0},
        {"Новая анкета", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t key = -1;
        EXPECT_EQ(QuestionnaireKey(c.title, key), c.found) << c.title;
        // Nothing is said about the key when none is found, so its value is not checked then.
        if (c.found) {
            EXPECT_EQ(key, c.key) << c.title;
        }
    }
}

TEST_F(Questionnaires, ATitleIsMadeOfTheNamesAndTheKey)
{
    TSQLiteConnection& db = *dmLorSQLite->Connection();
    // The second row has no middle name, to see what NULL does to the title.
    db.ExecuteDirect("DROP TABLE IF EXISTS tmp_title; CREATE TABLE tmp_title (ANKETA_ID, LASTNAME, FIRSTNAME, MIDNAME);"
                     "INSERT INTO tmp_title VALUES (1001, 'Иванов', 'Пётр', 'Сергеевич'), (1004, 'Ли', 'Вэй', NULL)");
    TSQLiteQuery q(nullptr);
    q.SetConnection(&db);
    q.SetCachedResultSet(true);
    q.SetCommandText("SELECT * FROM tmp_title ORDER BY ANKETA_ID");
    q.Open();
    EXPECT_EQ(QuestionnaireTitle(&q), "Иванов Пётр Сергеевич (ID:1001)");
    q.Next();
    // NULL adds no text but its separating blank stays, so two blanks stand before the bracket.
    EXPECT_EQ(QuestionnaireTitle(&q), "Ли Вэй  (ID:1004)");
}

TEST_F(Questionnaires, PicturesUpToTheChosenSizeAreAccepted)
{
    // The limit itself is still allowed: 100000 bytes pass and 100001 do not. With no size chosen
    // the limit is 0, so even one byte is refused.
    struct Case {
        const char* chosen; // null: no size chosen
        int64_t size;
        bool accepted;
    } cases[] = {{"100000", 100000, true}, {"100000", 100001, false}, {"20000", 20000, true},
                 {"20000", 20001, false}, {nullptr, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        boxes.Boxes.clear();
        fmSettings->cbImageSize->SetItemIndex(c.chosen ? fmSettings->cbImageSize->IndexOf(c.chosen) : -1);
        EXPECT_EQ(GetImageSizeLimit(), c.chosen ? std::stoi(c.chosen) : 0);
        TMemoryStream stream;
        // The stream gets a length and no picture, as the check looks at the size alone.
        stream.SetSize(c.size);
        EXPECT_EQ(CheckImageStreamSize(&stream), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(boxes.Boxes.empty());
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, "Превышен максимальный размер изображения.\nТекущий максимально допустимый "
                                           "размер " + std::string(c.chosen ? c.chosen : "0") + " байт.");
            EXPECT_EQ(boxes.Boxes[0].caption, "Проверка ограничений");
            // Masked, so the test speaks of the icon and leaves the other flags open.
            EXPECT_EQ(boxes.Boxes[0].flags & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
        }
    }
}

TEST_F(Questionnaires, PrintTemplatesReadTheTextsOfTheQuestionnaireBeingPrinted)
{
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TMDIChild* child = Child();
    // While no window is being printed, a name is answered with itself.
    EXPECT_EQ(QuestionnaireFieldValue("LASTNAME"), "LASTNAME"); // nothing printed yet
    PrintingChild = child;
    ControlOf<TEdit>(child, "LASTNAME")->SetText("Петров");
    ControlOf<TComboBox>(child, "SEX")->SetItemIndex(1);
    // A field with nothing in it gives one blank, and an empty date gives the blanks and dots of
    // its mask. The lookup box A_STATUS_CODE, the radio group rgFactAddress and a name the form
    // lacks come back as their own names.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"LASTNAME", "Петров"}, {"FIRSTNAME", " "}, {"SEX", "Женский"}, {"MOBILE_OPERATOR", " "},
        {"BIRTHDAY", "  .  .    "}, {"ANKETA_ID", " "}, {"CAMPUS_CARD_NUMBER", "CAMPUS_CARD_NUMBER"},
        {"A_STATUS_CODE", "A_STATUS_CODE"}, {"rgFactAddress", "rgFactAddress"}, {"NO_SUCH", "NO_SUCH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestionnaireFieldValue(c.name), c.value) << c.name;
    // The text given is answered unchanged.
    EXPECT_EQ(IndirectFieldValue("Любое"), "Любое");
}

TEST_F(Questionnaires, CtrlTabStepsThroughTheVisiblePagesOfTheActiveWindow)
{
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TMDIChild* child = Child();
    TPageControl* pages = child->Anketa->pcPages;
    // With page 2 hidden, a step forward from page 1 has to land on page 3.
    pages->Pages(2)->SetTabVisible(false);
    // Qt gives the keyboard focus only inside the active window, so the main window is made active
    // before any control asks for it.
    QApplication::setActiveWindow(MainForm->Widget());
    child->Show();
    ASSERT_TRUE(child->IsActiveChild());
    ControlOf<TEdit>(child, "LASTNAME")->SetFocus();
    const int last = pages->PageCount() - 1;
    // The keyboard goes to the first control of the page that takes it; a page of pictures
    // only keeps it on the tabs.
    struct Step {
        bool back;
        int page;
        // The steps form a walk: 0 to 1, over the hidden page to 3, back to 1 and 0, then
        // backwards past the first page to the last, and forwards again to 0. Coming back to page
        // 0 focuses its first control, not the surname where the walk began.
        const char* focused;
    } steps[] = {{false, 1, "A_DOC_CODE"}, {false, 3, "EB_ST_GROUP"}, {true, 1, "A_DOC_CODE"},
                 {true, 0, "A_STATUS_CODE"}, {true, last, "pcPages"}, {false, 0, "A_STATUS_CODE"}};
    for (const Step& s : steps) {
        CtrlTab(s.back);
        EXPECT_EQ(pages->ActivePageIndex(), s.page);
        EXPECT_EQ(FocusedName(), s.focused) << s.page;
    }
    // The action of the window's own shortcut goes the same way.
    child->Action1->Execute();
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_EQ(FocusedName(), "A_DOC_CODE");
    // Back on the first page, so any step taken while the modal window is open would show.
    pages->SetActivePageIndex(0);

    // While a modal window is open the key is not the questionnaire's.
    TForm modal(Application);
    modal.SetBounds(100, 100, 200, 100);
    auto* inModal = new TEdit(&modal);
    inModal->SetParent(&modal);
    // Runs inside ShowModal below; the references stay valid because that call does not return
    // before the window has its result.
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(modal.Widget());
        inModal->SetFocus();
        CtrlTab();
        modal.SetModalResult(mrOk);
    });
    QTimer bound; // never lets the test wait for good
    bound.setSingleShot(true);
    // Ends the modal loop with another result than mrOk, so a key press that never came fails the
    // check below and does not hang the test.
    QObject::connect(&bound, &QTimer::timeout, [&] { modal.SetModalResult(mrCancel); });
    bound.start(5000);
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_EQ(pages->ActivePageIndex(), 0);

    // Nor is it in a window that is not the active one.
    auto* other = new TMDIChild(Application);
    other->SetCaption("Другое окно");
    other->Anketa->LoadForm(program + "anketa.xml");
    QApplication::setActiveWindow(MainForm->Widget());
    ASSERT_TRUE(other->IsActiveChild());
    ControlOf<TEdit>(other, "LASTNAME")->SetFocus();
    CtrlTab();
    // Both windows stood on page 0, so the numbers show which of them took the step.
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_EQ(other->Anketa->pcPages->ActivePageIndex(), 1);
}

// Keys a field leaves unused never scroll the frame, so the page tabs stay in sight.
TEST_F(Questionnaires, KeysAFieldLeavesUnusedDoNotScrollTheFrame)
{
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TMDIChild* child = Child();
    QApplication::setActiveWindow(MainForm->Widget());
    child->Show();
    // The frame's Qt widget is a scroll area, whose vertical bar tells whether the frame has
    // moved.
    auto* area = static_cast<QAbstractScrollArea*>(child->Anketa->Widget());
    // Without anything to scroll the test would pass without proving a thing.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    ControlOf<TEdit>(child, "LASTNAME")->SetFocus();
    CtrlTab();
    ASSERT_EQ(FocusedName(), "A_DOC_CODE");
    // Tab moves on to the next field of the page, where the keys below have no meaning of their
    // own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(FocusedName(), "DOC_SERIYA");
    // Qt hands a key that a widget ignores to its parent, and a scroll area takes these keys as a
    // wish to scroll. That would move the page tabs out of view.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier},
                                  {Qt::Key_PageDown, Qt::NoModifier}}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_EQ(area->verticalScrollBar()->value(), 0) << key;
    }
}

TEST_F(Questionnaires, WindowsShareTheirSizeAndFreeThemselvesWhenClosed)
{
    // A stored size of 0 means none yet, so the first window gets the default of 735 by 560.
    ApplicationStore->WriteInteger("Child_Width", 0);
    ApplicationStore->WriteInteger("Child_Height", 0);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    // The parent is the MDI frame around the questionnaire; position and size are the frame's.
    QWidget* sub = Child()->Widget()->parentWidget();
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(sub->size(), QSize(735, 560));
    sub->resize(800, 600);
    Child()->Button2->Click();
    // The window is already closing but must still exist, as the button's click handler has yet to
    // return through it.
    EXPECT_TRUE(Child()->Closing());
    // freed from the event loop, once the close has ended
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    ASSERT_TRUE(RunUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return MainForm->MDIChildCount() == 0;
    }, 5000));
    // The size was written when the window closed, and the next window takes it from the store.
    EXPECT_EQ(ApplicationStore->ReadInteger("Child_Width"), 800);
    EXPECT_EQ(ApplicationStore->ReadInteger("Child_Height"), 600);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    EXPECT_EQ(Child()->Widget()->parentWidget()->size(), QSize(800, 600));
}

TEST_F(SavedQuestionnaires, ASavedQuestionnaireOpensWithItsValues)
{
    const std::string title = "Иванов Пётр Сергеевич (ID:1001)";
    // The wait ends when the loading thread is gone; whether a window was made is checked
    // separately.
    ASSERT_TRUE(OpenAndWait(title));
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    TMDIChild* child = Child();
    EXPECT_EQ(child->Caption(), title);
    EXPECT_FALSE(child->Anketa->NewRecord);
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"LASTNAME", "Иванов"}, {"FIRSTNAME", "Пётр"}, {"MIDNAME", "Сергеевич"}, {"BIRTHDAY", "14.03.2004"},
        {"SEX", "Мужской"}, {"NATIONALITY", "Российская Федерация"}, {"DOC_WHEN", "02.04.2018"},
        {"SNILS", "112-233-445 95"}, {"ST_GROUP", "МТ-101"}, {"ST_GROUP_ID", "23"}, {"A_STATUS_CODE", "Новая"},
        {"ANKETA_ID", "1001"}, {"CREATED_ON", "26.08.2024"}, {"ENROLMENT_DATE", "01.09.2022"},
        {"ADDR_COUNTRY_REG", "Россия"},
    };
    TXmlFormDesigner* d = child->Anketa->Designer.get();
    for (const Case& c : cases) {
        std::string text;
        // Reads through the designer's own access, which takes the shown text from whatever kind
        // of control it is. A_STATUS_CODE therefore gives the name of the status and not its key.
        d->AccessControlValue(child->Anketa->FindControl(c.name), text, vaRead);
        EXPECT_EQ(text, c.shown) << c.name;
    }
    auto* memo = ControlOf<TDBMemo>(child, "ADDRESS_REG");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text().rfind("643,,300041,", 0), 0u) << memo->Text();
    // The status bar shows hints again once the load is over.
    EXPECT_TRUE(MainForm->StatusBar->AutoHint);
    // As loaded nothing is changed; a value typed over one of the record is.
    EXPECT_FALSE(child->Anketa->HasUnsavedChanges());
    // Changes are found by comparing with the loaded values and not by a flag, so typing the old
    // text back makes the questionnaire unchanged again.
    ControlOf<TEdit>(child, "MIDNAME")->SetText("Петрович");
    EXPECT_TRUE(child->Anketa->HasUnsavedChanges());
    ControlOf<TEdit>(child, "MIDNAME")->SetText("Сергеевич");
    EXPECT_FALSE(child->Anketa->HasUnsavedChanges());

    // The same questionnaire under another title is the window already open.
    MainForm->OpenByKey("Другой заголовок (ID:1001)");
    EXPECT_EQ(MainForm->OpenThread, nullptr);
    ASSERT_TRUE(OpenAndWait(title));
    EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

TEST_F(SavedQuestionnaires, ASecondOpenWhileOneRunsIsRefused)
{
    MainForm->OpenQuestionnaire("Смирнова Анна Викторовна (ID:1002)");
    // The load must still be running, as the rest of the test is about what is refused in the
    // meantime.
    ASSERT_NE(MainForm->OpenThread, nullptr);
    UpdateAllActions();
    // The actions are disabled during a load, so the second open below calls the function directly
    // to reach its own check.
    EXPECT_FALSE(MainForm->FileNew1->Enabled());
    EXPECT_FALSE(MainForm->aSetting->Enabled());
    OpenSavedQuestionnaire("Кузнецов Дмитрий Александрович (ID:1003)");
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    EXPECT_EQ(MainForm->MDIChildCount(), 1);
    // The refused call must not disturb the first load, which still opens its window.
    EXPECT_EQ(Child()->Caption(), "Смирнова Анна Викторовна (ID:1002)");
    ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_NE(boxes.Boxes[0].text.find("Дождитесь"), std::string::npos);
    UpdateAllActions();
    // The actions come back when the thread has ended.
    EXPECT_TRUE(MainForm->FileNew1->Enabled());
}

TEST_F(SavedQuestionnaires, KeysThatOpenNothingSaySo)
{
    // The first key is well formed but has no record on the server; the second title holds no
    // number at all.
    struct Case {
        const char* title;
        const char* seen;
    } cases[] = {
        {"Никого (ID:5)", "Анкета с номером 5 не найдена"},
        {"Без номера", "нет номера анкеты"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        boxes.Boxes.clear();
        // The wait works for both rows, since OpenThread is null after a load and also where none
        // was started.
        ASSERT_TRUE(OpenAndWait(c.title));
        EXPECT_EQ(MainForm->MDIChildCount(), 0);
        ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_NE(boxes.Boxes[0].text.find(c.seen), std::string::npos) << boxes.Boxes[0].text;
    }
}

TEST_F(SavedQuestionnaires, ASavedQuestionnaireWhoseFormCannotBeBuiltOpensNoWindow)
{
    // the first control is made before the second's width is refused
    WriteWholeFile(program + "wide.xml", "<f Name=\"Плохая\"><edit DBField=\"LASTNAME\"/><edit Name=\"b\" Width=\"2147483647%\"/></f>");
    ChooseForm("wide.xml", "Плохая");
    ASSERT_TRUE(OpenAndWait("Иванов Пётр Сергеевич (ID:1001)"));
    // The surname's control already existed when the second one failed, and the window goes
    // together with it.
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(boxes.Boxes[0].caption, "Открытие анкеты");
    EXPECT_NE(boxes.Boxes[0].text.find(program + "wide.xml"), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_NE(boxes.Boxes[0].text.find(" Width "), std::string::npos) << boxes.Boxes[0].text;
    // the record's table is free for the next open
    fmSettings->cbAnketaForm->SetItemIndex(-1);
    ASSERT_TRUE(OpenAndWait("Иванов Пётр Сергеевич (ID:1001)"));
    // A second open of the same record succeeds, so the failed one left nothing locked.
    EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

TEST_F(SavedQuestionnaires, AFailedLoadIsReportedAndMakesNoWindow)
{
    // The settings now name a port where the emulator does not listen, so the load fails on the
    // connection.
    fmSettings->lePort->SetText("1");
    ASSERT_TRUE(OpenAndWait("Иванов Пётр Сергеевич (ID:1001)"));
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
    EXPECT_FALSE(boxes.Boxes.empty());
    UpdateAllActions();
    // A failed load has to give back the actions and the status bar just as a finished one does.
    EXPECT_TRUE(MainForm->FileNew1->Enabled());
    EXPECT_TRUE(MainForm->StatusBar->AutoHint);
}

TEST_F(Questionnaires, WhatTheOperatorChangesCountsAsUnsaved)
{
    // Each kind of input control is changed once. The row that types a letter and deletes it again
    // must count as unchanged.
    struct Case {
        const char* change;
        std::function<void(TMDIChild*)> make;
        bool unsaved;
    } cases[] = {
        {"nothing", [](TMDIChild*) {}, false},
        {"a surname typed", [](TMDIChild* c) { Type(ControlOf<TEdit>(c, "LASTNAME"), "Петров"); },
         true},
        {"a text typed and taken back",
         [](TMDIChild* c) {
             QWidget* w = ControlOf<TEdit>(c, "ADDR_COUNTRY_REG")->Widget();
             // End puts the cursor behind the text, so the letter added is the same one Backspace
             // removes.
             QTest::keyClick(w, Qt::Key_End);
             QTest::keyClick(w, Qt::Key_A);
             QTest::keyClick(w, Qt::Key_Backspace);
         },
         false},
        {"a date typed", [](TMDIChild* c) { ControlOf<TMaskEdit>(c, "BIRTHDAY")->SetText("01.02.2003"); }, true},
        {"a choice of a box", [](TMDIChild* c) { ControlOf<TComboBox>(c, "SEX")->SetItemIndex(1); }, true},
        {"a radio choice", [](TMDIChild* c) { ControlOf<TRadioGroup>(c, "rgFactAddress")->SetItemIndex(0); }, true},
        {"a tick", [](TMDIChild* c) { ControlOf<TCheckBox>(c, "cbPostSame")->SetChecked(true); }, true},
        {"a product ticked", [](TMDIChild* c) { ControlOf<TCheckListBox>(c, "clProducts")->SetChecked(1, true); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each row gets its own window, as a change from one row would show in the next.
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        ASSERT_EQ(MainForm->MDIChildCount(), 1);
        // The form's starting texts, such as the country, must not count as the operator's
        // changes.
        EXPECT_FALSE(Child()->Anketa->HasUnsavedChanges());
        c.make(Child());
        EXPECT_EQ(Child()->Anketa->HasUnsavedChanges(), c.unsaved);
        CloseAll();
    }
}

TEST_F(Questionnaires, ClosingAQuestionnaireAsksBeforeWhatWasTypedIsLost)
{
    // Three ways to close, each tried with the three answers below, so that none of them goes
    // round the question.
    struct Case {
        const char* road;
        std::function<void(TMDIChild*)> close;
    } roads[] = {
        {"Escape", [](TMDIChild* c) { QTest::keyClick(ControlOf<TEdit>(c, "LASTNAME")->Widget(), Qt::Key_Escape); }},
        {"Закрыть", [](TMDIChild* c) { c->Button2->Click(); }},
        {"title bar", [](TMDIChild* c) { c->Widget()->parentWidget()->close(); }},
    };
    // Untouched: no question and the window closes, although an answer of No is waiting. Typed and
    // No: the question comes and the window stays. Typed and Yes: the question comes and the
    // window closes.
    struct Answer {
        bool typed;
        int answer;
        bool asked, closes;
    } answers[] = {{false, IDNO, false, true}, {true, IDNO, true, false}, {true, IDYES, true, true}};
    for (const Case& road : roads)
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(road.road) + (a.typed ? ", typed" : ", untouched") + ", answer " +
                         std::to_string(a.answer));
            boxes.Boxes.clear();
            boxes.Answers = {a.answer};
            QApplication::setActiveWindow(MainForm->Widget());
            MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
            ASSERT_EQ(MainForm->MDIChildCount(), 1);
            TMDIChild* child = Child();
            ControlOf<TEdit>(child, "LASTNAME")->SetFocus();
            if (a.typed)
                Type(ControlOf<TEdit>(child, "LASTNAME"), "Петров");
            road.close(child);
            if (a.asked) {
                ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
                EXPECT_EQ(boxes.Boxes[0].text, "Анкета изменена. Закрыть без сохранения?");
                EXPECT_EQ(boxes.Boxes[0].caption, NewQuestionnaireTitle);
                // The second button is the default, so a careless Enter means No and keeps what
                // was typed.
                EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
            } else {
                EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
            }
            // The pointer is still valid after a close, because the window is deleted later from
            // the event loop.
            EXPECT_EQ(child->Closing(), a.closes);
            if (a.closes) {
                // The window has to be gone before the next round, which expects to find exactly
                // one.
                ASSERT_TRUE(FreedClosedWindows(0));
            } else {
                // Refused: the window is still shown and the typed surname is intact.
                EXPECT_TRUE(child->Visible());
                EXPECT_EQ(ControlOf<TEdit>(child, "LASTNAME")->Text(), "Петров");
                CloseAll();
            }
        }
    boxes.Answers.clear();
}

TEST_F(Questionnaires, TheProgramEndsOnlyWhenEveryChangedQuestionnaireMayBeLost)
{
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    // Opening a new questionnaire twice gives the same window, so the second one is made by hand.
    auto* untouched = new TMDIChild(Application);
    untouched->SetCaption("Нетронутая анкета");
    untouched->Anketa->LoadForm(program + "anketa.xml");
    ASSERT_EQ(MainForm->MDIChildCount(), 2);
    // The first window opened has index 0, which the caption check confirms.
    auto* changed = dynamic_cast<TMDIChild*>(MainForm->MDIChildren(0));
    ASSERT_EQ(changed->Caption(), NewQuestionnaireTitle);
    ControlOf<TEdit>(changed, "LASTNAME")->SetText("ПЕТРОВ");

    // "Выход" and the window's own close (Alt+F4): the operator keeps the questionnaire.
    struct Case {
        const char* road;
        std::function<void()> close;
    } roads[] = {
        {"Выход", [] { MainForm->FileExit1->Execute(); }},
        {"Alt+F4", [] { MainForm->Widget()->close(); }},
    };
    for (const Case& road : roads) {
        SCOPED_TRACE(road.road);
        boxes.Boxes.clear();
        boxes.Answers = {IDNO};
        road.close();
        ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(boxes.Boxes[0].text, "Анкета изменена. Закрыть без сохранения?");
        // The question is headed with the changed questionnaire's title, so the operator knows
        // which one is meant.
        EXPECT_EQ(boxes.Boxes[0].caption, NewQuestionnaireTitle);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(MainForm->Visible());
        EXPECT_EQ(MainForm->MDIChildCount(), 2);
        EXPECT_FALSE(changed->Closing());
        // The untouched window was opened last; the changed one has been brought to the front for
        // the question.
        EXPECT_EQ(MainForm->ActiveMDIChild(), changed);
    }

    // Yes lets the main window go; the untouched one is not asked about at all.
    struct Answer {
        std::vector<int> answers;
        bool mayClose;
        size_t asked;
    } cases[] = {{{IDYES}, true, 1}, {{IDNO}, false, 1}};
    for (const Answer& a : cases) {
        boxes.Boxes.clear();
        boxes.Answers = a.answers;
        bool canClose = true;
        // The handler is called directly, so a Yes can be tried without really ending the program
        // for the tests that follow.
        MainForm->OnCloseQuery(MainForm, canClose);
        EXPECT_EQ(canClose, a.mayClose);
        EXPECT_EQ(boxes.Boxes.size(), a.asked);
    }
    // The surname is as it was at the start, so nothing counts as changed any more.
    ControlOf<TEdit>(changed, "LASTNAME")->SetText("");
    boxes.Boxes.clear();
    // Starts as false, so the check shows that the handler itself sets it to true.
    bool canClose = false;
    MainForm->OnCloseQuery(MainForm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(boxes.Boxes.empty());
    boxes.Answers.clear();
}

TEST_F(Questionnaires, AQuestionnaireInASmallMainWindowScrollsToEveryControl)
{
    MainForm->SetBounds(0, 0, 800, 600);
    // Clears the stored size, so the window opens as it does for the first time and not as an
    // earlier test left it.
    ApplicationStore->WriteInteger("Child_Width", 0);
    ApplicationStore->WriteInteger("Child_Height", 0);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TMDIChild* child = Child();
    QWidget* client = MainForm->MDIClient()->viewport();
    // The part of the main window where questionnaires can be seen, in screen coordinates so that
    // widgets with different parents can be compared.
    const QRect room(client->mapToGlobal(QPoint(0, 0)), client->size());
    auto inside = [&](QWidget* w) { return room.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())); };
    // The window's buttons are in reach without scrolling.
    for (TButton* b : {child->bnOk, child->bnTake, child->Button2, child->Button3})
        EXPECT_TRUE(inside(b->Widget())) << b->Name();
    auto* area = qobject_cast<QScrollArea*>(child->Anketa->Widget());
    ASSERT_NE(area, nullptr);
    TPageControl* pages = child->Anketa->pcPages;
    int seen = 0;
    for (int p = 0; p < pages->PageCount(); ++p) {
        // A page has to be the active one before its controls can be scrolled to and measured.
        pages->SetActivePageIndex(p);
        TTabSheet* page = pages->Pages(p);
        for (int i = 0; i < page->ControlCount(); ++i) {
            TControl* c = page->Controls(i);
            if (!c->Visible())
                continue;
            // The whole control, not only an edit's cursor as ensureWidgetVisible would take it.
            QWidget* w = c->Widget();
            const QPoint middle = w->mapTo(area->widget(), QPoint(w->width() / 2, w->height() / 2));
            // The margins are half the control's size plus one pixel around its middle. For a
            // control of 120 by 20 they are 61 and 11, so the whole of it has to come into view.
            area->ensureVisible(middle.x(), middle.y(), w->width() / 2 + 1, w->height() / 2 + 1);
            const QRect shown(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            EXPECT_TRUE(shown.contains(QRect(c->Widget()->mapToGlobal(QPoint(0, 0)), c->Widget()->size())))
                << page->Caption() << ": " << c->Name();
            // Visible within the frame is not enough: the frame itself may reach beyond the main
            // window, so both are checked.
            EXPECT_TRUE(inside(c->Widget())) << page->Caption() << ": " << c->Name() << " "
                                             << ::testing::PrintToString(c->Widget()->geometry());
            ++seen;
        }
    }
    // Guards against a loop that passes because it skipped nearly everything.
    EXPECT_GE(seen, 150);
    CloseAll();
    // MainForm is shared, so it gets its larger size back for the tests that follow.
    MainForm->SetBounds(0, 0, 1000, 760);
}

namespace {

// The text a control must show whole, and the width that takes in the control's own font.
int WidthNeeded(QWidget* w, const std::string& caption)
{
    const QFontMetrics fm = w->fontMetrics();
    const int captionWidth = fm.horizontalAdvance(QString::fromStdString(caption));
    if (auto* label = qobject_cast<QLabel*>(w))
        return fm.horizontalAdvance(label->text());
    // The size hint already includes the tick box and the gap beside it.
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return fm.horizontalAdvance(button->text()) + 6;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Any item may be chosen, so the longest one decides and not the one shown now.
        int longest = 0;
        for (int i = 0; i < combo->count(); ++i)
            longest = std::max(longest, fm.horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The style adds the arrow and the frame to the width of the text.
        return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, fm.height()), combo).width();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A date shows all its digits.
        QString sample = edit->displayText();
        // An empty date mask holds blanks or underscores. Turning them into zeros makes "  .  .
        // " into "00.00.0000", the width of a date filled in.
        sample.replace(' ', '0').replace('_', '0');
        return std::max(captionWidth, fm.horizontalAdvance(sample)) + 6;
    }
    return captionWidth;
}

} // namespace

TEST_F(Questionnaires, EveryFieldOfTheDemoQuestionnaireIsWideEnoughForItsText)
{
    // The longest items of the emulator's demo dictionaries as well.
    const std::pair<const char*, const char*> longest[] = {
        {"FAMILY_STATUS", "Разведён (разведена)"}, {"A_DOC_CODE", "Заграничный паспорт гражданина Российской Федерации"},
        {"A_TYPE_CODE", "Слушатель подготовительного отделения"}, {"A_STATUS_CODE", "Карта выпущена"},
        {"A_STUDY_FORM", "Очно-заочная"}, {"A_SPECIALITY_TYPE", "Специалитет"}, {"A_TYPE_CARD", "Гостевая карта"},
        {"MOBILE_OPERATOR", "МегаФон"}, {"NATIONALITY", "Республика Узбекистан"}, {"SEX", "Мужской"},
    };
    TSQLiteConnection& db = *dmLorSQLite->Connection();
    // Inserted before the questionnaire is opened, as the lists are filled from the dictionaries
    // when the window is built.
    for (const auto& [group, name] : longest)
        db.ExecuteDirect("INSERT INTO tmp_dictionary VALUES (100, " + Quoted(group) + ", " + Quoted(name) + ", NULL)");
    db.ExecuteDirect("INSERT INTO tmp_tdictionary VALUES (2, 4, 1, 'КАДРЫ', 'HR_DIVISION', "
                     "'Административно-хозяйственная служба'), (3, 12, 7, 'КАДРЫ', 'HR_DIVISION', "
                     "'Лаборатория программной инженерии')");
    // No stored size, so the widths are judged in a window of the default size.
    ApplicationStore->WriteInteger("Child_Width", 0);
    ApplicationStore->WriteInteger("Child_Height", 0);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TfrEditFormDesigner* frame = Child()->Anketa;
    // A field is named by the label before it; a label, box or button by its own texts.
    std::string caption;
    int checked = 0;
    for (int i = 0; i < frame->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(frame->Components(i));
        // Hidden controls and the page control itself have no text that has to fit.
        if (!c || !c->Visible() || !c->Widget() || c == frame->pcPages)
            continue;
        const std::string kind = c->ClassName();
        // The caption lives on from one turn to the next, so a field gets the last label before
        // it. A label "*" is passed over, or it would replace the real caption with a single sign.
        if (kind == "TLabel" && static_cast<TLabel*>(c)->Caption() != "*")
            caption = static_cast<TLabel*>(c)->Caption();
        if (kind == "TTabSheet" || kind == "TGroupBox" || kind == "TImage" || kind == "TDBText")
            continue;
        QWidget* w = c->Widget();
        if (kind == "TRadioGroup") {
            // The group's buttons are Qt children and not components of the frame, so they are
            // looked up here and each is measured by itself.
            for (QRadioButton* b : w->findChildren<QRadioButton*>())
                EXPECT_GE(b->width(), b->sizeHint().width()) << c->Name() << ": " << b->text().toStdString();
        } else if (kind == "TCheckListBox") {
            auto* list = static_cast<TCheckListBox*>(c);
            for (int item = 0; item < list->ItemCount(); ++item) {
                std::string text = list->Item(item);
                // Drops everything up to the first closing bracket, if there is one: "(12) Карта"
                // is measured as " Карта".
                text = text.substr(text.find(')') == std::string::npos ? 0 : text.find(')') + 1);
                EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(QString::fromStdString(text)) +
                                          TCheckListBox::CheckWidth + 8)
                    << c->Name() << ": " << text;
            }
        } else {
            QWidget* shown = w;
            // Some controls wrap a combo box in another widget; then the inner box, where the text
            // stands, is the one to measure.
            if (auto* inner = w->findChild<QComboBox*>(); inner && !qobject_cast<QComboBox*>(w))
                shown = inner;
            const int needed = WidthNeeded(shown, kind == "TLabel" ? "" : caption);
            EXPECT_GE(shown->width(), needed) << c->Name() << " (" << kind << ", \"" << caption << "\")";
        }
        ++checked;
    }
    // Shows that the loop really measured fields and did not skip them.
    EXPECT_GE(checked, 120);
}

namespace {

// "Печать" over an in-memory office: the templates of the program folder, filled from
// the questionnaire whose print it is.
class Printing : public Questionnaires {
protected:
    // Prepares an office in memory, a new questionnaire and a surname for the templates to pick
    // up.
    void SetUp() override
    {
        Questionnaires::SetUp();
        office = std::make_shared<office::FakeOffice>();
        // The printing code asks this hook for its office. The lambda refers to the fixture, so
        // TearDown has to clear it before the fixture goes.
        OpenOfficeConnect = [this] { return office; };
        // Item 0 prints through OpenOffice and item 1 through Word.
        fmSettings->rgPrintAppl->SetItemIndex(0);
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        ASSERT_EQ(MainForm->MDIChildCount(), 1);
        ControlOf<TEdit>(Child(), "LASTNAME")->SetText("Петров");
    }
    void TearDown() override
    {
        OpenOfficeConnect = nullptr;
        Questionnaires::TearDown();
    }
    void AddTemplate(const std::string& name, const std::string& body)
    {
        // A template is needed in two places: as a file in the program folder, where the search
        // finds it, and in the office's own list under the file's URL, which holds the text that
        // gets filled.
        SaveFileBytes(program + name, "template");
        office::FakeDocumentContent content;
        content.Body = body;
        office->Files[office::FileUrl(program + name)] = content;
    }
    void ClickPrint(TMDIChild* child) { QTest::mouseClick(child->Button3->Widget(), Qt::LeftButton); }
    std::shared_ptr<office::FakeOffice> office;
};

} // namespace

TEST_F(Printing, OneTemplatePrintsAtOnceWithTheQuestionnairesTexts)
{
    AddTemplate("zayavlenie.odt", "Фамилия: #=LASTNAME.\r");
    TMDIChild* child = Child();
    // With a single template there is nothing to choose, so opening the chooser is itself a
    // failure.
    child->OpenDialog1 = [](const std::vector<std::string>&, std::string&) {
        ADD_FAILURE() << "no chooser for one template";
        return false;
    };
    ASSERT_TRUE(child->aPrint1->Enabled());
    ClickPrint(child);
    // Printing names its window here, and the templates take their texts from it.
    EXPECT_EQ(PrintingChild, child);
    ASSERT_EQ(office->Log->Printed.size(), 1u);
    // The full stop ends the field's name and stays in the text: "#=LASTNAME." becomes "Петров.".
    EXPECT_EQ(office->Log->Printed[0], "Фамилия: Петров.\r");
    EXPECT_TRUE(office->Log->Closed);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Printing, TwoTemplatesOpenTheChooserOverBoth)
{
    AddTemplate("a.doc", "doc #=LASTNAME");
    AddTemplate("b.odt", "odt #=LASTNAME");
    TMDIChild* child = Child();
    struct Case {
        const char* what;
        bool choose;
        const char* chosen;
        std::vector<std::string> printed;
    } cases[] = {
        {"cancelled", false, "", {}},
        {"the .odt", true, "b.odt", {"odt Петров"}},
        {"the .doc, printed from itself", true, "a.doc", {"doc Петров"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each row, so Printed holds just what this click produced.
        office->Log = std::make_shared<office::FakeDocumentLog>();
        std::vector<std::string> offered;
        // The chooser is given bare file names and answers with one of them; false means that the
        // operator cancelled.
        child->OpenDialog1 = [&](const std::vector<std::string>& templates, std::string& chosen) {
            offered = templates;
            chosen = c.chosen;
            return c.choose;
        };
        ClickPrint(child);
        // Both templates are offered in every row, the cancelled one included.
        EXPECT_EQ(offered, (std::vector<std::string>{"a.doc", "b.odt"}));
        EXPECT_EQ(office->Log->Printed, c.printed);
    }
}

TEST_F(Printing, FailuresAreToldAndTheQuestionnaireKeepsItsData)
{
    Child()->OpenDialog1 = [](const std::vector<std::string>&, std::string&) {
        ADD_FAILURE() << "no chooser expected";
        return false;
    };
    // The rows build on each other. The first needs an empty folder, so it has to stay first; the
    // next two share t.odt, and the last adds t.doc beside it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string text;
    } cases[] = {
        {"no template", [] {}, "Не найдено ни одного шаблона печати.\nПереинсталяция программы исправит эту проблему."},
        {"no office", [this] {
             AddTemplate("t.odt", "#=LASTNAME");
             OpenOfficeConnect = [] { return std::shared_ptr<office::IOffice>(); };
         }, "Ошибка подключения к OLE серверу OpenOffice.org"},
        {"no printer", [this] {
             AddTemplate("t.odt", "#=LASTNAME");
             // The row before replaced the hook with one that gives no office, so the working one
             // is put back.
             OpenOfficeConnect = [this] { return office; };
             // Only t.odt has been added so far, so the first file is the one about to be printed.
             office->Files.begin()->second.Printer = "";
         }, "Ошибка печати."},
        {"Word chosen, no office", [this] {
             AddTemplate("t.doc", "#=LASTNAME");
             // Two templates are there by now, so this row needs a chooser that answers.
             Child()->OpenDialog1 = [](const std::vector<std::string>&, std::string& chosen) {
                 chosen = "t.doc";
                 return true;
             };
             fmSettings->rgPrintAppl->SetItemIndex(1);
             OpenOfficeConnect = [] { return std::shared_ptr<office::IOffice>(); };
         }, "Ошибка подключения к OLE серверу WinWord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Boxes.clear();
        c.arrange();
        ClickPrint(Child());
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_NE(boxes.Boxes[0].text.find(c.text), std::string::npos) << boxes.Boxes[0].text;
        // A failed print must leave the typed text as it was.
        EXPECT_EQ(ControlOf<TEdit>(Child(), "LASTNAME")->Text(), "Петров");
        EXPECT_TRUE(office->Log->Printed.empty());
    }
}

#ifdef PELORIN_HAVE_LIBREOFFICE
namespace {

// Runs a command and answers its exit code (-1 when it did not end in time).
int RunCommand(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    // Both output channels arrive as one, so out also holds what the command wrote as errors.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program that could not be started ends up here as well, so it too is answered with -1.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to end, as a QProcess should not be destroyed while its
        // program runs.
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(p.readAll());
    // A crash has no usable exit code and counts as -1 too.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// "Печать" of the demo questionnaire through LibreOffice to CUPS's PDF printer, whose file
// appears later in the user's PDF folder.
TEST_F(Questionnaires, PrintingGoesToTheSystemsPrinter)
{
    // The test needs real system programs, so it is skipped and not failed where one is missing.
    if (!QFile::exists("/usr/sbin/cupsd") || !QFile::exists("/usr/lib/cups/backend/cups-pdf") ||
        office::FindOfficeProgram().empty())
        GTEST_SKIP() << "CUPS, its PDF printer or LibreOffice is not installed";
    QString status;
    RunCommand("lpstat", {"-r"}, &status);
    QProcess cupsd;
    // A scheduler that already runs is used as it is; one is started, and later stopped, only when
    // there is none.
    if (!status.contains("is running")) {
        // With -f cupsd stays in the foreground, so it remains this process's child and can be
        // ended at the close.
        cupsd.start("/usr/sbin/cupsd", {"-f"});
        ASSERT_TRUE(cupsd.waitForStarted());
        ASSERT_TRUE(RunUntil([] { QString s; RunCommand("lpstat", {"-r"}, &s); return s.contains("is running"); }, 10000));
    }
    // Runs on every way out, a failed ASSERT included. It is declared after cupsd, so it acts
    // while that object still exists, and it removes the printer first, while the scheduler can
    // still answer.
    const TScopeGuard stopCups([&] {
        RunCommand("lpadmin", {"-x", "PelorinTestPDF"});
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            cupsd.waitForFinished(10000);
        }
        office::ShutdownSharedOffice();
    });
    ASSERT_EQ(RunCommand("lpadmin", {"-p", "PelorinTestPDF", "-v", "cups-pdf:/", "-E", "-P",
                              "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"}), 0);
    // Makes the test printer the default one, which is where a print without a chosen printer
    // goes.
    ASSERT_EQ(RunCommand("lpadmin", {"-d", "PelorinTestPDF"}), 0);
    // The office learns of the printers when it starts.
    office::ShutdownSharedOffice();
    const QDir pdfFolder(QString::fromStdString(AccountHomeFolder()) + "/PDF");
    // The folder may hold older files, so the names present now are remembered and just a new one
    // counts as the printout.
    const QStringList before = pdfFolder.entryList({"*.pdf"}, QDir::Files);

    // The only template in the folder, so the click prints without asking.
    std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/Заявление.odt", program + "Заявление.odt");
    fmSettings->rgPrintAppl->SetItemIndex(0);
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TMDIChild* child = Child();
    ControlOf<TEdit>(child, "LASTNAME")->SetText("Сидорова");
    ControlOf<TEdit>(child, "FIRSTNAME")->SetText("Анна");
    QTest::mouseClick(child->Button3->Widget(), Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes()[0]);

    QString printed;
    ASSERT_TRUE(RunUntil([&] {
        for (const QString& f : QDir(pdfFolder.path()).entryList({"*.pdf"}, QDir::Files))
            if (!before.contains(f)) {
                printed = pdfFolder.filePath(f);
                // The file may appear before anything is written into it, so an empty one is not
                // taken yet.
                return QFileInfo(printed).size() > 0;
            }
        return false;
    }, 60000)) << "no PDF in " << pdfFolder.path().toStdString();
    // CUPS's PDF printer keeps the glyphs but not their letters, so the page is looked at as
    // a picture: the body of the application is there, not only its header and footer (the
    // values themselves are read back from the office's own PDF export in the office tests).
    const QString picture = QDir(QString::fromStdString(root.Path())).filePath("page");
    int ink = 0;
    RunUntil([&] {
        // Tried again until it succeeds, because the PDF may still be being written. With
        // -singlefile the picture's name is exactly the given one plus ".png".
        if (RunCommand("pdftoppm", {"-r", "30", "-gray", "-singlefile", "-png", printed, picture}) != 0)
            return false;
        const QImage page(picture + ".png");
        ink = 0;
        // Looks from a tenth of the height down to the middle, which leaves out the header and the
        // footer. An A4 page at 30 dpi is about 351 pixels high, so that means rows 35 to 174.
        for (int y = page.height() / 10; y < page.height() / 2; ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        return ink > 500;
    }, 10000);
    EXPECT_GT(ink, 500) << "the body of the page is blank";
    // After a failure the PDF is kept, so it can be looked at.
    if (!HasFailure())
        QFile::remove(printed);
}
#endif
