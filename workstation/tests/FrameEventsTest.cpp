// The questionnaire frame's control events: the date and SNILS checks on leaving a masked
// edit, the clicks that move the keyboard on, the Delete key of a box, the page skip test,
// rule messages and the one hook that reports what no code caught.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "Controls.h"
#include "Desktop.h"
#include "Pages.h"
#include "XMLDoc.h"
#include "OwnLog.h"
#include "QuestionnaireFixture.h"

namespace {

PLATFORM_EXCEPTION(EWordTemplateError, Exception)

class FrameEvents : public FrameTest {
protected:
    // The window on screen and active, so that focus moves as the operator sees it.
    void Show()
    {
        window->Show();
        QApplication::setActiveWindow(window->Widget());
    }
    bool HasFocus(const std::string& name) const
    {
        auto* c = Control<TWinControl>(name);
        return c && QApplication::focusWidget() && (QApplication::focusWidget() == c->Widget() ||
                                                    c->Widget()->isAncestorOf(QApplication::focusWidget()));
    }
    std::string LastBox() const { return boxes.Boxes.empty() ? std::string() : boxes.Boxes.back().text; }
};

std::string Day(int offset)
{
    return QDate::currentDate().addDays(offset).toString("dd.MM.yyyy").toStdString();
}

} // namespace

