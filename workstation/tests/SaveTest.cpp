// The questionnaire frame's required-field check and the statements of its save: which
// fields stop a save (hidden, disabled, soft mode, RequiredIfEmpty, skipped pages, dates
// typed in part), and the column-and-value texts of INSERT and UPDATE.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

#include "OwnLog.h"
#include "Pages.h"
#include "QuestionnaireFixture.h"

namespace {

// The cases share one road: MakeRecord gives the field values, Build makes the window from a form
// text, boxes is cleared, one frame method is called and its message boxes and result are
// compared. Control looks a control up by name in the built form, so values are typed after Build;
// a second Build in a loop starts again from the record.
class RequiredFields : public FrameTest {
public:
    // For the cases' own setting of values.
    using FrameTest::Control;

protected:
    // Joins caption and text with ": " so that one comparison covers the title, the wording, the
    // number of boxes and their order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
};

// Ends in ": " because it is compared with what Texts() joins: the box caption alone is the part
// before the colon.
const char* const Check = "Проверка наличия данных: ";
const char* const SoftQuestion =
    "Проверка наличия данных: Не все поля формы, помеченные как обязательные, заполнены. Вы согласны "
    "сохранить неполные данные?";

// Missing("Ф", "LASTNAME") gives "Проверка наличия данных: Поле 'Ф'[LASTNAME] должно быть
// заполнено". A field without a Hint is expected with empty quotes before the bracket. Check is
// turned into a std::string first, since two character pointers cannot be added.
std::string Missing(const std::string& hint, const std::string& name)
{
    return std::string(Check) + "Поле '" + hint + "'[" + name + "] должно быть заполнено";
}

} // namespace

