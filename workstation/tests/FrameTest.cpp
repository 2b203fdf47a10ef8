// The questionnaire frame: values of its controls and fields, the controls each kind of
// element makes, and what the operator can type into them.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTest>

#include "Canvas.h"
#include "Desktop.h"
#include "XMLDoc.h"
#include "QuestionnaireFixture.h"

namespace {

// These tests drive the questionnaire frame through small XML forms written in place: Build loads
// one into a frame, and Control finds the resulting control by name and class. MakeRecord comes
// before Build wherever fields matter, because controls take their first values from the record
// while the form loads. Many tests walk a table of cases, often on the same controls, so a row can
// depend on what earlier rows left behind. Messages the frame shows are collected in boxes, where
// a test can count and read them.
class Frame : public FrameTest {};

// Types each character as a key with that text, as a keyboard of any layout sends it.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // For ASCII the Qt key code equals the upper-case character, so 'a' is sent as 0x41,
        // Qt::Key_A. A Cyrillic letter goes out as Key_unknown, which leaves the event's text as
        // the only place the widget can learn the character from.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        // sendEvent delivers before it returns, so the event may live on the stack and the widget
        // has handled the whole string by the time Type ends.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// One control of each class the value tests cover. The radio group's Index of -1 leaves nothing
// chosen, the third check list item has no bracketed key, and the lookup shows F1 for the row
// whose F2 equals the field K, so K = "2" displays "Второй".
const char* const ValueForm =
    "<f><edit Name=\"ed\" Text=\"abc\" CharCase=\"Normal\"/><box Name=\"bx\" List=\"Один,Два,Три\"/>"
    "<radio Name=\"rg\" Caption=\"Выбор\" Columns=\"1\" List=\"А,Б\" Index=\"-1\"/>"
    "<checklistbox Name=\"cl\" List=\"(1) один,(2) два,три\"/><dbtext Name=\"dt\" DBText=\"F\"/>"
    "<lookup Name=\"lk\" DBField=\"K\" LookupSql=\"SELECT 'Первый' AS F1, '1' AS F2 UNION ALL SELECT 'Второй', '2'\"/>"
    "<maskedit Name=\"me\" Mask=\"99/99/9999;1;#\"/><label Name=\"lb\" Caption=\"x\"/>"
    "<checkbox Name=\"ck\" Caption=\"y\"/></f>";

} // namespace

