// The form designer: sizes, rows and columns of the layout, the registry of controls,
// the column lists, and what it does with a description that is wrong.
#include <gtest/gtest.h>

#include <QWidget>

#include "Canvas.h"
#include "QuestionnaireFixture.h"
#include "XMLDoc.h"

namespace {

// Left, top, width and height in the parent's coordinates. Comparing the four at once lets a
// failure show the whole placement.
struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
};
// Googletest finds this operator and prints a mismatch as "(5,10 100x22)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Bounds& b)
{
    return out << "(" << b.left << "," << b.top << " " << b.width << "x" << b.height << ")";
}
Bounds BoundsOf(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

class Designer : public FrameTest {};

// A component of the frame that counts what it is told of the others.
class TListener : public TComponent {
public:
    // The owner frees the listener, so it is made with new and never deleted by the test. The
    // counter is held by reference and must outlive the owner.
    TListener(TComponent* owner, int& told) : TComponent(owner), told_(told) {}

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        // Counts insertions and removals alike, and passes the message on so that the base class
        // keeps its own records right.
        ++told_;
        TComponent::Notification(component, operation);
    }

private:
    int& told_;
};

} // namespace

TEST_F(Designer, SizesAreReadInTheOrderOfTheGrammar)
{
    // Each <s> carries one size; the layout ignores the unknown tag.
    const std::vector<std::string> sizes = {"ToRight", "ToRight%50", "ToRight%", "ToRight%5x", "other", "30%", "x%",
                                            "12S", "S", "xS", "120", "-4", "abc", ""};
    // "other" has a width of 60, so that a size can name another control and take its width.
    std::string text = "<f LeftField=\"5\"><label Name=\"lab\" Caption=\"Имя\"/><edit Name=\"other\" Width=\"60\"/>";
    for (const std::string& s : sizes)
        text += "<s Width=\"" + s + "\" Height=\"" + s + "\"/>";
    Build(text + "</f>");
    TXmlFormDesigner* d = frame->Designer.get();
    auto* edit = Control<TEdit>("other");
    auto* label = Control<TLabel>("lab");
    // The sizes are asked for at left edge 100 with default 77 in a frame 800 wide. "ToRight" for
    // an edit gives 800 - 100 - 10 = 690, and "ToRight%50" for a label gives 345 + 15 = 360. "30%"
    // is 240 less the LeftField of 5. "12S" is 12 * 10 + 30 = 150, and an "S" without a readable
    // count is taken as ten, giving 130.
    struct Case {
        const char* text;
        TControl* control;
        int width;
    } cases[] = {
        {"ToRight", edit, 800 - 100 - 10},
        {"ToRight", nullptr, 77},
        {"ToRight%50", label, (800 - 100 - 10) * 50 / 100 + 30 / 2},
        {"ToRight%", label, 800 - 100 - 10 + 15},
        {"ToRight%5x", label, 800 - 100 - 10 + 15},
        {"ToRight%50", edit, 77}, // other kinds keep their default
        {"other", nullptr, 60},
        {"30%", nullptr, 30 * 800 / 100 - 5},
        {"x%", nullptr, 77},
        {"12S", nullptr, 150},
        {"S", nullptr, 130},
        {"xS", nullptr, 130},
        {"120", nullptr, 120},
        {"-4", nullptr, -4},
        {"abc", nullptr, 77},
        {"", nullptr, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IXMLNode* element = nullptr;
        // The element is found again by its attribute text, so the cases need not follow the order
        // of the list above.
        for (IXMLNode* child : d->Document->DocumentElement()->ChildNodes())
            if (child->Is("s") && child->Attributes("Width") == c.text)
                element = child;
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(d->ParseSize(element, "Width", c.control, 100, 77), c.width);
    }
    // A height in per cent is a share of the frame's width.
    for (IXMLNode* child : d->Document->DocumentElement()->ChildNodes()) {
        if (child->Attributes("Height") == "30%") {
            // The same 30 * 800 / 100 - 5 = 235 as for a width. The height of the frame plays no
            // part.
            EXPECT_EQ(d->ParseSize(child, "Height", nullptr, 100, 77), 235);
        }
    }
}

TEST_F(Designer, RowsAndColumnsFollowTheGapsOfTheRoot)
{
    // TopField is the first row's top and also the gap between rows; LeftField is the same for
    // columns. Row one is as high as its highest control, 30, so the next starts at 10 + 30 + 10 =
    // 50. There the hidden edit's 90 is not counted and "c" gives 22, which puts the third row at
    // 82.
    Build("<f TopField=\"10\" LeftField=\"5\">"
          "<edit Name=\"a\" Width=\"100\"/><edit Name=\"b\" Width=\"50\" Height=\"30\"/><cr/>"
          "<edit Name=\"hidden\" Width=\"70\" Height=\"90\" Visible=\"false\"/><edit Name=\"c\"/><cr/>"
          "<edit Name=\"tall\" Width=\"60\" Height=\"200\" SkipHeight=\"Y\"/><cr/>"
          "<edit Name=\"d\" Width=\"100\" WidthRatio=\"3\" HeightRatio=\"4\"/><edit Name=\"e\" Width=\"80\"/><cr/>"
          "<goto Name=\"e\"/><edit Name=\"f\" Width=\"10\"/><goto Name=\"e\" Edge=\"Right\"/><edit Name=\"g\" Width=\"10\"/>"
          "<goto Name=\"nothing\"/><edit Name=\"h\" Width=\"10\"/>"
          "</f>");
    // The ratio divides before it multiplies: 100 / 3 = 33, times 4 is 132 and not 133. The last
    // row is then at 92 + 132 + 10 = 234. A goto moves only the column: to 110 at the left edge of
    // "e" and to 190 at its right edge. An unknown name moves nothing, so "h" simply follows "g"
    // at 190 + 10 + 5 = 205.
    struct Case {
        const char* name;
        Bounds bounds;
    } cases[] = {
        {"a", {5, 10, 100, 22}},
        {"b", {5 + 100 + 5, 10, 50, 30}},
        // placed, but it takes no room in the row and no height
        {"hidden", {5, 10 + 30 + 10, 70, 90}},
        {"c", {5, 50, 121, 22}},
        {"tall", {5, 82, 60, 200}},
        // a row of tall controls only moves on by the gap
        {"d", {5, 92, 100, 132}},
        {"e", {110, 92, 80, 22}},
        {"f", {110, 234, 10, 22}},
        {"g", {190, 234, 10, 22}},
        {"h", {205, 234, 10, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Control<TEdit>(c.name), nullptr);
        EXPECT_EQ(BoundsOf(Control<TEdit>(c.name)), c.bounds);
    }
    // Being placed does not make it visible. The bounds above show only that it has a position to
    // appear at.
    EXPECT_FALSE(Control<TEdit>("hidden")->Visible());
}

TEST_F(Designer, ATallControlNarrowsTheFirstControlThatReachesIntoIt)
{
    // The photograph stands at 310..410 from the first row down to 210.
    std::string text = "<f TopField=\"10\" LeftField=\"5\"><edit Name=\"a\" Width=\"300\"/>"
                       "<edit Name=\"photo\" Width=\"100\" Height=\"200\" SkipHeight=\"Y\"/><cr/>";
    // Pairs of the width asked for and the width built. A width strictly between the photograph's
    // edges, 310 and 410, loses the photograph's 100 and the gap of 5: 400 becomes 295, 311
    // becomes 206 and 409 becomes 304. At exactly 310 or 410 it stays as it is.
    const std::vector<std::pair<int, int>> rows = {
        {400, 295}, {310, 310}, {311, 206}, {410, 410}, {409, 304}, {400, 295}, {400, 400}, {400, 400}};
    for (size_t i = 0; i < rows.size(); ++i)
        text += "<edit Name=\"r" + std::to_string(i) + "\" Width=\"" + std::to_string(rows[i].first) + "\"/><cr/>";
    Build(text + "</f>");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        TEdit* row = Control<TEdit>("r" + std::to_string(i));
        // Rows are 22 high with a gap of 10. The sixth one starts at 42 + 5 * 32 = 202, still
        // above 210, and is the last to be narrowed.
        EXPECT_EQ(row->Top(), 42 + 32 * int(i));
        // the last two rows lie below the photograph (y 234 and 266 > 210)
        EXPECT_EQ(row->Width(), rows[i].second);
    }
}

TEST_F(Designer, PagesStartTheirOwnRowsAndPicturesFillTheirBox)
{
    Build("<f TopField=\"10\" LeftField=\"5\"><page Caption=\"Первая\"><edit Name=\"a\" Width=\"100\"/><cr/>"
          "<image Name=\"img\" Width=\"ToRight\" Height=\"50\"/></page>"
          "<page Caption=\"Вторая\"><edit Name=\"b\" Width=\"100\"/></page>"
          "<page Caption=\"Первая\"><edit Name=\"c\" Width=\"100\"/></page></f>");
    ASSERT_EQ(frame->pcPages->PageCount(), 2);
    EXPECT_TRUE(frame->pcPages->Visible());
    EXPECT_EQ(Control<TEdit>("a")->Parent(), frame->pcPages->Pages(0));
    // The first page has used two rows by now, yet "b" starts at the top again, because positions
    // are counted anew for each new page.
    EXPECT_EQ(BoundsOf(Control<TEdit>("b")), (Bounds{5, 10, 100, 22}));
    // a page caption met again adds no page; its controls go on the last page added
    EXPECT_EQ(Control<TEdit>("c")->Parent(), frame->pcPages->Pages(1));
    auto* img = Control<TImage>("img");
    TWinControl* box = img->Parent();
    // The picture is not placed on the page itself but in a group box, which takes the size from
    // the description.
    ASSERT_EQ(std::string(box->ClassName()), "TGroupBox");
    EXPECT_EQ(ControlColor(box), clCream);
    // "ToRight" is measured on the page control here: its width less the left edge of 5 and 10
    // more. The picture keeps 3 from each side of the box, so a height of 50 leaves it 44.
    EXPECT_EQ(BoundsOf(box), (Bounds{5, 42, frame->pcPages->Width() - 5 - 10, 50}));
    EXPECT_EQ(BoundsOf(img), (Bounds{3, 3, box->Width() - 6, 44}));
}

TEST_F(Designer, AnEditexGetsASquareButtonAtItsEndThatKeepsItsPlaceOverLayouts)
{
    Build("<f TopField=\"10\" LeftField=\"5\"><editex Name=\"fixed\" Width=\"120\"/><editex Name=\"free\"/>"
          "<edit Name=\"after\" Width=\"10\"/></f>");
    // The passes after the first lay out controls that already exist. If the button's width were
    // taken from the edit's current width instead of the described one, the edit would shrink by
    // 22 each time.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        auto* button = Control<TButton>("EB_fixed");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Caption(), "...");
        // The width of 120 covers both parts: 98 for the edit and 22 for the button, which starts
        // at 5 + 98 = 103. Without a width the default of 121 is split into 99 and 22.
        EXPECT_EQ(BoundsOf(Control<TEdit>("fixed")), (Bounds{5, 10, 98, 22}));
        EXPECT_EQ(BoundsOf(button), (Bounds{103, 10, 22, 22}));
        EXPECT_EQ(Control<TEdit>("free")->Width(), 99);
        EXPECT_EQ(Control<TEdit>("after")->Left(), 130 + 99 + 22 + 5);
        frame->Designer->Layout(true);
    }
    // the edit changes only through its button
    EXPECT_FALSE(Control<TEdit>("fixed")->Enabled());
    EXPECT_TRUE(Control<TButton>("EB_fixed")->Enabled());
}

