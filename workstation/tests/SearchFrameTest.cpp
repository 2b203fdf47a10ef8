// The questionnaire frame as the search form: the result columns it adds to a grid and the
// condition its filled fields make.
#include <gtest/gtest.h>

#include "DBGrids.h"
#include "QuestionnaireFixture.h"

namespace {

// A test builds a form, fills fields by name and compares the condition or the columns the frame
// makes of them. BuildSearch makes a frame anew on each call, so pointers to controls of an
// earlier form must not be kept.
class SearchFrame : public FrameTest {
protected:
    // QuestionnaireMode is switched off between making the frame and loading the form, so that the
    // form is already loaded as a search.
    TfrEditFormDesigner* BuildSearch(const std::string& fields)
    {
        MakeFrame();
        frame->QuestionnaireMode = false;
        frame->LoadForm(WriteForm("search.xml", "<find Find=\"\">" + fields + "</find>"));
        return frame;
    }
    // A box is set by the place of the text in its list; everything else is taken for an edit
    // without a check, so names of labels or checkboxes must not be passed. The ASSERT needs a
    // void method and leaves this method alone: the test itself goes on after it.
    void Fill(const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, text] : values) {
            TComponent* c = frame->FindControl(name);
            ASSERT_NE(c, nullptr) << name;
            if (auto* box = dynamic_cast<TComboBox*>(c))
                box->SetItemIndex(box->IndexOf(text));
            else
                static_cast<TCustomEdit*>(c)->SetText(text);
        }
    }
    // Writes a column as 'field|title', with the first entry of the pick list added when there is
    // one. A box with an Sql attribute gives 'A_STATUS_CODE|Статус|SELECT 1 FROM dual': the query
    // stands in the list, not the items.
    static std::vector<std::string> Columns(const TDBGrid& grid)
    {
        std::vector<std::string> names;
        for (int i = 0; i < grid.ColumnCount(); ++i) {
            const TColumn& c = grid.Column(i);
            names.push_back(c.FieldName + "|" + c.Title + (c.PickList.empty() ? "" : "|" + c.PickList[0]));
        }
        return names;
    }
};

// The placeholder is a dollar sign and the element's own name. 'Иван' typed here gives
// upper(lastname) LIKE upper('Иван%'): the percent sign belongs to the form, so the surname is
// searched by its beginning.
const char* const Surname = "<edit Name=\"LASTNAME\" CharCase=\"Normal\" Where=\"upper(lastname) LIKE upper('$LASTNAME%')\"/>";
const char* const FirstName = "<edit Name=\"FIRSTNAME\" CharCase=\"Normal\" Where=\"firstname = '$FIRSTNAME'\"/>";
const char* const Birthday = "<maskedit Name=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\" Hint=\"Дата рождения\" "
                             "Where=\"birthday = TO_DATE('$BIRTHDAY','DD.MM.YYYY')\"/>";
const char* const Snils = "<maskedit Name=\"SNILS\" Mask=\"999-999-999 99;1;_\" Where=\"snils = '$SNILS'\"/>";
const char* const Status = "<box Name=\"A_STATUS_CODE\" List=\"Новая,Проверена\" Where=\"a_status_code = '$A_STATUS_CODE'\"/>";
// Here the placeholder stands outside quotes, where typed text would become part of the SQL; it is
// therefore held to digits.
const char* const Key = "<edit Name=\"ANKETA_ID\" Hint=\"Номер анкеты\" Where=\"anketa_id = $ANKETA_ID\"/>";

} // namespace

