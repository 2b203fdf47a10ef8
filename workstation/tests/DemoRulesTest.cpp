// The demo questionnaire's rules in a questionnaire window of the main window: fields that
// follow the operator's choices, a page a choice skips, the "..." buttons with the tree
// picker over the tree dictionary and the address dialog (answered here), the age check of
// the birth date, the check digit; a saved questionnaire from the web-service emulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "../../data/tests/ServerFixture.h"
#include "CHILDWIN.h"
#include "FormKladr.h"
#include "FormSettings.h"
#include "FormTreeSelect.h"
#include "FormUserLogin.h"
#include "QuestionnaireFixture.h"
#include "WorkstationGlobals.h"
#include "XMLDoc.h"
#include "main.h"

namespace {

// The real tree picker over the rows the rule chose; the test picks a node in it instead of
// showing it.
struct TPickingTree : ITreeChoice {
    // The picker is built over the rows first, and then its nodes are walked with GetNext, so
    // captions receives the tree as it stands before KeepSubtree or SelectValue is called. The
    // list is written here only and no reference to it is kept.
    TPickingTree(TDataSet* rows, std::string pick, std::vector<std::string>& captions)
        : picker(new TfmTreeSelect(Application, rows)), pick_(std::move(pick))
    {
        for (TTreeNode* n = picker->tvTree->Items().GetFirstNode(); n; n = n->GetNext())
            captions.push_back(n->Text());
    }
    // The picker is created with Application as its owner and would otherwise live until the
    // program ends, so it is freed together with the choice.
    ~TPickingTree() override { delete picker; }
    void KeepSubtree(const std::string& id) override { picker->KeepSubtree(id); }
    void SelectValue(const std::string& id) override { picker->SelectValue(id); }
    bool Choose() override
    {
        // A key that is not in the tree answers false, as a cancelled dialog would.
        TTreeNode* node = picker->FindNode(pick_);
        if (!node)
            return false;
        picker->tvTree->SetSelected(node);
        // The picker's own select action decides whether the node will do. ModalResult carries its
        // answer, so the test cannot force through a node the real dialog refuses.
        picker->aSelectExecute(picker->aSelect);
        return picker->ModalResult() == mrOk;
    }
    std::string PickedKey() const override { return picker->PickedKey(); }
    std::string PickedCaption() const override { return picker->PickedCaption(); }
    TfmTreeSelect* picker;
    std::string pick_;
};

// An address dialog that accepts one address and composes its parts.
struct TOneAddress : IAddressChoice {
    bool Choose(const std::string& addressRecord) override
    {
        // The record is kept so that a test can check what the rule passed in from the fields, and
        // how often it asked.
        given.push_back(addressRecord);
        // The assignment is meant: it stores the acceptance that ComposeAddress later returns and
        // gives true as the answer.
        return accepted = true;
    }
    std::string AddressRecord() override
    {
        return "643,,634050,Томская,обл,,,Томск,г,,,Ленина,пр-кт,36,дом,,корп,12,кв";
    }
    // The rule text is the whole key and must match exactly: "HOUSE" gives "36", while "STREET"
    // without its "+' '+STREETSOCR" gives "?STREET". The question mark makes an unforeseen rule
    // show up in the field and fail the comparison there. The building is given as "__EMPTY__",
    // which has to reach its field as empty text.
    bool ComposeAddress(const std::string& rule, std::string& text) override
    {
        const std::map<std::string, std::string> parts = {
            {"INDEX", "634050"}, {"TOWN+' '+TOWNSOCR", "Томск г"}, {"STREET+' '+STREETSOCR", "Ленина пр-кт"},
            {"HOUSE", "36"}, {"BUILDING", "__EMPTY__"}, {"FLAT", "12"}, {"REGION+' '+REGIONSOCR", "Томская обл"},
        };
        text = parts.count(rule) ? parts.at(rule) : "?" + rule;
        return accepted;
    }
    // False until Choose has run, so composing an address before choosing one is reported as a
    // failure.
    bool accepted = false;
    std::vector<std::string> given;
};

// Each test works in its own program folder but shares the global forms, the dictionary connection
// and the static test hooks. SetUp therefore puts the shared state into a known condition, and
// TearDown takes back what points into the test.
class DemoRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings kept below XDG_CONFIG_HOME go to the test's folder instead of the user's own,
        // so this comes before anything else in the set-up.
        xdg = std::make_unique<TEnvironmentGuard>("XDG_CONFIG_HOME", (root / "config").c_str());
        program = root / "program/";
        std::filesystem::create_directories(program);
        for (const char* form : {"anketa.xml", "find.xml"})
            std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/" + form, program + form);
        // The path names a program inside the folder the forms were just copied to, so forms are
        // looked up there. The file itself need not exist.
        SetExecutablePath(program + "pelorin");
        // The settings window and the column lists outlive a single test, so what an earlier one
        // left in them is dropped before a questionnaire opens.
        fmSettings->cbAnketaForm->ClearItems();
        ResetAnketaColumns();
        TSQLiteConnection& db = *dmLorSQLite->Connection();
        // This comes before the statements below because two of them update rows it puts in. In
        // the tree rows the first three values are level, id and parent id: (3, 23, 21) is МТ-101
        // under the "1 курс" with id 21, which lies under the faculty with id 20. Two rows are
        // captioned "1 курс", so they can be told apart by id and parent but not by caption.
        FillDictionaries(db);
        // The emulator's dictionaries besides the ones every questionnaire test has.
        db.ExecuteDirect("UPDATE tmp_dictionary SET commentt = '643' WHERE field_name = 'Российская Федерация';"
                         "UPDATE tmp_dictionary SET commentt = '156' WHERE field_name = 'Китайская Народная Республика';"
                         "INSERT INTO tmp_dictionary VALUES (90, 'A_TYPE_CARD', 'Гостевая карта', NULL),"
                         "(91, 'A_DOC_CODE', 'Временное удостоверение личности гражданина РФ', NULL),"
                         "(92, 'A_TYPE_CODE', 'Сотрудник', NULL);"
                         "DELETE FROM tmp_tdictionary;"
                         "INSERT INTO tmp_tdictionary VALUES (1, 20, NULL, 'КОНТИНГЕНТ', 'ST_GROUP', 'Математический факультет'),"
                         "(2, 21, 20, 'КОНТИНГЕНТ', 'ST_GROUP', '1 курс'), (3, 23, 21, 'КОНТИНГЕНТ', 'ST_GROUP', 'МТ-101'),"
                         "(1, 30, NULL, 'КОНТИНГЕНТ', 'ST_GROUP', 'Химический факультет'),"
                         "(2, 31, 30, 'КОНТИНГЕНТ', 'ST_GROUP', '1 курс'), (3, 32, 31, 'КОНТИНГЕНТ', 'ST_GROUP', 'ХМ-101'),"
                         "(1, 1, NULL, 'КАДРЫ', 'HR_DIVISION', 'Университет'),"
                         "(2, 6, 1, 'КАДРЫ', 'HR_DIVISION', 'Кафедра прикладной математики')");
        for (auto [source, table] : {std::pair{fmUserLogin->dsLookup, "tmp_dictionary"},
                                     std::pair{fmUserLogin->dsTreeLookup, "tmp_tdictionary"}}) {
            // The old data set is detached first, and the table is bound and opened anew, so that
            // the lookups show the rows just written and not those read for an earlier test.
            source->SetDataSet(nullptr);
            dmLorSQLite->BindDataSource(source, table);
            source->DataSet()->Open();
        }
    }
    void TearDown() override
    {
        // The hooks are static and hold lambdas that refer to local variables of the test body.
        // Left in place, they would be called by a later test after those variables are gone.
        TXmlFormDesigner::TreeChoiceForTests = nullptr;
        TXmlFormDesigner::AddressChoiceForTests = nullptr;
        // Deleting a window takes it out of the list, so index 0 names the next one until the
        // count reaches zero. Counting an index upwards would skip windows.
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
        SetExecutablePath("");
    }
    TMDIChild* NewQuestionnaire()
    {
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        // An EXPECT does not stop the function, and the cast gives null for another kind of
        // window. Callers therefore assert on the returned pointer before they touch a control.
        EXPECT_EQ(MainForm->MDIChildCount(), 1);
        child = dynamic_cast<TMDIChild*>(MainForm->MDIChildren(0));
        return child;
    }
    // Gives null both when there is no such control and when it is of another kind. child must be
    // set before the call, by NewQuestionnaire or by the test itself.
    template <class T> T* Get(const std::string& name) const { return dynamic_cast<T*>(child->Anketa->FindControl(name)); }
    // The operator chooses an item of a box.
    void Choose(const std::string& name, const std::string& item)
    {
        auto* box = Get<TComboBox>(name);
        ASSERT_NE(box, nullptr) << name;
        // An item that is not in the list gives a negative index, which the next assertion reports
        // under the item's name. A failed ASSERT leaves this helper only, and the test itself goes
        // on.
        box->SetItemIndex(box->IndexOf(item));
        ASSERT_GE(box->ItemIndex(), 0) << item;
        // The handler is called directly, so the rules run at this point whether or not setting
        // the index would have raised the event.
        box->OnChange(box);
    }
    void Click(const std::string& name)
    {
        auto* button = Get<TButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // This runs the handler without the mouse, so it proves nothing about the button being
        // visible or enabled.
        button->OnClick(button);
    }
    TTabSheet* Page(const std::string& caption) const
    {
        return child->Anketa->pcPages->Pages(child->Anketa->FindPageIndex(caption));
    }
    // The frame's own page test, as the required-field check asks it.
    bool PageActive(const std::string& caption) const
    {
        TfrEditFormDesigner* frame = child->Anketa;
        // The page's own node is made the current one before the question is asked. CurrentNode
        // stays changed afterwards.
        frame->CurrentNode = frame->Designer->FindControlNode(Page(caption));
        return frame->IsPageActive(caption);
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the
    // environment guard that points into it.
    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    // Message boxes are recorded here instead of waiting for an answer. An empty list at the end
    // of a test shows that no rule complained.
    TRecordingMessageBoxes boxes;
    // Not owned: the window belongs to the main window's list and is freed in TearDown.
    TMDIChild* child = nullptr;
};

} // namespace