TEST(FrameEventRules, ASnilsIsRightWhenItsCheckDigitsAgreeOrNothingIsTyped)
{
    struct Case {
        const char* text;
        bool right;
    } cases[] = {
        {"112-233-445 95", true},  // sum 95
        {"112-233-445 96", false},
        {"920-001-000 00", true},  // sum 101: check 0
        {"920-001-000 01", false},
        {"996-100-000 00", true},  // sum 201: 201 mod 101 is 100, check 0
        {"999-999-999 01", true},  // sum 405: check 1
        {"999-999-999 04", false},
        {"111-111-112 46", true},
        {"000-000-011 03", true},
        {"000-000-011 00", false},
        {"000-000-000 00", true},
        {"              ", true},  // nothing typed
        {"   -   -      ", true},
        {"", true},
        {"112-233-4   95", false}, // typed in part: blanks are no zeros
        {"   -   -    00", false},
        {"112-233-445   ", false},
        {"112-233-445 9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSnilsRight(c.text), c.right) << c.text;
}

TEST(FrameEventRules, TypedDatesAreDayMonthYearWhateverTheDesktopFormat)
{
    struct Case {
        const char* text;
        bool valid;
        int year, month, day, hour;
    } cases[] = {
        {"14.03.2004", true, 2004, 3, 14, 0},
        {"14/03/2004", true, 2004, 3, 14, 0},
        {"01.12.1999 13:45", true, 1999, 12, 1, 13},
        {"29.02.2004", true, 2004, 2, 29, 0},
        {"29.02.2003", false, 0, 0, 0, 0},
        {"30.02.2001", false, 0, 0, 0, 0},
        {"31.04.2001", false, 0, 0, 0, 0},
        {"12.31.2001", false, 0, 0, 0, 0}, // month first is no day first
        {"12.03.20  ", false, 0, 0, 0, 0},
        {"  .03.2001", false, 0, 0, 0, 0},
        {"  .  .    ", false, 0, 0, 0, 0},
        {"2004-03-14", false, 0, 0, 0, 0},
        {"14.03.2004 25:00", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QDateTime value;
        ASSERT_EQ(TryReadTypedDate(c.text, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value.date(), QDate(c.year, c.month, c.day)) << c.text;
            EXPECT_EQ(value.time().hour(), c.hour) << c.text;
        }
    }
}

TEST(FrameEventRules, AMaskIsUnfilledWhenEveryPlaceIsBlankWhateverItsSeparators)
{
    struct Case {
        const char* text;
        bool unfilled;
    } cases[] = {
        {"  .  .    ", true}, {"  .  .  ", true}, {"  /  /    ", true}, {"  /  /  ", true},
        {"", true},           {"   -   -    ", true}, {"1 .  .    ", false}, {"  .  .   1", false},
        {"14.03.2004", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUnfilledMaskText(c.text), c.unfilled) << c.text;
}

TEST(FrameEventRules, OnlyTheFirstBackslashNOfAMessageBreaksTheLine)
{
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"Проверьте\\nномер", "Проверьте\nномер"},
        {"а\\nб\\nв", "а\nб\\nв"},
        {"без переноса", "без переноса"},
        {"\\n", "\n"},
        {"\\", "\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrEditFormDesigner::ExpandLineBreak(c.text), c.expanded) << c.text;
}

TEST_F(FrameEvents, LeavingADateChecksItAgainstItsBoundsAndKeepsTheFocusWhenItIsWrong)
{
    Build("<f><maskedit Name=\"d\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\"/>"
          "<maskedit Name=\"dmin\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\" Min=\"now\"/>"
          "<maskedit Name=\"dmax\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\" Max=\"now\"/>"
          "<maskedit Name=\"drange\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\" Min=\"01.01.1900\" "
          "Max=\"31.12.2100\"/>"
          "<maskedit Name=\"dbad\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\" Min=\"когда-то\"/>"
          "<edit Name=\"other\"/></f>");
    Show();
    const std::string wrong = "Неверно введена дата.";
    const std::string low = "Занижена минимальная граница интервала дат";
    const std::string high = "Превышена максимальная граница интервала дат";
    struct Case {
        const char* control;
        std::string typed;
        std::string message; // empty: the date passes
    } cases[] = {
        {"d", "  .  .    ", ""},
        {"d", "14.03.2004", ""},
        {"d", "30.02.2001", wrong},
        {"d", "12.03.20  ", wrong},
        {"d", "  .03.2001", wrong},
        {"dmin", Day(0), ""},
        {"dmin", Day(1), ""},
        {"dmin", Day(-1), low},
        {"dmin", "  .  .    ", ""},
        {"dmax", Day(0), ""},
        {"dmax", Day(-1), ""},
        {"dmax", Day(1), high},
        {"drange", "01.01.1900", ""},
        {"drange", "31.12.2100", ""},
        {"drange", "31.12.1899", low},
        {"drange", "01.01.9999", high},
        {"dbad", "14.03.2004", wrong},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        auto* edit = Control<TMaskEdit>(c.control);
        ASSERT_TRUE(edit) << c.control;
        edit->SetText(c.typed);
        edit->SetFocus();
        Control<TEdit>("other")->SetFocus();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty()) << c.control << " " << c.typed << ": " << LastBox();
            EXPECT_TRUE(HasFocus("other")) << c.control << " " << c.typed;
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u) << c.control << " " << c.typed;
            EXPECT_EQ(boxes.Boxes[0].text, c.message) << c.control << " " << c.typed;
            EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка");
            EXPECT_TRUE(boxes.Boxes[0].flags & MB_ICONERROR);
            EXPECT_TRUE(HasFocus(c.control)) << c.control << " " << c.typed;
        }
        // What was typed stays as it was typed.
        EXPECT_EQ(edit->Text(), c.typed) << c.control;
        // The operator puts it right before going on.
        edit->SetText("");
        Control<TEdit>("other")->SetFocus();
    }
    window->Hide();
}

TEST_F(FrameEvents, LeavingASnilsChecksItsDigitsAndAMaskWithoutTheCheckIsLeftAlone)
{
    Build("<f><maskedit Name=\"s\" Mask=\"999-999-999 99;1;_\" OnExit=\"CheckSnils\"/>"
          "<maskedit Name=\"plain\" Mask=\"999-999-999 99;1;_\"/>"
          "<maskedit Name=\"odd\" Mask=\"999-999-999 99;1;_\" OnExit=\"checksnils\"/><edit Name=\"other\"/></f>");
    Show();
    struct Case {
        const char* control;
        const char* typed;
        bool wrong;
    } cases[] = {
        {"s", "112-233-445 95", false},
        {"s", "112-233-445 96", true},
        {"s", "", false},
        {"s", "112-233-4", true},
        {"s", "920-001-000 00", false},
        {"plain", "112-233-445 96", false},
        {"odd", "112-233-445 96", false},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        auto* edit = Control<TMaskEdit>(c.control);
        ASSERT_TRUE(edit) << c.control;
        edit->SetText(c.typed);
        edit->SetFocus();
        Control<TEdit>("other")->SetFocus();
        if (c.wrong) {
            ASSERT_EQ(boxes.Boxes.size(), 1u) << c.typed;
            EXPECT_EQ(boxes.Boxes[0].text, "Неверно введен СНИЛС.");
            EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка");
            EXPECT_TRUE(boxes.Boxes[0].flags & MB_ICONERROR);
            EXPECT_TRUE(HasFocus(c.control)) << c.typed;
        } else {
            EXPECT_TRUE(boxes.Boxes.empty()) << c.control << " " << c.typed << ": " << LastBox();
            EXPECT_TRUE(HasFocus("other")) << c.typed;
        }
        edit->SetText("");
        Control<TEdit>("other")->SetFocus();
    }
    window->Hide();
}

TEST_F(FrameEvents, AButtonOrAnEllipsisClickMovesTheKeyboardToTheNextFieldOfTheFrame)
{
    Build("<f><edit Name=\"first\"/><button Name=\"bt\" Caption=\"Кнопка\"/><edit Name=\"afterButton\"/><cr/>"
          "<editex Name=\"addr\"/><edit Name=\"afterAddress\"/><cr/>"
          "<radio Name=\"rg\" Caption=\"Выбор\" Columns=\"1\" List=\"А,Б\"/><edit Name=\"last\"/></f>");
    Show();
    struct Case {
        const char* clicked;
        const char* focusAfter;
    } cases[] = {
        {"bt", "afterButton"},
        {"EB_addr", "afterAddress"},
    };
    for (const Case& c : cases) {
        auto* button = Control<TButton>(c.clicked);
        ASSERT_TRUE(button) << c.clicked;
        button->SetFocus();
        ASSERT_TRUE(HasFocus(c.clicked));
        button->OnClick(button);
        EXPECT_TRUE(HasFocus(c.focusAfter)) << c.clicked;
    }
    // A radio group's click leaves the focus where it is.
    auto* rg = Control<TRadioGroup>("rg");
    rg->SetFocus();
    frame->RadioGroupClick(rg);
    EXPECT_TRUE(HasFocus("rg"));
    window->Hide();
}

TEST_F(FrameEvents, DeleteInABoxPressesItsDeleteButtonAndNothingElse)
{
    Build("<f><box Name=\"bx\" List=\"а,б\"/><button Name=\"B_bx\" Caption=\"Очистить\"/>"
          "<box Name=\"alone\" List=\"а,б\"/><box Name=\"byEdit\" List=\"а,б\"/><edit Name=\"B_byEdit\"/>"
          "<box Name=\"silent\" List=\"а,б\"/><button Name=\"B_silent\" Caption=\"x\"/></f>");
    int pressed = 0;
    TObject* pressedBy = nullptr;
    Control<TButton>("B_bx")->OnClick = [&](TObject* s) {
        ++pressed;
        pressedBy = s;
    };
    Control<TButton>("B_silent")->OnClick = nullptr;
    struct Case {
        const char* box;
        int key;
        int pressed;
    } cases[] = {
        {"bx", VK_DELETE, 1}, {"bx", VK_RETURN, 0}, {"alone", VK_DELETE, 0},
        {"byEdit", VK_DELETE, 0}, {"silent", VK_DELETE, 0},
    };
    for (const Case& c : cases) {
        pressed = 0;
        int key = c.key;
        frame->BoxKeyDown(Control<TComboBox>(c.box), key, 0);
        EXPECT_EQ(pressed, c.pressed) << c.box << " " << c.key;
        EXPECT_EQ(key, c.key) << "the key is not taken";
    }
    int key = VK_DELETE;
    frame->BoxKeyDown(Control<TComboBox>("bx"), key, 0);
    EXPECT_EQ(pressedBy, Control<TButton>("B_bx"));
}

TEST_F(FrameEvents, APageIsActiveWhenItsTabIsShownAndNoSkipCaseMatches)
{
    Build("<f><box Name=\"code\" List=\"7701,7802\" Index=\"-1\"/>"
          "<maskedit Name=\"date\" Mask=\"99/99/9999;1;#\"/>"
          "<page Caption=\"Первая\"><edit Name=\"a\"/></page>"
          "<page Caption=\"Вторая\"><skip Name=\"code\"><dep Val=\"77\" Sub=\"1,2\"/></skip><edit Name=\"b\"/></page>"
          "<page Caption=\"Третья\"><skip Name=\"nobody\"><dep Val=\"\"/></skip>"
          "<skip Name=\"code\"><dep Val=\"1\"/></skip><edit Name=\"c\"/></page>"
          "<page Caption=\"Скрытая\"><edit Name=\"h\"/></page></f>");
    auto page = [&](const std::string& caption) -> IXMLNode* {
        for (IXMLNode* e : frame->Designer->Document->DocumentElement()->ChildNodes())
            if (e->Is("page") && e->Attributes("Caption") == caption)
                return e;
        return nullptr;
    };
    auto* code = Control<TComboBox>("code");
    frame->pcPages->Pages(frame->FindPageIndex("Скрытая"))->SetTabVisible(false);
    struct Case {
        int chosen;
        const char* caption;
        bool active;
    } cases[] = {
        {-1, "Первая", true},  {-1, "Вторая", true}, {0, "Вторая", false}, {1, "Вторая", true},
        {-1, "Третья", true},  {0, "Третья", true},  {1, "Третья", false},
        {-1, "Скрытая", false}, {-1, "Нет такой", false},
    };
    for (const Case& c : cases) {
        code->SetItemIndex(c.chosen);
        frame->CurrentNode = page(c.caption);
        EXPECT_EQ(frame->IsPageActive(c.caption), c.active) << c.caption << " " << c.chosen;
    }
    // A Sub that is no pair of numbers ends the test that asked.
    auto bad = TXMLDocument::FromText("<page Caption=\"Первая\"><skip Name=\"code\"><dep Val=\"77\" Sub=\"1;2\"/>"
                                      "</skip></page>");
    frame->CurrentNode = bad->DocumentElement();
    EXPECT_THROW(frame->IsPageActive("Первая"), EConvertError);
    frame->CurrentNode = nullptr;
}

TEST_F(FrameEvents, TheDependencyMatchComparesTheWholeValueOrItsPart)
{
    Build("<f><box Name=\"code\" List=\"7701,Ёлка,77\"/><edit Name=\"ed\" CharCase=\"Normal\"/>"
          "<maskedit Name=\"date\" Mask=\"99/99/9999;1;#\"/><checkbox Name=\"ck\" Caption=\"x\"/></f>");
    auto* code = Control<TComboBox>("code");
    struct Case {
        const char* control;
        int chosen;
        std::string typed;
        const char* value;
        const char* sub;
        bool matches;
    } cases[] = {
        {"code", 0, "", "77", "1,2", true},     {"code", 0, "", "01", "3,2", true},
        {"code", 0, "", "0", "3,1", true},      {"code", 0, "", "7701", "", false}, // a number names an item
        {"code", 0, "", "0", "", true},         {"code", 0, "", "77", "", false},
        {"code", 0, "", "", "9,2", true},       {"code", 0, "", "1", "4,9", true},
        {"code", -1, "", "77", "1,2", false},   {"code", -1, "", "", "1,2", true},
        {"code", 1, "", "Ё", "1,1", true},      {"code", 1, "", "лк", "2,2", true},
        {"ed", 0, "Иванов", "Ив", "1, 2", true}, {"ed", 0, "Иванов", "Иванов", "", true},
        {"ck", 0, "", "", "", false},           {"ck", 0, "", "", "1,1", false},
        // One matcher with the rules: a masked edit counts once it is filled in.
        {"date", 0, "14.03.2004", "2004", "7,4", true}, {"date", 0, "14.03.2004", "14.03.2004", "", true},
        {"date", 0, "14.03.    ", "14", "1,2", false},  {"date", 0, "", "  ", "1,2", false},
        // Beyond the end, and a start before the first letter, is the empty part.
        {"code", 0, "", "", "0,2", true},       {"code", 0, "", "", "1,-1", true},
    };
    for (const Case& c : cases) {
        code->SetItemIndex(c.chosen);
        if (std::string(c.control) == "ed")
            Control<TEdit>("ed")->SetText(c.typed);
        if (std::string(c.control) == "date")
            Control<TMaskEdit>("date")->SetText(c.typed);
        EXPECT_EQ(frame->DepMatches(frame->FindControl(c.control), c.value, c.sub), c.matches)
            << c.control << " " << c.chosen << " " << c.value << " " << c.sub;
    }
    for (const char* bad : {"1", "a,2", "1,2,3", ",", "1;2"})
        EXPECT_THROW(frame->DepMatches(code, "77", bad), EConvertError) << bad;
}

TEST_F(FrameEvents, AnExceptionNoCodeCaughtIsReportedOnceWhateverItsClass)
{
    TOwnLog own(root / "config/pelorin");
    const std::string log = own.Path();
    Build("<f><edit Name=\"a\"/></f>");
    // A second frame, as a questionnaire window beside the search dialog's.
    auto second = std::make_unique<TForm>(Application);
    new TfrEditFormDesigner(second.get());
    struct Case {
        std::function<void()> raise;
        std::string text;
        std::string caption;
        unsigned icon;
    } cases[] = {
        {[] { throw EWordTemplateError("Не удалось открыть шаблон"); }, "Не удалось открыть шаблон", "", 0},
        {[] { throw EDOMParseError("not there", EDOMParseError::FileNotFound, "/forms/staff.xml"); },
         "Не найден файл /forms/staff.xml", "Расшифровка ошибки", MB_ICONINFORMATION},
        {[] { throw EDOMParseError("not there", EDOMParseError::FileNotFound); },
         "Не найден файл описания формы", "Расшифровка ошибки", MB_ICONINFORMATION},
        {[] { throw EDOMParseError("Неожиданный конец документа", EDOMParseError::BadDocument, "/f.xml"); },
         "Неожиданный конец документа", "Расшифровка ошибки", MB_ICONINFORMATION},
        {[] { throw EBelmoxException("Не удалось загрузить библиотеку камеры"); },
         "Не удалось загрузить библиотеку камеры", "", 0},
        {[] { throw Exception("Что-то ещё"); }, "Что-то ещё", "", 0},
        {[] { throw std::runtime_error("low level"); }, "low level", "", 0},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        CallSafely(frame, c.raise);
        ASSERT_EQ(boxes.Boxes.size(), 1u) << c.text;
        EXPECT_NE(boxes.Boxes[0].text.find(c.text), std::string::npos) << boxes.Boxes[0].text;
        if (!c.caption.empty()) {
            EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
            EXPECT_TRUE(boxes.Boxes[0].flags & c.icon);
        } else {
            // Through the reporter: its text is in the log too.
            EXPECT_NE(ReadWholeFile(log).find(c.text), std::string::npos) << c.text;
        }
    }
    second.reset();
    boxes.Boxes.clear();
    CallSafely(frame, [] { throw Exception("Один раз"); });
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    window.reset();
}

TEST_F(FrameEvents, ALeftDateRunsItsRulesAndAFailedCheckWithoutFocusKeepsTheKeyboardInIt)
{
    Build("<f><maskedit Name=\"d\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\">"
          "<sql><check Sql=\"SELECT CASE WHEN '$d' = '14.03.2004' THEN 1 ELSE 0 END\" ErrMessage=\"Не та дата\"/></sql>"
          "</maskedit>"
          "<maskedit Name=\"elsewhere\" Mask=\"99/99/9999;1;#\" OnExit=\"CheckDateTime\">"
          "<sql><check Sql=\"SELECT 0\" ErrMessage=\"Смотрите ниже\" Focus=\"target\"/></sql></maskedit>"
          "<edit Name=\"other\"/><edit Name=\"target\"/></f>");
    Show();
    struct Case {
        const char* control;
        const char* typed;
        std::vector<std::string> boxes;
        const char* focus;
    } cases[] = {
        {"d", "14.03.2004", {}, "other"},
        {"d", "15.03.2004", {"Не та дата"}, "d"},
        // An empty date is no date to convert, and its rules still run.
        {"d", "  .  .    ", {"Не та дата"}, "d"},
        // A wrong date stops before the rules.
        {"d", "30.02.2004", {"Неверно введена дата."}, "d"},
        {"elsewhere", "14.03.2004", {"Смотрите ниже"}, "target"},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        auto* edit = Control<TMaskEdit>(c.control);
        edit->SetText(c.typed);
        edit->SetFocus();
        Control<TEdit>("other")->SetFocus();
        std::vector<std::string> shown;
        for (const auto& box : boxes.Boxes)
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.boxes) << c.control << " " << c.typed;
        EXPECT_TRUE(HasFocus(c.focus)) << c.control << " " << c.typed;
        edit->SetText("14.03.2004");
        Control<TEdit>("other")->SetFocus();
    }
    window->Hide();
}