// Each row builds a one-page form and runs the check once. A failing row expects a single message
// about the first field at fault, even when a later one is empty too; the soft mode rows add their
// question in front of it.
TEST_F(RequiredFields, TheCheckStopsAtTheFirstEmptyFieldItDemands)
{
    using Setup = std::function<void(RequiredFields&)>;
    // Makes a setup step that runs later, after Build. The closure keeps copies of the two
    // pointers, so it must be given string literals, which outlive it. TCustomEdit is used as the
    // type because the same step fills plain edits and masked ones.
    auto type = [](const char* name, const char* text) {
        return [=](RequiredFields& t) { t.Control<TCustomEdit>(name)->SetText(text); };
    };
    struct Case {
        const char* what;
        const char* rootAttributes;
        std::string elements;
        Setup setup;
        std::vector<int> answers;
        bool passes;
        std::vector<std::string> boxes;
        const char* focusedPage; // the page shown afterwards; "" when not asked
    } cases[] = {
        {"a visible, enabled, empty edit is demanded", "", "<label Caption=\"Фамилия\"/><edit DBField=\"LASTNAME\"/>",
         nullptr, {}, false, {Missing("Фамилия", "LASTNAME")}, ""},
        {"unless it says Required=false", "", "<edit DBField=\"LASTNAME\" Required=\"false\"/>", nullptr, {}, true, {}, ""},
        {"a filled edit passes", "", "<edit DBField=\"LASTNAME\"/>", type("LASTNAME", "Петров"), {}, true, {}, ""},
        {"a hidden edit is not demanded", "", "<edit DBField=\"LASTNAME\" Visible=\"false\"/>", nullptr, {}, true, {}, ""},
        {"unless Required=true", "", "<edit DBField=\"LASTNAME\" Visible=\"false\" Required=\"true\" Hint=\"Ф\"/>",
         nullptr, {}, false, {Missing("Ф", "LASTNAME")}, ""},
        {"a disabled edit is not demanded", "", "<edit DBField=\"LASTNAME\" Enabled=\"false\"/>", nullptr, {}, true, {}, ""},
        {"a disabled one with Required=true is", "", "<edit DBField=\"LASTNAME\" Enabled=\"false\" Required=\"true\" Hint=\"Ф\"/>",
         nullptr, {}, false, {Missing("Ф", "LASTNAME")}, ""},
        {"a box without a choice is demanded", "", "<box DBField=\"SEX\" List=\"М,Ж\" Hint=\"Пол\"/>", nullptr, {}, false,
         {Missing("Пол", "SEX")}, ""},
        {"a date mask showing nothing is empty", "", "<maskedit DBField=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\" Hint=\"Д\"/>",
         nullptr, {}, false, {Missing("Д", "BIRTHDAY")}, ""},
        {"a whole date passes", "", "<maskedit DBField=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\"/>",
         type("BIRTHDAY", "14.03.2004"), {}, true, {}, ""},
        {"a date typed in part fails with the field's name", "",
         "<maskedit DBField=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\" Hint=\"Дата рождения\"/>", type("BIRTHDAY", "14"), {},
         false, {std::string(Check) + "Дата в поле 'Дата рождения'[BIRTHDAY] введена не полностью"}, ""},
        {"also when it is not required", "",
         "<maskedit DBField=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\" Required=\"false\" Hint=\"Д\"/>",
         type("BIRTHDAY", "14.03"), {}, false, {std::string(Check) + "Дата в поле 'Д'[BIRTHDAY] введена не полностью"}, ""},
        {"an image without a picture is demanded", "", "<image Name=\"PORTRAIT\" Hint=\"Фото\"/>", nullptr, {}, false,
         {Missing("Фото", "PORTRAIT")}, ""},
        {"a hidden image never is", "", "<image Name=\"PORTRAIT\" Visible=\"false\" Required=\"true\"/>", nullptr, {}, true,
         {}, ""},
        {"an image with a picture passes", "", "<image Name=\"PORTRAIT\"/>",
         [](RequiredFields& t) { t.Control<TImage>("PORTRAIT")->SetStretch(true); }, {}, true, {}, ""},
        {"soft mode: yes saves without asking again", "RequiredMode=\"Soft\"",
         "<edit DBField=\"LASTNAME\"/><edit DBField=\"FIRSTNAME\"/>", nullptr, {IDYES}, true, {SoftQuestion}, ""},
        {"soft mode: no names the field", "RequiredMode=\"Soft\"",
         "<edit DBField=\"LASTNAME\" Hint=\"Ф\"/><edit DBField=\"FIRSTNAME\"/>", nullptr, {IDNO}, false,
         {SoftQuestion, Missing("Ф", "LASTNAME")}, ""},
        {"RequiredIfEmpty: an empty field of the list demands a disabled edit", "",
         "<edit DBField=\"MIDNAME\" Enabled=\"false\" RequiredIfEmpty=\"F1,F2\" Hint=\"О\"/>",
         nullptr, {}, false, {Missing("О", "MIDNAME")}, ""},
        {"RequiredIfEmpty: both filled leave it unchecked", "",
         "<edit DBField=\"MIDNAME\" Enabled=\"false\" RequiredIfEmpty=\"F2 F3\"/>", nullptr, {}, true, {}, ""},
    };
    // The rows depend on nothing from one another: the answers, the record and the form are set
    // anew each time round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Boxes.clear();
        // Set before the check runs, since soft mode asks its question from inside it: IDYES lets
        // the save go on after that one box, while IDNO is followed by the message naming the
        // first empty field.
        boxes.Answers = c.answers;
        // F1, F2 and F3 are in the record but have no control, so RequiredIfEmpty is decided by
        // the record. "F1,F2" contains the empty F1 and makes the disabled MIDNAME demanded; "F2
        // F3" names two filled fields and leaves it alone. The two rows also fix that a comma and
        // a space both separate names.
        MakeRecord({{"ANKETA_ID", "7"}, {"LASTNAME", ""}, {"FIRSTNAME", ""}, {"MIDNAME", ""}, {"SEX", ""},
                    {"BIRTHDAY", ""}, {"PORTRAIT", ""}, {"F1", ""}, {"F2", "x"}, {"F3", "y"}});
        // The root attributes go inside the opening tag, which is how the soft mode rows switch
        // the whole form, while the elements share its single page.
        Build(std::string("<anketa Db=\"ORASOAP\" ") + c.rootAttributes + "><page Caption=\"Первая\">" + c.elements +
              "</page></anketa>");
        // A row with nullptr holds an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.setup)
            c.setup(*this);
        // Cleared a second time because building and typing come in between: what is compared
        // below must come from the check alone.
        boxes.Boxes.clear();
        EXPECT_EQ(frame->CheckRequiredFields(), c.passes);
        EXPECT_EQ(Texts(), c.boxes);
        // The flag has to be down again whichever way the check ended: passed, stopped at a field,
        // or answered in soft mode.
        EXPECT_FALSE(frame->CheckingRequired);
    }
}