// The rows run in order on one form, and a setUp stays in force for the rows after it: once bx has
// item 1 chosen, both "Два" and "1" compare equal to it, while "0" does not. Moving or inserting a
// row can therefore change the answers of later ones.
TEST_F(Frame, TheFrameReadsAndComparesValuesByTheControlsClass)
{
    MakeRecord({{"F", "текст"}, {"K", "2"}});
    Build(ValueForm);
    auto* bx = Control<TComboBox>("bx");
    auto* rg = Control<TRadioGroup>("rg");
    auto* cl = Control<TCheckListBox>("cl");
    // text goes in by reference and after is what it must hold when the call returns. A compare
    // leaves it alone. A read replaces it, except where the class is not supported (answer false)
    // or the radio group has nothing chosen: that one answers true and still keeps the old text.
    struct Case {
        const char* control;
        std::function<void()> setUp;
        TValueAccess mode;
        std::string text;
        bool answer;
        std::string after;
    } cases[] = {
        {"ed", nullptr, vaRead, "", true, "abc"},
        {"ed", nullptr, vaCompare, "abc", true, "abc"},
        {"ed", nullptr, vaCompare, "ab", false, "ab"},
        {"dt", nullptr, vaRead, "", true, "текст"},
        {"lk", nullptr, vaRead, "", true, "Второй"},
        {"lk", nullptr, vaCompare, "Второй", true, "Второй"},
        {"lk", nullptr, vaCompare, "2", false, "2"},
        {"bx", nullptr, vaRead, "x", true, ""},
        {"bx", nullptr, vaCompare, "", false, ""},
        {"bx", nullptr, vaCompare, "0", false, "0"},
        {"rg", nullptr, vaRead, "as it was", true, "as it was"},
        {"rg", nullptr, vaCompare, "", false, ""},
        {"rg", nullptr, vaCompare, "0", false, "0"},
        {"cl", nullptr, vaRead, "", true, "__EMPTY__"},
        {"cl", nullptr, vaCompare, "", true, ""},
        {"me", nullptr, vaRead, "kept", false, "kept"},
        {"lb", nullptr, vaRead, "kept", false, "kept"},
        {"ck", nullptr, vaCompare, "", false, ""},
        {"bx", [&] { bx->SetItemIndex(1); }, vaRead, "", true, "Два"},
        {"bx", nullptr, vaCompare, "Два", true, "Два"},
        {"bx", nullptr, vaCompare, "1", true, "1"},
        {"bx", nullptr, vaCompare, "0", false, "0"},
        {"rg", [&] { rg->SetItemIndex(0); }, vaRead, "", true, "А"},
        {"rg", nullptr, vaCompare, "0", true, "0"},
        {"rg", nullptr, vaCompare, "Б", false, "Б"},
        {"cl", [&] { for (int i = 0; i < 3; ++i) cl->SetChecked(i, true); }, vaRead, "", true, "1,2,три"},
        {"cl", nullptr, vaCompare, "1,2,три", true, "1,2,три"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.mode) + " " + c.text);
        if (c.setUp)
            c.setUp();
        // Work on a copy, since the call may overwrite its argument, and c.text has to stay as the
        // table gives it.
        std::string text = c.text;
        // With nothing ticked a check list reads as "__EMPTY__" but compares equal to "", so the
        // marker is not what an empty list is compared with. A lookup is compared by its shown
        // text: "Второй" matches, its key "2" does not.
        EXPECT_EQ(frame->AccessControlValue(frame->FindControl(c.control), text, c.mode), c.answer);
        EXPECT_EQ(text, c.after);
    }
    // The frame's own access answers false for a masked edit, and GetControlText turns that into
    // an empty string, as it does for a null control.
    EXPECT_EQ(frame->GetControlText(Control<TMaskEdit>("me")), "");
    EXPECT_EQ(frame->GetControlText(nullptr), "");
}

// Here a set answers true only if it changed the control, so setting the same date twice gives
// true and then false. Unlike the frame's access, the designer's also covers the masked edit. The
// rows build on each other, and each set is the starting point of the next row for that control.
TEST_F(Frame, TheDesignerReadsComparesAndSetsValuesByTheControlsClass)
{
    MakeRecord({{"F", "текст"}, {"K", "2"}});
    Build(ValueForm);
    TXmlFormDesigner* d = frame->Designer.get();
    // How a set picks an item: in the combo box "два" finds "Два" whatever its case, "2" is taken
    // as an index and gives "Три", and "9" is past the end and clears the choice. In the radio
    // group "1" gives "Б", while "abc" is no number and falls back to item 0, "А". Lookups and
    // check boxes refuse a set.
    struct Case {
        const char* control;
        TValueAccess mode;
        std::string text;
        bool answer;
        std::string read; // the value read afterwards
    } cases[] = {
        {"me", vaRead, "", true, ""},
        {"me", vaSet, "14.03.2004", true, "14.03.2004"},
        {"me", vaCompare, "14.03.2004", true, "14.03.2004"},
        {"me", vaSet, "14.03.2004", false, "14.03.2004"},
        {"bx", vaCompare, "", true, ""},
        {"bx", vaSet, "два", true, "Два"},
        {"bx", vaSet, "2", true, "Три"},
        {"bx", vaSet, "9", true, ""},
        {"bx", vaSet, "", false, ""},
        {"rg", vaCompare, "", true, ""},
        {"rg", vaSet, "1", true, "Б"},
        {"rg", vaSet, "abc", true, "А"},
        {"lk", vaSet, "Первый", false, "Второй"},
        {"lk", vaCompare, "2", false, "Второй"},
        {"cl", vaSet, "2,три", true, "2,три"},
        {"cl", vaCompare, "2,три", true, "2,три"},
        {"cl", vaSet, "", true, "__EMPTY__"},
        {"cl", vaCompare, "", true, "__EMPTY__"},
        {"dt", vaSet, "новый", true, "новый"},
        {"ed", vaSet, "abc", false, "abc"},
        {"ed", vaSet, "xyz", true, "xyz"},
        {"ck", vaSet, "1", false, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.mode) + " " + c.text);
        TComponent* control = frame->FindControl(c.control);
        std::string text = c.text;
        EXPECT_EQ(d->AccessControlValue(control, text, c.mode), c.answer);
        std::string read;
        // The answer of this read is ignored on purpose: a check box gives false and leaves read
        // empty, which is what its row expects.
        d->AccessControlValue(control, read, vaRead);
        EXPECT_EQ(read, c.read);
    }
    // Only a value that changed counts as a change of the control.
    d->ChangedControls.clear();
    // The table left ed at "xyz", so this first call changes nothing. The second one does, and the
    // lookup refuses its value, which leaves ed as the one control recorded.
    frame->SetControlValue(Control<TEdit>("ed"), "xyz");
    frame->SetControlValue(Control<TEdit>("ed"), "new");
    frame->SetControlValue(Control<TDBLookupComboBox>("lk"), "Первый");
    EXPECT_EQ(d->ChangedControls, (std::vector<TControl*>{Control<TEdit>("ed")}));
}