TEST_F(FrameEvents, ARadioGroupSetPastItsItemsChoosesNone)
{
    Build("<f><radio Name=\"far\" Caption=\"В\" Columns=\"1\" List=\"А,Б\" Index=\"5\"/>"
          "<radio Name=\"below\" Caption=\"В\" Columns=\"1\" List=\"А,Б\" Index=\"-3\"/>"
          "<radio Name=\"rg\" Caption=\"В\" Columns=\"1\" List=\"А,Б\" Index=\"1\"/></f>");
    EXPECT_EQ(Control<TRadioGroup>("far")->ItemIndex(), -1);
    EXPECT_EQ(Control<TRadioGroup>("below")->ItemIndex(), -1);
    auto* rg = Control<TRadioGroup>("rg");
    struct Case {
        const char* text;
        int index;
        std::string read;
    } cases[] = {{"0", 0, "А"}, {"2", -1, ""}, {"1", 1, "Б"}, {"99999", -1, ""}, {"-1", -1, ""}, {"x", 0, "А"}};
    for (const Case& c : cases) {
        frame->SetControlValue(rg, c.text);
        EXPECT_EQ(rg->ItemIndex(), c.index) << c.text;
        EXPECT_EQ(frame->GetControlText(rg), c.read) << c.text;
    }
}