// With "да" (index 0) the skip rule, which waits for "нет", does not apply, so the empty b on the
// second page stops the check. With "нет" (index 1) that page is passed over and c on the third
// page stops it. With the third tab hidden as well, nothing empty is left to demand.
TEST_F(RequiredFields, EveryActivePageIsCheckedAndASkippedOneIsNot)
{
    struct Case {
        int chosen; // of the box that the second page's skip rule reads
        bool hideThird;
        bool passes;
        std::vector<std::string> boxes;
        const char* shownPage;
    } cases[] = {
        {0, false, false, {Missing("Второе", "b")}, "Вторая"},
        {1, false, false, {Missing("Третье", "c")}, "Третья"},
        {1, true, true, {}, "Первая"},
    };
    for (const Case& c : cases) {
        // a is filled and code gets a choice in every row, so the first page has nothing to stop
        // at and the result depends on the later pages.
        MakeRecord({{"a", "1"}, {"b", ""}, {"c", ""}, {"code", ""}});
        Build("<anketa Db=\"ORASOAP\"><page Caption=\"Первая\"><box Name=\"code\" List=\"да,нет\"/>"
              "<edit DBField=\"a\"/></page>"
              "<page Caption=\"Вторая\"><skip Name=\"code\"><dep Val=\"нет\"/></skip><edit DBField=\"b\" Hint=\"Второе\"/></page>"
              "<page Caption=\"Третья\"><edit DBField=\"c\" Hint=\"Третье\"/></page></anketa>");
        // Chosen after the window is built, so the skip rule has to follow the present choice and
        // not the empty code of the record.
        Control<TComboBox>("code")->SetItemIndex(c.chosen);
        // The page is hidden through its tab and not in the form text: the check must look at the
        // state of the window.
        if (c.hideThird)
            frame->pcPages->Pages(frame->FindPageIndex("Третья"))->SetTabVisible(false);
        // Starts from the first page, so that another page shown afterwards can be put down to the
        // check. In the passing row the page must not change at all.
        frame->pcPages->SetActivePageIndex(0);
        boxes.Boxes.clear();
        EXPECT_EQ(frame->CheckRequiredFields(), c.passes) << c.chosen;
        EXPECT_EQ(Texts(), c.boxes) << c.chosen;
        // A failed check leaves the page of the named field in front, where the user can fill it.
        EXPECT_EQ(frame->pcPages->ActivePage()->Caption(), c.shownPage) << c.chosen;
    }
}

TEST_F(RequiredFields, TheCheckReadsTheFormTheWindowWasBuiltFrom)
{
    MakeRecord({{"LASTNAME", ""}});
    Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\"><edit DBField=\"LASTNAME\" Hint=\"Ф\"/></page></anketa>");
    // Another description under the same name since the window was built changes nothing.
    WriteForm("form.xml", "<anketa Db=\"ORASOAP\"><page Caption=\"П\"><edit DBField=\"LASTNAME\" Required=\"false\"/>"
                          "</page></anketa>");
    boxes.Boxes.clear();
    // Were form.xml read again here, its Required="false" would let the empty field through: the
    // result would be true and no box would appear.
    EXPECT_FALSE(frame->CheckRequiredFields());
    EXPECT_EQ(Texts(), std::vector<std::string>{Missing("Ф", "LASTNAME")});
}