// Name wins over DBField in whatever order the attributes stand, and is kept with its spaces, so "
// a " is not "a". A Name of spaces alone counts as missing and gives way to the field. If that is
// blank too, the name is made from UnnamedCount.
TEST_F(Frame, AControlIsNamedByItsNameItsFieldOrItsPlace)
{
    auto doc = TXMLDocument::FromText("<f><e Name=\"a\"/><e Name=\" a \"/><e Name=\"  \" DBField=\"F\"/>"
                                      "<e Name=\"\" DBField=\"  \"/><e/><e DBField=\"G\" Name=\"n\"/></f>");
    MakeFrame();
    frame->UnnamedCount = 7;
    std::vector<std::string> names;
    for (IXMLNode* e : doc->DocumentElement()->ChildNodes()) {
        frame->CurrentNode = e;
        names.push_back(frame->GetControlName());
    }
    // Both nameless elements get "Unnamed7": asking for a name does not advance the counter.
    EXPECT_EQ(names, (std::vector<std::string>{"a", " a ", "F", "Unnamed7", "Unnamed7", "n"}));
    frame->CurrentNode = nullptr;
    EXPECT_EQ(frame->GetNodeAttribute(nullptr, "Name"), "");
    // The single message comes from reading an attribute of a null node. Elements that merely lack
    // an attribute, as in the loop above, raise none.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Некорректный формат xml - шаблона формы!");
}

// The order of precedence is ForceText, then a non-empty field of the record, then Text. Field E
// is in the record but empty, so its edit shows "t", while F keeps "из записи" over its Text.
TEST_F(Frame, EditsStartEmptyAndTakeTheirTextFromTheRecordTheFormOrForceText)
{
    MakeRecord({{"F", "из записи"}, {"E", ""}, {"D", "14.03.2004"}});
    // CharCase="Normal" is needed wherever the expected text has small letters: without it an edit
    // turns its text to capitals, as "upper" shows with the same field F.
    Build("<f><edit Name=\"plain\"/><edit Name=\"byText\" Text=\"по умолчанию\" CharCase=\"Normal\"/>"
          "<edit DBField=\"F\" Text=\"t\" CharCase=\"Normal\"/><edit DBField=\"E\" Text=\"t\" CharCase=\"Normal\"/>"
          "<edit Name=\"forced\" DBField=\"F\" ForceText=\"всегда\" CharCase=\"Normal\"/>"
          "<edit Name=\"upper\" DBField=\"F\"/><maskedit Name=\"date\" Mask=\"99/99/9999;1;#\"/>"
          "<maskedit DBField=\"D\" Mask=\"99/99/9999;1;#\"/>"
          "<maskedit Name=\"dateText\" Mask=\"99/99/9999;1;#\" Text=\"01.01.2000\"/></f>");
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"plain", ""}, {"byText", "по умолчанию"}, {"F", "из записи"}, {"E", "t"}, {"forced", "всегда"},
        {"upper", "ИЗ ЗАПИСИ"}, {"date", "  .  .    "}, {"D", "14.03.2004"}, {"dateText", "01.01.2000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TCustomEdit is asked for because the table mixes plain and masked edits. An empty masked
        // edit is not an empty string: its text keeps the separators, with spaces in the digit
        // places.
        auto* edit = Control<TCustomEdit>(c.name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->Text(), c.text);
    }
}