namespace {

// The tree picker as a test answers it: it notes what it was told and picks one node.
class TPickingTree : public ITreeChoice {
public:
    explicit TPickingTree(std::vector<std::string>& told) : told_(told) {}
    void KeepSubtree(const std::string& id) override { told_.push_back("keep " + id); }
    void SelectValue(const std::string& id) override { told_.push_back("select " + id); }
    bool Choose() override { return true; }
    std::string PickedKey() const override { return "23"; }
    std::string PickedCaption() const override { return "МТ-101"; }

private:
    std::vector<std::string>& told_;
};

// The address dialog as a test answers it: OK over the record it is shown, and a composed
// text of the address it accepted last.
class TAnsweringAddress : public IAddressChoice {
public:
    bool Choose(const std::string& record) override
    {
        shown.push_back(record);
        accepted = "643,,105005,Москва,г";
        return true;
    }
    std::string AddressRecord() override { return accepted; }
    bool ComposeAddress(const std::string& rule, std::string& text) override
    {
        if (accepted.empty())
            return false;
        text = "Адрес по " + rule + ": " + accepted;
        return true;
    }
    std::vector<std::string> shown;
    std::string accepted;
};

} // namespace

TEST_F(FrameEvents, TheEllipsisOfAnEditexPicksItsValueAndMovesTheKeyboardOn)
{
    std::vector<std::string> told;
    TAnsweringAddress address;
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet*) { return std::make_unique<TPickingTree>(told); };
    TXmlFormDesigner::AddressChoiceForTests = [&]() -> IAddressChoice* { return &address; };
    auto tree = Query("SELECT 1");
    Build("<f><editex Name=\"grp\"><sql><click Func=\"SelectFromTree\" "
          "SelectSql=\"SELECT * FROM tmp_tdictionary WHERE GROUP_NAME = 'ST_GROUP'\"/></sql></editex>"
          "<edit Name=\"afterGroup\"/><cr/>"
          "<editex Name=\"addr\" CharCase=\"Normal\"><sql><click Func=\"SelectFromKladrShow\"/>"
          "<set Func=\"SelectFromKladrGet\" ResultRule=\"город\"/></sql></editex><edit Name=\"afterAddress\"/></f>");
    frame->dsTreeLookup->SetDataSet(tree.get());
    Show();
    struct Case {
        const char* button;
        const char* text;
        const char* focus;
    } cases[] = {
        {"EB_grp", "МТ-101", "afterGroup"},
        // The click picks first, then the set rule composes what it picked.
        {"EB_addr", "Адрес по город: 643,,105005,Москва,г", "afterAddress"},
    };
    for (const Case& c : cases) {
        auto* button = Control<TButton>(c.button);
        ASSERT_TRUE(button) << c.button;
        button->SetFocus();
        button->OnClick(button);
        EXPECT_EQ(Control<TEdit>(std::string(c.button).substr(3))->Text(), c.text) << c.button;
        EXPECT_TRUE(HasFocus(c.focus)) << c.button;
    }
    EXPECT_EQ(address.shown.size(), 1u);
    EXPECT_TRUE(boxes.Boxes.empty()) << LastBox();
    window->Hide();
    window.reset();
    TXmlFormDesigner::TreeChoiceForTests = nullptr;
    TXmlFormDesigner::AddressChoiceForTests = nullptr;
}