// The choices build on one another. Each one is followed by its opposite, since a rule that only
// switches fields on, or only hides a page, would pass the first half of a pair.
TEST_F(DemoRules, ANewQuestionnairesFieldsFollowTheChoices)
{
    ASSERT_NE(NewQuestionnaire(), nullptr);
    EXPECT_TRUE(boxes.Boxes.empty());
    // the country code comes from the dictionary; foreign citizens' fields wait for a foreign nationality
    EXPECT_FALSE(Get<TEdit>("MIGRANT_CARD_NUMBER")->Enabled());
    Choose("NATIONALITY", "Китайская Народная Республика");
    // The code is the commentt value that SetUp wrote to the dictionary row with this name, 156
    // for this country and 643 for the next.
    EXPECT_EQ(Get<TEdit>("NATIONALITY_COD")->Text(), "156");
    EXPECT_TRUE(Get<TEdit>("MIGRANT_CARD_NUMBER")->Enabled());
    EXPECT_TRUE(Get<TMaskEdit>("VOUCHER_EDATE")->Enabled());
    Choose("NATIONALITY", "Российская Федерация");
    EXPECT_EQ(Get<TEdit>("NATIONALITY_COD")->Text(), "643");
    EXPECT_FALSE(Get<TEdit>("MIGRANT_CARD_NUMBER")->Enabled());
    // the card follows the category, and choosing a card names its category back
    Choose("A_TYPE_CODE", "Сотрудник");
    EXPECT_EQ(Get<TComboBox>("A_TYPE_CARD")->Text(), "Карта сотрудника");
    Choose("A_TYPE_CARD", "Карта студента");
    EXPECT_EQ(Get<TComboBox>("A_TYPE_CODE")->Text(), "Студент");
    // a guest has no study page: its tab hides and the page test agrees
    EXPECT_TRUE(Page("Учёба и работа")->TabVisible());
    EXPECT_TRUE(PageActive("Учёба и работа"));
    Choose("A_TYPE_CARD", "Гостевая карта");
    EXPECT_FALSE(Page("Учёба и работа")->TabVisible());
    EXPECT_FALSE(PageActive("Учёба и работа"));
    EXPECT_TRUE(PageActive("Документ"));
    Choose("A_TYPE_CARD", "Карта студента");
    EXPECT_TRUE(Page("Учёба и работа")->TabVisible());
    // the course list follows the level of study
    Choose("A_SPECIALITY_TYPE", "Магистратура");
    // The list is replaced and not extended: two courses here, then four for the next level, with
    // nothing left over.
    EXPECT_EQ(Get<TRadioGroup>("rgCourse")->Items(), (std::vector<std::string>{"1", "2"}));
    Choose("A_SPECIALITY_TYPE", "Бакалавриат");
    EXPECT_EQ(Get<TRadioGroup>("rgCourse")->Items(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.size();
}

TEST_F(DemoRules, HidingFieldsOnAPageMovesTheirNeighboursLeftAndUp)
{
    ASSERT_NE(NewQuestionnaire(), nullptr);
    auto* number = Get<TEdit>("DOC_NUM");
    auto* series = Get<TEdit>("DOC_SERIYA");
    // The places are noted before any choice, so that the way back can be compared exactly and not
    // just as "further right".
    const int numberLeft = number->Left();
    const int seriesLeft = series->Left();
    Choose("A_DOC_CODE", "Временное удостоверение личности гражданина РФ");
    EXPECT_FALSE(series->Visible());
    EXPECT_LT(number->Left(), numberLeft);
    // With the series hidden, the number stands no further right than the series did, which shows
    // that the gap was closed and not merely narrowed.
    EXPECT_LE(number->Left(), seriesLeft);
    Choose("A_DOC_CODE", "Паспорт гражданина Российской Федерации");
    EXPECT_TRUE(series->Visible());
    EXPECT_EQ(number->Left(), numberLeft);
    // the address where one lives shows only when it differs; the rows below move up
    auto* post = Get<TCheckBox>("cbPostSame");
    const int postTop = post->Top();
    auto* same = Get<TRadioGroup>("rgFactAddress");
    same->SetItemIndex(0);
    // The index is set in code, so the frame's click handler is called by hand to run the rules of
    // the group. Index 0 hides the second address and index 1 shows it.
    child->Anketa->RadioGroupClick(same);
    EXPECT_FALSE(Get<TEdit>("ADDR_TOWN_FACT")->Visible());
    EXPECT_FALSE(Get<TButton>("EB_ADDR_REGION_FACT")->Visible());
    EXPECT_LT(post->Top(), postTop);
    same->SetItemIndex(1);
    child->Anketa->RadioGroupClick(same);
    EXPECT_TRUE(Get<TEdit>("ADDR_TOWN_FACT")->Visible());
    EXPECT_TRUE(Get<TButton>("EB_ADDR_REGION_FACT")->Visible());
    EXPECT_EQ(post->Top(), postTop);
}

TEST_F(DemoRules, TheStudyGroupAndTheDivisionComeFromTheTreePicker)
{
    std::vector<std::string> captions;
    std::string pick = "23";
    // pick and captions are captured by reference: assigning pick changes what the next click
    // selects, and captions holds the tree of the latest click because it is cleared first.
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet* rows) {
        captions.clear();
        return std::make_unique<TPickingTree>(rows, pick, captions);
    };
    ASSERT_NE(NewQuestionnaire(), nullptr);
    Click("EB_ST_GROUP");
    // the tree of the study groups only, each "1 курс" under its own faculty
    EXPECT_EQ(captions, (std::vector<std::string>{"Математический факультет", "1 курс", "МТ-101",
                                                  "Химический факультет", "1 курс", "ХМ-101"}));
    EXPECT_EQ(Get<TEdit>("ST_GROUP")->Text(), "МТ-101");
    // The key goes to the companion _ID field. The caption alone would not identify a node, as the
    // two "1 курс" rows show.
    EXPECT_EQ(Get<TEdit>("ST_GROUP_ID")->Text(), "23");
    pick = "6";
    Click("EB_HR_DIVISION");
    EXPECT_EQ(captions, (std::vector<std::string>{"Университет", "Кафедра прикладной математики"}));
    EXPECT_EQ(Get<TEdit>("HR_DIVISION")->Text(), "Кафедра прикладной математики");
    EXPECT_EQ(Get<TEdit>("HR_DIVISION_ID")->Text(), "6");
    // a node that is no leaf is no choice: nothing changes
    pick = "31";
    Click("EB_ST_GROUP");
    // Node 31 is the "1 курс" of the chemistry faculty and has node 32 below it, so both fields
    // keep the earlier МТ-101 and 23.
    EXPECT_EQ(Get<TEdit>("ST_GROUP")->Text(), "МТ-101");
    EXPECT_EQ(Get<TEdit>("ST_GROUP_ID")->Text(), "23");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(DemoRules, TheAddressDialogFillsTheAddressFields)
{
    TOneAddress address;
    // The hook hands out a plain pointer to the test's own object, which must live longer than the
    // clicks below and is not freed by the form.
    TXmlFormDesigner::AddressChoiceForTests = [&] { return &address; };
    ASSERT_NE(NewQuestionnaire(), nullptr);
    Click("EB_ADDR_REGION_REG");
    ASSERT_EQ(address.given.size(), 1u);
    EXPECT_EQ(address.given[0], ""); // a new record has no address yet
    // "Россия" is not among the parts TOneAddress composes, so the country reaches its field by
    // another way than ComposeAddress. The building's "__EMPTY__" must arrive as empty text.
    const std::pair<const char*, const char*> filled[] = {
        {"ADDR_REGION_REG", "Томская обл"}, {"ADDR_IND_REG", "634050"}, {"ADDR_TOWN_REG", "Томск г"},
        {"ADDR_STREET_REG", "Ленина пр-кт"}, {"ADDR_HOUSE_REG", "36"}, {"ADDR_BUILDING_REG", ""},
        {"ADDR_FLAT_REG", "12"}, {"ADDR_COUNTRY_REG", "Россия"},
    };
    for (const auto& [name, text] : filled)
        EXPECT_EQ(Get<TEdit>(name)->Text(), text) << name;
    Click("EB_ADDR_REGION_FACT");
    EXPECT_EQ(Get<TEdit>("ADDR_REGION_FACT")->Text(), "Томская обл");
    EXPECT_EQ(Get<TEdit>("ADDR_STREET_FACT")->Text(), "Ленина пр-кт");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(DemoRules, TheRealAddressDialogOverTheDemoClassifierFillsTheAddress)
{
    // The classifier is linked into the program folder, where the dialog finds it, so the data
    // need not be copied for the test.
    std::filesystem::create_directory_symlink(std::string(PELORIN_BIN_DIR) + "/kladr", program + "kladr");
    ASSERT_NE(NewQuestionnaire(), nullptr);
    // The timers are tied to this object. When the test ends it is destroyed and a pending timer
    // is dropped, so its lambda cannot run on local variables that are gone.
    QObject thisTest;
    TfmKladr* shown = nullptr;
    // The operator's address, typed in the dialog while it is shown, and OK.
    QTimer::singleShot(0, &thisTest, [&] {
        // The click further down makes the dialog and then waits inside it, so this timer fires
        // while the dialog is open and the pointer is already set. An ASSERT here leaves only the
        // lambda.
        shown = child->Anketa->Designer->KladrDialog;
        ASSERT_NE(shown, nullptr);
        shown->LoadRecord("643,,125009,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,2,корп,12,кв");
        shown->aOk->Execute();
    });
    // If OK does not close the dialog, this ends the wait after ten seconds, and the test fails
    // instead of hanging.
    QTimer::singleShot(10000, &thisTest, [&] {
        if (shown)
            shown->SetModalResult(mrAbort);
    });
    // Returns only when the dialog has closed, so both timers must be set before it.
    Click("EB_ADDR_REGION_REG");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text);
    const std::pair<const char*, const char*> filled[] = {
        {"ADDR_REGION_REG", "Москва г"}, {"ADDR_IND_REG", "125009"}, {"ADDR_TOWN_REG", "Москва г"},
        {"ADDR_STREET_REG", "Тверская ул"}, {"ADDR_HOUSE_REG", "7"}, {"ADDR_BUILDING_REG", "2"},
        {"ADDR_FLAT_REG", "12"},
    };
    for (const auto& [name, text] : filled)
        EXPECT_EQ(Get<TEdit>(name)->Text(), text) << name;
    // the dialog stays for the next choice, with its address
    EXPECT_EQ(child->Anketa->Designer->KladrDialog, shown);
    // The record comes back exactly as it was loaded, so nothing is lost between taking an address
    // apart and building it again.
    EXPECT_EQ(shown->BuildAddressRecord(), "643,,125009,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,2,корп,12,кв");
}

TEST_F(DemoRules, TheBirthDateIsCheckedForAgeAndTheCardNumberGetsItsCheckDigit)
{
    ASSERT_NE(NewQuestionnaire(), nullptr);
    child->Show();
    // Focus moves only in a shown and active window, and the age check hangs on the focus leaving
    // the date. Without these two steps no check would run.
    QApplication::setActiveWindow(MainForm->Widget());
    auto* birthday = Get<TMaskEdit>("BIRTHDAY");
    child->Anketa->pcPages->SetActivePageIndex(0);
    // Counted back from today, so the person is ten, below the limit of 14, whenever the test
    // runs. The fixed date of 2004 is well past the limit.
    const QDate young = QDate::currentDate().addYears(-10);
    for (const auto& [date, message] :
         {std::pair{young.toString("dd.MM.yyyy").toStdString(), std::string("Карту выдают с 14 лет.\nПроверьте дату рождения.")},
          std::pair{std::string("14.03.2004"), std::string()}}) {
        SCOPED_TRACE(date);
        boxes.Boxes.clear();
        birthday->SetFocus();
        birthday->SetText(date);
        // Moving on to the next field is what sets off the check of the date just typed.
        Get<TEdit>("BIRTHPLACE")->SetFocus();
        if (message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
            EXPECT_TRUE(Get<TEdit>("BIRTHPLACE")->Focused());
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].caption, "Проверка данных");
            EXPECT_EQ(boxes.Boxes[0].text, message);
            EXPECT_TRUE(birthday->Focused()); // the date keeps the keyboard, and what was typed
            EXPECT_EQ(birthday->Text(), date);
        }
    }
    // fifteen digits get the sixteenth, once however often the button is pressed
    auto* card = Get<TEdit>("IDENTIFICATION_CARD_NUMBER");
    card->SetText("400000000000002");
    Click("bnCardCheckDigit");
    // The expected digit agrees with the Luhn sum: 4 and 2 stand in doubled places and give 8 + 4
    // = 12, and 8 more makes 20, a multiple of ten.
    EXPECT_EQ(card->Text(), "4000000000000028");
    Click("bnCardCheckDigit");
    EXPECT_EQ(card->Text(), "4000000000000028");
    card->SetText("4000 0000");
    Click("bnCardCheckDigit");
    EXPECT_EQ(card->Text(), "4000 0000"); // no digits, no check digit
    child->Hide();
}