// Without CharCase the text becomes upper case, and the attribute's own spelling may be in any
// case. The RU collection lets through Russian letters, the hyphen and the space, so "1aЖж-Ёё Z."
// loses its digit, Latin letters and full stop. NUMBER keeps digits alone: "1a2-3 ж" gives "123".
TEST_F(Frame, TypedTextFollowsTheCaseAndTheCharactersTheElementAllows)
{
    struct Case {
        const char* attributes;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"", "abc", "ABC"},
        {"CharCase=\"Normal\"", "abc", "abc"},
        {"CharCase=\"uppercase\"", "abc", "ABC"},
        {"CharCase=\"LowerCase\"", "ABC", "abc"},
        {"CharCollection=\"RU\" CharCase=\"Normal\"", "1aЖж-Ёё Z.", "Жж-Ёё "},
        {"CharCollection=\"RU\"", "жё", "ЖЁ"},
        {"CharCollection=\"NUMBER\"", "1a2-3 ж", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Build(std::string("<f><edit Name=\"a\" ") + c.attributes + "/></f>");
        // The window has to be shown and active before SetFocus, or the edit would not really hold
        // the focus while the keys arrive.
        window->Show();
        QApplication::setActiveWindow(window->Widget());
        auto* edit = Control<TEdit>("a");
        edit->SetFocus();
        Type(edit->Widget(), QString::fromStdString(c.typed));
        EXPECT_EQ(edit->Text(), c.shown);
        window->Hide();
    }
}

// Lang is matched exactly: "EN" switches the layout, while "en" gets the same one as an edit with
// no Lang.
TEST_F(Frame, EnteringAnEditSwitchesTheKeyboardByItsLanguage)
{
    Build("<f><edit Name=\"en\" Lang=\"EN\"/><edit Name=\"lower\" Lang=\"en\"/><edit Name=\"ru\"/></f>");
    EXPECT_EQ(ActiveKeyboardLayout(), "00000419");
    window->Show();
    QApplication::setActiveWindow(window->Widget());
    // The walk goes back to "en" before "ru" so that each step has a different layout to switch
    // from. Going from "lower" straight to "ru" would pass even if entering "ru" did nothing.
    for (auto [name, layout] : {std::pair{"en", "00000409"}, {"lower", "00000419"}, {"en", "00000409"}, {"ru", "00000419"}}) {
        Control<TEdit>(name)->SetFocus();
        EXPECT_EQ(ActiveKeyboardLayout(), layout) << name;
    }
    window->Hide();
}