TEST_F(FrameEvents, TheDemoQuestionnaireChecksDatesAndTheSnilsWhenTheyAreLeft)
{
    std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/anketa.xml", program + "anketa.xml");
    MakeFrame(900, 700);
    frame->LoadForm(program + "anketa.xml");
    ASSERT_TRUE(boxes.Boxes.empty()) << LastBox();
    Show();
    struct Case {
        const char* field;
        std::string typed;
        const char* neighbour;
        std::string message; // empty: it passes
    } cases[] = {
        {"BIRTHDAY", "14.03.2004", "FIRSTNAME", ""},
        {"BIRTHDAY", "30.02.2001", "FIRSTNAME", "Неверно введена дата."},
        {"BIRTHDAY", "31.12.1919", "FIRSTNAME", "Занижена минимальная граница интервала дат"},
        {"BIRTHDAY", Day(1), "FIRSTNAME", "Превышена максимальная граница интервала дат"},
        {"BIRTHDAY", "14.03.20  ", "FIRSTNAME", "Неверно введена дата."},
        {"BIRTHDAY", "  .  .    ", "FIRSTNAME", ""},
        {"SNILS", "112-233-445 95", "INN", ""},
        {"SNILS", "112-233-445 96", "INN", "Неверно введен СНИЛС."},
        {"SNILS", "112-23", "INN", "Неверно введен СНИЛС."},
        {"SNILS", "", "INN", ""},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        auto* edit = Control<TMaskEdit>(c.field);
        ASSERT_TRUE(edit) << c.field;
        if (auto* page = dynamic_cast<TTabSheet*>(edit->Parent()))
            frame->pcPages->SetActivePage(page);
        edit->SetText(c.typed);
        edit->SetFocus();
        ASSERT_TRUE(HasFocus(c.field));
        Control<TWinControl>(c.neighbour)->SetFocus();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty()) << c.field << " " << c.typed << ": " << LastBox();
            EXPECT_TRUE(HasFocus(c.neighbour)) << c.field << " " << c.typed;
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u) << c.field << " " << c.typed;
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
            EXPECT_TRUE(HasFocus(c.field)) << c.field << " " << c.typed;
            EXPECT_EQ(edit->Text().substr(0, c.typed.size()), c.typed);
        }
        edit->SetText("");
        Control<TWinControl>(c.neighbour)->SetFocus();
    }
    // A Latin field switches the keyboard to English, the next Russian one back.
    Control<TWinControl>("LATINNAME")->SetFocus();
    EXPECT_EQ(ActiveKeyboardLayout(), "00000409");
    Control<TWinControl>("FIRSTNAME")->SetFocus();
    EXPECT_EQ(ActiveKeyboardLayout(), "00000419");
    window->Hide();
}

