#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace {
struct ThreeEdits : ::testing::Test {
    std::vector<std::string> events; // outlives the form, whose handlers write here
    TForm form{Application};
    TEdit* a;
    TEdit* b;
    TEdit* c;
    void SetUp() override
    {
        form.SetBounds(0, 0, 300, 200);
        int top = 10;
        for (auto* e : {&a, &b, &c}) {
            *e = new TEdit(&form);
            (*e)->SetName(std::string(1, char('a' + (top - 10) / 30)));
            (*e)->SetParent(&form);
            (*e)->SetBounds(10, top, 200, 22);
            top += 30;
            TEdit* self = *e;
            self->OnEnter = [this, self](TObject*) { events.push_back("enter " + self->Name()); };
            self->OnExit = [this, self](TObject*) { events.push_back("exit " + self->Name()); };
        }
        form.Show();
        QApplication::setActiveWindow(form.Widget());
        a->SetFocus();
        events.clear();
    }
};
}

TEST_F(ThreeEdits, TheOldControlsExitComesBeforeTheNewOnesEnter)
{
    b->SetFocus();
    c->SetFocus();
    EXPECT_EQ(events, (std::vector<std::string>{"exit a", "enter b", "exit b", "enter c"}));
}

TEST_F(ThreeEdits, AnExitHandlerThatMovesTheFocusBackKeepsIt)
{
    a->OnExit = [&](TObject*) {
        events.push_back("exit a");
        a->SetFocus();
    };
    b->SetFocus();
    EXPECT_EQ(events, std::vector<std::string>{"exit a"});
    EXPECT_TRUE(a->Focused());
    // Leaving it elsewhere afterwards still works, and the exit handler may send it on.
    a->OnExit = [&](TObject*) {
        events.push_back("exit a");
        c->SetFocus();
    };
    events.clear();
    b->SetFocus();
    EXPECT_EQ(events, (std::vector<std::string>{"exit a", "enter c"}));
}

TEST_F(ThreeEdits, KeysCanBeSwallowedAndEnterCanMoveOn)
{
    a->OnKeyDown = [&](TObject*, int& key, unsigned) {
        if (key == VK_RETURN) {
            form.SelectNext(a, true);
            key = 0;
        }
        if (key == VK_DOWN)
            key = 0;
    };
    QTest::keyClick(a->Widget(), Qt::Key_X);
    QTest::keyClick(a->Widget(), Qt::Key_Return);
    EXPECT_EQ(a->Text(), "x");
    EXPECT_TRUE(b->Focused());
    b->OnKeyPress = [](TObject*, std::string& key) {
        if (key == "1")
            key.clear();
    };
    QTest::keyClicks(b->Widget(), "a1b");
    EXPECT_EQ(b->Text(), "ab");
}

TEST_F(ThreeEdits, TheSelectedTailOfACompletedText)
{
    a->SetText("Моск");
    a->SetText("Москва");
    a->SetSelStart(4);
    a->SetSelLength(2);
    EXPECT_EQ(a->SelStart(), 4);
    EXPECT_EQ(a->SelLength(), 2);
    QTest::keyClick(a->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(a->Text(), "Моск");
}

TEST(TreeView, NodesKeepTheirDataAndDepthFirstOrder)
{
    TForm f(Application);
    auto* tree = new TTreeView(&f);
    tree->SetParent(&f);
    std::vector<std::string> deleted;
    tree->OnDeletion = [&](TObject*, TTreeNode* n) { deleted.push_back(n->Text()); };
    TTreeNodes& items = tree->Items();
    TTreeNode* root = items.AddChild(nullptr, "Россия");
    TTreeNode* city = items.AddChild(root, "Москва");
    items.AddChild(city, "Тверская");
    TTreeNode* other = items.AddChild(nullptr, "Прочее");
    int marker = 7;
    other->Data = &marker;
    std::vector<std::string> order;
    for (TTreeNode* n = items.GetFirstNode(); n; n = n->GetNext())
        order.push_back(n->Text() + ":" + std::to_string(n->Level()));
    EXPECT_EQ(order, (std::vector<std::string>{"Россия:0", "Москва:1", "Тверская:2", "Прочее:0"}));
    EXPECT_EQ(*static_cast<int*>(other->Data), 7);

    tree->SetSelected(city);
    EXPECT_EQ(tree->Selected(), city);
    city->Expand(false);
    EXPECT_TRUE(city->Expanded());
    city->Delete();
    EXPECT_EQ(deleted, (std::vector<std::string>{"Тверская", "Москва"}));
    EXPECT_EQ(items.Count(), 2);
    EXPECT_FALSE(root->HasChildren());
}

TEST(Focus, AControlTakenApartRunsNoHandlerOfItsForm)
{
    int handlers = 0;
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 200, 100);
    auto* a = new TEdit(form);
    a->SetParent(form);
    auto* b = new TEdit(form);
    b->SetParent(form);
    for (TEdit* e : {a, b}) {
        e->OnExit = [&](TObject*) { ++handlers; };
        e->OnEnter = [&](TObject*) { ++handlers; };
    }
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    a->SetFocus();
    handlers = 0;
    delete a;
    delete form;
    EXPECT_EQ(handlers, 0);
}