// List takes precedence over SqlList: the nonsense query of "both" never runs, or it would add a
// second message to the one expected from "broken". A query that returns no rows gives an empty
// list and no message.
TEST_F(Frame, ListsTakeTheirItemsFromTheFormOrFromTheDictionaries)
{
    MakeRecord({{"SEX", "Женский"}, {"NONE", ""}});
    Build("<f><box Name=\"both\" List=\"А,&quot;Б, В&quot;,Г\" SqlList=\"SELECT nonsense FROM nowhere\"/>"
          "<box DBField=\"SEX\" SqlList=\"SELECT field_name FROM tmp_dictionary WHERE group_name = 'SEX' "
          "ORDER BY dictionary_id\"/>"
          "<box Name=\"byIndex\" DBField=\"NONE\" List=\"x,y,z\" Index=\"2\"/>"
          "<box Name=\"empty\" SqlList=\"SELECT field_name FROM tmp_dictionary WHERE group_name = 'NO_SUCH'\"/>"
          "<box Name=\"broken\" SqlList=\"SELECT field_name FROM tmp_missing\"/>"
          "<checklistbox Name=\"cl\" SqlList=\"SELECT '(' || field_name || ') ' || commentt FROM tmp_pdictionary\"/>"
          "</f>");
    // The quoted part of the list keeps its comma, so the text splits into three items and not
    // four.
    EXPECT_EQ(Control<TComboBox>("both")->Items(), (std::vector<std::string>{"А", "Б, В", "Г"}));
    EXPECT_EQ(Control<TComboBox>("both")->Style(), csDropDownList);
    EXPECT_EQ(Control<TComboBox>("SEX")->Items(), (std::vector<std::string>{"Мужской", "Женский"}));
    EXPECT_EQ(Control<TComboBox>("SEX")->Text(), "Женский");
    // The record has the field NONE but it is empty, so Index decides, counted from zero: 2 is
    // "z".
    EXPECT_EQ(Control<TComboBox>("byIndex")->Text(), "z");
    EXPECT_EQ(Control<TComboBox>("empty")->ItemCount(), 0);
    EXPECT_EQ(Control<TComboBox>("broken")->ItemCount(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("SELECT field_name FROM tmp_missing"), std::string::npos);
    EXPECT_EQ(Control<TCheckListBox>("cl")->Items(),
              (std::vector<std::string>{"(ISIC) Удостоверение студента", "(ITIC) Удостоверение преподавателя"}));
    // the dictionary the login dialog shares is left as it was loaded
    EXPECT_EQ(dictionary->CommandText(), "SELECT * FROM tmp_dictionary");
    EXPECT_TRUE(dictionary->Active());
}

// The field's value is looked up among the F2 keys and the F1 text of that row is shown. A field
// holding "<null>" shows nothing although its list is loaded from a query, and a value with no
// rows to match leaves the list empty.
TEST_F(Frame, LookupsShowTheDictionaryTextOfTheirField)
{
    MakeRecord({{"ST_GROUP_ID", "23"}, {"HR_DIVISION_ID", "<null>"}, {"EMPTY_ID", "5"}});
    Build("<f><lookup DBField=\"ST_GROUP_ID\" LookupSql=\"SELECT field_name AS F1, tdictionary_id AS F2 "
          "FROM tmp_tdictionary WHERE group_name = 'ST_GROUP'\"/>"
          "<lookup DBField=\"HR_DIVISION_ID\" LookupSql=\"SELECT field_name AS F1, tdictionary_id AS F2 "
          "FROM tmp_tdictionary WHERE group_name = 'HR_DIVISION'\"/>"
          "<lookup DBField=\"EMPTY_ID\" LookupSql=\"SELECT field_name AS F1, tdictionary_id AS F2 "
          "FROM tmp_tdictionary WHERE group_name = 'NO_SUCH'\"/><lookup DBField=\"EMPTY_ID\" Name=\"noList\"/></f>");
    EXPECT_EQ(Control<TDBLookupComboBox>("ST_GROUP_ID")->Text(), "МТ-101");
    EXPECT_EQ(Control<TDBLookupComboBox>("ST_GROUP_ID")->ItemCount(), 2);
    EXPECT_EQ(Control<TDBLookupComboBox>("HR_DIVISION_ID")->Text(), "");
    EXPECT_EQ(Control<TDBLookupComboBox>("EMPTY_ID")->ItemCount(), 0);
    // Without LookupSql no list source is attached at all, which differs from a query that finds
    // nothing. This lookup has its own Name because the one before it already goes by EMPTY_ID.
    EXPECT_EQ(Control<TDBLookupComboBox>("noList")->ListSource(), nullptr);
}

// A missing Index and one that is not a number both choose the first item; only an explicit -1
// leaves the group without a choice.
TEST_F(Frame, RadioGroupsChooseTheirIndexItem)
{
    struct Case {
        const char* index;
        int chosen;
    } cases[] = {{nullptr, 0}, {"-1", -1}, {"1", 1}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index ? c.index : "none");
        Build(std::string("<f><radio Name=\"r\" Caption=\"Пол\" Columns=\"2\" List=\"М,Ж\"") +
              (c.index ? std::string(" Index=\"") + c.index + "\"" : "") + "/></f>");
        EXPECT_EQ(Control<TRadioGroup>("r")->ItemIndex(), c.chosen);
        EXPECT_EQ(Control<TRadioGroup>("r")->Columns(), 2);
        EXPECT_EQ(Control<TRadioGroup>("r")->Caption(), "Пол");
    }
}