TEST_F(FrameEvents, APageTheSkipRuleHidesIsNotActiveAndOneShownAgainIs)
{
    Build("<f><box Name=\"study\" List=\"Очная,Заочная,Экстернат\" Index=\"-1\"/>"
          "<page Caption=\"Общие\"><edit Name=\"a\"/></page>"
          "<page Caption=\"Общежитие\"><skip Name=\"study\" Visible=\"true\"><dep Val=\"Заочная\" Visible=\"false\"/></skip>"
          "<edit Name=\"room\"/></page>"
          "<page Caption=\"Экстернат\"><skip Name=\"study\" Visible=\"false\"><dep Val=\"Экстернат\" Visible=\"true\"/>"
          "</skip><edit Name=\"exam\"/></page></f>");
    auto page = [&](const std::string& caption) -> IXMLNode* {
        for (IXMLNode* e : frame->Designer->Document->DocumentElement()->ChildNodes())
            if (e->Is("page") && e->Attributes("Caption") == caption)
                return e;
        return nullptr;
    };
    auto tabShown = [&](const std::string& caption) {
        return frame->pcPages->Pages(frame->FindPageIndex(caption))->TabVisible();
    };
    auto* study = Control<TComboBox>("study");
    struct Case {
        int chosen;
        const char* caption;
        bool shown;
        bool active;
    } cases[] = {
        {-1, "Общие", true, true},
        {-1, "Общежитие", true, true},
        // The default of the skip hides the tab, so its fields are not demanded.
        {-1, "Экстернат", false, false},
        {0, "Общежитие", true, true},
        {1, "Общежитие", false, false},
        {0, "Общежитие", true, true},
        // Shown by its case, the page still counts as skipped: a matching case skips it.
        {2, "Экстернат", true, false},
        {0, "Экстернат", false, false},
    };
    for (const Case& c : cases) {
        if (study->ItemIndex() != c.chosen) {
            study->SetItemIndex(c.chosen);
            study->OnChange(study);
        }
        EXPECT_EQ(tabShown(c.caption), c.shown) << c.caption << " " << c.chosen;
        frame->CurrentNode = page(c.caption);
        EXPECT_EQ(frame->IsPageActive(c.caption), c.active) << c.caption << " " << c.chosen;
    }
    frame->CurrentNode = nullptr;
    EXPECT_TRUE(boxes.Boxes.empty()) << LastBox();
}

