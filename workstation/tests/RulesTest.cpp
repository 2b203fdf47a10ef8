// The form's rules: values by control kind, the dependency cases, the walk and the event
// run, the SQL rules with their parameters and functions, over a real frame and the
// local database; the tree picker and the address dialog are answered by the tests.
#include <gtest/gtest.h>

#include "QuestionnaireFixture.h"
#include "XMLDoc.h"

namespace {

// A tree picker that records what it was told and answers as the test says.
struct TFakeTree : ITreeChoice {
    // The log stands outside the picker because the designer receives the fake in a unique_ptr and
    // may destroy it before the test looks. Each picker opened by one test writes into the same
    // log, so calls add up until the test resets it.
    struct Log {
        std::vector<std::string> kept, selected;
        int shown = 0;
        int rows = 0;
    };
    TFakeTree(Log& log, bool ok, std::string key, std::string caption, TDataSet* rows)
        : log_(log), ok_(ok), key_(std::move(key)), caption_(std::move(caption))
    {
        // The rows are counted when the designer asks for a picker, before anything is kept or
        // chosen. A null dataset is recorded as -1, which keeps it apart from a dataset with no
        // rows.
        log_.rows = rows ? rows->RecordCount() : -1;
    }
    void KeepSubtree(const std::string& id) override { log_.kept.push_back(id); }
    void SelectValue(const std::string& id) override { log_.selected.push_back(id); }
    bool Choose() override
    {
        // The count goes up before the callback, so a picker counts as shown whatever the callback
        // does, and also when the answer is a cancel.
        ++log_.shown;
        if (onChoose)
            onChoose();
        return ok_;
    }
    std::string PickedKey() const override { return key_; }
    std::string PickedCaption() const override { return caption_; }
    // Runs inside Choose, that is while the rule run that opened the picker is still active. A
    // test uses it to report a change at a moment when no other run may start. Left empty, it is
    // skipped.
    std::function<void()> onChoose;
    // Held by reference, so the test's Log must outlive the picker. The tests declare it before
    // they install the factory.
    Log& log_;
    bool ok_;
    std::string key_, caption_;
};

// An address dialog that keeps its last accepted address, as the real one does.
struct TFakeAddress : IAddressChoice {
    bool Choose(const std::string& addressRecord) override
    {
        given.push_back(addressRecord);
        // lastOk follows the latest answer. After a cancelled call ComposeAddress returns false
        // until an address is accepted again.
        lastOk = answerOk;
        return answerOk;
    }
    std::string AddressRecord() override { return record; }
    bool ComposeAddress(const std::string& resultRule, std::string& text) override
    {
        // The rule is recorded even when no address can be composed. On that path text is left as
        // the caller passed it, so the caller has to look at the answer before using the text.
        rules.push_back(resultRule);
        if (!lastOk)
            return false;
        // An unknown rule answers with "?" instead of failing, so a misspelt ResultRule shows up
        // as a wrong text in the control.
        text = resultRule == "Town" ? "Томск" : resultRule == "Street+House" ? "Ленина 5" : "?";
        return true;
    }
    bool answerOk = true, lastOk = false;
    std::string record = "643,,634050,Томская,обл,,,Томск,г,,,Ленина,ул,5,дом,,корп,,кв";
    std::vector<std::string> given, rules;
};

// The order in a test is: install the factories if a picker or an address is needed, build the
// form with Make, change controls with SetText or Choose, start the rules with Run, then read the
// controls and the recorded message boxes. The tree dataset is opened once per test and shared by
// each frame that Make builds.
class Rules : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        tree = Query("SELECT * FROM tmp_tdictionary");
        tree->Open();
    }
    void TearDown() override
    {
        // The factories are static and hold lambdas that capture a test's locals by reference.
        // They must be emptied after each test, or the next one could call into variables that no
        // longer exist. Clearing them also gives a test that installs nothing the designer's own
        // behaviour.
        TXmlFormDesigner::TreeChoiceForTests = nullptr;
        TXmlFormDesigner::AddressChoiceForTests = nullptr;
        FrameTest::TearDown();
    }
    // The frame of a form, on a record that is new or was saved, a questionnaire or the search.
    TfrEditFormDesigner* Make(const std::string& text, bool newRecord = false, bool questionnaire = true)
    {
        // A test that needs other fields calls MakeRecord before Make, and its record is kept.
        // Otherwise one record with ANKETA_ID 1 is made and reused by later Make calls of the same
        // test.
        if (!record)
            MakeRecord({{"ANKETA_ID", "1"}});
        // The old window is destroyed before the new one is constructed. With the assignment alone
        // the new form would be built first, and for a moment two windows would exist together.
        window.reset();
        window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, 800, 600);
        // The window is passed as the owner and the test deletes no frame itself. Pointers taken
        // from an earlier frame, its controls and its designer must not be used after another
        // Make.
        frame = new TfrEditFormDesigner(window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, 800, 600);
        frame->QuestionnaireMode = questionnaire;
        frame->dsLookup->SetDataSet(dictionary.get());
        frame->dsTreeLookup->SetDataSet(tree.get());
        frame->dsFrame->SetDataSet(record.get());
        // The record is put into append or edit state before LoadForm, because the build already
        // depends on it: on a new record the set rules of the controls filled by the build run at
        // its end, on a saved one they do not.
        if (newRecord)
            frame->AppendRecord();
        else
            frame->EditRecord();
        frame->LoadForm(WriteForm("form.xml", text));
        return frame;
    }
    // Borrowed from the current frame, so it is fetched anew for each use and not stored across a
    // Make.
    TXmlFormDesigner* D() const { return frame->Designer.get(); }
    std::string Value(const std::string& name) const
    {
        std::string text;
        // The answer of the call is not looked at: a control that gives no value leaves the text
        // empty. An empty check list box is different, it reads as "__EMPTY__".
        D()->AccessControlValue(frame->FindControl(name), text, vaRead);
        return text;
    }
    // The event list is written with a comma on both sides of each name, as in ",click,sql,". Text
    // put in with SetText is not a reported change, so the tests follow it with Run.
    void Run(const std::string& name, const std::string& events) { D()->RunEvents(frame->FindControl(name), events); }
    // The operator chooses an item: the box's change handler reports it.
    void Choose(const std::string& name, int index)
    {
        auto* box = Control<TComboBox>(name);
        box->SetItemIndex(index);
        // The handler is called by hand because setting the index in code is not relied on to
        // report the change. Without this call no rule would follow the choice.
        box->OnChange(box);
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> c;
        for (const auto& b : boxes.Boxes)
            c.push_back(b.caption);
        return c;
    }
    std::unique_ptr<TSQLiteQuery> tree;
};

} // namespace

