/*
 * Builds small forms and compares what the controls report with what the Qt widgets behind them
 * show. Input comes in two ways: through setters, as program code gives it, and through QTest or a
 * widget's signal, as a user gives it. Handlers count or list their runs in locals, so a test can
 * tell a missing event from a repeated one. The forms are built on Application, which must exist
 * before a test runs.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "ActnList.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Mask.h"
#include "StdCtrls.h"

TEST(RadioButtons, CheckingInCodeRunsOnClickAndTheGroupMayEndWithNoneChecked)
{
    TForm f(Application);
    f.SetBounds(0, 0, 400, 200);
    auto* group = new TGroupBox(&f);
    group->SetParent(&f);
    group->SetBounds(0, 0, 400, 200);
    std::vector<std::string> clicks;
    auto make = [&](const char* name) {
        auto* b = new TRadioButton(&f);
        b->SetName(name);
        b->SetParent(group);
        // The count is read after SetParent, so a new button lands 30 lower than the one made
        // before it and the two do not overlap.
        b->SetBounds(10, 20 + 30 * group->ControlCount(), 300, 24);
        b->SetCaption(name);
        b->OnClick = [&clicks, b](TObject*) { clicks.push_back(b->Name()); };
        return b;
    };
    auto* direct = make("rbDirect");
    auto* owner = make("rbOwner");
    direct->SetChecked(true);
    owner->SetChecked(true);
    EXPECT_FALSE(direct->Checked());
    EXPECT_TRUE(owner->Checked());
    // Checking rbOwner unchecks rbDirect through the group, and that unchecking must not add a
    // click of its own.
    EXPECT_EQ(clicks, (std::vector<std::string>{"rbDirect", "rbOwner"}));
    // Qt's exclusive radio buttons refuse to uncheck the checked one, so the control has to get
    // round that for code, though not for a user's click.
    owner->SetChecked(false);
    EXPECT_FALSE(direct->Checked());
    EXPECT_FALSE(owner->Checked());
    // A user's click on a checked button keeps it checked.
    f.Show();
    // On the round mark, which a click must hit.
    QTest::mouseClick(direct->Widget(), Qt::LeftButton, {}, QPoint(8, 12));
    QTest::mouseClick(direct->Widget(), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_TRUE(direct->Checked());
    // Two clicks came from SetChecked(true) and one from the first mouse press; neither
    // SetChecked(false) nor the press on the already checked button adds one.
    EXPECT_EQ(clicks.size(), 3u);
}

TEST(RadioGroup, ItemIndexChoosesAnItemAndRunsOnClick)
{
    TForm f(Application);
    auto* g = new TRadioGroup(&f);
    g->SetParent(&f);
    g->SetBounds(0, 0, 300, 60);
    g->SetColumns(2);
    g->SetItems({"OpenOffice.org", "Microsoft Office"});
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(g->ItemIndex(), -1);
    g->SetItemIndex(1);
    EXPECT_EQ(g->ItemText(), "Microsoft Office");
    EXPECT_EQ(clicks, 1);
    // With two items the valid indexes are 0 and 1; 7 is not clamped to the last item but clears
    // the choice, so the index reads -1 and the text is empty.
    g->SetItemIndex(7);
    EXPECT_EQ(g->ItemIndex(), -1);
    EXPECT_EQ(g->ItemText(), "");
}

// Items given again, more, fewer: the buttons show the new items, the chosen one checked,
// and a press on any of them chooses its item.
TEST(RadioGroup, ItemsGivenAgainShowAndChooseAsTheFirstOnes)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        Texts items;
    } cases[] = {
        {"the same", {"Да", "Нет"}},
        {"other texts", {"Мужской", "Женский"}},
        {"more", {"А", "Б", "В"}},
        {"fewer", {"Один"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TForm f(Application);
        f.SetBounds(0, 0, 400, 200);
        auto* g = new TRadioGroup(&f);
        g->SetParent(&f);
        g->SetBounds(0, 0, 300, 120);
        g->SetItems({"Да", "Нет"});
        g->SetItemIndex(0);
        f.Show();
        g->SetItems(c.items);
        // Searching direct children alone also shows leftovers: a button kept from the old items
        // would make the list longer than c.items.
        const auto buttons = g->Widget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        Texts shown;
        for (QRadioButton* b : buttons)
            shown.push_back(b->text().toStdString());
        EXPECT_EQ(shown, c.items);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->isChecked(), i == g->ItemIndex());
            EXPECT_TRUE(buttons[i]->isVisible());
        }
        // For three items this is index 2, which the first list did not have; for one item it is
        // 0, a press on the button already there at the start.
        const int last = int(buttons.size()) - 1;
        // The press goes near the left edge at mid height, where the round mark is drawn.
        QTest::mouseClick(buttons[last], Qt::LeftButton, {}, QPoint(6, buttons[last]->height() / 2));
        EXPECT_EQ(g->ItemIndex(), last);
        EXPECT_EQ(g->ItemText(), c.items.back());
        for (qsizetype i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == last);
    }
}

TEST(ComboBox, ALimitedListChoosesOnlyAnEqualItem)
{
    // The items are 20000, 40000 and 100000, so "40000" is found at index 1 in both styles. For
    // text equal to no item the styles differ: csDropDownList drops it and reads empty, csDropDown
    // keeps it, and both report -1.
    struct Case {
        TComboBoxStyle style;
        std::string stored;
        int index;
        std::string text;
    } cases[] = {
        {csDropDownList, "40000", 1, "40000"},
        {csDropDownList, "40001", -1, ""},
        {csDropDownList, "", -1, ""},
        {csDropDown, "40000", 1, "40000"},
        {csDropDown, "free text", -1, "free text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TForm f(Application);
        auto* cb = new TComboBox(&f);
        cb->SetParent(&f);
        cb->SetStyle(c.style);
        for (const char* item : {"20000", "40000", "100000"})
            cb->AddItem(item);
        cb->SetText(c.stored);
        EXPECT_EQ(cb->ItemIndex(), c.index);
        EXPECT_EQ(cb->Text(), c.text);
    }
}

TEST(ComboBox, AnOwnerDrawnSortedListShowsWhatItsHandlerDraws)
{
    TForm f(Application);
    auto* cb = new TComboBox(&f);
    cb->SetParent(&f);
    // Shows what follows the first semicolon, so "/b/z.xml;Студенты" is drawn as "Студенты".
    // Without a semicolon find gives npos, npos + 1 wraps to 0 and the whole item is shown.
    cb->OnDrawItem = [](TComboBox* c, int i, std::string& shown) { shown = c->Item(i).substr(c->Item(i).find(';') + 1); };
    cb->SetStyle(csOwnerDrawFixed);
    cb->SetSorted(true);
    cb->AddItem("/b/z.xml;Студенты");
    cb->AddItem("/a/y.xml;Сотрудники");
    // The item added second, "/a/y.xml", sorts to index 0. Text must give the whole stored item,
    // while the Qt box below holds just the drawn part.
    cb->SetItemIndex(0);
    EXPECT_EQ(cb->Text(), "/a/y.xml;Сотрудники");
    auto* q = static_cast<QComboBox*>(cb->Widget());
    EXPECT_EQ(q->itemText(0).toStdString(), "Сотрудники");
    EXPECT_EQ(q->itemText(1).toStdString(), "Студенты");
}

TEST(Edit, OnChangeRunsOnlyWhenTheTextReallyChanges)
{
    TForm f(Application);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetText("abc");
    e->SetText("abc");
    EXPECT_EQ(changes, 1);
    e->SetCharCase(ecUpperCase);
    EXPECT_EQ(e->Text(), "ABC");
    e->SetText("ёж");
    EXPECT_EQ(e->Text(), "ЁЖ");
    // One run for the first "abc", one for its change to "ABC" and one for "ЁЖ"; the repeated
    // "abc" adds none.
    EXPECT_EQ(changes, 3);
}

TEST(LabeledEdit, ItsLabelIsPartOfTheEditNotOfTheForm)
{
    TForm f(Application);
    auto* le = new TLabeledEdit(&f);
    le->SetName("leIp");
    le->SetParent(&f);
    le->SetBounds(20, 50, 120, 22);
    le->EditLabel()->SetCaption("Адрес:");
    // The form counts the edit alone, so code that walks a form's components does not meet the
    // label.
    EXPECT_EQ(f.ComponentCount(), 1);
    EXPECT_LT(le->EditLabel()->Top(), 50);
    EXPECT_EQ(le->EditLabel()->Left(), 20);
}

TEST(MaskEdit, TheOriginalMaskBecomesQtsInputMask)
{
    // The digit signs swap: 9, an optional digit, is 0 in Qt, and 0, a required digit, is 9 in Qt.
    // The slash comes out as a dot, the middle field is dropped and the last one stays as the
    // blank character.
    EXPECT_EQ(ToQtInputMask("99/99/9999;1;#"), "00.00.0000;#");
    EXPECT_EQ(ToQtInputMask("000-000-000 00;1;_"), "999-999-999 99;_");
    TForm f(Application);
    auto* m = new TMaskEdit(&f);
    m->SetParent(&f);
    m->SetEditMask("99/99/9999;1;#");
    // Text gives blanks as spaces and EditText gives them as the mask's #; both keep the
    // separators.
    EXPECT_EQ(m->Text(), "  .  .    ");
    EXPECT_EQ(m->EditText(), "##.##.####");
    // The digits are given without separators and fill the free places from the left.
    m->SetText("01022024");
    EXPECT_EQ(m->Text(), "01.02.2024");
}

TEST(Actions, IdleUpdatesAndShortcutsRunTheAction)
{
    TForm f(Application);
    auto* list = new TActionList(&f);
    auto* a = new TAction(&f);
    a->SetActionList(list);
    a->SetCaption("ОК");
    a->SetShortCut(TextToShortCut("Ctrl+Enter"));
    int runs = 0;
    bool allowed = false;
    a->OnExecute = [&](TObject*) { ++runs; };
    // The handler reads allowed when it runs, so changing the variable has no effect on the button
    // until the next update.
    a->OnUpdate = [&](TObject*) { a->SetEnabled(allowed); };
    auto* b = new TButton(&f);
    b->SetParent(&f);
    b->SetAction(a);
    EXPECT_EQ(b->Caption(), "ОК");

    UpdateAllActions();
    EXPECT_FALSE(b->Enabled());
    b->Click();
    EXPECT_EQ(runs, 0);

    allowed = true;
    // The program's idle moment runs the updates by itself.
    QTimer::singleShot(0, [] {});
    // The zero timer gives this call an event to wake on; with an empty queue WaitForMoreEvents
    // would block.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(b->Enabled());
    b->Click();
    EXPECT_EQ(runs, 1);

    f.Show();
    // Qt matches shortcuts against the active window, so the form has to be active before the key
    // is sent. The key is Return, though the shortcut was written as Enter.
    QApplication::setActiveWindow(f.Widget());
    QTest::keyClick(b->Widget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
}

TEST(StatusBar, PanelsShowTheirTextOrWhatTheOwnerDraws)
{
    TForm f(Application);
    f.SetBounds(0, 0, 400, 100);
    auto* bar = new TStatusBar(&f);
    bar->SetParent(&f);
    bar->SetAlign(alBottom);
    bar->AddPanel({"", 250, psText});
    bar->AddPanel({"", 50, psOwnerDraw});
    int drawn = -1;
    bar->OnDrawPanel = [&](TStatusBar*, int panel, QPainter&, const QRect&) { drawn = panel; };
    bar->SetPanelText(0, "Выполняется запрос ...");
    // There are two panels, so index 5 names none; the call must neither raise nor add a panel.
    bar->SetPanelText(5, "ignored");
    EXPECT_EQ(bar->PanelText(0), "Выполняется запрос ...");
    EXPECT_EQ(bar->Top(), 100 - bar->Height());
    // Grabbing renders the bar at once, without showing the form. The handler must run for panel
    // 1, the psOwnerDraw one, and not for the text panel after it has been set.
    bar->Widget()->grab();
    EXPECT_EQ(drawn, 1);
}

TEST(ComboBox, AnOwnerDrawHandlerThatRaisesLeavesTheBoxTakingChoices)
{
    TForm f(Application);
    auto* cb = new TComboBox(&f, csOwnerDrawFixed);
    cb->SetParent(&f);
    cb->OnDrawItem = [](TComboBox*, int, std::string&) { throw EConvertError("draw"); };
    // The handler already runs while the item is added, so its exception has to come out of
    // AddItem unchanged.
    EXPECT_THROW(cb->AddItem("Студенты"), EConvertError);
    cb->OnDrawItem = nullptr;
    int changes = 0;
    cb->OnChange = [&](TObject*) { ++changes; };
    auto* q = static_cast<QComboBox*>(cb->Widget());
    q->setCurrentIndex(0);
    emit q->activated(0); // what the user's choice sends
    // If the exception had left the box still ignoring its widget's signals, the count would stay
    // 0.
    EXPECT_EQ(changes, 1);
}