// The caption is remembered along the form until another replaces it. "Фамилия" reaches both a and
// c, since neither the "*" label nor b's own hint takes its place. The radio group's "Пол" does,
// and it is still in use for ck because the button's caption is not remembered.
TEST_F(Frame, ControlsWithoutAHintTakeTheCaptionBeforeThem)
{
    Build("<f><label Caption=\"Фамилия\" Alignment=\"1\"/><edit Name=\"a\"/><label Caption=\"*\"/>"
          "<edit Name=\"b\" Hint=\"своя\"/><edit Name=\"c\"/><radio Name=\"r\" Caption=\"Пол\" Columns=\"1\"/>"
          "<button Name=\"bn\" Caption=\"Выбрать\" TabStop=\"false\"/><checkbox Name=\"ck\" Caption=\"Да\"/></f>");
    EXPECT_EQ(Control<TEdit>("a")->Hint(), "Фамилия");
    EXPECT_EQ(Control<TEdit>("b")->Hint(), "своя");
    EXPECT_EQ(Control<TEdit>("c")->Hint(), "Фамилия");
    EXPECT_EQ(Control<TButton>("bn")->Hint(), "Пол");
    EXPECT_EQ(Control<TCheckBox>("ck")->Hint(), "Пол");
    EXPECT_FALSE(Control<TButton>("bn")->TabStop());
    EXPECT_EQ(Control<TButton>("bn")->Caption(), "Выбрать");
    // The label has no Name, so it is found by its generated one, numbered from 0. Its width below
    // is the seven letters of "Фамилия" at ten each, plus 2.
    auto* label = Control<TLabel>("Unnamed0");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->ShowHint());
    EXPECT_EQ(label->Alignment(), taRightJustify);
    EXPECT_EQ(label->Width(), 70 + 2); // measured in the frame's font: ten a character here
}

// Inside a page a control's parent is a group box, and the group box stands on the tab sheet,
// hence the two Parent steps below.
TEST_F(Frame, ControlsBeforeTheFirstPageStandOnTheFrame)
{
    Build("<f><image Name=\"before\"/><edit Name=\"a\"/><page Caption=\"p\"><image Name=\"after\"/></page></f>");
    EXPECT_EQ(Control<TImage>("before")->Parent(), frame);
    EXPECT_EQ(Control<TEdit>("a")->Parent(), frame);
    EXPECT_EQ(std::string(Control<TImage>("after")->Parent()->ClassName()), "TGroupBox");
    EXPECT_EQ(Control<TImage>("after")->Parent()->Parent(), frame->pcPages->Pages(0));
    // Sheet names count from one while page indexes count from zero. FindPageIndex goes by the
    // caption, minds its case and gives -1 when there is no such page.
    EXPECT_EQ(frame->pcPages->Pages(0)->Name(), "TabSheet1");
    EXPECT_EQ(frame->FindPageIndex("p"), 0);
    EXPECT_EQ(frame->FindPageIndex("P"), -1);
}