TEST_F(FrameEvents, AnEditexButtonCarriesTheEnabledStateItsRuleGaveAndFollowsTheEdit)
{
    Build("<f><box Name=\"m\" List=\"да,нет\" Index=\"0\"/><cr/>"
          "<editex Name=\"plain\" Width=\"200\"/><cr/>"
          "<editex Name=\"off\" Width=\"200\" Enabled=\"false\"/><cr/>"
          "<editex Name=\"hidden\" Width=\"200\" Visible=\"false\"/><cr/>"
          "<editex Name=\"ruled\" Width=\"200\"><enable Name=\"m\" Enabled=\"true\"><dep Val=\"нет\" Enabled=\"false\"/>"
          "</enable><visible Name=\"m\" Visible=\"true\"><dep Val=\"нет\" Visible=\"false\"/></visible></editex></f>");
    auto* m = Control<TComboBox>("m");
    struct Case {
        int chosen;
        const char* edit;
        bool buttonEnabled, buttonVisible;
    } cases[] = {
        {0, "plain", true, true}, {0, "off", false, true}, {0, "hidden", true, false},
        {0, "ruled", true, true}, {1, "ruled", false, false}, {0, "ruled", true, true},
    };
    for (const Case& c : cases) {
        if (m->ItemIndex() != c.chosen) {
            m->SetItemIndex(c.chosen);
            m->OnChange(m);
        }
        auto* edit = Control<TEdit>(c.edit);
        auto* button = Control<TButton>(std::string("EB_") + c.edit);
        ASSERT_TRUE(edit && button) << c.edit;
        // Only the button's rules change the edit's text.
        EXPECT_FALSE(edit->Enabled()) << c.edit;
        EXPECT_EQ(button->Enabled(), c.buttonEnabled) << c.edit << " " << c.chosen;
        EXPECT_EQ(button->Visible(), c.buttonVisible) << c.edit << " " << c.chosen;
        EXPECT_EQ(edit->Visible(), c.buttonVisible) << c.edit << " " << c.chosen;
        // Square, at the right end of the room the edit had.
        EXPECT_EQ(button->Width(), button->Height()) << c.edit;
        EXPECT_EQ(button->Height(), edit->Height()) << c.edit;
        EXPECT_EQ(edit->Width() + button->Width(), 200) << c.edit;
        EXPECT_EQ(button->Left(), edit->Left() + edit->Width()) << c.edit;
    }
}