// Each filled field with a Where adds one part in parentheses, and the parts are joined by AND.
// The parentheses matter when a Where has an OR of its own: without them the AND would bind to one
// half of it.
TEST_F(SearchFrame, FilledFieldsMakeTheConditionInTheOrderOfTheForm)
{
    struct Case {
        const char* what;
        std::string fields;
        std::vector<std::pair<std::string, std::string>> values;
        std::string condition;
    } cases[] = {
        {"nothing filled", std::string(Surname) + FirstName + Birthday, {}, ""},
        {"one field", std::string(Surname) + FirstName, {{"LASTNAME", "Иван"}}, "(upper(lastname) LIKE upper('Иван%'))"},
        {"two fields in the form's order, not the filling's", std::string(Surname) + FirstName,
         {{"FIRSTNAME", "Анна"}, {"LASTNAME", "См"}},
         "(upper(lastname) LIKE upper('См%')) AND (firstname = 'Анна')"},
        {"an apostrophe is doubled", Surname, {{"LASTNAME", "О'Нил"}}, "(upper(lastname) LIKE upper('О''Нил%'))"},
        {"quotes, wildcards and names stay text", FirstName, {{"FIRSTNAME", "a\"b%_:NAME"}},
         "(firstname = 'a\"b%_:NAME')"},
        {"a filled field without Where adds nothing", "<edit Name=\"X\"/>", {{"X", "abc"}}, ""},
        {"a Where without its placeholder is used as it is", "<edit Name=\"X\" Where=\"sex = 'Ж'\"/>", {{"X", "1"}},
         "(sex = 'Ж')"},
        {"only the first placeholder is replaced", "<edit Name=\"X\" Where=\"a = '$X' OR b = '$X'\"/>", {{"X", "1"}},
         "(a = '1' OR b = '$X')"},
        {"a longer name is no placeholder", "<edit Name=\"DOC\" Where=\"d = '$DOCNUM' OR e = '$DOC'\"/>", {{"DOC", "7"}},
         "(d = '$DOCNUM' OR e = '7')"},
        {"the unfilled date adds nothing", Birthday, {}, ""},
        {"a filled date", Birthday, {{"BIRTHDAY", "14.03.2004"}}, "(birthday = TO_DATE('14.03.2004','DD.MM.YYYY'))"},
        {"a date typed in part adds nothing", Birthday, {{"BIRTHDAY", "14.03"}}, ""},
        {"a SNILS left half empty adds nothing", Snils, {{"SNILS", "112-233"}}, ""},
        {"a whole SNILS", Snils, {{"SNILS", "112-233-445 95"}}, "(snils = '112-233-445 95')"},
        {"a chosen item", Status, {{"A_STATUS_CODE", "Проверена"}}, "(a_status_code = 'Проверена')"},
        {"digits where no quotes are", Key, {{"ANKETA_ID", "1001"}}, "(anketa_id = 1001)"},
        {"hidden fields take part", "<edit Name=\"H\" Visible=\"false\" Text=\"5\" Where=\"h = '$H'\"/>", {}, "(h = '5')"},
        {"labels and others take no part",
         "<label Caption=\"Фамилия\"/><checkbox Name=\"C\" Caption=\"x\" Where=\"c = 1\"/>" + std::string(Surname),
         {{"LASTNAME", "А"}}, "(upper(lastname) LIKE upper('А%'))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form in each row, so a value typed in an earlier one cannot slip into this
        // condition.
        BuildSearch(c.fields);
        Fill(c.values);
        EXPECT_EQ(frame->BuildWhereClause(), c.condition);
    }
}

// The schema name is replaced in what the form's author wrote, not in what the user typed.
// Replacing it after the values were put in would turn the typed '$schema.x' into 'kvadu.x'.
TEST_F(SearchFrame, OnlyTheFormsOwnSchemaNameIsReplaced)
{
    // X also has '$X2' in its Where: it begins with the field's name but is a longer one, so it
    // stays as written.
    BuildSearch("<edit Name=\"LASTNAME\" CharCase=\"Normal\" Where=\"lastname IN (SELECT field_name FROM $schema.dictionary_view "
                "WHERE field_name = '$LASTNAME')\"/><edit Name=\"X\" CharCase=\"Normal\" Where=\"x = '$X' AND $schema.f($X2) = 1\"/>");
    Fill({{"LASTNAME", "$schema.x"}, {"X", "$schema"}});
    EXPECT_EQ(frame->BuildWhereClause("kvadu"),
              "(lastname IN (SELECT field_name FROM kvadu.dictionary_view WHERE field_name = '$schema.x')) AND "
              "(x = '$schema' AND kvadu.f($X2) = 1)");
    // Without a schema name the form's text stays as written.
    EXPECT_NE(frame->BuildWhereClause().find("FROM $schema.dictionary_view"), std::string::npos);
}

// '10 01', '1 OR 1=1', '-1' and 'Иванов' each contain something other than a digit and are
// refused; '1001' and '0' go in as they are. A refusal is an exception, not a part silently left
// out, since that would widen the search.
TEST_F(SearchFrame, APlaceholderOutsideQuotesTakesDigitsOnly)
{
    BuildSearch(std::string(Surname) + Key);
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {{"1001", false}, {"10 01", true}, {"1 OR 1=1", true}, {"-1", true}, {"Иванов", true}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both fields are set in each row, because the form is built once for all. The surname
        // gives a valid part ahead of the number, and the refusal must stop the whole condition.
        Fill({{"ANKETA_ID", c.text}, {"LASTNAME", "И"}});
        if (!c.refused) {
            EXPECT_EQ(frame->BuildWhereClause(), "(upper(lastname) LIKE upper('И%')) AND (anketa_id = " + std::string(c.text) + ")");
            continue;
        }
        try {
            frame->BuildWhereClause();
            // Reached when nothing was thrown. It records a failure and does not throw itself, so
            // the handler below is not entered.
            ADD_FAILURE() << "accepted";
        } catch (const ESearchFieldError& e) {
            // The exception carries the control itself, which lets the caller lead the user to it,
            // while the message names it by its Hint.
            EXPECT_EQ(e.Field, frame->FindControl("ANKETA_ID"));
            EXPECT_NE(e.Message.find("\"Номер анкеты\""), std::string::npos) << e.Message;
            EXPECT_NE(e.Message.find("только цифры"), std::string::npos) << e.Message;
        }
    }
}

TEST_F(SearchFrame, LongAndCyrillicTextsArePlacedWhole)
{
    BuildSearch(Surname);
    // In UTF-8 the four Cyrillic letters take eight bytes, so the text is 3005 characters but 3009
    // bytes long. A cut, or a length counted in characters, would lose the end, and that is where
    // the apostrophe to be doubled stands.
    const std::string longText = std::string(3000, 'x') + "Ёжик'";
    Fill({{"LASTNAME", longText}});
    const std::string condition = frame->BuildWhereClause();
    EXPECT_EQ(condition, "(upper(lastname) LIKE upper('" + std::string(3000, 'x') + "Ёжик''%'))");
}

// A visible edit, masked edit or box gives a column, titled by its Hint or else by the last label
// before it. A hidden one does so only with ColomnVisible="true" in lower case, as ALMOST with
// "True" shows. The checkbox and the dbedit give none.
TEST_F(SearchFrame, ColumnsComeFromVisibleSearchFieldsOnce)
{
    BuildSearch("<label Caption=\"Фамилия\"/><edit Name=\"LASTNAME\" Where=\"x\"/>"
                "<label Caption=\"Группа\"/><edit Name=\"GROUP_NAME\"/>"
                "<maskedit Name=\"BIRTHDAY\" Mask=\"99/99/9999;1;#\" Hint=\"Дата рождения\"/>"
                "<edit Name=\"SECRET\" Visible=\"false\" Hint=\"Скрытое\"/>"
                "<edit Name=\"SHOWN\" Visible=\"false\" ColomnVisible=\"true\" Hint=\"Показанное\"/>"
                "<edit Name=\"ALMOST\" Visible=\"false\" ColomnVisible=\"True\"/>"
                "<box Name=\"A_STATUS_CODE\" Hint=\"Статус\" List=\"Новая\" Sql=\"SELECT 1 FROM dual\"/>"
                "<checkbox Name=\"CHECK\" Caption=\"Флажок\"/><dbedit Name=\"DBE\" DBField=\"F\"/>"
                "<edit Name=\"MIDNAME\"/><edit Name=\"ANKETA\"/>");
    TForm form(nullptr);
    auto* grid = new TDBGrid(&form);
    // The two columns already present have lower-case names, yet LASTNAME from the form does not
    // come a second time.
    grid->AddColumn({"anketa_id", "N", 26});
    grid->AddColumn({"lastname", "Фамилия", 127});
    const std::vector<std::string> expected = {
        "anketa_id|N", "lastname|Фамилия", "GROUP_NAME|Группа", "BIRTHDAY|Дата рождения", "SHOWN|Показанное",
        "A_STATUS_CODE|Статус|SELECT 1 FROM dual", "ANKETA|Группа", // the last label's caption
    };
    // The list begins and ends with a comma, so a name can be looked for together with its commas.
    // MIDNAME is in it and gets no column, although the grid has none; ANKETA is merely the
    // beginning of ANKETA_ID, so it does get one.
    frame->BuildGridColumns(grid, ",ANKETA_ID,LASTNAME,FIRSTNAME,MIDNAME,");
    EXPECT_EQ(Columns(*grid), expected);
    // Built again, as at a second showing of the dialog: nothing twice.
    frame->BuildGridColumns(grid, ",ANKETA_ID,LASTNAME,FIRSTNAME,MIDNAME,");
    EXPECT_EQ(Columns(*grid), expected);
}