// Control F shows its ForceText, yet asking for F returns the record's text. A control is
// consulted when the record has no field of that name, as for ctl.
TEST_F(Frame, FieldTextsComeFromTheRecordBeforeTheControls)
{
    MakeRecord({{"F", "из записи"}});
    Build("<f><edit Name=\"F\" ForceText=\"из элемента\" CharCase=\"Normal\"/>"
          "<edit Name=\"ctl\" Text=\"текст\" CharCase=\"Normal\"/><edit Text=\"безымянный\" CharCase=\"Normal\"/></f>");
    EXPECT_EQ(frame->GetFieldText("F"), "из записи");
    EXPECT_EQ(frame->GetFieldText("ctl"), "текст");
    EXPECT_EQ(frame->GetFieldText("none"), "");
    struct Case {
        const char* name;
        const char* text;
        bool found;
    } cases[] = {{"F", "из записи", true}, {"ctl", "текст", true}, {"Unnamed2", "", false}, {"none", "", false}};
    for (const Case& c : cases) {
        // Start from the opposite of the expected answer, so a call that fails to set found cannot
        // pass by luck.
        bool found = !c.found;
        EXPECT_EQ(frame->LookupFieldText(c.name, found), c.text) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
    // The local record cannot be changed: no snapshot, nothing written.
    Variant old;
    EXPECT_FALSE(frame->WasFieldEmpty("F"));
    EXPECT_FALSE(frame->IsFieldChanged("F", old));
    frame->SetFieldText("F", "другое");
    frame->RestoreFieldValue("F", "");
    // Read after both calls, so a write by either of them would show here.
    EXPECT_EQ(frame->GetFieldText("F"), "из записи");
}

TEST_F(Frame, LoadingTwiceBuildsOnceAndClosingTheFrameLeavesTheDictionariesOpen)
{
    MakeRecord({{"F", "x"}});
    Build("<f><edit Name=\"a\"/><page Caption=\"p\"><edit Name=\"b\"/></page></f>");
    const int count = frame->ComponentCount();
    // The same form again. Had it been built a second time, its controls would have raised the
    // component count taken above.
    frame->LoadForm(program + "form.xml");
    EXPECT_EQ(frame->ComponentCount(), count);
    EXPECT_TRUE(record->Active());
    // Destroying the window closes the questionnaire's record, but the dictionary is used outside
    // the frame and must survive it. Controls and frame pointers are not to be used past this
    // point.
    window.reset();
    EXPECT_FALSE(record->Active());
    EXPECT_TRUE(dictionary->Active());
}

// The key is the text between the brackets, wherever they stand in the item. Brackets in the wrong
// order give an empty key, while a missing or unclosed pair makes the whole item its own key.
TEST_F(Frame, CheckListItemsAreKeyedByTheirBracketsAndTickedByAClickOnTheirText)
{
    struct Case {
        const char* item;
        const char* key;
    } cases[] = {{"(12) слово", "12"}, {"слово (7)", "7"}, {")a(", ""}, {"без скобок", "без скобок"}, {"(x", "(x"}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckListItemKey(c.item), c.key) << c.item;

    Build("<f><checklistbox Name=\"cl\" List=\"(1) один,(2) два\" Width=\"200\" Height=\"80\"/></f>");
    window->Show();
    auto* list = Control<TCheckListBox>("cl");
    auto* view = static_cast<QListWidget*>(list->Widget());
    const QRect first = view->visualItemRect(view->item(0));
    // Mouse events of an item view belong to its viewport, and visualItemRect is in viewport
    // coordinates too. At x = 60 the click lands on the text, which must tick the item as well.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(60, first.center().y()));
    EXPECT_TRUE(list->Checked(0));
    // At x = 5 the click lands on the check box itself. It has to toggle once: if the box and the
    // text handling both acted, the item would end up ticked again.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, first.center().y()));
    EXPECT_FALSE(list->Checked(0));
    EXPECT_EQ(frame->GetControlText(list), "__EMPTY__");
    window->Hide();
}

// Whether the form scrolls depends on rows and frame height together: 40 rows overflow a height of
// 600 but fit in 2000.
TEST_F(Frame, AFormTallerThanTheFrameScrollsAndItsFieldsStillEndInsideThePage)
{
    struct Case {
        int rows, frameHeight;
        bool scrolls;
    } cases[] = {{5, 600, false}, {40, 600, true}, {40, 2000, false}};
    // Taken from the running style, since the width of a scroll bar differs from one style to
    // another.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows in " + std::to_string(c.frameHeight));
        std::string form = "<f TopField=\"8\" LeftField=\"8\"><page Caption=\"p\">";
        for (int row = 0; row < c.rows; ++row)
            form += "<label Caption=\"Поле\" Width=\"100\"/><edit Name=\"e" + std::to_string(row) +
                    "\" Width=\"ToRight\"/><cr/>";
        MakeFrame(800, c.frameHeight);
        frame->LoadForm(WriteForm("tall.xml", form + "</page></f>"));
        TTabSheet* page = frame->pcPages->Pages(0);
        auto* last = Control<TEdit>("e" + std::to_string(c.rows - 1));
        ASSERT_NE(last, nullptr);
        // The pages reach below the last row, and leave room for the frame's scroll bar.
        EXPECT_EQ(frame->pcPages->Height() > c.frameHeight, c.scrolls);
        EXPECT_EQ(frame->pcPages->Width(), c.scrolls ? 800 - bar : 800);
        EXPECT_GE(page->Height(), last->Top() + last->Height());
        // The scrolled widget must be as tall as the pages, otherwise the lowest rows could not be
        // scrolled into view.
        EXPECT_EQ(frame->ClientWidget()->height(), frame->pcPages->Height());
        // Width="ToRight" stretches an edit to at most 10 short of the page's right edge. Each row
        // is checked against the final page width, which is narrower when the scroll bar takes its
        // share.
        for (int row = 0; row < c.rows; ++row)
            EXPECT_LE(Control<TEdit>("e" + std::to_string(row))->Left() + Control<TEdit>("e" + std::to_string(row))->Width(),
                      page->Width() - 10) << row;
    }
}
