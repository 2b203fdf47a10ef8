/*
 * Follows a hint from the button, action or menu item that holds it to the tool tip, to
 * Application->Hint() and to the status bar. The mouse is imitated by enter and leave events sent
 * straight to a widget, and a menu by opening it and making an item active. With OnHint set, the
 * handler sees the changes; without it, a status bar of the main form with AutoHint on shows them.
 * The tests that set OnHint take it off again, because it refers to their locals and Application
 * is shared.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ActnList.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

// What the windowing system makes of the mouse moving onto a widget and off it again.
void MouseOnto(QWidget* w)
{
    // sendEvent delivers before it returns, so the caller can check the hint on its next line, and
    // the real cursor is not involved.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &enter);
}

void MouseOff(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

} // namespace

TEST(Hints, TheShortPartIsTheToolTipAndTheLongPartTheApplicationsHint)
{
    // The first bar character splits the hint. Without one the whole text serves both places; with
    // one in front the tool tip is empty, yet the application still gets its part.
    struct Case {
        std::string hint, toolTip, applicationHint;
    } cases[] = {
        {"Создать|Создать новую анкету", "Создать", "Создать новую анкету"},
        {"Настройки", "Настройки", "Настройки"},
        {"|Только в строке состояния", "", "Только в строке состояния"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        TForm f(Application);
        auto* b = new TButton(&f);
        b->SetParent(&f);
        b->SetHint(c.hint);
        std::vector<std::string> seen;
        Application->OnHint = [&](TObject*) { seen.push_back(Application->Hint()); };
        f.Show();
        MouseOnto(b->Widget());
        MouseOff(b->Widget());
        Application->OnHint = nullptr;
        EXPECT_EQ(b->Widget()->toolTip().toStdString(), c.toolTip);
        // Exactly two calls are expected: the long part when the mouse enters and an empty hint
        // when it leaves.
        EXPECT_EQ(seen, (std::vector<std::string>{c.applicationHint, ""}));
    }
}

TEST(Hints, WithNoOnHintTheMainFormsHintingStatusBarShowsTheHintOfAnAction)
{
    TForm* main = nullptr;
    // CreateForm stores the new form in main and makes it the application's main form, which is
    // where hints look for a status bar.
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    auto* bar = new TStatusBar(main);
    bar->SetParent(main);
    bar->SetAlign(alBottom);
    bar->AddPanel({"", 250, psText});
    bar->AutoHint = true;
    auto* list = new TActionList(main);
    auto* a = new TAction(list);
    // The hint is set on the action alone; the tool button made from it by AddButton has to pass
    // it on.
    a->SetHint("Открыть...|Открыть существующую анкету для редактирования");
    auto* tools = new TToolBar(main);
    tools->SetParent(main);
    tools->SetAlign(alTop);
    TToolButton* open = tools->AddButton(a);
    main->Show();

    MouseOnto(open->Widget());
    EXPECT_EQ(open->Widget()->toolTip().toStdString(), "Открыть...");
    EXPECT_EQ(bar->PanelText(0), "Открыть существующую анкету для редактирования");
    MouseOff(open->Widget());
    EXPECT_EQ(bar->PanelText(0), "");
    // While the bar shows something else, hints leave it alone.
    bar->AutoHint = false;
    bar->SetPanelText(0, "Выполняется запрос ...");
    MouseOnto(open->Widget());
    EXPECT_EQ(bar->PanelText(0), "Выполняется запрос ...");
    MouseOff(open->Widget());
    // The form is not a local object, so the test frees it, and MainForm() must then be null
    // rather than point at the deleted form.
    delete main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Menus, AnItemShowsItsActionsKeyAndItsHintGoesToTheApplication)
{
    TForm f(Application);
    auto* list = new TActionList(&f);
    auto* a = new TAction(list);
    a->SetCaption("&Создать");
    a->SetHint("Создать|Создать новую анкету");
    a->SetShortCut(TextToShortCut("Ctrl+N"));
    auto* menu = new TMainMenu(&f);
    menu->SetParent(&f);
    auto* top = new TMenuItem(&f);
    top->SetCaption("&Анкета");
    auto* item = new TMenuItem(&f);
    item->SetAction(a);
    top->Add(item);
    menu->Add(top);
    auto* plain = new TMenuItem(&f);
    plain->SetCaption("Справка");
    top->Add(plain);
    // Qt sets the part of a menu text after a tab apart as the key, so caption and shortcut are
    // joined by one. An item without a shortcut gets no tab.
    EXPECT_EQ(item->QtAction()->text().toStdString(), "&Создать\tCtrl+N");
    EXPECT_EQ(plain->QtAction()->text().toStdString(), "Справка");

    std::vector<std::string> seen;
    Application->OnHint = [&](TObject*) { seen.push_back(Application->Hint()); };
    f.Show();
    QMenu* opened = top->QtAction()->menu();
    ASSERT_NE(opened, nullptr);
    opened->popup(QPoint(0, 0));
    // Making the item active sends its hint, as pointing at it would; hiding the menu then sends
    // the empty one.
    opened->setActiveAction(item->QtAction());
    opened->hide();
    Application->OnHint = nullptr;
    ASSERT_FALSE(seen.empty());
    // Just the first and last entries are compared, so further hint changes in between do no harm.
    EXPECT_EQ(seen.front(), "Создать новую анкету");
    EXPECT_EQ(seen.back(), "");
    // The key runs the action once: the menu's text is no second shortcut.
    int runs = 0;
    a->OnExecute = [&](TObject*) { ++runs; };
    QApplication::setActiveWindow(f.Widget());
    QTest::keyClick(f.Widget(), Qt::Key_N, Qt::ControlModifier);
    // Qt does not trigger an action whose key is ambiguous, so a second shortcut made from the
    // menu text would leave runs at 0.
    EXPECT_EQ(runs, 1);
}