// Elements with neither Name nor DBField are numbered from zero in the order of the form: the
// first edit is Unnamed0, the second Unnamed1. The check has to reach the same names, or it would
// miss the control or report the wrong one.
TEST_F(RequiredFields, UnnamedElementsAreFoundUnderTheNamesTheDesignerGaveThem)
{
    MakeRecord({{"x", ""}});
    // The second unnamed edit is the empty one; the first shows its own name.
    Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\"><edit Hint=\"Первое\"/><edit Hint=\"Второе\"/></page></anketa>");
    // Checked at once because the pointer is used below; a change in the numbering then shows as a
    // failed test and not as a crash.
    auto* second = Control<TEdit>("Unnamed1");
    ASSERT_NE(second, nullptr);
    // The first edit is filled by hand, so the second is the first empty field the check comes to.
    Control<TEdit>("Unnamed0")->SetText("есть");
    second->SetText("");
    boxes.Boxes.clear();
    EXPECT_FALSE(frame->CheckRequiredFields());
    EXPECT_EQ(Texts(), std::vector<std::string>{Missing("Второе", "Unnamed1")});
}

// The two texts are parts of statements: "(columns) values (values)" for INSERT and "column=
// value" pairs for UPDATE. A control takes part when its value differs from the record's, which is
// why a new SNILS of '' against a stored '' gives nothing, while FIRSTNAME emptied from 'Пётр' is
// written as ''.
TEST_F(RequiredFields, TheStatementsCarryOnlyTheChangedFields)
{
    using Setup = std::function<void(RequiredFields&)>;
    auto type = [](const char* name, const char* text) {
        return [=](RequiredFields& t) { t.Control<TCustomEdit>(name)->SetText(text); };
    };
    // Both texts are kept in each row because they must agree on which fields changed and how a
    // value is written; they differ in layout alone.
    struct Case {
        const char* what;
        Setup setup;
        const char* insert;
        const char* update;
    } cases[] = {
        {"nothing changed", nullptr, "", ""},
        {"one edit", type("LASTNAME", "Петров"), "(LASTNAME) values ('Петров')", "LASTNAME= 'Петров'"},
        {"an apostrophe is doubled", type("LASTNAME", "О'Нил"), "(LASTNAME) values ('О''Нил')", "LASTNAME= 'О''Нил'"},
        {"a typed parameter sign stays text", type("LASTNAME", "x:ANKETA_ID"), "(LASTNAME) values ('x:ANKETA_ID')",
         "LASTNAME= 'x:ANKETA_ID'"},
        {"an emptied edit", type("FIRSTNAME", ""), "(FIRSTNAME) values ('')", "FIRSTNAME= ''"},
        {"a date", type("BIRTHDAY", "07.05.2004"), "(BIRTHDAY) values (TO_DATE('07.05.2004','DD.MM.YYYY'))",
         "BIRTHDAY= TO_DATE('07.05.2004','DD.MM.YYYY')"},
        {"a date typed in part is never written", type("BIRTHDAY", "07"), "", ""},
        {"an emptied date", type("BIRTHDAY", ""), "(BIRTHDAY) values (TO_DATE('','DD.MM.YYYY'))",
         "BIRTHDAY= TO_DATE('','DD.MM.YYYY')"},
        {"a mask with nothing typed is empty", type("SNILS", ""), "", ""},
        {"two fields in the order of the form",
         [](RequiredFields& t) {
             // MIDNAME is typed before LASTNAME, yet the expected text begins with LASTNAME: the
             // order comes from the form and not from the typing.
             t.Control<TCustomEdit>("MIDNAME")->SetText("Ильич");
             t.Control<TCustomEdit>("LASTNAME")->SetText("Ленский");
         },
         "(LASTNAME,MIDNAME) values ('Ленский','Ильич')", "LASTNAME= 'Ленский',MIDNAME= 'Ильич'"},
        {"a box by its chosen text", [](RequiredFields& t) { t.Control<TComboBox>("SEX")->SetItemIndex(1); },
         "(SEX) values ('Женский')", "SEX= 'Женский'"},
        {"a check list by the keys of its ticked items",
         [](RequiredFields& t) {
             // The record holds '34', so Французский is ticked from the start. Ticking items 0 and
             // 2 adds '12' and 'Немецкий': the key is the number in parentheses, and an item
             // without one is written by its own text. With item 1 unticked the list is empty and
             // '__EMPTY__' is written in place of the keys.
             t.Control<TCheckListBox>("LANGS")->SetChecked(0, true);
             t.Control<TCheckListBox>("LANGS")->SetChecked(2, true);
         },
         "(LANGS) values ('12,34,Немецкий')", "LANGS= '12,34,Немецкий'"},
        {"a check list with nothing ticked",
         [](RequiredFields& t) { t.Control<TCheckListBox>("LANGS")->SetChecked(1, false); },
         "(LANGS) values ('__EMPTY__')", "LANGS= '__EMPTY__'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These are the values each change is measured against. BIRTHDAY starts as a whole date,
        // so typing '07' is a change, but one that is left out because the date is not complete.
        MakeRecord({{"ANKETA_ID", "7"}, {"LASTNAME", "Иванов"}, {"FIRSTNAME", "Пётр"}, {"MIDNAME", ""},
                    {"BIRTHDAY", "14.03.2004"}, {"SEX", "Мужской"}, {"LANGS", "34"}, {"A_STATUS_CODE", "Новая"}, {"SNILS", ""}});
        // NOTE and AGREED have no field in the record, and ANKETA_ID and A_STATUS_CODE have fields
        // that no row alters, so none of the four may appear in a text. CharCase="Normal" is given
        // to the plain edits of the record because the rows compare mixed-case words letter for
        // letter.
        Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\">"
              "<dbtext Name=\"ANKETA_ID\" DBText=\"ANKETA_ID\"/>"
              "<lookup DBField=\"A_STATUS_CODE\" LookupSql=\"SELECT field_name AS F1, dictionary_id AS F2 "
              "FROM tmp_dictionary WHERE group_name = 'A_STATUS_CODE'\"/>"
              "<edit DBField=\"LASTNAME\" CharCase=\"Normal\"/><edit DBField=\"FIRSTNAME\" CharCase=\"Normal\"/>"
              "<edit DBField=\"MIDNAME\" CharCase=\"Normal\"/>"
              "<maskedit DBField=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\"/>"
              "<maskedit DBField=\"SNILS\" Mask=\"000-000-000 00;1;_\"/>"
              "<box DBField=\"SEX\" List=\"Мужской,Женский\"/>"
              "<checklistbox DBField=\"LANGS\" List=\"(12)Английский,(34)Французский,Немецкий\"/>"
              "<edit Name=\"NOTE\" Text=\"не столбец\"/><checkbox Name=\"AGREED\" Caption=\"Согласен\"/>"
              "</page></anketa>");
        if (c.setup)
            c.setup(*this);
        // The "?" shows that both methods replace what the string held. Had they appended to it,
        // or returned early when nothing changed, it would still be there and the first row would
        // fail.
        std::string insert = "?", update = "?";
        frame->BuildInsertText(insert);
        frame->BuildUpdateText(update);
        EXPECT_EQ(insert, c.insert);
        EXPECT_EQ(update, c.update);
    }
}