TEST_F(Designer, ALayoutRunsAgainOnlyWhenTheWidthChanged)
{
    Build("<f LeftField=\"5\"><edit Name=\"a\" Width=\"50%\"/></f>");
    auto* a = Control<TEdit>("a");
    EXPECT_EQ(a->Width(), 395);
    // Moving the edit by hand leaves a mark: a layout that really runs puts it back to 5.
    a->SetLeft(300);
    frame->SetHeight(300);
    frame->Relayout();
    EXPECT_EQ(a->Left(), 300);
    frame->SetWidth(600);
    frame->Relayout();
    // Both values come from a new layout: the place is reset, and the width is 600 * 50 / 100 - 5
    // = 295.
    EXPECT_EQ(a->Left(), 5);
    EXPECT_EQ(a->Width(), 295);
}

TEST_F(Designer, AFrameAlongTheBottomIsAsHighAsItsRows)
{
    // The frame is made without a form, because the alignment and the mode have to be set before
    // LoadForm reads and lays out the description.
    MakeFrame();
    frame->SetAlign(alBottom);
    frame->QuestionnaireMode = false;
    WriteForm("find.xml", "<f Find=\"\" TopField=\"10\" LeftField=\"5\"><edit Name=\"a\"/><cr/><edit Name=\"b\"/><cr/></f>");
    // With no file name given and QuestionnaireMode off, the form that has the Find attribute is
    // loaded.
    frame->LoadForm("");
    EXPECT_EQ(frame->Height(), 10 + (10 + 22) * 2);
}