// A saved questionnaire of the emulator opens with its rules applied to what it holds.
class SavedDemoRules : public DemoRules {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it prepares the forms and dictionaries. The emulator
        // is a member and already runs, so its port is known here.
        DemoRules::SetUp();
        fmSettings->leIp->SetText("127.0.0.1");
        fmSettings->lePort->SetText(std::to_string(emulator.Port()));
        fmSettings->leSchema->SetText("kvadu");
        fmSettings->UserName = "demo";
        fmSettings->Password = "demo";
    }
    TEmulator emulator;
};

TEST_F(SavedDemoRules, ASavedQuestionnaireShowsItsGroupAndFieldsByItsValues)
{
    MainForm->OpenQuestionnaire("Иванов Пётр Сергеевич (ID:1001)");
    // The questionnaire is fetched by a thread. Events are handled until OpenThread is null again,
    // and only then is there a window to look at.
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    child = dynamic_cast<TMDIChild*>(MainForm->MDIChildren(0));
    EXPECT_TRUE(boxes.Boxes.empty());
    // No choice is made in this test: the group, the country code and the disabled migrant card
    // field must follow from the saved values alone.
    EXPECT_EQ(Get<TEdit>("ST_GROUP")->Text(), "МТ-101");
    EXPECT_EQ(Get<TComboBox>("NATIONALITY")->Text(), "Российская Федерация");
    EXPECT_EQ(Get<TEdit>("NATIONALITY_COD")->Text(), "643");
    EXPECT_FALSE(Get<TEdit>("MIGRANT_CARD_NUMBER")->Enabled());
    EXPECT_TRUE(Page("Учёба и работа")->TabVisible());
}