TEST(Focus, AnotherWindowTakingTheFocusRunsNoExitAndComingBackNoEnter)
{
    std::vector<std::string> events;
    TForm first(Application), second(Application);
    auto make = [&](TForm& f, const char* name) {
        f.SetBounds(0, 0, 200, 100);
        auto* e = new TEdit(&f);
        e->SetName(name);
        e->SetParent(&f);
        e->OnEnter = [&events, e](TObject*) { events.push_back("enter " + e->Name()); };
        e->OnExit = [&events, e](TObject*) { events.push_back("exit " + e->Name()); };
        f.Show();
        return e;
    };
    TEdit* a = make(first, "a");
    TEdit* b = make(second, "b");
    QApplication::setActiveWindow(first.Widget());
    a->SetFocus();
    QApplication::setActiveWindow(second.Widget());
    b->SetFocus();
    QApplication::setActiveWindow(first.Widget());
    a->SetFocus();
    second.Hide();
    EXPECT_EQ(events, (std::vector<std::string>{"enter a", "enter b"}));
}

TEST(Focus, EnterMovesOnInsideAnMdiChildAndChildrenKeepTheirOwnControl)
{
    TForm* frame = nullptr;
    Application->CreateForm(frame); // the main form, for the children to live in
    frame->SetFormStyle(fsMDIForm);
    frame->SetBounds(0, 0, 600, 400);
    frame->Show();
    std::vector<std::string> events;
    auto makeChild = [&](const char* prefix) {
        auto* child = new TForm(Application);
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(0, 0, 300, 200);
        std::vector<TEdit*> edits;
        for (int i = 0; i < 2; ++i) {
            auto* e = new TEdit(child);
            e->SetName(std::string(prefix) + std::to_string(i));
            e->SetParent(child);
            e->SetBounds(10, 10 + 30 * i, 200, 22);
            e->OnEnter = [&events, e](TObject*) { events.push_back("enter " + e->Name()); };
            e->OnExit = [&events, e](TObject*) { events.push_back("exit " + e->Name()); };
            edits.push_back(e);
        }
        child->Show();
        return std::make_pair(child, edits);
    };
    auto [first, a] = makeChild("a");
    auto [second, b] = makeChild("b");
    QApplication::setActiveWindow(frame->Widget());
    a[0]->SetFocus();
    first->SelectNext(a[0], true);
    EXPECT_TRUE(a[1]->Focused());
    b[0]->SetFocus();
    a[1]->SetFocus();
    // Showing a child gives its first control the focus; going from one child to the other
    // and back runs nothing, as each child keeps its own control.
    EXPECT_EQ(events, (std::vector<std::string>{"enter b0", "enter a0", "exit a0", "enter a1"}));
    delete first;
    delete second;
    delete frame;
    EXPECT_EQ(Application->MainForm(), nullptr);
}