// A control that matches no field of the record must not spoil the statement: the other fields are
// written and the odd one is named in the log.
TEST_F(RequiredFields, AControlNamedAfterNoFieldIsLeftOutAndLogged)
{
    // Made before the window and kept to the end of the test, so that what the frame logs
    // meanwhile goes to a file under the test's own folder.
    TOwnLog log(root / "config/pelorin");
    MakeRecord({{"LASTNAME", "Иванов"}});
    Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\"><edit DBField=\"LASTNAME\" CharCase=\"Normal\"/>"
          "<edit Name=\"EXTRA\" Text=\"x\"/>"
          "</page></anketa>");
    // A real change is needed beside EXTRA: an empty text would not show that the rest of the form
    // is still written.
    Control<TEdit>("LASTNAME")->SetText("Петров");
    std::string text;
    frame->BuildUpdateText(text);
    EXPECT_EQ(text, "LASTNAME= 'Петров'");
    // The name is looked for with its quotes and the rest of the wording is left open.
    EXPECT_NE(ReadWholeFile(log.Path()).find("'EXTRA'"), std::string::npos);
}

// The save gets past the required check and stops at an empty INSERT text. The questionnaire stays
// new, so a later save would insert it.
TEST_F(RequiredFields, ANewQuestionnaireWithNothingToInsertIsNotSaved)
{
    MakeRecord({{"ANKETA_ID", "<null>"}, {"LASTNAME", "<null>"}});
    // Required="false" is what lets the empty edit through; without it the check would stop the
    // save earlier with another message.
    Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\"><edit DBField=\"LASTNAME\" Required=\"false\"/></page></anketa>");
    frame->NewRecord = true;
    window->Show();
    // Cleared after Show, so that nothing raised by showing the window is counted.
    boxes.Boxes.clear();
    frame->Save(true, true);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Ответ базы данных: Анкета не заполнена: сохранять нечего."});
    EXPECT_TRUE(frame->NewRecord);
    EXPECT_TRUE(window->Visible()) << "the window stays";
}