TEST_F(Designer, UnnamedControlsKeepTheirNumbersOverLayouts)
{
    Build("<f><label Caption=\"x\"/><edit/><edit DBField=\"F\"/><cr/><edit Name=\"  \"/></f>");
    // The number is the element's place among the controls, counted for named ones too: the edit
    // named by its DBField uses up 2, so the one with a blank name is Unnamed3 and not Unnamed2.
    for (const char* name : {"Unnamed0", "Unnamed1", "F", "Unnamed3"})
        EXPECT_NE(frame->FindControl(name), nullptr) << name;
    const int count = frame->ComponentCount();
    frame->Designer->Layout(true);
    // A second layout must find the unnamed controls by the same numbers. If the counting went on
    // instead of starting again, new controls would be added here.
    EXPECT_EQ(frame->ComponentCount(), count);
    EXPECT_TRUE(frame->Designer->SelectControl(Control<TEdit>("Unnamed3")));
    EXPECT_EQ(frame->UnnamedCount, 3);
}

TEST_F(Designer, TheRegistryAnswersForEveryBuiltControl)
{
    Build("<f Db=\"ORASOAP\"><edit Name=\"a\" Where=\"x = 1\"/></f>");
    TXmlFormDesigner* d = frame->Designer.get();
    EXPECT_EQ(d->GetControlAttribute(Control<TEdit>("a"), "Where"), "x = 1");
    EXPECT_EQ(d->GetControlAttribute(Control<TEdit>("a"), "Nothing"), "");
    // Turns the outcome into text, so that a call that raises nothing fails the comparison with
    // "no error".
    auto messageOf = [&](TComponent* c) {
        try {
            d->FindControlNode(c);
        } catch (const Exception& e) {
            return e.Message;
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf(nullptr), "This is not control.");
    // pcPages belongs to the frame itself and has no element in the description. Asking for its
    // node raises an error, while SelectControl answers false for the same control.
    EXPECT_EQ(messageOf(frame->pcPages), "Xml node for control pcPagesnot found.");
    EXPECT_FALSE(d->SelectControl(frame->pcPages));
    // the address dialog is made by the first rule that needs it, not by every designer
    EXPECT_EQ(d->KladrDialog, nullptr);
}

TEST_F(Designer, TheRootTellsTheDatabaseModeAndTheRequiredMode)
{
    // ODBC gives 0, ORASOAP 1 and anything else, a missing attribute included, 2. Both attributes
    // are compared with regard to case, so "orasoap" is 2 and "soft" is not soft.
    struct Case {
        const char* attributes;
        int mode;
        bool soft;
    } cases[] = {
        {"Db=\"ODBC\"", 0, false},
        {"Db=\"ORASOAP\" RequiredMode=\"Soft\"", 1, true},
        {"Db=\"orasoap\" RequiredMode=\"soft\"", 2, false},
        {"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Build(std::string("<f ") + c.attributes + "/>");
        EXPECT_EQ(frame->Designer->GetDbMode(), c.mode);
        EXPECT_EQ(frame->Designer->IsRequiredSoft(), c.soft);
    }
}

TEST_F(Designer, ColumnListsGrowByTheFormsFieldsSortedAndOnce)
{
    // The description holds one of each special case: a field inside a rule, which is no column; a
    // control without a field; a field already listed in other letters; and fields on a hidden
    // page and on a page within it, which do count.
    const std::string file = WriteForm("columns.xml",
        "<f Name=\"x\"><edit DBField=\"b_col\"><visible Name=\"a\" DBField=\"RULE_ONLY\"/></edit>"
        "<dbtext DBText=\"A_COL\"/><edit Name=\"noField\"/><label DBField=\"lastname\"/>"
        "<page Caption=\"скрытая\" Visible=\"false\"><maskedit DBField=\"D1\" Mask=\"99/99/9999;1;#\"/>"
        "<maskedit DBField=\"D2\" Mask=\"99/99/9999\"/><page Caption=\"внутри\"><edit DBField=\"INNER\"/></page></page>"
        "<box DBField=\"ZED\"/></f>");
    TXmlFormDesigner designer(file, static_cast<TForm*>(nullptr));
    // Names in these lists end in a space, and the fields of the form are added in the same
    // manner. A match has to allow for that space, or LASTNAME would be listed twice.
    std::vector<std::string> columns = {"LASTNAME ", "ZED ", "C_START "};
    std::vector<std::string> dates = {"ZDATE "};
    designer.ExtendColumnLists(columns, dates);
    // The order ignores case: "b_col" stands between A_COL and C_START, where a comparison of
    // bytes would put it last.
    EXPECT_EQ(columns, (std::vector<std::string>{"A_COL ", "b_col ", "C_START ", "D1 ", "D2 ", "INNER ", "LASTNAME ",
                                                 "ZED "}));
    // D1 counts as a date and D2 does not: they differ only in the ";1;#" that follows the mask.
    EXPECT_EQ(dates, (std::vector<std::string>{"D1 ", "ZDATE "}));
}

TEST_F(Designer, AFramelessDesignerWithNoNameReadsTheQuestionnaireForm)
{
    // This file comes first by name, so taking the first form found would give the wrong one. The
    // choice has to look at the root's attributes.
    WriteForm("a-find.xml", "<f Find=\"\"/>");
    const std::string about = WriteForm("b-anketa.xml", "<f About=\"издание\" Name=\"Анкета\"/>");
    TXmlFormDesigner designer("", static_cast<TForm*>(nullptr));
    EXPECT_EQ(designer.FileName(), about);
}

TEST_F(Designer, AControlWhoseNameIsTakenIsLeftOutAndReportedOnceWithTheFormFile)
{
    // The cases show what counts as taken: the same name in other letters, a name that came from a
    // DBField, a name used on another page or by another kind of control, and a component of the
    // frame itself.
    struct Case {
        const char* body;
        std::vector<std::string> names; // reported, in this order, each once
        const char* built;               // a control built after the one left out
    } cases[] = {
        {"<edit Name=\"a\"/><edit Name=\"a\"/><edit Name=\"after\"/>", {"a"}, "after"},
        {"<edit Name=\"a\"/><box Name=\"A\"/><box Name=\"after\"/>", {"A"}, "after"},
        {"<edit DBField=\"LASTNAME\"/><page Caption=\"p\"><label Name=\"LASTNAME\"/><edit Name=\"after\"/></page>",
         {"LASTNAME"}, "after"},
        {"<edit Name=\"pcPages\"/><edit Name=\"after\"/>", {"pcPages"}, "after"},
        {"<edit Name=\"a\"/><edit Name=\"a\"/><label Name=\"a\" Caption=\"x\"/><edit Name=\"b\"/><edit Name=\"b\"/>"
         "<edit Name=\"after\"/>",
         {"a", "b"}, "after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        boxes.Boxes.clear();
        MakeFrame();
        const std::string file = WriteForm("twice.xml", std::string("<f>") + c.body + "</f>");
        ASSERT_NO_THROW(frame->LoadForm(file));
        // One box for the whole form, however many controls were left out.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const std::string& text = boxes.Boxes[0].text;
        EXPECT_NE(text.find(file), std::string::npos) << text;
        // Each name must be found no earlier than the one before it, which checks the order of the
        // report together with its content.
        size_t last = 0;
        for (const std::string& name : c.names) {
            // Searched for with its quotation marks, since a bare "a" would be found in almost any
            // sentence.
            const std::string quoted = "\"" + name + "\"";
            const size_t at = text.find(quoted);
            EXPECT_NE(at, std::string::npos) << text;
            EXPECT_EQ(text.find(quoted, at + 1), std::string::npos) << "reported twice: " << text;
            EXPECT_GE(at, last) << text;
            last = at;
        }
        EXPECT_NE(frame->FindControl(c.built), nullptr);
    }
}

TEST_F(Designer, AControlLeftOutTakesNoRoomButKeepsItsPlaceNumberOverLayouts)
{
    Build("<f LeftField=\"5\"><edit Name=\"a\" Width=\"100\"/><cr/><edit Name=\"a\" Width=\"50\"/>"
          "<edit Name=\"b\" Width=\"60\"/><edit/></f>");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // the first "a" stays where its own element put it
        EXPECT_EQ(BoundsOf(Control<TEdit>("a")), (Bounds{5, 0, 100, 22}));
        // "b" starts its row at 5, so the 50 wide edit before it has left no gap. Without a
        // TopField the rows follow each other directly, at 0 and 22.
        EXPECT_EQ(BoundsOf(Control<TEdit>("b")), (Bounds{5, 22, 60, 22}));
        // The element left out still uses up number 1 and "b" number 2, so the nameless edit is
        // the fourth. Were the number skipped, a later layout could look for the wrong control.
        EXPECT_NE(Control<TEdit>("Unnamed3"), nullptr);
        frame->Designer->Layout(true);
    }
    // Laying the form out again meets the same taken name but does not report it a second time.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(Designer, NumbersOutsideTheirRangeRefuseTheFormNamingTheAttributeAndTheFile)
{
    // Together with the next test these cases mark the limits: 10001 is refused where 10000
    // builds, 1001% where 1000% does, and a ratio of 0 or less does not build. Counts with "S" and
    // percentages may not be negative, though a plain size may.
    struct Case {
        const char* text;
        const char* attribute;
    } cases[] = {
        {"<f><edit Name=\"a\" Width=\"-2147483648\" WidthRatio=\"-1\" HeightRatio=\"1\"/></f>", "Width"},
        {"<f><edit Name=\"a\" Width=\"100\" WidthRatio=\"-1\" HeightRatio=\"1\"/></f>", "WidthRatio"},
        {"<f><edit Name=\"a\" Width=\"100\" WidthRatio=\"0\" HeightRatio=\"1\"/></f>", "WidthRatio"},
        {"<f><edit Name=\"a\" WidthRatio=\"3\" HeightRatio=\"2147483647\"/></f>", "HeightRatio"},
        {"<f><edit Name=\"a\" Width=\"2147483647%\"/></f>", "Width"},
        {"<f><edit Name=\"a\" Height=\"1001%\"/></f>", "Height"},
        {"<f><edit Name=\"a\" Width=\"-5%\"/></f>", "Width"},
        {"<f TopField=\"2147483647\"><edit Name=\"a\"/><cr/><edit Name=\"b\"/></f>", "TopField"},
        {"<f LeftField=\"-1\"><edit Name=\"a\"/></f>", "LeftField"},
        {"<f><edit Name=\"a\" Width=\"50000000S\"/></f>", "Width"},
        {"<f><edit Name=\"a\" Width=\"-1S\"/></f>", "Width"},
        {"<f><edit Name=\"a\" Height=\"99999999999999999999\"/></f>", "Height"},
        {"<f><edit Name=\"a\" Width=\"10001\"/></f>", "Width"},
        {"<f><label Name=\"a\" Caption=\"x\" Width=\"ToRight%-50\"/></f>", "Width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MakeFrame();
        const std::string file = WriteForm("range.xml", c.text);
        try {
            frame->LoadForm(file);
            ADD_FAILURE() << "built";
        } catch (const EDOMParseError& e) {
            EXPECT_NE(e.Message.find(file), std::string::npos) << e.Message;
            // The spaces around the name keep "Width" from being found inside "WidthRatio".
            EXPECT_NE(e.Message.find(std::string(" ") + c.attribute + " "), std::string::npos) << e.Message;
        }
    }
}

TEST_F(Designer, NumbersAtTheEdgesOfTheirRangesBuild)
{
    Build("<f TopField=\"10000\" LeftField=\"10\"><edit Name=\"a\" Width=\"10000\" Height=\"-10000\"/>"
          "<edit Name=\"b\" Width=\"1000%\" Height=\"0%\"/><edit Name=\"c\" Width=\"0S\"/>"
          "<edit Name=\"d\" Width=\"1000S\" WidthRatio=\"1000\" HeightRatio=\"1000\"/></f>");
    // The height of -10000 is accepted by the reader, but the control ends up with a height of 0.
    EXPECT_EQ(BoundsOf(Control<TEdit>("a")), (Bounds{10, 10000, 10000, 0}));
    EXPECT_EQ(Control<TEdit>("b")->Width(), 1000 * 800 / 100 - 10);
    // A count of 0 leaves only the fixed part, 0 * 10 + 30.
    EXPECT_EQ(Control<TEdit>("c")->Width(), 30);
    EXPECT_EQ(Control<TEdit>("d")->Width(), 10030);
    // The width is 1000 * 10 + 30 = 10030, and the ratio divides first: 10030 / 1000 = 10, times
    // 1000 is 10000.
    EXPECT_EQ(Control<TEdit>("d")->Height(), 10 * 1000);
}

TEST_F(Designer, ALargeFormIsBuiltAndFreedWithoutTellingEveryComponentOfEveryControl)
{
    // Told of each control, every component of the frame made building and freeing cost n squared.
    MakeFrame();
    int told = 0;
    // Made before the form is loaded and owned by the same frame, so it is among the components
    // that would be told of each new label.
    new TListener(frame, told);
    std::string text = "<f>";
    for (int i = 0; i < 500; ++i)
        text += "<label Name=\"lb" + std::to_string(i) + "\" Caption=\"Метка\"/>" + (i % 10 == 9 ? "<cr/>" : "");
    frame->LoadForm(WriteForm("labels.xml", text + "</f>"));
    ASSERT_NE(Control<TLabel>("lb499"), nullptr);
    // Loading 500 labels sends the listener nothing, neither for the insertions nor for anything
    // else.
    EXPECT_EQ(told, 0);
    // one control freed alone is still told to the rest: the frame no longer finds it
    delete Control<TLabel>("lb7");
    EXPECT_EQ(frame->FindControl("lb7"), nullptr);
    // The count rises by exactly one, so the quiet way of building has not switched off the
    // message that keeps the frame's lookup free of deleted controls.
    EXPECT_EQ(told, 1);
    // Frees the frame with the remaining labels and the listener. The count stays at 1, and told
    // is a local variable that is still alive while they go.
    window.reset();
    EXPECT_EQ(told, 1);
}

TEST_F(Designer, ADescriptionRewrittenBetweenTwoFramesIsReadAgain)
{
    // the same file, as long as before, written again at once
    Build("<f><edit Name=\"a\"/></f>");
    EXPECT_NE(Control<TEdit>("a"), nullptr);
    // The two descriptions differ in one letter, so length and a coarse time stamp may well be
    // equal. Anything kept from the first reading must not be used on the strength of those two.
    Build("<f><edit Name=\"b\"/></f>");
    EXPECT_EQ(Control<TEdit>("a"), nullptr);
    EXPECT_NE(Control<TEdit>("b"), nullptr);
    Build("<f><edit Name=\"a\"/></f>");
    EXPECT_NE(Control<TEdit>("a"), nullptr);
}

TEST_F(Designer, ControlsAppearWithTheirWindowUnlessHiddenAlsoWhenMadeInAShownWindow)
{
    const std::string file = WriteForm("shown.xml",
        "<f><edit Name=\"a\"/><edit Name=\"b\" Visible=\"false\"/><radio Name=\"r\" Caption=\"Пол\" Columns=\"2\" "
        "List=\"М,Ж\"/><page Caption=\"p\"><edit Name=\"c\"/><edit Name=\"d\" Visible=\"false\"/></page></f>");
    // Qt shows the children of a window together with it, but a child added to a window already on
    // screen stays hidden until it is shown itself. Both orders are therefore tried.
    for (bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst);
        MakeFrame();
        if (shownFirst)
            window->Show();
        frame->LoadForm(file);
        window->Show();
        EXPECT_TRUE(Control<TEdit>("a")->Widget()->isVisible());
        EXPECT_FALSE(Control<TEdit>("b")->Widget()->isVisible());
        EXPECT_TRUE(Control<TEdit>("c")->Widget()->isVisible());
        EXPECT_FALSE(Control<TEdit>("d")->Widget()->isVisible());
        // The buttons of a radio group are widgets inside it, so they need the same care as the
        // group. The check for an empty list keeps the loop from passing without looking at any.
        const auto buttons = Control<TRadioGroup>("r")->Widget()->findChildren<QWidget*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (QWidget* b : buttons)
            EXPECT_TRUE(b->isVisible());
        // shown again later, a hidden control appears
        Control<TEdit>("b")->SetVisible(true);
        EXPECT_TRUE(Control<TEdit>("b")->Widget()->isVisible());
    }
}

TEST_F(Designer, WrongDescriptionsBuildWhatTheyCanOrFailWithTheReason)
{
    // The first description builds in spite of its mistakes: the unreadable TopField counts as 0,
    // the unknown tag is skipped with everything inside it, "EDIT" is read as an edit, and the
    // width "zz" falls back to 121.
    struct Case {
        const char* text;
        const char* failure; // the class raised; null: it builds
    } cases[] = {
        {"<f TopField=\"abc\" LeftField=\"7\"><foo><edit Name=\"inner\"/></foo><EDIT Name=\"a\" Width=\"zz\"/></f>", nullptr},
        {"<f><radio Name=\"r\" Caption=\"Пол\" List=\"М,Ж\"/></f>", "EConvertError"},
        {"<f><radio Name=\"r\" Columns=\"2\" List=\"М,Ж\"/></f>", "EConvertError"},
        {"<f><radio Name=\"r\" Caption=\"Пол\" Columns=\"два\"/></f>", "EConvertError"},
        {"<f><edit Name=\"a\" TabOrder=\"first\"/></f>", "EConvertError"},
        {"<f><lookup Name=\"l\" LookupSql=\"SELECT 1 AS F1, 1 AS F2\"/></f>", "EConvertError"},
        {"<f><label Caption=\"x\" Color=\"clNoSuchColour\"/></f>", "EConvertError"},
        {"<f><edit Name=\"a\"></f>", "EDOMParseError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MakeFrame();
        const std::string file = WriteForm("bad.xml", c.text);
        // Starts as "none", so that a form which builds and one which fails are checked by the
        // same comparison.
        std::string raised = "none";
        try {
            frame->LoadForm(file);
        } catch (const Exception& e) {
            raised = e.ClassName();
        }
        EXPECT_EQ(raised, c.failure ? c.failure : "none");
        if (!c.failure) {
            ASSERT_NE(Control<TEdit>("a"), nullptr);
            EXPECT_EQ(BoundsOf(Control<TEdit>("a")), (Bounds{7, 0, 121, 22}));
            EXPECT_EQ(frame->FindControl("inner"), nullptr);
        }
    }
    // A fresh frame, so that the null Designer checked at the end is the result of this failed
    // load and not of an earlier one.
    MakeFrame();
    try {
        frame->LoadForm(program + "missing.xml");
        ADD_FAILURE() << "opened";
    } catch (const EDOMParseError& e) {
        // The class is the same as for a description that cannot be parsed, so the code has to be
        // checked to tell a missing file from a bad one.
        EXPECT_EQ(e.ErrorCode, EDOMParseError::FileNotFound);
    }
    EXPECT_EQ(frame->Designer, nullptr);
}