namespace {

// The address dialog's answers for the demo form's composing rules.
class TDemoAddress : public IAddressChoice {
public:
    bool Choose(const std::string& record) override
    {
        shown.push_back(record);
        return true;
    }
    std::string AddressRecord() override { return "643,,105005,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,,корп,12,кв"; }
    bool ComposeAddress(const std::string& rule, std::string& text) override
    {
        static const std::map<std::string, std::string> parts = {
            {"INDEX", "105005"}, {"TOWN+' '+TOWNSOCR", "Москва г"}, {"STREET+' '+STREETSOCR", "Тверская ул"},
            {"HOUSE", "7"}, {"BUILDING", ""}, {"FLAT", "12"}, {"REGION+' '+REGIONSOCR", "Москва г"},
        };
        auto at = parts.find(rule);
        text = at == parts.end() ? "?" : at->second;
        return true;
    }
    std::vector<std::string> shown;
};

} // namespace

TEST_F(FrameEvents, TheDemoQuestionnairePicksAddressAndGroupThroughItsButtonsAndSkipsTheStudyPageOfAGuest)
{
    std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/anketa.xml", program + "anketa.xml");
    db.ExecuteDirect("INSERT INTO tmp_dictionary VALUES (100, 'A_TYPE_CARD', 'Гостевая карта', NULL)");
    std::vector<std::string> told;
    TDemoAddress address;
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet*) { return std::make_unique<TPickingTree>(told); };
    TXmlFormDesigner::AddressChoiceForTests = [&]() -> IAddressChoice* { return &address; };
    auto tree = Query("SELECT * FROM tmp_tdictionary");
    tree->Open();
    MakeFrame(900, 700);
    frame->dsTreeLookup->SetDataSet(tree.get());
    frame->LoadForm(program + "anketa.xml");
    ASSERT_TRUE(boxes.Boxes.empty()) << LastBox();
    Show();

    // The "..." buttons: what they pick lands in their fields, and the keyboard moves on.
    struct Pick {
        const char* button;
        std::vector<std::pair<const char*, const char*>> fields;
    } picks[] = {
        {"EB_ADDR_REGION_REG", {{"ADDR_REGION_REG", "Москва г"}, {"ADDR_IND_REG", "105005"}, {"ADDR_HOUSE_REG", "7"}}},
        {"EB_ST_GROUP", {{"ST_GROUP", "МТ-101"}, {"ST_GROUP_ID", "23"}}},
    };
    for (const Pick& p : picks) {
        auto* button = Control<TButton>(p.button);
        ASSERT_TRUE(button) << p.button;
        if (auto* page = dynamic_cast<TTabSheet*>(button->Parent()))
            frame->pcPages->SetActivePage(page);
        button->SetFocus();
        button->OnClick(button);
        for (const auto& [name, text] : p.fields)
            EXPECT_EQ(frame->GetControlText(frame->FindControl(name)), text) << p.button << " " << name;
        EXPECT_FALSE(HasFocus(p.button)) << p.button;
    }
    EXPECT_EQ(address.shown.size(), 1u);
    EXPECT_TRUE(boxes.Boxes.empty()) << LastBox();

    // A guest card has no study page: its tab goes, and its fields are not demanded.
    const std::string study = "Учёба и работа";
    IXMLNode* studyPage = nullptr;
    for (IXMLNode* e : frame->Designer->Document->DocumentElement()->ChildNodes())
        if (e->Is("page") && e->Attributes("Caption") == study)
            studyPage = e;
    ASSERT_TRUE(studyPage);
    auto* card = Control<TComboBox>("A_TYPE_CARD");
    struct Case {
        const char* card;
        bool active;
    } cases[] = {{"Гостевая карта", false}, {"Карта студента", true}, {"Гостевая карта", false}};
    for (const Case& c : cases) {
        card->SetItemIndex(card->IndexOf(c.card));
        card->OnChange(card);
        EXPECT_EQ(frame->pcPages->Pages(frame->FindPageIndex(study))->TabVisible(), c.active) << c.card;
        frame->CurrentNode = studyPage;
        EXPECT_EQ(frame->IsPageActive(study), c.active) << c.card;
    }
    frame->CurrentNode = nullptr;
    window->Hide();
    window.reset();
    TXmlFormDesigner::TreeChoiceForTests = nullptr;
    TXmlFormDesigner::AddressChoiceForTests = nullptr;
}