// Each small letter is a 1-based position, a for 1 up to z for 26, and any other character is
// copied as it stands. So "ab-cd" over "1234567890" gives 1, 2, the dash, 3, 4. A capital letter
// is plain text: "A-b" over "123" gives "A-2". Positions past the end add nothing, and positions
// count characters, not bytes, as "ЖЁлка" shows.
TEST(RuleFunctions, PickCharactersTakesThePositionsItsLettersName)
{
    struct Case {
        const char* value;
        const char* pattern;
        const char* picked;
    } cases[] = {
        {"1234567890", "ab-cd", "12-34"}, {"1234567890", "abc", "123"}, {"12", "abcd", "12"},
        {"", "ab", ""},                   {"123", "", ""},              {"1234", "dcba", "4321"},
        {"ЖЁлка", "ab", "ЖЁ"},            {"123", "A-b", "A-2"},        {"abcdefghijklmnopqrstuvwxyz", "z", "z"},
        {"12345", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickCharacters(c.value, c.pattern), c.picked) << c.value << " " << c.pattern;
}

// The last digit is the place of the check digit and the rest decides it. For 79927398710 the rest
// is 7992739871; doubling every second digit from its right end and adding the digits gives 67, so
// the last digit must be 3. The answer is 0 when the digit already stood there and -1 otherwise.
// -1 therefore covers both a corrected number and a text that could not be handled; only comparing
// the text tells them apart.
TEST(RuleFunctions, SetLuhnCheckDigitPutsTheDigitOfTheRestLast)
{
    // A single digit has an empty rest, whose sum is 0, so "7" becomes "0". The long row of nines
    // exceeds any 64-bit integer, so the digits have to be worked through as text. The last row
    // has digits of another script, which do not count as digits here.
    struct Case {
        const char* in;
        int answer;
        const char* out;
    } cases[] = {
        {"79927398713", 0, "79927398713"}, {"79927398710", -1, "79927398713"}, {"0", 0, "0"}, {"7", -1, "0"},
        {"", -1, ""}, {"40000000000000020", -1, "40000000000000022"}, {"18", 0, "18"}, {"12340", -1, "12344"},
        {"99999999999999999999999999999999999999990", 0, "99999999999999999999999999999999999999990"},
        // anything but digits: no digit, nothing written
        {"1234 5", -1, "1234 5"}, {"12a0", -1, "12a0"}, {"-10", -1, "-10"}, {"١٢", -1, "١٢"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(SetLuhnCheckDigit(text), c.answer) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// A key is the event, the dependent and the master together, compared without regard to case. Five
// Adds leave four entries, and the first spelling is the one that stays. The answer for a master
// is sorted by event and then by dependent, not by the order of the Adds, so "decode" of edA comes
// before that of edC although it was added later.
TEST(RuleFunctions, TheStoreKeepsAKeyOnceAndAnswersDependentsInKeyOrder)
{
    TDepsStore store;
    store.Add("visible", "edB", "cbA");
    store.Add("decode", "edC", "cbA");
    store.Add("VISIBLE", "EDB", "CBA"); // the same key
    store.Add("enable", "edB", "other");
    store.Add("decode", "edA", "cbA");
    EXPECT_EQ(store.Count(), 4u);
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(store.CollectDependents("cbA"), (std::vector<P>{{"decode", "edA"}, {"decode", "edC"}, {"visible", "edB"}}));
    // Duplicates are found without regard to case, but a lookup is not: the master's name must be
    // spelled as it was when first added.
    EXPECT_TRUE(store.CollectDependents("cba").empty()); // masters match exactly
}

// With no Sub the whole value must be equal: "77" does not match "7701". With a Sub of start and
// count, 1-based and in characters, only that part is compared. "3,5" over "7701" is cut at the
// end and gives "01", and a start past the end gives the empty text. For a list the case may name
// either the item's text or its index, but with a Sub it is the text that is cut.
TEST_F(Rules, DepMatchesComparesTheValueOrThePartSubNames)
{
    Make("<f><edit Name=\"ed\" CharCase=\"Normal\"/><box Name=\"bx\" List=\"Один,Два\"/>"
         "<radio Name=\"rg\" Caption=\"r\" Columns=\"1\" List=\"А,Б\" Index=\"-1\"/>"
         "<checklistbox Name=\"cl\" List=\"(1) один,(2) два\"/><maskedit Name=\"me\" Mask=\"99/99/9999;1;#\"/>"
         "<label Name=\"lb\" Caption=\"77\"/><checkbox Name=\"ck\" Caption=\"x\"/></f>");
    auto* ed = Control<TEdit>("ed");
    auto* me = Control<TMaskEdit>("me");
    struct Case {
        const char* control;
        // The rows share one frame and run in order. A row without a setUp sees what the rows
        // above it left in the control, so rows cannot be moved freely.
        std::function<void()> setUp;
        const char* value;
        const char* sub;
        bool matches;
    } cases[] = {
        {"ed", [&] { ed->SetText("7701"); }, "7701", "", true},
        {"ed", nullptr, "77", "1,2", true},
        {"ed", nullptr, "01", "3,5", true},
        {"ed", nullptr, "", "9,2", true},
        {"ed", nullptr, "77", "", false},
        {"ed", [&] { ed->SetText("Жёлтый"); }, "Жё", "1,2", true},
        {"ed", nullptr, "лт", " 3 , 2 ", true},
        {"bx", nullptr, "", "", true},   // no choice compares as the empty text
        {"bx", nullptr, "0", "", false}, // and never as a number
        {"bx", [&] { Choose("bx", 1); }, "1", "", true},
        {"bx", nullptr, "Два", "", true},
        {"bx", nullptr, "Дв", "1,2", true},
        {"rg", nullptr, "", "", true},
        {"rg", nullptr, "0", "", false},
        {"cl", nullptr, "", "", true}, // reads "__EMPTY__" but compares as the empty text
        {"cl", nullptr, "__EMPTY__", "1,9", true},
        {"me", nullptr, "", "", true}, // a date not typed in is no value
        {"me", [&] { me->SetText("14.03.2004"); }, "14.03.2004", "", true},
        {"me", nullptr, "03", "4,2", true},
        {"lb", nullptr, "77", "", false}, // a label has no value
        {"ck", nullptr, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " [" + c.value + "] [" + c.sub + "]");
        if (c.setUp)
            c.setUp();
        EXPECT_EQ(TXmlFormDesigner::DepMatches(frame->FindControl(c.control), c.value, c.sub), c.matches);
    }
    // A Sub must be exactly two numbers with a comma between. One number, a word, three numbers or
    // another separator throw here, where the function is called directly; inside a form the same
    // fault becomes a message box.
    for (const char* bad : {"1", "a,2", "1,2,3", "1;2"})
        EXPECT_THROW(TXmlFormDesigner::DepMatches(ed, "x", bad), EConvertError) << bad;
}

// ReadControlValue returns whether the reader answers for this control and mode, and the text is
// passed in and out. Both parts matter: for a radio group with no choice both readers answer true,
// yet the rules' reader empties the text while the frame's reader leaves it alone. A mask edit is
// read only by the rules' reader, and vaCompare is answered only by it in these rows.
TEST_F(Rules, TheFramesReadingAndTheRulesReadingAreNamedAndDifferOnlyWhereTheySay)
{
    Make("<f><maskedit Name=\"me\" Mask=\"99/99/9999;1;#\" Text=\"01.02.2003\"/>"
         "<radio Name=\"rg\" Caption=\"r\" Columns=\"1\" List=\"А,Б\" Index=\"-1\"/>"
         "<box Name=\"bx\" List=\"Один\"/><edit Name=\"ed\" Text=\"x\" CharCase=\"Normal\"/></f>");
    struct Case {
        const char* control;
        TValueAccess mode;
        // The text handed in. "kept" makes a reader that writes the empty text distinguishable
        // from one that writes nothing.
        std::string text;
        bool rules, frameAnswer;
        std::string rulesText, frameText;
    } cases[] = {
        {"me", vaRead, "kept", true, false, "01.02.2003", "kept"},
        {"rg", vaRead, "kept", true, true, "", "kept"},
        {"rg", vaCompare, "", true, false, "", ""},
        {"bx", vaCompare, "", true, false, "", ""},
        {"ed", vaRead, "", true, true, "x", "x"},
        {"ed", vaSet, "y", false, false, "y", "y"}, // neither reader sets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.mode));
        std::string a = c.text, b = c.text;
        EXPECT_EQ(TXmlFormDesigner::ReadControlValue(frame->FindControl(c.control), a, c.mode, vrRules), c.rules);
        EXPECT_EQ(TXmlFormDesigner::ReadControlValue(frame->FindControl(c.control), b, c.mode, vrFrame), c.frameAnswer);
        EXPECT_EQ(a, c.rulesText);
        EXPECT_EQ(b, c.frameText);
    }
}

// The group has items 0 and 1, so "2" is the first index past the end. A text that is no number
// counts as 0 and chooses the first item. The row before "abc" leaves no choice, so the 0 found
// after it was really set by that row.
TEST_F(Rules, SettingARadioGroupPastItsItemsChoosesNone)
{
    Make("<f><radio Name=\"rg\" Caption=\"r\" Columns=\"1\" List=\"А,Б\"/></f>");
    auto* rg = Control<TRadioGroup>("rg");
    struct Case {
        const char* text;
        int index;
    } cases[] = {{"1", 1}, {"2", -1}, {"0", 0}, {"99", -1}, {"-1", -1}, {"abc", 0}, {"1", 1}};
    for (const Case& c : cases) {
        frame->SetControlValue(rg, c.text);
        EXPECT_EQ(rg->ItemIndex(), c.index) << c.text;
    }
}

// Each rule starts from its own attribute and the first matching case replaces it. For item "b"
// the decode meets Val "1" first, because the item's index is 1, so "бета" is written and the
// later case for "b" is not reached. When a control has two visible rules both run and the later
// one stands: with "c" chosen the first says false, the second says true, and the edit is shown.
TEST_F(Rules, VisibleEnableDecodeAndListFollowTheirMasterWithTheFirstMatchEndingTheWalk)
{
    Make("<f><box Name=\"m\" List=\"a,b,c\"/>"
         "<edit Name=\"noAttr\"><visible Name=\"m\"/></edit>"
         "<edit Name=\"two\"><visible Name=\"m\" Visible=\"false\"><dep Val=\"a\" Visible=\"true\"/></visible>"
         "<visible Name=\"m\" Visible=\"true\"><dep Val=\"b\" Visible=\"false\"/></visible></edit>"
         "<edit Name=\"en\"><enable Name=\"m\" Enabled=\"true\"><dep Val=\"c\" Enabled=\"false\"/></enable></edit>"
         "<edit Name=\"dec\" CharCase=\"Normal\"><decode Name=\"m\"><dep Val=\"a\" Set=\"альфа\"/><dep Val=\"1\" Set=\"бета\"/>"
         "<dep Val=\"b\" Set=\"never\"/></decode></edit>"
         "<radio Name=\"rg\" Caption=\"r\" Columns=\"1\" List=\"x\"><list Name=\"m\" List=\"p,q\"/></radio>"
         "<edit Name=\"orphan\"><visible Name=\"nowhere\"/><visible Name=\"\"/></edit></f>");
    auto* m = Control<TComboBox>("m");
    // the missing master is told with the dependent's name, and its rule is skipped
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Создание формы");
    EXPECT_EQ(boxes.Boxes[0].text, "Ошибка! Невозможно выполнить зависимость.\nЭлемент с именем nowhere от которого "
                                   "зависит элемент orphan отсутствует, либо еще не создан");
    // A visible rule without a Visible attribute hides its control, as noAttr shows. That this
    // edit is still visible proves that its rules did not run at all. The rule with an empty
    // master name is passed over without a message, since only one box was shown.
    EXPECT_TRUE(Control<TEdit>("orphan")->Visible());
    // The list rule has already replaced the group's own item "x" during the build, although
    // nothing is chosen in the master.
    EXPECT_EQ(Control<TRadioGroup>("rg")->Items(), (std::vector<std::string>{"p", "q"}));
    // The choices build on each other: a decode with no matching case leaves the text alone, so
    // "c" still shows the "бета" written for "b". The first row expects an empty text because no
    // case has matched yet.
    struct Case {
        int choice;
        bool noAttr, two, en;
        const char* dec;
    } cases[] = {
        {-1, false, true, true, ""}, {0, false, true, true, "альфа"}, {1, false, false, true, "бета"},
        {2, false, true, false, "бета"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Choose("m", c.choice);
        EXPECT_EQ(Control<TEdit>("noAttr")->Visible(), c.noAttr);
        EXPECT_EQ(Control<TEdit>("two")->Visible(), c.two);
        EXPECT_EQ(Control<TEdit>("en")->Enabled(), c.en);
        EXPECT_EQ(Control<TEdit>("dec")->Text(), c.dec);
    }
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

// The same cases are read in both directions. Forward, a code equal to Val chooses the item named
// by Set. Backward, the chosen item is looked up among the Set texts and its Val is written to the
// master. Choosing "Женский" therefore puts "Ж" into code, and that change in turn shows the
// maiden edit, which depends on code and not on the box.
TEST_F(Rules, AChoiceDecodesBackIntoItsMasterAndTheChangeGoesOnToTheMastersDependents)
{
    Make("<f><edit Name=\"code\" CharCase=\"Normal\"/>"
         "<box Name=\"sex\" List=\"Мужской,Женский\"><decode Name=\"code\"><dep Val=\"М\" Set=\"Мужской\"/>"
         "<dep Val=\"Ж\" Set=\"Женский\"/></decode></box>"
         "<edit Name=\"maiden\"><visible Name=\"code\" Visible=\"false\"><dep Val=\"Ж\" Visible=\"true\"/></visible></edit>"
         "</f>");
    EXPECT_FALSE(Control<TEdit>("maiden")->Visible());
    Choose("sex", 1);
    EXPECT_EQ(Control<TEdit>("code")->Text(), "Ж");
    EXPECT_TRUE(Control<TEdit>("maiden")->Visible());
    // and the forward way
    Control<TEdit>("code")->SetText("М");
    Run("code", ",sql,");
    EXPECT_EQ(Control<TComboBox>("sex")->Text(), "Мужской");
    EXPECT_FALSE(Control<TEdit>("maiden")->Visible());
}

// On a page the two edits start at 5 and at 110, which is 5 for the margin, 100 for the first
// edit's width and 5 between them. With the first hidden the second moves to 5, and showing it
// again brings back 110. Controls directly on the frame keep their places.
TEST_F(Rules, HidingAControlOnAPageMovesItsNeighboursLeftAndOnTheFrameLeavesAGap)
{
    Make("<f LeftField=\"5\" TopField=\"5\"><box Name=\"m\" List=\"show,hide\" Index=\"0\" Width=\"50\"/>"
         "<edit Name=\"top\" Width=\"100\"><visible Name=\"m\" Visible=\"true\"><dep Val=\"hide\" Visible=\"false\"/>"
         "</visible></edit><edit Name=\"topRight\" Width=\"100\"/>"
         "<page Caption=\"P\"><edit Name=\"a\" Width=\"100\"><visible Name=\"m\" Visible=\"true\">"
         "<dep Val=\"hide\" Visible=\"false\"/></visible></edit><edit Name=\"b\" Width=\"100\"/></page></f>");
    // Taken from the built form instead of written as a number, because only the absence of
    // movement matters here.
    const int topRight = Control<TEdit>("topRight")->Left();
    EXPECT_EQ(Control<TEdit>("a")->Left(), 5);
    EXPECT_EQ(Control<TEdit>("b")->Left(), 110);
    Choose("m", 1);
    EXPECT_FALSE(Control<TEdit>("a")->Visible());
    EXPECT_EQ(Control<TEdit>("b")->Left(), 5);
    EXPECT_FALSE(Control<TEdit>("top")->Visible());
    EXPECT_EQ(Control<TEdit>("topRight")->Left(), topRight);
    Choose("m", 0);
    EXPECT_EQ(Control<TEdit>("b")->Left(), 110);
}

// The tab follows the same pattern of a default and overriding cases. The third page has no
// Visible on the rule or on its case, and its tab stays as it was; this differs from a visible
// rule without the attribute, which hides its control.
TEST_F(Rules, ASkipRuleShowsAndHidesItsPagesTab)
{
    Make("<f><box Name=\"kind\" List=\"Студент,Сотрудник\" Index=\"0\"/>"
         "<page Caption=\"Учёба\"><skip Name=\"kind\" Visible=\"true\"><dep Val=\"Сотрудник\" Visible=\"false\"/></skip>"
         "<edit Name=\"grp\"/></page>"
         "<page Caption=\"Работа\"><skip Name=\"kind\" Visible=\"false\"><dep Val=\"Сотрудник\" Visible=\"true\"/></skip>"
         "</page><page Caption=\"Всегда\"><skip Name=\"kind\"><dep Val=\"x\"/></skip></page></f>");
    auto page = [&](int i) { return frame->pcPages->Pages(i); };
    EXPECT_TRUE(page(0)->TabVisible());
    EXPECT_FALSE(page(1)->TabVisible());
    EXPECT_TRUE(page(2)->TabVisible());
    Choose("kind", 1);
    EXPECT_FALSE(page(0)->TabVisible());
    EXPECT_TRUE(page(1)->TabVisible());
    EXPECT_TRUE(page(2)->TabVisible()); // no text chosen: nothing changes
}

// The edit is its own master: 1 is decoded to 2, 2 back to 1, and each write is a new change to
// follow. The run must end by itself, with one message, and leave the designer ready for the next
// event.
TEST_F(Rules, RulesThatChangeValuesInACircleStopWithAMessageAndLaterEventsStillRun)
{
    Make("<f><edit Name=\"a\" CharCase=\"Normal\"><decode Name=\"a\"><dep Val=\"1\" Set=\"2\"/><dep Val=\"2\" Set=\"1\"/>"
         "</decode></edit><box Name=\"m\" List=\"x,y\"/>"
         "<edit Name=\"d\" CharCase=\"Normal\"><decode Name=\"m\"><dep Val=\"y\" Set=\"ok\"/></decode></edit></f>");
    Control<TEdit>("a")->SetText("1");
    Run("a", ",sql,");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Создание формы");
    EXPECT_NE(boxes.Boxes[0].text.find("по кругу"), std::string::npos);
    // No run starts inside another, so a flag left set would block each later event of the form.
    // Changed controls left in the list would likewise be carried into the next run.
    EXPECT_FALSE(D()->Running);
    EXPECT_TRUE(D()->ChangedControls.empty());
    Choose("m", 1);
    EXPECT_EQ(Control<TEdit>("d")->Text(), "ok");
}

TEST_F(Rules, AStrayEventLeavesTheRulesAlive)
{
    Make("<f><box Name=\"m\" List=\"x,y\"/><edit Name=\"d\" CharCase=\"Normal\"><decode Name=\"m\">"
         "<dep Val=\"y\" Set=\"ok\"/></decode></edit></f>");
    TEdit stray(window.get());
    // This edit sits in the window but was not built from the form, so the designer has no rules
    // for it. It is a local object and is gone before TearDown, while the window still exists.
    stray.SetName("stray");
    D()->RunEvents(&stray, ",decode,sql,");
    D()->RunEvents(nullptr, ",sql,");
    EXPECT_FALSE(D()->Running);
    Choose("m", 1);
    EXPECT_EQ(Control<TEdit>("d")->Text(), "ok");
}

// The set rule stands before the click rule in the form, yet the click must run first. It writes
// the picked key "23" to the log edit and the caption to grp, and the set rule then makes "23B" of
// it. In the written order the log would end as "23".
TEST_F(Rules, AClickPicksBeforeTheSetRulesComposeAndNoRunStartsInsideAnother)
{
    TFakeTree::Log log;
    // The factory needs the frame before Make has built it, so it captures this pointer, which is
    // filled in after Make and before the click.
    TfrEditFormDesigner* inner = nullptr;
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet* rows) {
        auto t = std::make_unique<TFakeTree>(log, true, "23", "МТ-101", rows);
        // a window that reports another change while the run is active is not followed
        t->onChoose = [&] { inner->Designer->RunEvents(inner->FindControl("other"), ",decode,sql,"); };
        return t;
    };
    Make("<f><edit Name=\"log\" CharCase=\"Normal\"/><box Name=\"other\" List=\"x\">"
         "<sql Name=\"other\"><set Sql=\"SELECT 'never'\" Name=\"log\"/></sql></box>"
         "<editex Name=\"grp\" CharCase=\"Normal\"><sql Name=\"grp\">"
         "<set Sql=\"SELECT :log || 'B'\" ControlParams=\"log\" Name=\"log\"/>"
         "<click Func=\"SelectFromTree\" SelectSql=\"SELECT tdictionary_id, tdictionary_id, parent_id, field_name FROM "
         "tmp_tdictionary WHERE group_name = 'ST_GROUP'\" Name=\"log\"/></sql></editex></f>");
    inner = frame;
    Control<TButton>("EB_grp")->OnClick(Control<TButton>("EB_grp"));
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.rows, 2);
    EXPECT_EQ(Control<TEdit>("grp")->Text(), "МТ-101");
    // Also the proof that the nested event was dropped: the rule of the other box would have
    // written "never" here.
    EXPECT_EQ(Control<TEdit>("log")->Text(), "23B");
    EXPECT_TRUE(boxes.Boxes.empty());
}

// ControlParams names the control whose value is preselected, here "10". In TreeParams the item
// "$a" cuts the value before it, so the root's "3" passes as its first character and is the
// subtree to keep. The picked key goes to the control given by Name, the caption to the edit that
// owns the rule.
TEST_F(Rules, SelectFromTreeKeepsTheSubtreesOfTheListAndPreselectsItsFirstItem)
{
    TFakeTree::Log log;
    // Captured by reference, so changing it later makes the next picker answer as cancelled
    // without installing another factory.
    bool ok = true;
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet* rows) {
        return std::make_unique<TFakeTree>(log, ok, "23", "МТ-101", rows);
    };
    Make("<f><edit Name=\"sel\" Text=\"10\"/><edit Name=\"root\" Text=\"3\"/><edit Name=\"key\" CharCase=\"Normal\"/>"
         "<editex Name=\"grp\" CharCase=\"Normal\"><sql Name=\"grp\"><click Func=\"SelectFromTree\" ControlParams=\"sel\" "
         "TreeParams=\"root,$a\" SelectSql=\"SELECT * FROM tmp_tdictionary\" Name=\"key\"/></sql></editex>"
         "<editex Name=\"none\"><sql Name=\"none\"><click Func=\"SelectFromTree\" "
         "SelectSql=\"SELECT * FROM tmp_tdictionary WHERE 0\" Name=\"key\"/></sql></editex>"
         "<editex Name=\"broken\"><sql Name=\"broken\"><click Func=\"SelectFromTree\" "
         "SelectSql=\"SELECT * FROM tmp_nowhere\" Name=\"key\"/></sql></editex></f>");
    Run("grp", ",click,sql,");
    EXPECT_EQ(log.kept, (std::vector<std::string>{"3"}));
    EXPECT_EQ(log.selected, (std::vector<std::string>{"10"}));
    EXPECT_EQ(Control<TEdit>("grp")->Text(), "МТ-101");
    EXPECT_EQ(Control<TEdit>("key")->Text(), "23");
    // cancelled: nothing is written
    ok = false;
    Control<TEdit>("key")->SetText("kept");
    Run("grp", ",click,sql,");
    EXPECT_EQ(Control<TEdit>("key")->Text(), "kept");
    // a tree with no rows is told and opens no picker; a statement that fails is told with its text
    log = {};
    Run("none", ",click,sql,");
    Run("broken", ",click,sql,");
    EXPECT_EQ(log.shown, 0);
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Выбор из справочника");
    EXPECT_NE(boxes.Boxes[1].text.find("tmp_nowhere"), std::string::npos);
    EXPECT_EQ(Control<TEdit>("key")->Text(), "kept");
    // the login dialog's tree stays as it was loaded
    EXPECT_EQ(tree->CommandText(), "SELECT * FROM tmp_tdictionary");
}

// The Show function opens the dialog with the text of its ControlParams, and the Get function only
// composes parts of the address accepted last, by its ResultRule. One dialog can so fill several
// fields. The factory hands out a plain pointer, and the address object stays the test's own.
TEST_F(Rules, TheAddressDialogFillsOneFieldAndItsLastAddressTheOthers)
{
    TFakeAddress address;
    TXmlFormDesigner::AddressChoiceForTests = [&] { return &address; };
    Make("<f><editex Name=\"addr\" CharCase=\"Normal\"><sql Name=\"addr\">"
         "<click Func=\"SelectFromKladrShow\" ControlParams=\"addr\"/>"
         "<set Func=\"SelectFromKladrGet\" ResultRule=\"Town\" Name=\"town\"/></sql></editex>"
         "<edit Name=\"town\" CharCase=\"Normal\"/>"
         "<editex Name=\"street\" CharCase=\"Normal\"><sql Name=\"street\">"
         "<click Func=\"SelectFromKladrGet\" ResultRule=\"Street+House\"/></sql></editex></f>");
    // before any address was accepted, the composed parts are none
    Run("street", ",click,sql,");
    // Nothing has been accepted yet, so composing fails and the edit stays empty.
    EXPECT_EQ(Control<TEdit>("street")->Text(), "");
    Run("addr", ",click,sql,");
    EXPECT_EQ(address.given, (std::vector<std::string>{""}));
    // the set rule composed what the click had just picked, into its own edit and its target
    EXPECT_EQ(Control<TEdit>("addr")->Text(), "Томск");
    EXPECT_EQ(Control<TEdit>("town")->Text(), "Томск");
    Run("street", ",click,sql,");
    EXPECT_EQ(Control<TEdit>("street")->Text(), "Ленина 5");
    // shown again over the edit's text; cancelled, it changes nothing
    address.answerOk = false;
    Control<TEdit>("town")->SetText("kept");
    Run("addr", ",click,sql,");
    EXPECT_EQ(address.given.back(), "Томск");
    EXPECT_EQ(Control<TEdit>("town")->Text(), "kept");
    EXPECT_EQ(Control<TEdit>("addr")->Text(), "Томск");
}

// Only the owner's name is a placeholder: edCode2 holds "zz", yet "$edCode2" stays in the
// statement as it is. Replacing by prefix would turn it into the owner's text followed by "2".
// Without the doubled quote the name O'Neil would end the literal early and the statement would
// fail.
TEST_F(Rules, TheOwnersTextGoesIntoTheStatementQuotedAndByItsWholeName)
{
    Make("<f><edit Name=\"edCode\" CharCase=\"Normal\"><sql Name=\"edCode\">"
         "<set Sql=\"SELECT '$edCode2' || '|' || '$edCode' || '|' || '$edCode'\" Name=\"out\"/></sql></edit>"
         "<edit Name=\"edCode2\" Text=\"zz\"/><edit Name=\"out\" CharCase=\"Normal\"/>"
         "<maskedit Name=\"meDate\" Mask=\"99/99/9999;1;#\"><sql Name=\"meDate\">"
         "<set Sql=\"SELECT 'date ' || '$meDate'\" Name=\"out\"/></sql></maskedit></f>");
    Control<TEdit>("edCode")->SetText("O'Neil");
    Run("edCode", ",sql,");
    // only the first whole name is replaced, its quote doubled in the literal
    EXPECT_EQ(Control<TEdit>("out")->Text(), "$edCode2|O'Neil|$edCode");
    Control<TMaskEdit>("meDate")->SetText("14.03.2004");
    Run("meDate", ",sql,");
    EXPECT_EQ(Control<TEdit>("out")->Text(), "date 14.03.2004");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(Rules, ParametersComeFromFieldsAndControlsAndTheirPatterns)
{
    // Made before Make, which keeps an existing record, so the rules can read CARD and SNAME from
    // it.
    MakeRecord({{"ANKETA_ID", "1"}, {"CARD", "7992739871"}, {"SNAME", "Иванов"}});
    Make("<f><edit Name=\"edNumber\" Text=\"1234567890\"/><edit Name=\"out\" CharCase=\"Normal\"/>"
         "<edit Name=\"luhn\" CharCase=\"Normal\"/><edit Name=\"zero\" CharCase=\"Normal\"/>"
         "<edit Name=\"bad\" CharCase=\"Normal\" Text=\"kept\"/>"
         "<button Name=\"go\" Caption=\"go\"><sql Name=\"go\">"
         "<set Sql=\"SELECT :SNAME || '/' || :edNumber\" SQLParams=\"SNAME\" ControlParams=\"edNumber,$abc\" Name=\"out\"/>"
         "<set Func=\"Luhn\" FuncParams=\"CARD\" Name=\"luhn\"/><set Func=\"Luhn\" Name=\"zero\"/>"
         "<set Func=\"Luhn\" ControlParams=\"out\" Name=\"bad\"/>"
         "<set Func=\"NoSuch\" Name=\"bad\"/></sql></button>"
         "<button Name=\"pat\" Caption=\"p\"><sql Name=\"pat\">"
         "<set Func=\"Luhn\" ControlParams=\"edNumber,$ab-cd\" Name=\"bad\"/>"
         "<set Func=\"Luhn\" ControlParams=\"edNumber,$abc\" Name=\"zero\"/>"
         "<set Func=\"Luhn\" ControlParams=\"$ab,edNumber,$ba\" Name=\"luhn\"/></sql></button>"
         "<button Name=\"undeclared\" Caption=\"u\"><sql Name=\"undeclared\">"
         "<set Sql=\"SELECT :a\" ControlParams=\"a,b\" Name=\"out\"/></sql></button></f>");
    // The set rules run in the order they are written. The third Luhn rule reads the edit "out"
    // after the first rule has filled it with "Иванов/123", and this text is not a number.
    Run("go", ",decode,sql,");
    EXPECT_EQ(Control<TEdit>("out")->Text(), "Иванов/123");
    // The function appends a check digit to the value instead of replacing its last digit: the ten
    // digits of CARD come back with a 3 behind them. A Luhn rule without parameters works on the
    // empty text and gives "0".
    EXPECT_EQ(Control<TEdit>("luhn")->Text(), "79927398713");
    EXPECT_EQ(Control<TEdit>("zero")->Text(), "0");
    EXPECT_EQ(Control<TEdit>("bad")->Text(), "kept"); // no digits, no check digit; no such function
    Run("pat", ",decode,sql,");
    EXPECT_EQ(Control<TEdit>("bad")->Text(), "kept"); // "12-34" is not all digits
    // The pattern cuts "123" out of the number. Doubling 3 and 1 gives 6 + 2 + 2 = 10, so the
    // appended digit is 0.
    EXPECT_EQ(Control<TEdit>("zero")->Text(), "1230");
    // a "$" with nothing before it picks from the empty text, and Luhn takes the first item
    EXPECT_EQ(Control<TEdit>("luhn")->Text(), "0");
    // a parameter the statement does not declare is told with the statement; the window goes on
    Run("undeclared", ",decode,sql,");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("SELECT :a"), std::string::npos);
    // The failed statement must not leave either flag set, or the form would ignore its later
    // events.
    EXPECT_FALSE(D()->Running);
    EXPECT_FALSE(D()->RulesRunning);
}

// The difference between the modes concerns set rules only. A get rule without a row clears its
// own control in both modes: the box loses the item that Index had chosen, and its index becomes
// -1.
TEST_F(Rules, AStatementWithNoRowWritesNothingInAQuestionnaireAndTheEmptyTextInTheSearch)
{
    for (bool questionnaire : {true, false}) {
        SCOPED_TRACE(questionnaire);
        Make("<f><edit Name=\"out\" Text=\"kept\" CharCase=\"Normal\"/>"
             "<checklistbox Name=\"cl\" List=\"(1) один,(2) два\"><sql Name=\"cl\">"
             "<get Sql=\"SELECT 'x' WHERE 0\"/></sql></checklistbox>"
             "<box Name=\"bx\" List=\"a,b\" Index=\"1\"><sql Name=\"bx\"><get Sql=\"SELECT 'x' WHERE 0\"/></sql></box>"
             "<button Name=\"go\" Caption=\"go\"><sql Name=\"go\"><set Sql=\"SELECT 'x' WHERE 0\" Name=\"out\"/>"
             "</sql></button></f>",
             false, questionnaire);
        // a get with no row: the empty text ("__EMPTY__" stays the check list box's empty value)
        EXPECT_EQ(Control<TComboBox>("bx")->ItemIndex(), -1);
        EXPECT_EQ(Value("cl"), "__EMPTY__");
        Run("go", ",decode,sql,");
        EXPECT_EQ(Control<TEdit>("out")->Text(), questionnaire ? "kept" : "");
    }
}

// The rules belong to the button, so pressing it runs both groups, also the one whose master is m.
// Changed then asks whether the master of the group is among the changed controls: it passes for
// the group of go and fails for that of m. The words are compared with case, so "new" is no
// condition that holds even on a new record.
TEST_F(Rules, IfDecidesOnNewChangedAndEmpty)
{
    for (bool newRecord : {false, true}) {
        SCOPED_TRACE(newRecord);
        Make("<f><box Name=\"m\" List=\"a,b\"/>"
             "<edit Name=\"always\" CharCase=\"Normal\"/><edit Name=\"onNew\" CharCase=\"Normal\"/>"
             "<edit Name=\"lower\" CharCase=\"Normal\"/><edit Name=\"changed\" CharCase=\"Normal\"/>"
             "<edit Name=\"field\" CharCase=\"Normal\"/><edit Name=\"empty\" CharCase=\"Normal\"/>"
             "<edit Name=\"otherMaster\" CharCase=\"Normal\"/>"
             "<button Name=\"go\" Caption=\"go\"><sql Name=\"m\">"
             "<set Sql=\"SELECT 'x'\" Name=\"always\"/><set Sql=\"SELECT 'x'\" If=\"New\" Name=\"onNew\"/>"
             "<set Sql=\"SELECT 'x'\" If=\"new\" Name=\"lower\"/><set Sql=\"SELECT 'x'\" If=\"Changed\" Name=\"changed\"/>"
             "<set Sql=\"SELECT 'x'\" If=\"Changed\" DBFieldChanged=\"ANKETA_ID\" Name=\"field\"/>"
             "<set Sql=\"SELECT 'x'\" If=\"Empty\" DBField=\"ANKETA_ID\" Name=\"empty\"/></sql>"
             "<sql Name=\"go\"><set Sql=\"SELECT 'x'\" If=\"Changed\" Name=\"otherMaster\"/></sql></button></f>",
             newRecord);
        boxes.Boxes.clear();
        Run("go", ",decode,sql,");
        EXPECT_EQ(Control<TEdit>("always")->Text(), "x");
        EXPECT_EQ(Control<TEdit>("onNew")->Text(), newRecord ? "x" : "");
        EXPECT_EQ(Control<TEdit>("lower")->Text(), "");
        EXPECT_EQ(Control<TEdit>("changed")->Text(), ""); // m is not among the changed controls
        EXPECT_EQ(Control<TEdit>("otherMaster")->Text(), "x");
        // the local record keeps no snapshot: the field tests never pass
        EXPECT_EQ(Control<TEdit>("field")->Text(), "");
        EXPECT_EQ(Control<TEdit>("empty")->Text(), "");
    }
}

// Each failed check moves the run one level on: set rules run with no failure, elseset after one,
// elseelseset after two, elseelseelseset after three. The count goes on into the second group. For
// "twice" two checks fail in the first group and the broken statement is the third, so v becomes
// "broken"; for "good" that same statement is only the first failure.
TEST_F(Rules, AFailedCheckTellsItsMessageAndSwitchesToTheElseRules)
{
    Make("<f><edit Name=\"v\" CharCase=\"Normal\"/><edit Name=\"out\" CharCase=\"Normal\"/>"
         "<editex Name=\"ex\"/><edit Name=\"hidden\" Visible=\"false\"/><edit Name=\"target\"/>"
         "<button Name=\"go\" Caption=\"go\"><sql Name=\"go\">"
         "<check Sql=\"SELECT CASE WHEN :v = 'bad' OR :v = 'twice' THEN 0 ELSE 1 END\" ControlParams=\"v\" "
         "ErrMessage=\"Неверно:\\nещё раз\"/>"
         "<set Sql=\"SELECT 'set'\" Name=\"out\"/><elseset Sql=\"SELECT 'elseset'\" Name=\"out\"/>"
         "<check Sql=\"SELECT CASE WHEN :v = 'twice' THEN 0 ELSE 1 END\" ControlParams=\"v\" ErrMessage=\"второй\" "
         "Focus=\"target\"/>"
         "<elseelseset Sql=\"SELECT out || '+elseelse' FROM (SELECT :out AS out)\" ControlParams=\"out\" Name=\"out\"/>"
         "</sql><sql Name=\"go\"><check Sql=\"SELECT nothing FROM nowhere\" ErrMessage=\"не проверить\" Focus=\"hidden\"/>"
         "<elseelseelseset Sql=\"SELECT 'broken'\" Name=\"v\"/><check Sql=\"\" ErrMessage=\"never\" Focus=\"ex\"/></sql>"
         "</button></f>");
    // Qt gives the keyboard focus only inside an active window, so without showing and activating
    // it Focused() would be false in each row.
    window->Show();
    QApplication::setActiveWindow(window->Widget());
    struct Case {
        const char* value;
        const char* out;
        // An empty entry stands for a box with another caption. A check whose statement cannot be
        // run shows two boxes, the error of the statement and then its own ErrMessage. The check
        // with an empty statement shows none, so "never" is not expected anywhere.
        std::vector<std::string> messages;
        bool focused; // target took the focus
    } cases[] = {
        {"good", "set", {"", "не проверить"}, false},
        {"bad", "elseset", {"Неверно:\nещё раз", "", "не проверить"}, false},
        {"twice", "elseset+elseelse", {"Неверно:\nещё раз", "второй", "", "не проверить"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        boxes.Boxes.clear();
        Control<TEdit>("v")->SetText(c.value);
        Control<TEdit>("out")->SetText("");
        // Takes away the focus that an earlier row may have left, so that only this run's check
        // can give it to the target.
        window->SetActiveControl(nullptr);
        Run("go", ",decode,sql,");
        EXPECT_EQ(Control<TEdit>("out")->Text(), c.out);
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption == "Проверка данных" ? b.text : std::string());
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(Control<TEdit>("v")->Text(), std::string(c.value) == "twice" ? "broken" : c.value);
        EXPECT_EQ(Control<TEdit>("target")->Focused(), c.focused);
        // A check may name a control that is not visible. It cannot take the focus, and the run
        // must go on to the rules after it.
        EXPECT_FALSE(Control<TEdit>("hidden")->Focused());
        EXPECT_FALSE(D()->CheckFailedNoFocus); // the last failed check named a control
    }
    window->Hide();
}

// Index gives m its item during the build. Checks and set rules keep quiet then, while the get
// rule already fills its edit. On a new record a pass over the filled controls follows the build:
// it writes fromSet, but the decode that depends on fromSet is not carried out.
TEST_F(Rules, TheBuildIsSilentAndANewRecordRunsTheSetRulesOfWhatTheBuildFilled)
{
    for (bool newRecord : {false, true}) {
        SCOPED_TRACE(newRecord);
        boxes.Boxes.clear();
        Make("<f><box Name=\"m\" List=\"a,b\" Index=\"1\"><sql Name=\"m\">"
             "<set Sql=\"SELECT 'from set'\" Name=\"fromSet\"/>"
             "<check Sql=\"SELECT 0\" ErrMessage=\"never while building\"/></sql></box>"
             "<edit Name=\"fromSet\" CharCase=\"Normal\"/>"
             "<edit Name=\"follower\" CharCase=\"Normal\"><decode Name=\"fromSet\"><dep Val=\"from set\" Set=\"followed\"/>"
             "</decode></edit>"
             "<edit Name=\"got\" CharCase=\"Normal\"><sql Name=\"m\"><get Sql=\"SELECT 'got'\"/>"
             "<get Sql=\"SELECT 'changed'\" If=\"Changed\"/></sql></edit></f>",
             newRecord);
        EXPECT_EQ(Control<TEdit>("got")->Text(), "got");
        // the new-record pass runs set rules and no error box, and does not follow dependents
        EXPECT_EQ(Control<TEdit>("fromSet")->Text(), newRecord ? "from set" : "");
        EXPECT_EQ(Control<TEdit>("follower")->Text(), "");
        EXPECT_EQ(boxes.Boxes.size(), newRecord ? 1u : 0u); // the check runs in the pass, no longer building
        // the get rule depends on its container's master
        Choose("m", 0);
        // Now m counts as changed, so both get rules pass and the value of the later one stands.
        EXPECT_EQ(Control<TEdit>("got")->Text(), "changed");
    }
}

TEST_F(Rules, TheSearchFormTakesAChosenItemBackWithDelete)
{
    const std::string text = LoadFileBytes(std::string(PELORIN_BIN_DIR) + "/find.xml");
    // The form starts at its root element. A file without one makes substr throw, so the test
    // cannot go on with an empty form. The two arguments ask for an edited record and for the
    // search instead of a questionnaire.
    Make(text.substr(text.find("<find")), false, false);
    EXPECT_TRUE(boxes.Boxes.empty());
    for (const char* name : {"A_STATUS_CODE"}) {
        SCOPED_TRACE(name);
        auto* box = Control<TComboBox>(name);
        ASSERT_GT(box->ItemCount(), 1);
        Choose(name, 1);
        EXPECT_EQ(box->ItemIndex(), 1);
        // Another key comes first, to show that the handler reacts to Delete and does not clear
        // the choice on any key press.
        int key = 'A';
        box->OnKeyDown(box, key, 0);
        EXPECT_EQ(box->ItemIndex(), 1);
        key = VK_DELETE;
        box->OnKeyDown(box, key, 0);
        EXPECT_EQ(box->ItemIndex(), -1);
        EXPECT_EQ(Value(name), "");
        // The button belonging to the box is hidden again once there is no choice left.
        EXPECT_FALSE(Control<TButton>(std::string("B_") + name)->Visible());
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Each faulty rule stands beside working ones, and the test goes on choosing items to see that
// these still decide. Faults found while building are told, but an incomplete rule is passed over.
TEST_F(Rules, FaultyRulesAreToldAndTheFormStaysUsable)
{
    Make("<f><box Name=\"m\" List=\"77ab,x\"/><label Name=\"lb\" Caption=\"77\"/>"
         "<edit Name=\"badSub\" CharCase=\"Normal\"><visible Name=\"m\" Visible=\"true\"><dep Val=\"77\" Sub=\"one,two\" "
         "Visible=\"false\"/><dep Val=\"x\" Visible=\"false\"/></visible></edit>"
         "<edit Name=\"byLabel\"><visible Name=\"lb\" Visible=\"true\"><dep Val=\"77\" Visible=\"false\"/></visible></edit>"
         "<radio Name=\"rg\" Caption=\"r\" Columns=\"1\" List=\"a,b\"><list Name=\"m\" List=\"\"/></radio>"
         "<edit Name=\"noDeps\" CharCase=\"Normal\" Text=\"kept\"><decode Name=\"m\"/></edit>"
         "<editex Name=\"emptyTree\"><sql Name=\"emptyTree\"><click Func=\"SelectFromTree\" SelectSql=\"\"/></sql></editex>"
         "<button Name=\"go\" Caption=\"go\"><sql Name=\"go\"><get Sql=\"SELECT 1\"/><set/><set Sql=\"SELECT 1\" "
         "Name=\"nowhere\"/><set Func=\"Luhn\" FuncParams=\"NO_FIELD\" Name=\"noDeps\"/></sql></button></f>");
    // a Sub that is no pair of numbers is told once, its case matches nothing, the next case still decides
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Создание формы");
    EXPECT_NE(boxes.Boxes[0].text.find("one,two"), std::string::npos);
    EXPECT_TRUE(Control<TEdit>("badSub")->Visible());
    Choose("m", 1);
    EXPECT_FALSE(Control<TEdit>("badSub")->Visible());
    // "77ab" begins with 77, but the case with the unreadable Sub matches nothing, so the rule's
    // own Visible="true" stands. The later runs do not tell the fault a second time.
    Choose("m", 0);
    EXPECT_TRUE(Control<TEdit>("badSub")->Visible());
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    // a master of a kind without a value never matches
    EXPECT_TRUE(Control<TEdit>("byLabel")->Visible());
    // an empty list leaves a radio group without items; a decode without cases changes nothing
    EXPECT_EQ(Control<TRadioGroup>("rg")->ItemCount(), 0);
    EXPECT_EQ(Control<TEdit>("noDeps")->Text(), "kept");
    // a tree statement that is empty finds no rows and opens no picker
    bool opened = false;
    TXmlFormDesigner::TreeChoiceForTests = [&](TDataSet*) -> std::unique_ptr<ITreeChoice> {
        opened = true;
        return nullptr;
    };
    Run("emptyTree", ",click,sql,");
    EXPECT_FALSE(opened);
    // rules with nothing to run or nowhere to write do nothing; a missing field is the empty text
    boxes.Boxes.clear();
    Run("go", ",decode,sql,");
    // The last set rule still ran after the ones that had nothing to do. NO_FIELD is read as the
    // empty text, for which Luhn gives "0", and this replaces "kept".
    EXPECT_EQ(Control<TEdit>("noDeps")->Text(), "0");
    EXPECT_FALSE(D()->Running);
    Choose("m", 1);
    EXPECT_FALSE(Control<TEdit>("badSub")->Visible());
}

// No address factory is installed here, so the designer is on its own. Composing looks only at an
// address already accepted, and with none it leaves the edit empty and creates no dialog for it.
TEST_F(Rules, ComposingAnAddressBeforeAnyWasPickedMakesNoAddressDialog)
{
    Make("<f><editex Name=\"street\"><sql Name=\"street\"><click Func=\"SelectFromKladrGet\" ResultRule=\"STREET\"/>"
         "</sql></editex></f>");
    Run("street", ",click,sql,");
    EXPECT_EQ(D()->KladrDialog, nullptr);
    EXPECT_EQ(Control<TEdit>("street")->Text(), "");
    EXPECT_TRUE(boxes.Boxes.empty());
}