// With Db="ODBC" the save ends after the check. An empty required field is reported as usual; once
// it is filled there is neither a success message nor an error, and the window stays open in both
// cases.
TEST_F(RequiredFields, AFormThatIsNotSavedThroughTheServiceIsOnlyChecked)
{
    MakeRecord({{"LASTNAME", "<null>"}});
    Build("<anketa Db=\"ODBC\"><page Caption=\"П\"><edit DBField=\"LASTNAME\"/></page></anketa>");
    frame->NewRecord = true;
    window->Show();
    boxes.Boxes.clear();
    frame->Save(true, false);
    // The edit has no Hint, hence the empty first argument.
    EXPECT_EQ(Texts(), std::vector<std::string>{Missing("", "LASTNAME")});
    Control<TEdit>("LASTNAME")->SetText("Петров");
    boxes.Boxes.clear();
    frame->Save(true, false);
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_TRUE(window->Visible());
}

// One text is bound to a field of the record, the other to NO_SUCH. Refreshing must renew the
// first, leave the second as it was and not throw.
TEST_F(RequiredFields, RefreshingTheTextsSkipsThoseTheRecordLacks)
{
    MakeRecord({{"ANKETA_ID", "1007"}});
    Build("<anketa Db=\"ORASOAP\"><page Caption=\"П\"><dbtext Name=\"ANKETA_ID\" DBText=\"ANKETA_ID\"/>"
          "<dbtext Name=\"OTHER\" DBText=\"NO_SUCH\"/></page></anketa>");
    // Both captions are changed by hand first: '1007' can then only have come back from the
    // record, and 'было' shows that the second text was not touched.
    Control<TDBText>("ANKETA_ID")->SetCaption("");
    Control<TDBText>("OTHER")->SetCaption("было");
    EXPECT_NO_THROW(frame->RefreshDbTexts());
    EXPECT_EQ(Control<TDBText>("ANKETA_ID")->Caption(), "1007");
    EXPECT_EQ(Control<TDBText>("OTHER")->Caption(), "было");
}
