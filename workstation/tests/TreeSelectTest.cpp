/*
 * Builds the tree selection dialog from rows in a local SQLite table and checks the tree's shape,
 * its pruning, what counts as a choice and what the dialog answers. Make refills the table and
 * hands the shared query to a new dialog, which reads the rows while it is built. Shape then turns
 * the nodes into indented lines that compare easily with an expected list. Choices are made by
 * selecting a node by its identifier and pressing a key or button, after which the picked key and
 * caption are read from the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "../../Common/tests/StoreTestSupport.h"
#include "FormTreeSelect.h"
#include "IniFiles.h"
#include "SQLiteConnection.h"
#include "SQLiteQuery.h"
#include "classApplicationStore.h"

namespace {

// The fields stand in the order of the columns in Make's SELECT, which the dialog reads by their
// place.
struct Row {
    const char *key, *id, *parent, *caption;
};

// The rows of a tree dictionary in the local database, in the order given.
struct TreeSelect : ::testing::Test {
    // Members are destroyed in reverse order: the query goes before its connection, and the
    // connection before the folder.
    TTestFolder root;
    TSQLiteConnection db{nullptr};
    TSQLiteQuery query{nullptr};

    void SetUp() override
    {
        delete ApplicationStore;
        ApplicationStore = new TApplicationStore(root / "settings.ini", "");
        query.SetConnection(&db);
    }
    void TearDown() override
    {
        delete ApplicationStore;
        ApplicationStore = nullptr;
    }
    std::unique_ptr<TfmTreeSelect> Make(const std::vector<Row>& rows)
    {
        // Dropping the table first lets a test call Make as often as it likes, with no rows left
        // over from the previous case.
        db.ExecuteDirect("DROP TABLE IF EXISTS tree; CREATE TABLE tree (k TEXT, id TEXT, parent TEXT, caption TEXT)");
        for (const Row& r : rows)
            db.ExecuteDirect(std::string("INSERT INTO tree VALUES ('") + r.key + "','" + r.id + "','" + r.parent + "','" +
                             r.caption + "')");
        // Sorting by rowid returns the rows as they were inserted. The order matters, because a
        // row can only hang under a parent that came before it.
        query.SetCommandText("SELECT k, id, parent, caption FROM tree ORDER BY rowid");
        return std::make_unique<TfmTreeSelect>(Application, &query);
    }
};

// The tree as "caption(key/id)" lines, indented by depth.
std::vector<std::string> Shape(TfmTreeSelect& t)
{
    std::vector<std::string> out;
    // GetNext walks depth first, children before the next sibling, so the lines read from top to
    // bottom like the fully opened tree. A node at level 1 is indented by two blanks, as in "
    // Leaf(A2/2)".
    for (TTreeNode* n = t.tvTree->Items().GetFirstNode(); n; n = n->GetNext()) {
        const auto* o = static_cast<const TNodeObject*>(n->Data);
        out.push_back(std::string(size_t(2 * n->Level()), ' ') + n->Text() + "(" + (o ? o->Key + "/" + o->Id : "?") + ")");
    }
    return out;
}

// Two top nodes, one of them four levels deep: Faculties, Physics, Optics, Lasers. Lasers is the
// last row and still belongs under Optics, so the order of the rows differs from the order of the
// tree.
const std::vector<Row> Dictionary = {
    {"A1", "1", "", "Root"},      {"A2", "2", "1", "Leaf"},       {"B1", "10", "", "Faculties"},
    {"B2", "11", "10", "Physics"}, {"B3", "12", "11", "Optics"},   {"B4", "13", "11", "Acoustics"},
    {"B5", "14", "10", "History"}, {"B6", "15", "12", "Lasers"},
};

} // namespace

// A row whose parent is not yet in the tree goes to the top and stays there, even if the parent
// follows later. When two rows share identifier 1, a child of 1 goes under the first, so "Child"
// is listed between "One" and "Again".
TEST_F(TreeSelect, TheTreeIsBuiltFromTheRowsInTheirOrder)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> shape;
    } cases[] = {
        {"parents first", {{"A1", "1", "", "Root"}, {"A2", "2", "1", "Leaf"}, {"A3", "3", "2", "Deep"}},
         {"Root(A1/1)", "  Leaf(A2/2)", "    Deep(A3/3)"}},
        {"a child before its parent stands at the top", {{"A2", "2", "1", "Leaf"}, {"A1", "1", "", "Root"}},
         {"Leaf(A2/2)", "Root(A1/1)"}},
        {"a missing parent puts the row at the top", {{"A1", "1", "", "Root"}, {"A5", "5", "9", "Orphan"}},
         {"Root(A1/1)", "Orphan(A5/5)"}},
        {"the first node of an identifier is the parent", {{"X", "1", "", "One"}, {"Y", "1", "", "Again"},
                                                           {"Z", "2", "1", "Child"}},
         {"One(X/1)", "  Child(Z/2)", "Again(Y/1)"}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make(c.rows);
        EXPECT_EQ(Shape(*t), c.shape);
    }
}

// The named node moves to the top level with everything below it, and the rest is removed. Each
// call works on what the last one left: keeping "10" and then "12" ends with Optics and Lasers,
// while "1" and then "11" leaves nothing, because Physics went with the first call.
TEST_F(TreeSelect, KeepSubtreeKeepsTheNodeWithAllBelowItAtAnyDepth)
{
    struct Case {
        const char* what;
        std::vector<std::string> keep;
        std::vector<std::string> shape;
    } cases[] = {
        {"a top-level node", {"1"}, {"Root(A1/1)", "  Leaf(A2/2)"}},
        {"a node below the top", {"11"},
         {"Physics(B2/11)", "  Optics(B3/12)", "    Lasers(B6/15)", "  Acoustics(B4/13)"}},
        {"a deep leaf", {"15"}, {"Lasers(B6/15)"}},
        {"twice, deeper the second time", {"10", "12"}, {"Optics(B3/12)", "  Lasers(B6/15)"}},
        {"an identifier no node has", {"99"}, {}},
        {"a node the first call removed", {"1", "11"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make(Dictionary);
        for (const auto& id : c.keep)
            t->KeepSubtree(id);
        EXPECT_EQ(Shape(*t), c.shape);
        // The count covers nodes at every depth, so for "11" it must be 4, the same as the number
        // of lines.
        EXPECT_EQ(t->tvTree->Items().Count(), int(c.shape.size()));
    }
}

TEST_F(TreeSelect, ALeafIsChosenABranchOpens)
{
    auto t = Make(Dictionary);
    t->Show();
    QApplication::setActiveWindow(t->Widget());
    // Actions are refreshed by hand, so the enabled state follows the selection without waiting
    // for the application to become idle.
    UpdateAllActions();
    EXPECT_FALSE(t->aSelect->Enabled()); // nothing selected yet
    // Calls the handler although its action is disabled: with no node selected it must do nothing
    // and leave the dialog open.
    t->aSelectExecute(t->aSelect);
    EXPECT_EQ(t->ModalResult(), mrNone);

    // The argument is the identifier, not the key: "11" is Physics, whose key is "B2".
    t->SelectValue("11");
    ASSERT_NE(t->tvTree->Selected(), nullptr);
    EXPECT_EQ(t->tvTree->Selected()->Text(), "Physics");
    UpdateAllActions();
    EXPECT_TRUE(t->aSelect->Enabled());
    // A branch opens one level and the dialog stays.
    QTest::keyClick(t->tvTree->Widget(), Qt::Key_Return);
    EXPECT_TRUE(t->tvTree->Selected()->Expanded());
    // The first child is Optics, which has a child of its own, so a dialog that opened the whole
    // branch would be noticed here.
    EXPECT_FALSE(t->tvTree->Selected()->Item(0)->Expanded());
    EXPECT_EQ(t->ModalResult(), mrNone);
    EXPECT_EQ(t->PickedKey(), "");

    // An unknown identifier clears the selection; the old node must not stay selected and be
    // picked by mistake.
    t->SelectValue("99");
    EXPECT_EQ(t->tvTree->Selected(), nullptr);
    t->Hide();
}

TEST_F(TreeSelect, OkAnswersTheKeyAndCaptionCancelAnswersNothing)
{
    // The identifiers 2, 14 and 15 are all leaves, since a branch would open and not close the
    // dialog. The cancelling cases select a leaf first, to show that a selection alone is not an
    // answer.
    struct Case {
        const char* what;
        std::function<void(TfmTreeSelect&)> act;
        int result;
        const char *key, *caption;
    } cases[] = {
        {"enter on a leaf", [](TfmTreeSelect& t) { t.SelectValue("2"); QTest::keyClick(t.tvTree->Widget(), Qt::Key_Return); },
         mrOk, "A2", "Leaf"},
        {"the select button", [](TfmTreeSelect& t) { t.SelectValue("15"); t.bnSelect->Click(); }, mrOk, "B6", "Lasers"},
        {"a double click", [](TfmTreeSelect& t) { t.SelectValue("14"); t.tvTree->DblClick(); }, mrOk, "B5", "History"},
        {"escape", [](TfmTreeSelect& t) { t.SelectValue("2"); QTest::keyClick(t.tvTree->Widget(), Qt::Key_Escape); },
         mrCancel, "", ""},
        {"the cancel button", [](TfmTreeSelect& t) { t.SelectValue("2"); t.Button2->Click(); }, mrCancel, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make(Dictionary);
        // Both timers are tied to this object. It is declared after the dialog and so destroyed
        // before it, which stops the ten-second timer from firing into a dialog that is gone.
        QObject thisCase;
        QTimer::singleShot(0, &thisCase, [&] {
            QApplication::setActiveWindow(t->Widget());
            t->tvTree->SetFocus();
            c.act(*t);
        });
        // If the action fails to close the dialog, this ends it with mrAbort, so the case fails on
        // its result instead of hanging.
        QTimer::singleShot(10000, &thisCase, [&] { t->SetModalResult(mrAbort); });
        EXPECT_EQ(t->ShowModal(), c.result);
        EXPECT_EQ(t->PickedKey(), c.key);
        EXPECT_EQ(t->PickedCaption(), c.caption);
        EXPECT_FALSE(query.Active()); // closed when the dialog closes
    }
}

TEST_F(TreeSelect, ThePlacementIsKeptBetweenUses)
{
    {
        // The inner block destroys the first dialog before the second is made, so the size can
        // only come back through the store.
        auto t = Make(Dictionary);
        t->Show();
        t->SetBounds(40, 50, 260, 330);
        t->Hide();
    }
    // Reads the file itself, to show that the width has reached the disk and not just the store's
    // memory.
    EXPECT_EQ(TMemIniFile(root / "settings.ini").ReadString("fmTreeSelect", "Width", ""), "260");
    auto t = Make(Dictionary);
    t->Show();
    EXPECT_EQ(t->Width(), 260);
    EXPECT_EQ(t->Height(), 330);
    t->Hide();
}

// The dialog needs four fields; a query with two must fail while the dialog is being built, with a
// message that names the number expected.
TEST_F(TreeSelect, RowsOfAnotherLayoutAreAClearError)
{
    db.ExecuteDirect("CREATE TABLE two (a TEXT, b TEXT); INSERT INTO two VALUES ('x', 'y')");
    query.SetCommandText("SELECT a, b FROM two");
    try {
        TfmTreeSelect t(Application, &query);
        // Reached only if the constructor did not throw.
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.find("four fields"), std::string::npos) << e.Message;
    }
}
